// Caller misuse of the graph, soft-image, graph-memory, mask and filter
// functions. Every function that takes a handle is called with a deleted
// handle of its kind, a live handle of another kind, -1, 0 and a forged handle
// (a live slot with a wrong check part); every index, position and size with
// -1, the count and huge values, each next to small live objects. Each call
// must give its failure result, leave the outputs unwritten and the live
// objects alive and unchanged, and keep no memory.
#include "HvTestHandles.h"
#include "HvGraphTestSupport.h"

#include "HvBaseImage.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvTestBitmapInfo.h"
#include "Public/HarvoFilter.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphMemory.h"
#include "Public/HarvoMask.h"
#include "Public/HarvoSoftImage.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Every live object is SIDE x SIDE; the divided graphs are the 2 x 2 cells of an image twice as wide.
const int SIDE = 4;
// Far past the small live objects, yet adding SIDE to it stays well inside int. A failure with
// this value therefore points to a missing range check, while the values next to INT_MAX also
// bring in overflow.
const int HUGE_VALUE = 1000000;
// Four bytes of 0x5A, the same byte that fills the text and image outputs, so an untouched output
// is easy to recognise in a memory dump.
const int SENTINEL = 0x5A5A5A5A;

// The live objects the calls run next to, and the outputs they must not write.
struct OBJECTS {
    // -1 stands for an object not made yet. TearDown runs even when an assertion ends SetUp early,
    // and the soft-image and mask deleters answer -1 with a failure result.
    int Graph = -1, Graph2 = -1, Soft = -1, Soft2 = -1, PalSoft = -1, WideSoft = -1, Mask = -1;
    // A working copy of the fixture's ValidCells. The rows for divided graphs put a bad handle
    // into it, so the runners copy the valid handles back before each call.
    int Cells[4] = {-1, -1, -1, -1};
    BASEIMAGE Image = {};
    BASEIMAGE Wide = {};
    // Bmp and File hold a SIDE x SIDE picture; WideBmp and WideFile hold one twice as wide and
    // high, which a 2 x 2 grid cuts into cells of SIDE x SIDE.
    std::vector<uint8_t> Bmp, WideBmp;
    BITMAPINFO Info = {}, WideInfo = {};
    // Shared by Info and WideInfo, so it is sized for the larger one: 4 * SIDE * SIDE = 64 pixels,
    // an 8 x 8 image.
    std::vector<uint32_t> Pixels;
    HBITMAP Bitmap = nullptr;
    std::string File, WideFile;
    std::wstring FileW, WideFileW;
    std::vector<uint8_t> Rgb;
    // Outputs.
    int Out[4];
    float OutF[4];
    void* Pointer;
    const COLOR_FORMAT_DESC* Format;
    char Text[32];
    wchar_t TextW[32];
    // A 2 x 2 grid fills four entries. The other four keep their marks and show a write that runs
    // past the requested count.
    int Made[8];
    BASEIMAGE View;

    // Must run before each call under test: Written() compares against exactly these marks, so a
    // value left by an earlier call would be blamed on the next one.
    void ResetOutputs()
    {
        for (int& v : Out) v = SENTINEL;
        for (float& v : OutF) v = 1234.5f;
        // The two pointers are aimed at members of this object and not set to null, so a call that
        // clears its output to null on failure is also seen as a write.
        Pointer = &Out[0];
        Format = reinterpret_cast<const COLOR_FORMAT_DESC*>(&Out[1]);
        std::memset(Text, 0x5A, sizeof(Text));
        for (wchar_t& c : TextW) c = 0x5A5A;
        for (int& v : Made) v = SENTINEL;
        // Filling by bytes also sets any padding, which lets Written() compare the whole structure
        // with memcmp.
        std::memset(&View, 0x5A, sizeof(View));
    }

    // Which outputs were written, empty when none.
    std::string Written() const
    {
        // One word is added for each changed element, so three written ints give "out out out ".
        // The caller compares with the empty string, and a failure message then tells which
        // outputs were hit and how many elements of each.
        std::string what;
        for (int v : Out) what += v != SENTINEL ? "out " : "";
        // 1234.5 has an exact float representation, so comparing with != is reliable here.
        for (float v : OutF) what += v != 1234.5f ? "float-out " : "";
        what += Pointer != &Out[0] ? "pointer " : "";
        what += Format != reinterpret_cast<const COLOR_FORMAT_DESC*>(&Out[1]) ? "format " : "";
        for (char c : Text) what += c != 0x5A ? "text " : "";
        for (wchar_t c : TextW) what += c != 0x5A5A ? "wide-text " : "";
        for (int v : Made) what += v != SENTINEL ? "handle-array " : "";
        // Built with the same byte fill as View in ResetOutputs(); an initialiser in its place
        // could leave padding bytes that differ without any write having happened.
        BASEIMAGE untouched;
        std::memset(&untouched, 0x5A, sizeof(untouched));
        what += std::memcmp(&View, &untouched, sizeof(View)) != 0 ? "image " : "";
        return what;
    }
};

// An order-sensitive checksum: the bytes 1, 2 give 1 * 31 + 2 = 33, while 2, 1 give 63, so swapped
// pixels show as well as changed ones. Unsigned arithmetic wraps without harm. Bytes between
// rowBytes and pitch are skipped, because row padding is not part of the picture.
uint32_t Sum(const uint8_t* bytes, int pitch, int rowBytes, int rows)
{
    uint32_t sum = 0;
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < rowBytes; x++) sum = sum * 31 + bytes[static_cast<size_t>(y) * pitch + x];
    }
    return sum;
}

// Sums the pixels of a soft image, or gives 0 when its size cannot be read. A live image that a
// call deleted by mistake thus no longer matches the sum recorded in SetUp, so one comparison
// covers both deletion and change.
uint32_t SoftSum(int soft)
{
    int width = 0, height = 0;
    if (QuerySoftImageSize(soft, &width, &height) != 0) return 0;
    // Holds for the formats SetUp creates: one index byte per pixel for the paletted image, four
    // bytes for the others. A live soft image of another format would need its own size here, or
    // the sum would cover the wrong bytes.
    int pixelBytes = IsSoftImagePaletted(soft) ? 1 : 4;
    return Sum(static_cast<const uint8_t*>(QuerySoftImagePixelAddress(soft)), QuerySoftImagePitch(soft),
               width * pixelBytes, height);
}

// The counterpart of SoftSum() for masks, with one byte per pixel, so the view's width is also the
// number of bytes in a row. A mask that can no longer be viewed gives 0.
uint32_t MaskSum(int mask)
{
    BASEIMAGE view;
    if (ViewMaskAsBaseImage(&view, mask) != 0) return 0;
    return Sum(static_cast<const uint8_t*>(view.GraphData), view.Pitch, view.Width, view.Height);
}

// The handle with its check part moved on by one: its slot is live, the check fails.
struct BAD_VALUE {
    // Names the value in the failure trace; the number alone would not tell a deleted handle from
    // a forged one.
    const char* Label;
    int Value;
    // Set for a live handle of another kind. Rows of a general deleter skip such a value, since
    // deleting it would succeed and take away a live object the later checks need.
    bool OtherKind = false;
};

// A plain function pointer, so the lambdas in the tables must not capture anything. What they need
// comes in through the objects, and the bad value goes wherever the row's function takes its
// handle.
typedef int (*HANDLE_CALL)(OBJECTS& o, int bad);

struct HANDLE_ROW {
    const char* Name;
    HANDLE_CALL Call;
    // The result the call has to give, which is not -1 in all rows: IsGraphMultiSampled answers 0
    // for a bad handle, and drawing a mask without data is expected to succeed with 0.
    int Failure;
    // -1 names "none" for this argument, which is no misuse.
    int MinusOneIsNone = 0;
    // A deleter: a live handle of another kind is deleted, which is no misuse either.
    int TakesAnyKind = 0;
};

// The same shape as HANDLE_CALL, but the value is an index, position, count, size or kind, and the
// handles around it are valid. That way the number alone can be the reason for the result.
typedef int (*INDEX_CALL)(OBJECTS& o, int value);

struct INDEX_ROW {
    const char* Name;
    INDEX_CALL Call;
    // Each row brings its own values, because the limits depend on the argument; handle rows
    // instead share one list for a whole table.
    std::vector<int> Values;
    // The expected result, be it a refusal or not: rows whose rectangle is clipped away expect 0,
    // and the sub-graph rows expect the clipped width.
    int Failure;
};

// The values of an index that has count valid entries.
std::vector<int> OutOf(int count)
{
    // The count itself is the first index outside. OutOf(4) gives -1, 4, 1000000, INT_MIN and
    // INT_MAX, so both borders, a plainly far value and both ends of int are tried.
    return {-1, count, HUGE_VALUE, INT_MIN, INT_MAX};
}

// Positions of a rectangle whose far side is SIDE: at or past it, or huge.
const std::vector<int> PAST_THE_EDGE = {SIDE, HUGE_VALUE, INT_MAX};
// At the upper end even adding SIDE leaves int range: INT_MAX - 1 + 4 would wrap to a negative
// number and could pass a check written as position plus size.
const std::vector<int> FAR_OUT = {INT_MIN, -HUGE_VALUE, HUGE_VALUE, INT_MAX - 1, INT_MAX};
// Corners whose run of INT_MAX ends left of the image: clipping them must not wrap round into it.
const std::vector<int> WRAPPING = {INT_MIN, INT_MIN + 1};
// Used with a start at 1, these lie on both sides of the overflow: 1 + (INT_MAX - 1) is still
// INT_MAX, while 1 + INT_MAX no longer fits into an int.
const std::vector<int> WIDEST = {INT_MAX - 1, INT_MAX};
// Counts that ask for no cell at all. Zero is among them, so an empty request has to be refused
// and not treated as a success with nothing to do.
const std::vector<int> NO_COUNT = {-1, 0, INT_MIN};
// Sides no image can have; SQUARE_SIZES adds one whose square's byte count leaves 32 bits.
const std::vector<int> BAD_SIZES = {-1, INT_MIN, INT_MAX};
// At 4 bytes per pixel 100000 x 100000 needs 40,000,000,000 bytes, far over the 4,294,967,296 that
// 32 bits can count. A size computed in 32 bits would wrap to a small number and the creation
// might seem to succeed.
const std::vector<int> SQUARE_SIZES = {-1, INT_MIN, 100000, INT_MAX};

// A failed divided creation first sets its count's entries to -1 (documented); any other write stays visible.
int WithCellsCleared(OBJECTS& o, int result)
{
    // The creating call is written as the second argument, so it has finished before this loop
    // looks at the array. Putting the mark back over -1 lets Written() accept the documented reset
    // and still report a real handle left behind. Entries past the fourth are not forgiven, since
    // the rows ask for four cells.
    for (int i = 0; i < 4; i++) {
        if (o.Made[i] == -1) o.Made[i] = SENTINEL;
    }
    return result;
}

// Turns ordinary arguments into the va_list that the Va form takes, so a table row can call it
// like the variadic form. Kind is the last named parameter, which va_start requires, and the list
// is ended before returning on success and failure alike.
int FilterVa(int graph, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterVa(graph, kind, args);
    va_end(args);
    return result;
}

// As FilterVa(), with separate source and destination so that either can be the bad handle.
int FilterToVa(int source, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterToVa(source, destination, kind, args);
    va_end(args);
    return result;
}

// Leaves just the left and right side to the caller; the rectangle runs from row 0 to SIDE and
// lands at 0, 0. With x1 = 0 and x2 = SIDE it covers a whole graph, so any refusal comes from the
// handle or from the tested x1.
int FilterRectVa(int source, int destination, int x1, int x2, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterRectVa(source, destination, x1, 0, x2, SIDE, 0, 0, kind, args);
    va_end(args);
    return result;
}

// The blend counterpart of FilterVa(). The 128 is the same in all blend rows, so it never explains
// a difference between two results.
int BlendVa(int graph, int blend, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendVa(graph, blend, 128, kind, args);
    va_end(args);
    return result;
}

// Takes the three graphs in the order of the wrapped function, so the rows can put the bad handle
// in each place in turn.
int BlendToVa(int source, int blend, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendToVa(source, blend, destination, 128, kind, args);
    va_end(args);
    return result;
}

// Both offsets behind the source rectangle are 0, so with x1 = 0 and x2 = SIDE the area fits all
// three graphs exactly.
int BlendRectVa(int source, int blend, int destination, int x1, int x2, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendRectVa(source, blend, destination, x1, 0, x2, SIDE, 0, 0, 0, 0, 128, kind, args);
    va_end(args);
    return result;
}

// Passes a second rectangle of 0, 0, SIDE, SIDE. With the full source rectangle both have the same
// size, so the stretching form is called without actual scaling.
int BlendStretchVa(int source, int blend, int destination, int x1, int x2, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendRectStretchVa(source, blend, destination, x1, 0, x2, SIDE, 0, 0, SIDE, SIDE, 0, 0,
                                              128, kind, args);
    va_end(args);
    return result;
}

// A 24-bit bottom-up BMP file of width x height in memory.
std::vector<uint8_t> BmpFile(int width, int height)
{
    // Rows of a BMP are padded to multiples of 4 bytes. A width of 4 needs 12 bytes and 8 needs
    // 24, so the two files used here have no padding, while a width of 3 would go from 9 to 12.
    int pitch = (width * 3 + 3) / 4 * 4;
    // 54 bytes are the 14-byte file header and the 40-byte info header. For the 4 x 4 file this
    // makes 54 + 48 = 102 bytes.
    std::vector<uint8_t> out(54 + static_cast<size_t>(pitch) * height, 0x40);
    // Writes the lowest byte first, as the BMP format stores its numbers, whatever the alignment
    // of the position: the field at offset 2 is not aligned to 4 bytes.
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, static_cast<uint32_t>(out.size()), 4);
    put(6, 0, 4);
    // The pixels start right behind both headers, at 14 + 40 = 54.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    // A positive height means that the bottom row is stored first.
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // The vector was filled with 0x40, so the rest of the info header has to be cleared. Otherwise
    // the compression field would read 0x40404040 and not 0, which means uncompressed.
    for (size_t at = 30; at < 54; at++) out[at] = 0;
    return out;
}

// Cuts each character down to one char, which keeps a path intact only while it is plain ASCII.
// The narrow and wide rows rely on both names meaning the same file.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Runs the tables. SetUp builds small live objects and records checksums of them; each Run
// function then resets the outputs, calls a row with one wrong value and hands the result to
// Expect(). The objects live for a whole test, so a row that damages one of them makes the checks
// of later rows fail too: the first reported failure is the one to look at.
class GraphMisuse : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        // Has to come before the first MakeGraph(), so that the graphs made below are software
        // images.
        if (OnSoftwarePath) UseSoftwarePath();
        o.Graph = MakeGraph(SIDE, SIDE);
        o.Graph2 = MakeGraph(SIDE, SIDE);
        o.Soft = CreateSoftImage(SIDE, SIDE);
        o.Soft2 = CreateSoftImage(SIDE, SIDE);
        o.PalSoft = CreateSoftImagePal8(SIDE, SIDE, 1);
        o.WideSoft = CreateSoftImage(2 * SIDE, 2 * SIDE);
        o.Mask = CreateBlankMask(SIDE, SIDE);
        // Stops here if one object is missing. A table run with an invalid companion handle would
        // get its failure result for the wrong reason and pass without testing anything.
        for (int made : {o.Graph, o.Graph2, o.Soft, o.Soft2, o.PalSoft, o.WideSoft, o.Mask}) ASSERT_GE(made, 0);
        // Gives the pixels a known, nonzero content before the checksums are taken.
        for (int soft : {o.Soft, o.Soft2, o.PalSoft, o.WideSoft}) ClearSoftImageToColor(soft, 10, 20, 30, 255);
        o.Image = MakeImage(SIDE, SIDE);
        o.Wide = MakeImage(2 * SIDE, 2 * SIDE);
        // The handles go into ValidCells, the copy that stays as it is; the runners refresh
        // o.Cells from it. The 8 x 8 image divides exactly into 2 x 2 cells of 4 x 4.
        ASSERT_EQ(MakeDivGraphsFromBaseImage(&o.Wide, 4, 2, 2, SIDE, SIDE, ValidCells, 1, 0), 0);
        o.Bmp = BmpFile(SIDE, SIDE);
        o.WideBmp = BmpFile(2 * SIDE, 2 * SIDE);
        // Stored bottom-up: a top-down DIB of 32 bits without bit fields is refused.
        o.Info = TopDownBitmapInfo(SIDE, SIDE);
        o.WideInfo = TopDownBitmapInfo(2 * SIDE, 2 * SIDE);
        // Overrides the height set by TopDownBitmapInfo() with a positive one, which makes the DIB
        // bottom-up.
        o.Info.bmiHeader.biHeight = SIDE;
        o.WideInfo.bmiHeader.biHeight = 2 * SIDE;
        o.Pixels.assign(4 * SIDE * SIDE, 0x00336699u);
        void* bits = nullptr;
        o.Bitmap = CreateDIBSection(nullptr, &o.WideInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(o.Bitmap, nullptr);
        // 64 pixels of 4 bytes are 256 bytes, exactly the size of the 8 x 8 section of 32 bits, so
        // the copy fills it and does not go past its end.
        std::memcpy(bits, o.Pixels.data(), o.Pixels.size() * 4);
        // 4 * 4 * 3 = 48 bytes. The same buffer serves as 24-bit pixels, and as mask data, which
        // needs fewer bytes for the same size.
        o.Rgb.assign(static_cast<size_t>(SIDE) * SIDE * 3, 0x55);
        std::wstring folder = TestFolder();
        o.FileW = folder + L"\\Misuse.bmp";
        o.WideFileW = folder + L"\\MisuseWide.bmp";
        o.File = Narrow(o.FileW);
        o.WideFile = Narrow(o.WideFileW);
        WriteTestFile(o.FileW, o.Bmp);
        WriteTestFile(o.WideFileW, o.WideBmp);
        // The saving rows name this file; it must not exist before them.
        DeleteFileA((o.File + ".x").c_str());
        // Taken last, when all pixel contents are in place. Anything that changes a live soft
        // image or mask after this point counts as damage in Expect().
        Sums = LiveSums();
    }

    // Undoes SetUp from the inside out: what this class made goes first, and the base fixture is
    // torn down last. The extra file is deleted as well, in case a saving row did create it.
    void TearDown() override
    {
        DeleteObject(o.Bitmap);
        BaseImage_Free(&o.Image);
        BaseImage_Free(&o.Wide);
        for (int soft : {o.Soft, o.Soft2, o.PalSoft, o.WideSoft}) DisposeSoftImage(soft);
        ReleaseMask(o.Mask);
        DeleteFileA(o.File.c_str());
        DeleteFileA(o.WideFile.c_str());
        DeleteFileA((o.File + ".x").c_str());
        GraphFixture::TearDown();
    }

    // Always in the same order, so two lists can be compared directly. Graphs are not in it;
    // Expect() asks for their sizes instead.
    std::vector<uint32_t> LiveSums() const
    {
        return {SoftSum(o.Soft), SoftSum(o.Soft2), SoftSum(o.PalSoft), SoftSum(o.WideSoft), MaskSum(o.Mask)};
    }

    // Calls the row with the value and checks the result, the outputs, the live objects and the memory.
    void Expect(const char* name, const char* label, int result, int failure, int allocations)
    {
        // Adds the row's name and the value to each failure below, such as "FillGraph with 0". The
        // checks are in one shared function, so without it a failure would not tell which of the
        // many calls caused it.
        SCOPED_TRACE(std::string(name) + " with " + label);
        EXPECT_EQ(result, failure);
        EXPECT_EQ(o.Written(), "");
        // The caller counted just before the call, so a higher number means that a refused call
        // kept something it had begun to build, and a lower one that it released something it did
        // not own.
        EXPECT_EQ(Memory_GetAllocCount(), allocations) << "memory kept";
        int width = 0;
        // A size query that succeeds shows that the handle is still alive. The height is passed as
        // null because just the result matters here.
        EXPECT_EQ(QueryGraphSize(o.Graph, &width, nullptr), 0);
        EXPECT_EQ(QueryGraphSize(o.Graph2, &width, nullptr), 0);
        for (int cell : ValidCells) EXPECT_EQ(QueryGraphSize(cell, &width, nullptr), 0);
        EXPECT_EQ(LiveSums(), Sums) << "a live object changed";
    }

    // Tries each row with each value, apart from combinations that are legal for that function and
    // would therefore not fail. The list of bad values is built before, so creating and deleting
    // its objects does not disturb the memory count of any call.
    void RunHandleRows(const std::vector<HANDLE_ROW>& rows, const std::vector<BAD_VALUE>& values)
    {
        for (const HANDLE_ROW& row : rows) {
            for (const BAD_VALUE& bad : values) {
                // For these arguments -1 is the way to pass nothing, so the call would rightly
                // succeed. 0 is still tried.
                if (row.MinusOneIsNone && bad.Value == -1) continue;
                if (row.TakesAnyKind && bad.OtherKind) continue;
                // Repairs the array after a row that stored the bad handle in it. Without this the
                // next call would find the old bad handle and fail for that reason, hiding a
                // missing check of its own.
                std::memcpy(o.Cells, ValidCells, sizeof(o.Cells));
                o.ResetOutputs();
                // Read after all preparation and directly before the call, so that the difference
                // belongs to the call alone.
                int allocations = Memory_GetAllocCount();
                int result = row.Call(o, bad.Value);
                Expect(row.Name, bad.Label, result, row.Failure, allocations);
            }
        }
    }

    // Like RunHandleRows(), but without exceptions: a row lists just the values it wants tried,
    // each with the same expected result.
    void RunIndexRows(const std::vector<INDEX_ROW>& rows)
    {
        for (const INDEX_ROW& row : rows) {
            for (int value : row.Values) {
                std::memcpy(o.Cells, ValidCells, sizeof(o.Cells));
                o.ResetOutputs();
                int allocations = Memory_GetAllocCount();
                int result = row.Call(o, value);
                // The temporary string lives until the end of the whole statement, so the pointer
                // stays valid throughout Expect().
                Expect(row.Name, std::to_string(value).c_str(), result, row.Failure, allocations);
            }
        }
    }

    // A deleted handle of the kind, a live one of another kind, -1, 0 and the forged live handle.
    std::vector<BAD_VALUE> BadValues(int deleted, int otherKind, int live) const
    {
        // Each entry catches a different shortcut: a slot no longer in use, a slot checked without
        // its kind, the two common values for no handle, and a slot checked without the check
        // part. Just the second is marked as another kind, which lets general deleters skip it.
        return {{"a deleted handle", deleted}, {"a handle of another kind", otherKind, true}, {"-1", -1}, {"0", 0},
                {"a forged handle", ForgedHandle(live)}};
    }

    std::vector<BAD_VALUE> BadGraphs()
    {
        // Made and deleted again, so that the number was once a proper graph handle and fails now
        // for no other reason than the deletion. Call this after SetUp, since it also needs the
        // live graph and soft image.
        int deleted = MakeGraph(SIDE, SIDE);
        DisposeGraph(deleted);
        return BadValues(deleted, o.Soft, o.Graph);
    }

    std::vector<BAD_VALUE> BadSoftImages()
    {
        // The same steps as in BadGraphs(), with a live graph as the handle of another kind.
        int deleted = CreateSoftImage(SIDE, SIDE);
        DisposeSoftImage(deleted);
        return BadValues(deleted, o.Graph, o.Soft);
    }

    std::vector<BAD_VALUE> BadMasks()
    {
        // A live graph serves as the wrong kind here too, so the mask functions are given a handle
        // that is in use but names no mask.
        int deleted = CreateBlankMask(SIDE, SIDE);
        ReleaseMask(deleted);
        return BadValues(deleted, o.Graph, o.Mask);
    }

    // The graphs are software images and the filters run their CPU bodies.
    int OnSoftwarePath = 0;
    OBJECTS o;
    // Never handed to a call under test, which makes it a reliable source for restoring o.Cells
    // and the list of cells that must stay alive.
    int ValidCells[4] = {-1, -1, -1, -1};
    // The checksums of the untouched objects from the end of SetUp; Expect() compares with them
    // after each call.
    std::vector<uint32_t> Sums;
};

// ---- Graph handles.

const std::vector<HANDLE_ROW> GRAPH_QUERY_ROWS = {
    {"LockGraphPixels", [](OBJECTS& o, int g) {
         // All three outputs are passed, so a refusal that still fills one of them is reported by
         // Written().
         return LockGraphPixels(g, &o.Out[0], &o.Pointer, &o.Format, 0);
     }, -1},
    {"UnlockGraphPixels", [](OBJECTS&, int g) { return UnlockGraphPixels(g); }, -1},
    {"IsGraphMultiSampled", [](OBJECTS&, int g) { return IsGraphMultiSampled(g); }, 0},
    {"QueryGraphSize", [](OBJECTS& o, int g) { return QueryGraphSize(g, &o.Out[0], &o.Out[1]); }, -1},
    {"QueryGraphSizeF", [](OBJECTS& o, int g) { return QueryGraphSizeF(g, &o.OutF[0], &o.OutF[1]); }, -1},
    {"QueryGraphTextureSize", [](OBJECTS& o, int g) { return QueryGraphTextureSize(g, &o.Out[0], &o.Out[1]); }, -1},
    {"QueryGraphRectInTexture", [](OBJECTS& o, int g) {
         // The four numbers go to four different entries, so the number of "out" words in a
         // failure shows how far a wrong call got.
         return QueryGraphRectInTexture(g, &o.Out[0], &o.Out[1], &o.Out[2], &o.Out[3]);
     }, -1},
    {"GetGraphMipLevelCount", [](OBJECTS&, int g) { return GetGraphMipLevelCount(g); }, -1},
    {"QueryGraphFileNameW", [](OBJECTS& o, int g) { return QueryGraphFileNameW(g, o.TextW); }, -1},
    {"QueryGraphFileName", [](OBJECTS& o, int g) { return QueryGraphFileName(g, o.Text); }, -1},
    {"QueryGraphPaletteEntry", [](OBJECTS& o, int g) {
         return QueryGraphPaletteEntry(g, 0, &o.Out[0], &o.Out[1], &o.Out[2]);
     }, -1},
    {"QueryGraphSavedPaletteEntry", [](OBJECTS& o, int g) {
         return QueryGraphSavedPaletteEntry(g, 0, &o.Out[0], &o.Out[1], &o.Out[2]);
     }, -1},
    {"SetGraphDeletedFlagPointer", [](OBJECTS& o, int g) { return SetGraphDeletedFlagPointer(g, &o.Out[0]); }, -1},
};

// These functions would alter or delete a graph. Where two graphs take part, each place gets the
// bad handle in its own row with a live graph in the other, so both checks are needed to pass.
// AssignMaskGraph accepts -1 as none, and DisposeGraph accepts a live handle of another kind;
// their rows leave out those values.
const std::vector<HANDLE_ROW> GRAPH_CHANGE_ROWS = {
    {"FillGraph", [](OBJECTS&, int g) { return FillGraph(g, 1, 2, 3, 4); }, -1},
    {"CopyGraphRectToGraph source", [](OBJECTS& o, int g) {
         // The rectangle covers the whole source and fits the destination exactly, so the handle
         // is the one thing wrong with the call.
         return CopyGraphRectToGraph(g, 0, 0, SIDE, SIDE, 0, 0, o.Graph2);
     }, -1},
    {"CopyGraphRectToGraph destination", [](OBJECTS& o, int g) {
         return CopyGraphRectToGraph(o.Graph, 0, 0, SIDE, SIDE, 0, 0, g);
     }, -1},
    {"SetGraphPaletteEntry", [](OBJECTS&, int g) { return SetGraphPaletteEntry(g, 0, 0x123456); }, -1},
    {"SetGraphDepthBuffer", [](OBJECTS&, int g) { return SetGraphDepthBuffer(g, 1, 16); }, -1},
    {"CopyGraphDepthBuffer destination", [](OBJECTS& o, int g) { return CopyGraphDepthBuffer(g, o.Graph); }, -1},
    {"CopyGraphDepthBuffer source", [](OBJECTS& o, int g) { return CopyGraphDepthBuffer(o.Graph, g); }, -1},
    {"RevertGraphPalette", [](OBJECTS&, int g) { return RevertGraphPalette(g); }, -1},
    {"SetGraphDiscardOnDeviceLost", [](OBJECTS&, int g) { return SetGraphDiscardOnDeviceLost(g, 1); }, -1},
    {"CreateSubGraph", [](OBJECTS&, int g) { return CreateSubGraph(0, 0, 2, 2, g); }, -1},
    {"CreateSubGraphF", [](OBJECTS&, int g) { return CreateSubGraphF(0.0f, 0.0f, 2.0f, 2.0f, g); }, -1},
    {"AssignMaskGraph", [](OBJECTS&, int g) { return AssignMaskGraph(g); }, -1, 1},
    {"DisposeGraph", [](OBJECTS&, int g) { return DisposeGraph(g); }, -1, 0, 1},
};

// Refills and reloads of one graph from images, files and soft images.
const std::vector<HANDLE_ROW> GRAPH_RELOAD_ROWS = {
    {"RefillGraphFromBmp", [](OBJECTS& o, int g) {
         // The image and the bitmap are both valid, so the call cannot fail because of its pixel
         // source.
         return RefillGraphFromBmp(&o.Image, o.Bitmap, nullptr, 0, 0, g);
     }, -1},
    {"RefillGraphFromBaseImages", [](OBJECTS& o, int g) {
         return RefillGraphFromBaseImages(&o.Image, nullptr, g, 1);
     }, -1},
    {"ReloadGraphFromFile", [](OBJECTS& o, int g) { return ReloadGraphFromFile(o.File.c_str(), g); }, -1},
    {"ReloadGraphFromFileLen", [](OBJECTS& o, int g) {
         return ReloadGraphFromFileLen(o.File.c_str(), o.File.size(), g);
     }, -1},
    {"ReloadGraphFromFileW", [](OBJECTS& o, int g) { return ReloadGraphFromFileW(o.FileW.c_str(), g); }, -1},
    {"ReloadMirroredGraphFromFile", [](OBJECTS& o, int g) {
         return ReloadMirroredGraphFromFile(o.File.c_str(), g);
     }, -1},
    {"ReloadMirroredGraphFromFileLen", [](OBJECTS& o, int g) {
         return ReloadMirroredGraphFromFileLen(o.File.c_str(), o.File.size(), g);
     }, -1},
    {"ReloadMirroredGraphFromFileW", [](OBJECTS& o, int g) {
         return ReloadMirroredGraphFromFileW(o.FileW.c_str(), g);
     }, -1},
    {"MakeGraphFromRgbData", [](OBJECTS& o, int g) {
         // With -1 the function makes a new graph instead of refilling one, as the size rows
         // further down use it. The row therefore skips -1, which would succeed and leave an extra
         // graph, but 0 still has to be refused.
         return MakeGraphFromRgbData(SIDE, SIDE, 0, o.Rgb.data(), g);
     }, -1, 1},
    {"ReloadGraphFromBaseImages", [](OBJECTS& o, int g) {
         return ReloadGraphFromBaseImages(&o.Image, nullptr, g, 1, 0);
     }, -1},
    {"ReloadGraphFromBaseImagePair", [](OBJECTS& o, int g) {
         return ReloadGraphFromBaseImagePair(&o.Image, nullptr, g, 1, 0);
     }, -1},
    {"ReloadGraphFromBaseImageWithFlags", [](OBJECTS& o, int g) {
         return ReloadGraphFromBaseImageWithFlags(&o.Image, g, 1, 0);
     }, -1},
    {"ReloadGraphFromBaseImage", [](OBJECTS& o, int g) { return ReloadGraphFromBaseImage(&o.Image, g); }, -1},
    {"ReloadGraphFromBaseImageRect", [](OBJECTS& o, int g) {
         // Takes a SIDE x SIDE part out of the wider image, so the rectangle matches the graph's
         // size and does not cause the failure.
         return ReloadGraphFromBaseImageRect(&o.Wide, 0, 0, SIDE, SIDE, g);
     }, -1},
    {"ReloadGraphFromSoftImage graph", [](OBJECTS& o, int g) { return ReloadGraphFromSoftImage(o.Soft, g); }, -1},
    {"ReloadGraphFromSoftImageRect graph", [](OBJECTS& o, int g) {
         return ReloadGraphFromSoftImageRect(o.Soft, 0, 0, SIDE, SIDE, g);
     }, -1},
    {"ReloadGraphFromMemory", [](OBJECTS& o, int g) {
         return ReloadGraphFromMemory(o.Bmp.data(), static_cast<int>(o.Bmp.size()), g);
     }, -1},
    {"ReloadGraphFromBmp", [](OBJECTS& o, int g) { return ReloadGraphFromBmp(&o.Info, o.Pixels.data(), g); }, -1},
};

// Divided graphs: one cell of the 2 x 2 array is the bad handle.
const std::vector<HANDLE_ROW> CELL_ROWS = {
    {"RefillDivGraphFromBaseImages", [](OBJECTS& o, int g) {
         // The bad handle sits behind a good one. A function that checks just the first entry, or
         // stops checking once it has found a valid graph, would get through and fail the row.
         o.Cells[1] = g;
         return RefillDivGraphFromBaseImages(&o.Wide, nullptr, 4, 2, 2, 0, SIDE, 0.0f, SIDE, 0.0f, o.Cells, 1, 0);
     }, -1},
    {"RefillDivGraphFromBmp", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return RefillDivGraphFromBmp(&o.Wide, o.Bitmap, nullptr, 4, 2, 2, SIDE, SIDE, o.Cells, 0);
     }, -1},
    {"ReloadDivGraphsFromFile", [](OBJECTS& o, int g) {
         // The file can be read and fits the grid, so the failure must come from the handle array,
         // and whatever was loaded on the way has to be released again.
         o.Cells[1] = g;
         return ReloadDivGraphsFromFile(o.WideFile.c_str(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromFileLen", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromFileLen(o.WideFile.c_str(), o.WideFile.size(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromFileF", [](OBJECTS& o, int g) {
         // The cell sizes are ints that the call converts to the float parameters; 4 is exact in
         // float, so this asks for the same grid as the row for the integer form.
         o.Cells[1] = g;
         return ReloadDivGraphsFromFileF(o.WideFile.c_str(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromFileFLen", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromFileFLen(o.WideFile.c_str(), o.WideFile.size(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadMirroredDivGraphsFromFile", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadMirroredDivGraphsFromFile(o.WideFile.c_str(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadMirroredDivGraphsFromFileLen", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadMirroredDivGraphsFromFileLen(o.WideFile.c_str(), o.WideFile.size(), 4, 2, 2, SIDE, SIDE,
                                                   o.Cells);
     }, -1},
    {"ReloadMirroredDivGraphsFromFileF", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadMirroredDivGraphsFromFileF(o.WideFile.c_str(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadMirroredDivGraphsFromFileFLen", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadMirroredDivGraphsFromFileFLen(o.WideFile.c_str(), o.WideFile.size(), 4, 2, 2, SIDE, SIDE,
                                                    o.Cells);
     }, -1},
    {"ReloadDivGraphsFromBaseImagesF", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImagesF(&o.Wide, nullptr, 4, 2, 2, SIDE, SIDE, o.Cells, 1, 0);
     }, -1},
    {"ReloadDivGraphsFromBaseImages", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImages(&o.Wide, nullptr, 4, 2, 2, SIDE, SIDE, o.Cells, 1, 0);
     }, -1},
    {"ReloadDivGraphsFromBaseImagePairF", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImagePairF(&o.Wide, nullptr, 4, 2, 2, SIDE, SIDE, o.Cells, 1, 0);
     }, -1},
    {"ReloadDivGraphsFromBaseImagePair", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImagePair(&o.Wide, nullptr, 4, 2, 2, SIDE, SIDE, o.Cells, 1, 0);
     }, -1},
    {"ReloadDivGraphsFromBaseImageWithFlagsF", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImageWithFlagsF(&o.Wide, 4, 2, 2, SIDE, SIDE, o.Cells, 1, 0);
     }, -1},
    {"ReloadDivGraphsFromBaseImageWithFlags", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImageWithFlags(&o.Wide, 4, 2, 2, SIDE, SIDE, o.Cells, 1, 0);
     }, -1},
    {"ReloadDivGraphsFromBaseImageF", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImageF(&o.Wide, 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromBaseImage", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBaseImage(&o.Wide, 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromSoftImageF cells", [](OBJECTS& o, int g) {
         // The 8 x 8 soft image is used because 2 x 2 cells of 4 x 4 need exactly that size; the
         // smaller one would give the call a second reason to fail.
         o.Cells[1] = g;
         return ReloadDivGraphsFromSoftImageF(o.WideSoft, 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromSoftImage cells", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromSoftImage(o.WideSoft, 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromMemoryF", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromMemoryF(o.WideBmp.data(), static_cast<int>(o.WideBmp.size()), 4, 2, 2, SIDE,
                                           SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromMemory", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromMemory(o.WideBmp.data(), static_cast<int>(o.WideBmp.size()), 4, 2, 2, SIDE, SIDE,
                                          o.Cells);
     }, -1},
    {"ReloadDivGraphsFromBmpF", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         // WideInfo describes 8 x 8 pixels of 32 bits, which is the full length of Pixels.
         return ReloadDivGraphsFromBmpF(&o.WideInfo, o.Pixels.data(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromBmp", [](OBJECTS& o, int g) {
         o.Cells[1] = g;
         return ReloadDivGraphsFromBmp(&o.WideInfo, o.Pixels.data(), 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
};

// Filters and blends: each graph argument in turn is the bad one.
const std::vector<HANDLE_ROW> FILTER_ROWS = {
    {"ApplyGraphFilter", [](OBJECTS&, int g) { return ApplyGraphFilter(g, IMAGE_FILTER_INVERT); }, -1},
    {"ApplyGraphFilterVa", [](OBJECTS&, int g) { return FilterVa(g, IMAGE_FILTER_INVERT); }, -1},
    {"ApplyGraphFilterTo source", [](OBJECTS& o, int g) {
         // Source and destination are tested in separate rows with the other one live, so a
         // function that checks just one of them fails one of the two.
         return ApplyGraphFilterTo(g, o.Graph2, IMAGE_FILTER_INVERT);
     }, -1},
    {"ApplyGraphFilterTo destination", [](OBJECTS& o, int g) {
         return ApplyGraphFilterTo(o.Graph, g, IMAGE_FILTER_INVERT);
     }, -1},
    {"ApplyGraphFilterToVa source", [](OBJECTS& o, int g) { return FilterToVa(g, o.Graph2, IMAGE_FILTER_INVERT); },
     -1},
    {"ApplyGraphFilterToVa destination", [](OBJECTS& o, int g) {
         return FilterToVa(o.Graph, g, IMAGE_FILTER_INVERT);
     }, -1},
    {"ApplyGraphFilterRect source", [](OBJECTS& o, int g) {
         return ApplyGraphFilterRect(g, o.Graph2, 0, 0, SIDE, SIDE, 0, 0, IMAGE_FILTER_INVERT);
     }, -1},
    {"ApplyGraphFilterRect destination", [](OBJECTS& o, int g) {
         return ApplyGraphFilterRect(o.Graph, g, 0, 0, SIDE, SIDE, 0, 0, IMAGE_FILTER_INVERT);
     }, -1},
    {"ApplyGraphFilterRectVa source", [](OBJECTS& o, int g) {
         return FilterRectVa(g, o.Graph2, 0, SIDE, IMAGE_FILTER_INVERT);
     }, -1},
    {"ApplyGraphFilterRectVa destination", [](OBJECTS& o, int g) {
         return FilterRectVa(o.Graph, g, 0, SIDE, IMAGE_FILTER_INVERT);
     }, -1},
    {"ApplyGraphFilter gradient graph", [](OBJECTS& o, int g) {
         // The bad handle travels as a variadic argument, not as a named parameter, so it can be
         // checked only after the filter kind has told how to read the list. The filtered graph
         // itself is valid.
         return ApplyGraphFilter(o.Graph, IMAGE_FILTER_GRADIENT_MAP, g, 0);
     }, -1},
    {"ApplyGraphFilter chroma graph", [](OBJECTS& o, int g) {
         return ApplyGraphFilter(o.Graph, IMAGE_FILTER_Y2UV1_TO_RGB, g);
     }, -1},
    {"ApplyGraphBlend graph", [](OBJECTS& o, int g) {
         return ApplyGraphBlend(g, o.Graph2, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlend blend graph", [](OBJECTS& o, int g) {
         return ApplyGraphBlend(o.Graph, g, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendVa graph", [](OBJECTS& o, int g) { return BlendVa(g, o.Graph2, IMAGE_BLEND_NORMAL); }, -1},
    {"ApplyGraphBlendVa blend graph", [](OBJECTS& o, int g) { return BlendVa(o.Graph, g, IMAGE_BLEND_NORMAL); }, -1},
    {"ApplyGraphBlendTo source", [](OBJECTS& o, int g) {
         // The two live graphs take the other two places. In the row for the blend graph the
         // destination changes to Graph2, and so on, so that in each of the three rows exactly one
         // handle is wrong.
         return ApplyGraphBlendTo(g, o.Graph2, o.Graph, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendTo blend graph", [](OBJECTS& o, int g) {
         return ApplyGraphBlendTo(o.Graph, g, o.Graph2, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendTo destination", [](OBJECTS& o, int g) {
         return ApplyGraphBlendTo(o.Graph, o.Graph2, g, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendToVa source", [](OBJECTS& o, int g) {
         return BlendToVa(g, o.Graph2, o.Graph, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendToVa blend graph", [](OBJECTS& o, int g) {
         return BlendToVa(o.Graph, g, o.Graph2, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendToVa destination", [](OBJECTS& o, int g) {
         return BlendToVa(o.Graph, o.Graph2, g, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRect source", [](OBJECTS& o, int g) {
         // The rectangle is the full graph and all offsets are 0, which leaves no clipping and no
         // refusal because of positions.
         return ApplyGraphBlendRect(g, o.Graph2, o.Graph, 0, 0, SIDE, SIDE, 0, 0, 0, 0, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRect blend graph", [](OBJECTS& o, int g) {
         return ApplyGraphBlendRect(o.Graph, g, o.Graph2, 0, 0, SIDE, SIDE, 0, 0, 0, 0, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRect destination", [](OBJECTS& o, int g) {
         return ApplyGraphBlendRect(o.Graph, o.Graph2, g, 0, 0, SIDE, SIDE, 0, 0, 0, 0, 128, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectVa source", [](OBJECTS& o, int g) {
         return BlendRectVa(g, o.Graph2, o.Graph, 0, SIDE, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectVa blend graph", [](OBJECTS& o, int g) {
         return BlendRectVa(o.Graph, g, o.Graph2, 0, SIDE, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectVa destination", [](OBJECTS& o, int g) {
         return BlendRectVa(o.Graph, o.Graph2, g, 0, SIDE, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectStretch source", [](OBJECTS& o, int g) {
         // Both rectangles have the size of the graphs, so scaling cannot be the reason for a
         // failure.
         return ApplyGraphBlendRectStretch(g, o.Graph2, o.Graph, 0, 0, SIDE, SIDE, 0, 0, SIDE, SIDE, 0, 0, 128,
                                           IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectStretch blend graph", [](OBJECTS& o, int g) {
         return ApplyGraphBlendRectStretch(o.Graph, g, o.Graph2, 0, 0, SIDE, SIDE, 0, 0, SIDE, SIDE, 0, 0, 128,
                                           IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectStretch destination", [](OBJECTS& o, int g) {
         return ApplyGraphBlendRectStretch(o.Graph, o.Graph2, g, 0, 0, SIDE, SIDE, 0, 0, SIDE, SIDE, 0, 0, 128,
                                           IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectStretchVa source", [](OBJECTS& o, int g) {
         return BlendStretchVa(g, o.Graph2, o.Graph, 0, SIDE, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectStretchVa blend graph", [](OBJECTS& o, int g) {
         return BlendStretchVa(o.Graph, g, o.Graph2, 0, SIDE, IMAGE_BLEND_NORMAL);
     }, -1},
    {"ApplyGraphBlendRectStretchVa destination", [](OBJECTS& o, int g) {
         return BlendStretchVa(o.Graph, o.Graph2, g, 0, SIDE, IMAGE_BLEND_NORMAL);
     }, -1},
};

// Both tables share one list of bad values. This works because none of these calls is supposed to
// create a graph that stays, so the deleted handle remains deleted from the first row to the last.
TEST_F(GraphMisuse, GraphFunctionsRefuseBadGraphHandles)
{
    std::vector<BAD_VALUE> bad = BadGraphs();
    RunHandleRows(GRAPH_QUERY_ROWS, bad);
    RunHandleRows(GRAPH_CHANGE_ROWS, bad);
}

// A wanted handle value that is live, of another kind, forged or far out: the next graph goes to a free slot
// (a free wanted slot is honoured) and no live graph is touched. 0 when that holds.
const std::vector<HANDLE_ROW> WANTED_HANDLE_ROWS = {
    {"SetWantedGraphHandle then MakeGraph", [](OBJECTS& o, int wanted) {
         // The wish is a global setting, so it is taken back right after the creation. Left in
         // place, it would steer the graphs that later rows make.
         SetWantedGraphHandle(wanted);
         int made = MakeGraph(SIDE, SIDE);
         SetWantedGraphHandle(0);
         // Success alone is not enough: a graph made on top of a live one would also return a
         // valid handle, so the result is compared with both live graphs.
         bool apart = made >= 0 && made != o.Graph && made != o.Graph2;
         // Must happen inside the row, because Expect() counts the memory afterwards and would
         // report the new graph as kept.
         DisposeGraph(made);
         return apart ? 0 : -1;
     }, 0},
    {"SetCreateDivGraphHandle then MakeDivGraphsFromBaseImage", [](OBJECTS& o, int wanted) {
         // The list also names Graph2, which is alive, so each call has at least one wanted handle
         // that is taken, whatever the tested value is.
         const int handles[4] = {0, wanted, o.Graph2, 0};
         SetCreateDivGraphHandle(handles, 4);
         int cells[4] = {-1, -1, -1, -1};
         int result = MakeDivGraphsFromBaseImage(&o.Wide, 4, 2, 2, SIDE, SIDE, cells, 1, 0);
         // Clears the list again, for the same reason as the single wish above.
         SetCreateDivGraphHandle(nullptr, 0);
         bool apart = result == 0;
         for (int cell : cells) {
             // The result is only stored and the loop goes on, so the remaining cells are deleted
             // even after one has failed the test. A failed entry of -1 is refused by
             // DisposeGraph() without harm.
             apart = apart && cell >= 0 && cell != o.Graph && cell != o.Graph2;
             DisposeGraph(cell);
         }
         return apart ? 0 : -1;
     }, 0},
};

TEST_F(GraphMisuse, WantedHandlesNeverTakeALiveGraph)
{
    std::vector<BAD_VALUE> values = BadGraphs();
    // Adds two values that the general list lacks: the plain handle of a living graph, and one
    // whose slot lies past the table.
    values.push_back({"a live graph", o.Graph});
    values.push_back({"a huge slot", PastTheTableHandle(o.Graph)});
    RunHandleRows(WANTED_HANDLE_ROWS, values);
}

TEST_F(GraphMisuse, RefillsAndReloadsRefuseBadGraphHandles)
{
    // The list is shared by single graphs and cells, because a cell of a divided graph is named by
    // the same kind of handle.
    std::vector<BAD_VALUE> bad = BadGraphs();
    RunHandleRows(GRAPH_RELOAD_ROWS, bad);
    RunHandleRows(CELL_ROWS, bad);
}

TEST_F(GraphMisuse, FiltersAndBlendsRefuseBadGraphHandles)
{
    // The filters run with the graphs of the normal path here; SoftwareGraphMisuse runs the same
    // table again on the CPU path.
    RunHandleRows(FILTER_ROWS, BadGraphs());
}

// Repeats parts of the tests with software graphs. It changes one flag and inherits the rest, so
// objects, checksums and checks are the same for both paths.
class SoftwareGraphMisuse : public GraphMisuse {
protected:
    void SetUp() override
    {
        // Set before the inherited SetUp, which reads the flag ahead of creating its graphs; set
        // afterwards it would have no effect on them.
        OnSoftwarePath = 1;
        GraphMisuse::SetUp();
    }
};

// Filter rectangles and destinations far out on the CPU path: clipped, never wrapped round.
const std::vector<INDEX_ROW> FAR_FILTER_ROWS = {
    {"ApplyGraphFilterRect x1 far left", [](OBJECTS& o, int x) {
         // From INT_MIN to INT_MAX the width is 4,294,967,295, which no int can hold. The sides
         // have to be clipped to the graph before they are subtracted, and the filter then
         // succeeds on the visible part.
         return ApplyGraphFilterRect(o.Graph, o.Graph2, x, 0, INT_MAX, SIDE, 0, 0, IMAGE_FILTER_INVERT);
     }, {INT_MIN, INT_MIN + 1, -HUGE_VALUE}, 0},
    {"ApplyGraphFilterRect destination x", [](OBJECTS& o, int x) {
         // The target position lies wholly outside the destination, so nothing is left to write.
         // This counts as success, in contrast to the copying rows below.
         return ApplyGraphFilterRect(o.Graph, o.Graph2, 0, 0, SIDE, SIDE, x, 0, IMAGE_FILTER_INVERT);
     }, FAR_OUT, 0},
    {"ApplyGraphBlendRect destination y", [](OBJECTS& o, int y) {
         return ApplyGraphBlendRect(o.Graph, o.Graph2, o.Graph, 0, 0, SIDE, SIDE, 0, 0, 0, y, 128, IMAGE_BLEND_NORMAL);
     }, FAR_OUT, 0},
    {"ApplyGraphBlendRect blend x", [](OBJECTS& o, int x) {
         return ApplyGraphBlendRect(o.Graph, o.Graph2, o.Graph, 0, 0, SIDE, SIDE, x, 0, 0, 0, 128, IMAGE_BLEND_NORMAL);
     }, FAR_OUT, 0},
};

// A copy between graphs takes a rectangle inside the source to a place inside the destination, or nothing.
const std::vector<INDEX_ROW> GRAPH_COPY_ROWS = {
    {"CopyGraphRectToGraph x1", [](OBJECTS& o, int x) {
         // A start left of the source is refused here and not clipped. The far side of INT_MAX
         // makes the width overflow as well: INT_MAX - (-1) is one more than int can hold.
         return CopyGraphRectToGraph(o.Graph, x, 0, INT_MAX, SIDE, 0, 0, o.Graph2);
     }, {INT_MIN, INT_MIN + 1, -1}, -1},
    {"CopyGraphRectToGraph destination x", [](OBJECTS& o, int x) {
         // 1 is the smallest shift that no longer fits: 1 + 4 = 5 is past the width of 4. The
         // values near INT_MAX check that this sum is not allowed to wrap into the valid range.
         return CopyGraphRectToGraph(o.Graph, 0, 0, SIDE, SIDE, x, 0, o.Graph2);
     }, {-1, INT_MIN, -HUGE_VALUE, 1, HUGE_VALUE, INT_MAX - 1, INT_MAX}, -1},
    {"CopyGraphRectToGraph destination y", [](OBJECTS& o, int y) {
         return CopyGraphRectToGraph(o.Graph, 0, 0, SIDE, SIDE, 0, y, o.Graph2);
     }, {-1, INT_MIN, 1, INT_MAX}, -1},
};

// Needs the CPU path, where a wrongly clipped rectangle would be used directly as memory offsets.
// The filters are expected to clip and the copies to refuse, so the two tables expect different
// results for similar positions.
TEST_F(SoftwareGraphMisuse, FarRectanglesAreClippedOrRefused)
{
    RunIndexRows(FAR_FILTER_ROWS);
    RunIndexRows(GRAPH_COPY_ROWS);
}

// The bad handles are made after the switch to the software path, so the deleted one was a
// software image as well.
TEST_F(SoftwareGraphMisuse, SoftwareGraphsRefuseBadGraphHandles)
{
    std::vector<BAD_VALUE> bad = BadGraphs();
    RunHandleRows(GRAPH_QUERY_ROWS, bad);
    RunHandleRows(GRAPH_CHANGE_ROWS, bad);
    RunHandleRows(FILTER_ROWS, bad);
}

// ---- Soft-image handles.

const std::vector<HANDLE_ROW> SOFT_IMAGE_ROWS = {
    {"QuerySoftImageSize", [](OBJECTS& o, int s) { return QuerySoftImageSize(s, &o.Out[0], &o.Out[1]); }, -1},
    {"QuerySoftImagePitch", [](OBJECTS&, int s) { return QuerySoftImagePitch(s); }, -1},
    {"QuerySoftImagePixelAddress", [](OBJECTS&, int s) {
         // Rows return an int, so the address is turned into 0 for a pointer and -1 for null; null
         // is the failure wanted here.
         return QuerySoftImagePixelAddress(s) != nullptr ? 0 : -1;
     }, -1},
    {"HasSoftImageAlphaChannel", [](OBJECTS&, int s) { return HasSoftImageAlphaChannel(s); }, -1},
    {"IsSoftImagePaletted", [](OBJECTS&, int s) { return IsSoftImagePaletted(s); }, -1},
    {"QuerySoftImageAlphaUse", [](OBJECTS&, int s) { return QuerySoftImageAlphaUse(s); }, -1},
    {"ReadSoftImagePaletteEntry", [](OBJECTS& o, int s) {
         // Index 0 would be valid for a paletted image, and all four channels have outputs to
         // watch.
         return ReadSoftImagePaletteEntry(s, 0, &o.Out[0], &o.Out[1], &o.Out[2], &o.Out[3]);
     }, -1},
    {"WriteSoftImagePaletteEntry", [](OBJECTS&, int s) { return WriteSoftImagePaletteEntry(s, 0, 1, 2, 3, 4); }, -1},
    {"ReadSoftImagePixel", [](OBJECTS& o, int s) {
         return ReadSoftImagePixel(s, 0, 0, &o.Out[0], &o.Out[1], &o.Out[2], &o.Out[3]);
     }, -1},
    {"ReadSoftImagePixelF", [](OBJECTS& o, int s) {
         return ReadSoftImagePixelF(s, 0, 0, &o.OutF[0], &o.OutF[1], &o.OutF[2], &o.OutF[3]);
     }, -1},
    {"ReadSoftImagePixelIndex", [](OBJECTS&, int s) { return ReadSoftImagePixelIndex(s, 0, 0); }, -1},
    {"WriteSoftImagePixel", [](OBJECTS&, int s) { return WriteSoftImagePixel(s, 0, 0, 1, 2, 3, 4); }, -1},
    {"WriteSoftImagePixelF", [](OBJECTS&, int s) { return WriteSoftImagePixelF(s, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f); },
     -1},
    {"WriteSoftImagePixelIndex", [](OBJECTS&, int s) { return WriteSoftImagePixelIndex(s, 0, 0, 7); }, -1},
    {"ClearSoftImageToColor", [](OBJECTS&, int s) { return ClearSoftImageToColor(s, 1, 2, 3, 4); }, -1},
    {"ZeroSoftImageRect", [](OBJECTS&, int s) { return ZeroSoftImageRect(s, 0, 0, SIDE, SIDE); }, -1},
    {"RenderCircleOnSoftImage", [](OBJECTS&, int s) {
         return RenderCircleOnSoftImage(s, 1, 1, 1, 255, 255, 255, 255, 1);
     }, -1},
    {"RenderLineOnSoftImage", [](OBJECTS&, int s) {
         return RenderLineOnSoftImage(s, 0, 0, SIDE, SIDE, 255, 255, 255, 255);
     }, -1},
    {"ConvertSoftImageToStraightAlpha", [](OBJECTS&, int s) { return ConvertSoftImageToStraightAlpha(s); }, -1},
    {"ConvertSoftImageToPremultipliedAlpha", [](OBJECTS&, int s) {
         return ConvertSoftImageToPremultipliedAlpha(s);
     }, -1},
    {"TurnSoftImage180", [](OBJECTS&, int s) { return TurnSoftImage180(s); }, -1},
    {"FlipSoftImageHorizontal", [](OBJECTS&, int s) { return FlipSoftImageHorizontal(s); }, -1},
    {"FlipSoftImageVertical", [](OBJECTS&, int s) { return FlipSoftImageVertical(s); }, -1},
    {"CopySoftImageRect source", [](OBJECTS& o, int s) {
         // Soft2 is the live destination. Its checksum shows whether anything was copied before
         // the bad source was noticed.
         return CopySoftImageRect(0, 0, SIDE, SIDE, s, 0, 0, o.Soft2);
     }, -1},
    {"CopySoftImageRect destination", [](OBJECTS& o, int s) {
         // Here the source is fine, so the function has to check its second handle as well before
         // it writes.
         return CopySoftImageRect(0, 0, SIDE, SIDE, o.Soft, 0, 0, s);
     }, -1},
    {"BlendSoftImageRect source", [](OBJECTS& o, int s) {
         return BlendSoftImageRect(0, 0, SIDE, SIDE, s, 0, 0, o.Soft2, 128);
     }, -1},
    {"BlendSoftImageRect destination", [](OBJECTS& o, int s) {
         return BlendSoftImageRect(0, 0, SIDE, SIDE, o.Soft, 0, 0, s, 128);
     }, -1},
    {"CopySoftImageRectKeyed source", [](OBJECTS& o, int s) {
         // The rectangle and position are the same as for the plain copy, so the keyed form
         // differs only in its four additional values.
         return CopySoftImageRectKeyed(0, 0, SIDE, SIDE, s, 0, 0, o.Soft2, 0, 0, 0, 0);
     }, -1},
    {"CopySoftImageRectKeyed destination", [](OBJECTS& o, int s) {
         return CopySoftImageRectKeyed(0, 0, SIDE, SIDE, o.Soft, 0, 0, s, 0, 0, 0, 0);
     }, -1},
    {"RenderSoftImage", [](OBJECTS&, int s) { return RenderSoftImage(0, 0, s); }, -1},
    {"CaptureDrawTargetToSoftImage", [](OBJECTS&, int s) { return CaptureDrawTargetToSoftImage(0, 0, 2, 2, s); },
     -1},
    {"CaptureDrawTargetToSoftImageAt", [](OBJECTS&, int s) {
         // The 2 x 2 area is smaller than any of the live images, so it would fit if the handle
         // were good.
         return CaptureDrawTargetToSoftImageAt(0, 0, 2, 2, s, 0, 0);
     }, -1},
    {"CaptureDesktopToSoftImage", [](OBJECTS&, int s) { return CaptureDesktopToSoftImage(0, 0, 2, 2, s, 0, 0); },
     -1},
    {"ShowSoftImageOnLayeredWindow", [](OBJECTS&, int s) { return ShowSoftImageOnLayeredWindow(s); }, -1},
    {"ShowSoftImageRectOnLayeredWindow", [](OBJECTS&, int s) {
         return ShowSoftImageRectOnLayeredWindow(s, 0, 0, 2, 2);
     }, -1},
    {"ShowPremultipliedSoftImageOnLayeredWindow", [](OBJECTS&, int s) {
         return ShowPremultipliedSoftImageOnLayeredWindow(s);
     }, -1},
    {"ShowPremultipliedSoftImageRectOnLayeredWindow", [](OBJECTS&, int s) {
         return ShowPremultipliedSoftImageRectOnLayeredWindow(s, 0, 0, 2, 2);
     }, -1},
    {"DisposeSoftImage", [](OBJECTS&, int s) { return DisposeSoftImage(s); }, -1},
};

// Saving and text: the file must not appear for a bad handle.
const std::vector<HANDLE_ROW> SOFT_IMAGE_OUTPUT_ROWS = {
    {"WriteSoftImageAsBmp", [](OBJECTS& o, int s) { return WriteSoftImageAsBmp((o.File + ".x").c_str(), s); }, -1},
    {"WriteSoftImageAsBmpLen", [](OBJECTS& o, int s) {
         // The path needs a variable because both its pointer and its length are passed. The rows
         // without a length can use the temporary string directly, as it lives until the call has
         // returned.
         std::string path = o.File + ".x";
         return WriteSoftImageAsBmpLen(path.c_str(), path.size(), s);
     }, -1},
    {"WriteSoftImageAsBmpW", [](OBJECTS& o, int s) { return WriteSoftImageAsBmpW((o.FileW + L".x").c_str(), s); },
     -1},
    {"WriteSoftImageAsDds", [](OBJECTS& o, int s) { return WriteSoftImageAsDds((o.File + ".x").c_str(), s); }, -1},
    {"WriteSoftImageAsDdsLen", [](OBJECTS& o, int s) {
         std::string path = o.File + ".x";
         return WriteSoftImageAsDdsLen(path.c_str(), path.size(), s);
     }, -1},
    {"WriteSoftImageAsDdsW", [](OBJECTS& o, int s) { return WriteSoftImageAsDdsW((o.FileW + L".x").c_str(), s); },
     -1},
    {"WriteSoftImageAsJpeg", [](OBJECTS& o, int s) {
         return WriteSoftImageAsJpeg((o.File + ".x").c_str(), s, 80, 0);
     }, -1},
    {"WriteSoftImageAsJpegLen", [](OBJECTS& o, int s) {
         std::string path = o.File + ".x";
         return WriteSoftImageAsJpegLen(path.c_str(), path.size(), s, 80, 0);
     }, -1},
    {"WriteSoftImageAsJpegW", [](OBJECTS& o, int s) {
         return WriteSoftImageAsJpegW((o.FileW + L".x").c_str(), s, 80, 0);
     }, -1},
    {"WriteSoftImageAsPng", [](OBJECTS& o, int s) { return WriteSoftImageAsPng((o.File + ".x").c_str(), s, -1); },
     -1},
    {"WriteSoftImageAsPngLen", [](OBJECTS& o, int s) {
         std::string path = o.File + ".x";
         return WriteSoftImageAsPngLen(path.c_str(), path.size(), s, -1);
     }, -1},
    {"WriteSoftImageAsPngW", [](OBJECTS& o, int s) {
         return WriteSoftImageAsPngW((o.FileW + L".x").c_str(), s, -1);
     }, -1},
    {"RenderStringOnSoftImage", [](OBJECTS&, int s) { return RenderStringOnSoftImage(0, 0, "A", s, -1, 0); }, -1},
    {"RenderStringOnSoftImage edge", [](OBJECTS& o, int s) {
         // The text goes to a valid image, and the tested handle is the second image argument.
         // That one may be -1 for none, so the row skips this value. The checksum of o.Soft shows
         // whether the text was drawn before the refusal.
         return RenderStringOnSoftImage(0, 0, "A", o.Soft, s, 0);
     }, -1, 1},
    {"RenderStringOnSoftImageLen", [](OBJECTS&, int s) {
         // The length is 1 for a text of two characters, so the Len form is called with a string
         // that does not end at its length.
         return RenderStringOnSoftImageLen(0, 0, "AB", 1, s, -1, 0);
     }, -1},
    {"RenderStringOnSoftImageW", [](OBJECTS&, int s) { return RenderStringOnSoftImageW(0, 0, L"A", s, -1, 0); }, -1},
    {"RenderStringOnSoftImageToHandle", [](OBJECTS&, int s) {
         return RenderStringOnSoftImageToHandle(0, 0, "A", s, -1, -2, 0);
     }, -1},
    {"RenderStringOnSoftImageToHandle edge", [](OBJECTS& o, int s) {
         return RenderStringOnSoftImageToHandle(0, 0, "A", o.Soft, s, -2, 0);
     }, -1, 1},
    {"RenderStringOnSoftImageToHandleLen", [](OBJECTS&, int s) {
         return RenderStringOnSoftImageToHandleLen(0, 0, "AB", 1, s, -1, -2, 0);
     }, -1},
    {"RenderStringOnSoftImageToHandleW", [](OBJECTS&, int s) {
         return RenderStringOnSoftImageToHandleW(0, 0, L"A", s, -1, -2, 0);
     }, -1},
};

// Graphs made from soft images: nothing is made from a bad one.
const std::vector<HANDLE_ROW> FROM_SOFT_IMAGE_ROWS = {
    {"MakeGraphFromSoftImage", [](OBJECTS&, int s) { return MakeGraphFromSoftImage(s); }, -1},
    {"MakeGraphFromSoftImageRect", [](OBJECTS&, int s) { return MakeGraphFromSoftImageRect(s, 0, 0, 2, 2); }, -1},
    {"MakeBlendGraphFromSoftImage", [](OBJECTS&, int s) { return MakeBlendGraphFromSoftImage(s); }, -1},
    {"MakeDivGraphsFromSoftImage", [](OBJECTS& o, int s) {
         // Cells of 2 x 2 suit a SIDE x SIDE image. The result is not passed through
         // WithCellsCleared(), so with a bad soft image even a reset of the array to -1 counts as
         // an unwanted write.
         return MakeDivGraphsFromSoftImage(s, 4, 2, 2, SIDE / 2, SIDE / 2, o.Made);
     }, -1},
    {"MakeDivGraphsFromSoftImageF", [](OBJECTS& o, int s) {
         return MakeDivGraphsFromSoftImageF(s, 4, 2, 2, SIDE / 2, SIDE / 2, o.Made);
     }, -1},
    {"ReloadGraphFromSoftImage soft image", [](OBJECTS& o, int s) { return ReloadGraphFromSoftImage(s, o.Graph); },
     -1},
    {"ReloadGraphFromSoftImageRect soft image", [](OBJECTS& o, int s) {
         return ReloadGraphFromSoftImageRect(s, 0, 0, SIDE, SIDE, o.Graph);
     }, -1},
    {"ReloadDivGraphsFromSoftImageF soft image", [](OBJECTS& o, int s) {
         // The cells are all valid this time, so this checks the source; the rows in CELL_ROWS
         // check the array.
         return ReloadDivGraphsFromSoftImageF(s, 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
    {"ReloadDivGraphsFromSoftImage soft image", [](OBJECTS& o, int s) {
         return ReloadDivGraphsFromSoftImage(s, 4, 2, 2, SIDE, SIDE, o.Cells);
     }, -1},
};

TEST_F(GraphMisuse, SoftImageFunctionsRefuseBadSoftImageHandles)
{
    std::vector<BAD_VALUE> bad = BadSoftImages();
    RunHandleRows(SOFT_IMAGE_ROWS, bad);
    RunHandleRows(SOFT_IMAGE_OUTPUT_ROWS, bad);
    // All saving rows share this one file name and SetUp removed any leftover, so a single look
    // after the table is enough to see whether one of them created it.
    EXPECT_EQ(GetFileAttributesA((o.File + ".x").c_str()), INVALID_FILE_ATTRIBUTES);
    RunHandleRows(FROM_SOFT_IMAGE_ROWS, bad);
}

// ---- Mask handles.

const std::vector<HANDLE_ROW> MASK_ROWS = {
    {"CopyBitmapToMask", [](OBJECTS& o, int m) { return CopyBitmapToMask(o.Bitmap, 0, 0, m); }, -1},
    {"WriteMaskData", [](OBJECTS& o, int m) { return WriteMaskData(SIDE, SIDE, o.Rgb.data(), m); }, -1},
    {"QueryMaskSize", [](OBJECTS& o, int m) { return QueryMaskSize(&o.Out[0], &o.Out[1], m); }, -1},
    {"ViewMaskAsBaseImage", [](OBJECTS& o, int m) { return ViewMaskAsBaseImage(&o.View, m); }, -1},
    {"CaptureMaskScreenToMask", [](OBJECTS&, int m) { return CaptureMaskScreenToMask(0, 0, SIDE, SIDE, m); }, -1},
    {"RenderMask", [](OBJECTS&, int m) { return RenderMask(0, 0, m, 2); }, -1},
    {"RenderMaskTiled", [](OBJECTS&, int m) { return RenderMaskTiled(0, 0, 2 * SIDE, 2 * SIDE, m); }, -1},
    {"ReleaseMask", [](OBJECTS&, int m) { return ReleaseMask(m); }, -1},
};

TEST_F(GraphMisuse, MaskFunctionsRefuseBadMaskHandles)
{
    // ReleaseMask() is among the rows, and unlike the graph deleter it has to refuse a live handle
    // of another kind too: its row does not set the exception.
    RunHandleRows(MASK_ROWS, BadMasks());
}

// ---- Indexes, positions and sizes.

const std::vector<INDEX_ROW> GRAPH_INDEX_ROWS = {
    {"GetGraphColorFormatByIndex", [](OBJECTS&, int i) {
         // The pointer is turned into 0 or -1 as for the pixel address. Indexes 0 to 48 count as
         // valid, so 49 is the first that must give null.
         return GetGraphColorFormatByIndex(i) != nullptr ? 0 : -1;
     }, OutOf(49), -1},
    {"QueryGraphPaletteEntry", [](OBJECTS& o, int i) {
         return QueryGraphPaletteEntry(o.Graph, i, &o.Out[0], &o.Out[1], &o.Out[2]);
     }, OutOf(256), -1},
    {"QueryGraphSavedPaletteEntry", [](OBJECTS& o, int i) {
         return QueryGraphSavedPaletteEntry(o.Graph, i, &o.Out[0], &o.Out[1], &o.Out[2]);
     }, OutOf(256), -1},
    {"SetGraphPaletteEntry", [](OBJECTS& o, int i) { return SetGraphPaletteEntry(o.Graph, i, 0x123456); },
     OutOf(256), -1},
    {"SelectMaskGraphChannel", [](OBJECTS&, int i) { return SelectMaskGraphChannel(i); }, OutOf(4), -1},
    {"CreateSubGraph x", [](OBJECTS& o, int x) { return CreateSubGraph(x, 0, 2, 2, o.Graph); }, OutOf(SIDE), -1},
    {"CreateSubGraph y", [](OBJECTS& o, int y) { return CreateSubGraph(0, y, 2, 2, o.Graph); }, OutOf(SIDE), -1},
    {"CreateSubGraphF x", [](OBJECTS& o, int x) {
         // As a float INT_MAX becomes 2147483648, one more than int can hold, so the function must
         // check the range before it converts the value back to an int.
         return CreateSubGraphF(static_cast<float>(x), 0.0f, 2.0f, 2.0f, o.Graph);
     }, OutOf(SIDE), -1},
    {"MakeGraphFromBaseImageRect x", [](OBJECTS& o, int x) {
         return MakeGraphFromBaseImageRect(&o.Image, x, 0, 2, 2);
     }, OutOf(SIDE), -1},
    {"MakeGraphFromBaseImageRect width", [](OBJECTS& o, int w) {
         // SIDE + 1 is the narrowest width that no longer fits from column 0. A rectangle that is
         // too wide is refused here, not clipped as for a sub-graph.
         return MakeGraphFromBaseImageRect(&o.Image, 0, 0, w, 2);
     }, {-1, 0, SIDE + 1, HUGE_VALUE, INT_MIN, INT_MAX}, -1},
    {"MakeGraphFromSoftImageRect x", [](OBJECTS& o, int x) {
         return MakeGraphFromSoftImageRect(o.Soft, x, 0, 2, 2);
     }, OutOf(SIDE), -1},
    {"MakeGraphFromSoftImageRect width", [](OBJECTS& o, int w) {
         return MakeGraphFromSoftImageRect(o.Soft, 0, 0, w, 2);
     }, {-1, 0, SIDE + 1, HUGE_VALUE, INT_MIN, INT_MAX}, -1},
    // From column 1 a width near INT_MAX takes the far side past the int limit.
    {"MakeGraphFromBaseImageRect width from column 1", [](OBJECTS& o, int w) {
         return MakeGraphFromBaseImageRect(&o.Image, 1, 0, w, 2);
     }, WIDEST, -1},
    {"MakeGraphFromSoftImageRect height from row 1", [](OBJECTS& o, int h) {
         return MakeGraphFromSoftImageRect(o.Soft, 0, 1, 2, h);
     }, WIDEST, -1},
    {"ReloadGraphFromBaseImageRect width from column 1", [](OBJECTS& o, int w) {
         return ReloadGraphFromBaseImageRect(&o.Wide, 1, 0, w, SIDE, o.Graph);
     }, WIDEST, -1},
    {"ReloadGraphFromSoftImageRect width from column 1", [](OBJECTS& o, int w) {
         return ReloadGraphFromSoftImageRect(o.WideSoft, 1, 0, w, SIDE, o.Graph);
     }, WIDEST, -1},
    // A sub-graph is clipped to its source: the width it is given back.
    {"CreateSubGraph width from column 1", [](OBJECTS& o, int w) {
         // From column 1 of a 4 wide graph three columns remain, so the expected answer is SIDE -
         // 1 = 3. If the far side were computed as 1 + INT_MAX, the sum would wrap to a negative
         // number and no width would be left.
         int sub = CreateSubGraph(1, 0, w, 2, o.Graph);
         // Stays -1 when the sub-graph could not be made, because a size query on a bad handle
         // leaves its outputs alone; the row then fails, as it should.
         int width = -1;
         QueryGraphSize(sub, &width, nullptr);
         // The sub-graph goes before the row returns, so the memory count matches again when
         // Expect() looks at it.
         DisposeGraph(sub);
         return width;
     }, WIDEST, SIDE - 1},
    {"CreateSubGraphF width from column 1", [](OBJECTS& o, int w) {
         // Both tested widths round to the same float, 2147483648, which lies outside int; the
         // clipping must be done before any conversion.
         int sub = CreateSubGraphF(1.0f, 0.0f, static_cast<float>(w), 2.0f, o.Graph);
         int width = -1;
         QueryGraphSize(sub, &width, nullptr);
         DisposeGraph(sub);
         return width;
     }, WIDEST, SIDE - 1},
    {"ReloadGraphFromBaseImageRect x", [](OBJECTS& o, int x) {
         // The source is the 8 x 8 image, so the first column outside is 8 and not 4.
         return ReloadGraphFromBaseImageRect(&o.Wide, x, 0, SIDE, SIDE, o.Graph);
     }, OutOf(2 * SIDE), -1},
    {"ReloadGraphFromSoftImageRect x", [](OBJECTS& o, int x) {
         return ReloadGraphFromSoftImageRect(o.Soft, x, 0, SIDE, SIDE, o.Graph);
     }, OutOf(SIDE), -1},
};

// Divided graphs with counts and cell sizes a grid cannot have.
const std::vector<INDEX_ROW> DIVIDED_GRAPH_ROWS = {
    {"MakeDivGraphsFromBaseImage count", [](OBJECTS& o, int n) {
         // With a count that is not positive the array has no entries to reset, so Made must keep
         // all its marks and the result is passed on as it is.
         return MakeDivGraphsFromBaseImage(&o.Wide, n, 2, 2, SIDE, SIDE, o.Made, 1, 0);
     }, {-1, 0, INT_MIN}, -1},
    {"MakeDivGraphsFromBaseImage across", [](OBJECTS& o, int n) {
         // The count of 4 is valid here, so the function may set four entries to -1 before it
         // notices the impossible grid. WithCellsCleared() forgives exactly that.
         return WithCellsCleared(o, MakeDivGraphsFromBaseImage(&o.Wide, 4, n, 2, SIDE, SIDE, o.Made, 1, 0));
     }, {-1, 0, INT_MIN}, -1},
    {"MakeDivGraphsFromBaseImage cell width", [](OBJECTS& o, int n) {
         // The huge values test the product as well: two cells across of INT_MAX each would wrap
         // to -2 in an int and could slip below the image's width.
         return WithCellsCleared(o, MakeDivGraphsFromBaseImage(&o.Wide, 4, 2, 2, n, SIDE, o.Made, 1, 0));
     }, {-1, INT_MIN, HUGE_VALUE, INT_MAX}, -1},
    {"MakeDivGraphsFromBaseImagesSync count", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImagesSync(&o.Wide, nullptr, n, 2, 2, 0, SIDE, 0.0f, SIDE, 0.0f, o.Made, 1, 0);
     }, {-1, 0, INT_MIN}, -1},
    {"MakeDivGraphsFromSoftImage cell height", [](OBJECTS& o, int n) {
         // The cell width of 2 suits the 4 x 4 image, so the height alone makes the grid
         // impossible.
         return WithCellsCleared(o, MakeDivGraphsFromSoftImage(o.Soft, 4, 2, 2, SIDE / 2, n, o.Made));
     }, {-1, INT_MIN, HUGE_VALUE, INT_MAX}, -1},
    {"MakeDivGraphsFromMemory across", [](OBJECTS& o, int n) {
         int size = static_cast<int>(o.Bmp.size());
         return WithCellsCleared(o, MakeDivGraphsFromMemory(o.Bmp.data(), size, 4, n, 2, SIDE / 2, SIDE / 2, o.Made));
     }, {-1, 0, INT_MIN}, -1},
    {"MakeDivGraphsFromRgbData cell width", [](OBJECTS& o, int n) {
         // The RGB data describes a 4 x 4 image with a valid cell height of 2; only the width is
         // wrong.
         return WithCellsCleared(o,
                                 MakeDivGraphsFromRgbData(SIDE, SIDE, 0, o.Rgb.data(), 4, 2, 2, n, SIDE / 2, o.Made));
     }, {-1, INT_MIN, HUGE_VALUE, INT_MAX}, -1},
    {"ReadDivGraphsFromFile count", [](OBJECTS& o, int n) {
         return ReadDivGraphsFromFile(o.WideFile.c_str(), n, 2, 2, SIDE, SIDE, o.Made);
     }, {-1, 0, INT_MIN}, -1},
    {"ReadDivGraphsFromFile cell width", [](OBJECTS& o, int n) {
         return WithCellsCleared(o, ReadDivGraphsFromFile(o.WideFile.c_str(), 4, 2, 2, n, SIDE, o.Made));
     }, {-1, INT_MIN, HUGE_VALUE, INT_MAX}, -1},
    {"ReloadDivGraphsFromBaseImage count", [](OBJECTS& o, int n) {
         return ReloadDivGraphsFromBaseImage(&o.Wide, n, 2, 2, SIDE, SIDE, o.Cells);
     }, {-1, 0, INT_MIN}, -1},
    {"ReloadDivGraphsFromFile across", [](OBJECTS& o, int n) {
         return WithCellsCleared(o, ReloadDivGraphsFromFile(o.WideFile.c_str(), 4, n, 2, SIDE, SIDE, o.Cells));
     }, {-1, 0, INT_MIN}, -1},
};

// Every other divided form with a count no grid can have: nothing is made and the array stays as it was (the
// resource forms name a resource this program lacks, which leaves the array untouched too).
const std::vector<INDEX_ROW> DIVIDED_COUNT_ROWS = {
    {"ReadDivGraphsFromFileLen", [](OBJECTS& o, int n) {
         // The file and the grid are valid in these rows and the count is checked with no
         // file-related excuse. A loader that first reads the picture must release it before it
         // refuses.
         return ReadDivGraphsFromFileLen(o.WideFile.c_str(), o.WideFile.size(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"ReadDivGraphsFromFileF", [](OBJECTS& o, int n) {
         return ReadDivGraphsFromFileF(o.WideFile.c_str(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"ReadDivGraphsFromFileFLen", [](OBJECTS& o, int n) {
         return ReadDivGraphsFromFileFLen(o.WideFile.c_str(), o.WideFile.size(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"ReadMirroredDivGraphsFromFile", [](OBJECTS& o, int n) {
         return ReadMirroredDivGraphsFromFile(o.WideFile.c_str(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"ReadMirroredDivGraphsFromFileLen", [](OBJECTS& o, int n) {
         return ReadMirroredDivGraphsFromFileLen(o.WideFile.c_str(), o.WideFile.size(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"ReadMirroredDivGraphsFromFileF", [](OBJECTS& o, int n) {
         return ReadMirroredDivGraphsFromFileF(o.WideFile.c_str(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"ReadMirroredDivGraphsFromFileFLen", [](OBJECTS& o, int n) {
         return ReadMirroredDivGraphsFromFileFLen(o.WideFile.c_str(), o.WideFile.size(), n, 2, 2, SIDE, SIDE,
                                                  o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromMemoryF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromMemoryF(o.WideBmp.data(), static_cast<int>(o.WideBmp.size()), n, 2, 2, SIDE, SIDE,
                                         o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBaseImages", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImages(&o.Wide, nullptr, n, 2, 2, SIDE, SIDE, o.Made, 1, 0);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBaseImagePair", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImagePair(&o.Wide, nullptr, n, 2, 2, SIDE, SIDE, o.Made, 1, 0);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBaseImagesF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImagesF(&o.Wide, nullptr, n, 2, 2, SIDE, SIDE, o.Made, 1, 0);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBaseImagePairF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImagePairF(&o.Wide, nullptr, n, 2, 2, SIDE, SIDE, o.Made, 1, 0);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBaseImageF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImageF(&o.Wide, n, 2, 2, SIDE, SIDE, o.Made, 1, 0);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBaseImageSimple", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImageSimple(&o.Wide, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBaseImageSimpleF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBaseImageSimpleF(&o.Wide, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromSoftImageF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromSoftImageF(o.WideSoft, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBmp", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBmp(&o.WideInfo, o.Pixels.data(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBmpF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBmpF(&o.WideInfo, o.Pixels.data(), n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromRgbDataF", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromRgbDataF(SIDE, SIDE, 0, o.Rgb.data(), n, 2, 2, SIDE / 2, SIDE / 2, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromResource", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromResource("MISSING", "PNG", n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromResourceLen", [](OBJECTS& o, int n) {
         // 7 and 3 are the lengths of the two names that precede them; a changed name needs its
         // length changed with it.
         return MakeDivGraphsFromResourceLen("MISSING", 7, "PNG", 3, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromProgramResource", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromProgramResource("MISSING", "PNG", n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromProgramResourceLen", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromProgramResourceLen("MISSING", 7, "PNG", 3, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromResourceW", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromResourceW(L"MISSING", L"PNG", n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFromBitmapResource", [](OBJECTS& o, int n) {
         return MakeDivGraphsFromBitmapResource(0x7FFF, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFFromResource", [](OBJECTS& o, int n) {
         return MakeDivGraphsFFromResource("MISSING", "PNG", n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFFromResourceLen", [](OBJECTS& o, int n) {
         return MakeDivGraphsFFromResourceLen("MISSING", 7, "PNG", 3, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFFromProgramResource", [](OBJECTS& o, int n) {
         return MakeDivGraphsFFromProgramResource("MISSING", "PNG", n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFFromProgramResourceLen", [](OBJECTS& o, int n) {
         return MakeDivGraphsFFromProgramResourceLen("MISSING", 7, "PNG", 3, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFFromResourceW", [](OBJECTS& o, int n) {
         return MakeDivGraphsFFromResourceW(L"MISSING", L"PNG", n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"MakeDivGraphsFFromBitmapResource", [](OBJECTS& o, int n) {
         return MakeDivGraphsFFromBitmapResource(0x7FFF, n, 2, 2, SIDE, SIDE, o.Made);
     }, NO_COUNT, -1},
    {"ReadSplitMaskFromFileLen total", [](OBJECTS& o, int n) {
         // The 4 x 4 picture divides into four masks of 2 x 2, so apart from the total the request
         // is one that could be met.
         return ReadSplitMaskFromFileLen(o.File.c_str(), o.File.size(), n, 2, 2, 2, 2, o.Made);
     }, NO_COUNT, -1},
    {"ReadSplitMaskFromFileW total", [](OBJECTS& o, int n) {
         return ReadSplitMaskFromFileW(o.FileW.c_str(), n, 2, 2, 2, 2, o.Made);
     }, NO_COUNT, -1},
};

// Functions given the value for both sides use the list with 100000, since just the product of the
// two is too large there. The others combine it with SIDE, and 100000 by 4 would be an ordinary
// size that may well be created.
const std::vector<INDEX_ROW> SIZE_ROWS = {
    {"CreateSoftImage", [](OBJECTS&, int n) { return CreateSoftImage(n, n); }, SQUARE_SIZES, -1},
    {"CreateSoftImageR8G8B8", [](OBJECTS&, int n) { return CreateSoftImageR8G8B8(n, SIDE); }, BAD_SIZES, -1},
    {"CreateSoftImagePal8", [](OBJECTS&, int n) { return CreateSoftImagePal8(SIDE, n, 1); }, BAD_SIZES, -1},
    {"CreateSoftImageRGBAF32", [](OBJECTS&, int n) { return CreateSoftImageRGBAF32(n, n); }, SQUARE_SIZES, -1},
    {"MakeEmptyGraph", [](OBJECTS&, int n) { return MakeEmptyGraph(n, SIDE); }, BAD_SIZES, -1},
    {"MakeRenderTargetGraph", [](OBJECTS&, int n) { return MakeRenderTargetGraph(SIDE, n); }, BAD_SIZES, -1},
    {"MakeGraphFromRgbData", [](OBJECTS& o, int n) { return MakeGraphFromRgbData(n, SIDE, 0, o.Rgb.data(), -1); },
     BAD_SIZES, -1},
    {"MakeGraphFromRgbData pitch", [](OBJECTS& o, int n) {
         // A row of four RGB pixels takes 12 bytes, so SIDE * 3 - 1 = 11 is one byte too short. 0
         // is not among the values, because the other rows pass it as a valid pitch.
         return MakeGraphFromRgbData(SIDE, SIDE, n, o.Rgb.data(), -1);
     }, {-1, 1, SIDE * 3 - 1, INT_MIN}, -1},
    {"CreateBlankMask", [](OBJECTS&, int n) { return CreateBlankMask(n, n); }, BAD_SIZES, -1},
};

// All three tables run with the same live objects. Rows that do create a graph, such as the
// clipped sub-graphs, delete it themselves, so nothing carries over from one table to the next.
TEST_F(GraphMisuse, GraphIndexesAndRectanglesOutsideAreRefused)
{
    RunIndexRows(GRAPH_INDEX_ROWS);
    RunIndexRows(DIVIDED_GRAPH_ROWS);
    RunIndexRows(DIVIDED_COUNT_ROWS);
}

// Beside the refusal, the memory count matters most here: a handle slot reserved before the size
// was found to be impossible has to be given back.
TEST_F(GraphMisuse, ImpossibleSizesMakeNothing)
{
    RunIndexRows(SIZE_ROWS);
}

const std::vector<INDEX_ROW> SOFT_IMAGE_INDEX_ROWS = {
    {"ReadSoftImagePaletteEntry", [](OBJECTS& o, int i) {
         // The paletted image is used because the index has to be the one reason for the refusal;
         // an image without a palette might refuse any index.
         return ReadSoftImagePaletteEntry(o.PalSoft, i, &o.Out[0], &o.Out[1], &o.Out[2], &o.Out[3]);
     }, OutOf(256), -1},
    {"WriteSoftImagePaletteEntry", [](OBJECTS& o, int i) {
         return WriteSoftImagePaletteEntry(o.PalSoft, i, 1, 2, 3, 4);
     }, OutOf(256), -1},
    {"ReadSoftImagePixel x", [](OBJECTS& o, int x) {
         // The other coordinate is 0 and so valid. Rows for x and y are separate, since a check of
         // just one side would otherwise go unnoticed.
         return ReadSoftImagePixel(o.Soft, x, 0, &o.Out[0], &o.Out[1], &o.Out[2], &o.Out[3]);
     }, OutOf(SIDE), -1},
    {"ReadSoftImagePixel y", [](OBJECTS& o, int y) {
         return ReadSoftImagePixel(o.Soft, 0, y, &o.Out[0], &o.Out[1], &o.Out[2], &o.Out[3]);
     }, OutOf(SIDE), -1},
    {"ReadSoftImagePixelF x", [](OBJECTS& o, int x) {
         return ReadSoftImagePixelF(o.Soft, x, 0, &o.OutF[0], &o.OutF[1], &o.OutF[2], &o.OutF[3]);
     }, OutOf(SIDE), -1},
    {"ReadSoftImagePixelF y", [](OBJECTS& o, int y) {
         return ReadSoftImagePixelF(o.Soft, 0, y, &o.OutF[0], &o.OutF[1], &o.OutF[2], &o.OutF[3]);
     }, OutOf(SIDE), -1},
    {"ReadSoftImagePixelIndex x", [](OBJECTS& o, int x) { return ReadSoftImagePixelIndex(o.PalSoft, x, 0); },
     OutOf(SIDE), -1},
    {"ReadSoftImagePixelIndex y", [](OBJECTS& o, int y) { return ReadSoftImagePixelIndex(o.PalSoft, 0, y); },
     OutOf(SIDE), -1},
    {"WriteSoftImagePixel x", [](OBJECTS& o, int x) { return WriteSoftImagePixel(o.Soft, x, 0, 1, 2, 3, 4); },
     OutOf(SIDE), -1},
    {"WriteSoftImagePixel y", [](OBJECTS& o, int y) { return WriteSoftImagePixel(o.Soft, 0, y, 1, 2, 3, 4); },
     OutOf(SIDE), -1},
    {"WriteSoftImagePixelF x", [](OBJECTS& o, int x) {
         // A write outside leaves no output to look at, so it is the checksums of the live images
         // that would show a pixel landing in the wrong row.
         return WriteSoftImagePixelF(o.Soft, x, 0, 0.1f, 0.2f, 0.3f, 0.4f);
     }, OutOf(SIDE), -1},
    {"WriteSoftImagePixelF y", [](OBJECTS& o, int y) {
         return WriteSoftImagePixelF(o.Soft, 0, y, 0.1f, 0.2f, 0.3f, 0.4f);
     }, OutOf(SIDE), -1},
    {"WriteSoftImagePixelIndex x", [](OBJECTS& o, int x) { return WriteSoftImagePixelIndex(o.PalSoft, x, 0, 7); },
     OutOf(SIDE), -1},
    {"WriteSoftImagePixelIndex y", [](OBJECTS& o, int y) { return WriteSoftImagePixelIndex(o.PalSoft, 0, y, 7); },
     OutOf(SIDE), -1},
    {"ZeroSoftImageRect x", [](OBJECTS& o, int x) { return ZeroSoftImageRect(o.Soft, x, 0, SIDE, SIDE); },
     PAST_THE_EDGE, -1},
    {"ZeroSoftImageRect width", [](OBJECTS& o, int w) { return ZeroSoftImageRect(o.Soft, 0, 0, w, SIDE); },
     {-1, 0, INT_MIN}, -1},
    // Rectangles that clip away copy nothing and succeed.
    {"CopySoftImageRect source x", [](OBJECTS& o, int x) {
         // A copy that starts past the edge succeeds with nothing to do, whereas
         // ZeroSoftImageRect() above refuses the same start. Callers see this difference, so the
         // two expectations must not be made alike.
         return CopySoftImageRect(x, 0, SIDE, SIDE, o.Soft, 0, 0, o.Soft2);
     }, PAST_THE_EDGE, 0},
    {"CopySoftImageRect destination x", [](OBJECTS& o, int x) {
         return CopySoftImageRect(0, 0, SIDE, SIDE, o.Soft, x, 0, o.Soft2);
     }, PAST_THE_EDGE, 0},
    {"CopySoftImageRect width", [](OBJECTS& o, int w) {
         // Empty and negative widths also count as nothing to copy, with 0 as the result.
         return CopySoftImageRect(0, 0, w, SIDE, o.Soft, 0, 0, o.Soft2);
     }, {-1, 0, INT_MIN}, 0},
    {"CopySoftImageRectKeyed destination y", [](OBJECTS& o, int y) {
         return CopySoftImageRectKeyed(0, 0, SIDE, SIDE, o.Soft, 0, y, o.Soft2, 0, 0, 0, 0);
     }, PAST_THE_EDGE, 0},
    {"BlendSoftImageRect destination x", [](OBJECTS& o, int x) {
         return BlendSoftImageRect(0, 0, SIDE, SIDE, o.Soft, x, 0, o.Soft2, 128);
     }, PAST_THE_EDGE, 0},
    {"CopySoftImageRect source x, widest", [](OBJECTS& o, int x) {
         // INT_MIN + INT_MAX is -1 and INT_MIN + 1 + INT_MAX is 0, so the far side, which is not
         // part of the rectangle, still ends at or before column 0. Clipping that first subtracts
         // the negative start from 0 would overflow, since -INT_MIN does not fit into an int.
         return CopySoftImageRect(x, 0, INT_MAX, SIDE, o.Soft, 0, 0, o.Soft2);
     }, WRAPPING, 0},
    {"CopySoftImageRect destination x, widest", [](OBJECTS& o, int x) {
         // The same run on the destination side; a wrapped offset would show as a change in the
         // checksum of Soft2.
         return CopySoftImageRect(0, 0, INT_MAX, SIDE, o.Soft, x, 0, o.Soft2);
     }, WRAPPING, 0},
    {"CopySoftImageRectKeyed source y, highest", [](OBJECTS& o, int y) {
         // The vertical case of the same limits, where a wrong row number would be multiplied by
         // the pitch and lead far outside the pixels.
         return CopySoftImageRectKeyed(0, y, SIDE, INT_MAX, o.Soft, 0, 0, o.Soft2, 1, 2, 3, 4);
     }, WRAPPING, 0},
    {"BlendSoftImageRect source x, widest", [](OBJECTS& o, int x) {
         return BlendSoftImageRect(x, 0, INT_MAX, SIDE, o.Soft, 0, 0, o.Soft2, 255);
     }, WRAPPING, 0},
    // Lines and circles from far out that never touch the image draw nothing, in a handful of steps.
    {"RenderLineOnSoftImage across the int range", [](OBJECTS& o, int x) {
         // Rows 100 to 120 lie below the image, so no point of the line is visible. The two ends
         // are 4,294,967,295 columns apart, which overflows an int and would take that many steps
         // if the line were walked pixel by pixel.
         return RenderLineOnSoftImage(o.Soft, x, 100, x == INT_MIN ? INT_MAX : INT_MIN, 120, 1, 2, 3, 4);
     }, {INT_MIN, INT_MAX}, 0},
    {"RenderLineOnSoftImage steep across the int range", [](OBJECTS& o, int y) {
         // The same with the axes exchanged: the columns -100 to -120 are left of the image while
         // y crosses the whole range.
         return RenderLineOnSoftImage(o.Soft, -100, y, -120, y == INT_MIN ? INT_MAX : INT_MIN, 1, 2, 3, 4);
     }, {INT_MIN, INT_MAX}, 0},
    {"RenderCircleOnSoftImage outline round the image", [](OBJECTS& o, int r) {
         // The image lies deep inside the circle, so the outline passes around it without touching
         // a pixel. Radii of this size also overflow an int as soon as they are squared.
         return RenderCircleOnSoftImage(o.Soft, 1, 1, r, 1, 2, 3, 4, 0);
     }, {HUGE_VALUE, INT_MAX}, 0},
    {"RenderCircleOnSoftImage filled far away", [](OBJECTS& o, int r) {
         // With its centre at INT_MIN even a radius of INT_MAX reaches no further than column -1,
         // one short of the image.
         return RenderCircleOnSoftImage(o.Soft, INT_MIN, INT_MIN, r, 1, 2, 3, 4, 1);
     }, {HUGE_VALUE, INT_MAX}, 0},
    // Left of the image nothing is cleared, which is no failure.
    {"ZeroSoftImageRect x, widest", [](OBJECTS& o, int x) { return ZeroSoftImageRect(o.Soft, x, 0, INT_MAX, SIDE); },
     WRAPPING, 0},
    {"ZeroSoftImageRect left of the image", [](OBJECTS& o, int x) {
         // -SIDE is the closest case: the rectangle covers columns -4 to -1 and ends exactly where
         // the image begins.
         return ZeroSoftImageRect(o.Soft, x, 0, SIDE, SIDE);
     }, {-SIDE, -HUGE_VALUE, INT_MIN}, 0},
};

const std::vector<INDEX_ROW> MASK_AND_FILTER_INDEX_ROWS = {
    {"ReadSplitMaskFromMemory total", [](OBJECTS& o, int n) {
         return ReadSplitMaskFromMemory(o.Bmp.data(), static_cast<int>(o.Bmp.size()), n, 2, 2, 2, 2, o.Made);
     }, {-1, 0, INT_MIN}, -1},
    {"ReadSplitMaskFromMemory tile width", [](OBJECTS& o, int n) {
         // A separate array, because a failed load may leave other values in it, which Written()
         // would report if they stood in o.Made. 0 and the mark both mean that the entry holds no
         // mask; anything else is released so that it does not count as kept memory.
         int handles[4] = {SENTINEL, SENTINEL, SENTINEL, SENTINEL};
         int result = ReadSplitMaskFromMemory(o.Bmp.data(), static_cast<int>(o.Bmp.size()), 4, 2, 2, n, 2, handles);
         for (int h : handles) {
             if (h != 0 && h != SENTINEL) ReleaseMask(h);
         }
         return result;
     }, {-1, 0, INT_MIN, HUGE_VALUE, INT_MAX}, -1},
    {"ReadSplitMaskFromFile total", [](OBJECTS& o, int n) {
         return ReadSplitMaskFromFile(o.File.c_str(), n, 2, 2, 2, 2, o.Made);
     }, {-1, 0, INT_MIN}, -1},
    {"ApplyGraphFilter kind", [](OBJECTS& o, int kind) { return ApplyGraphFilter(o.Graph, kind, 0, 0, 0, 0); },
     OutOf(IMAGE_FILTER_NUM), -1},
    {"ApplyGraphFilterVa kind", [](OBJECTS& o, int kind) { return FilterVa(o.Graph, kind, 0, 0, 0, 0); },
     OutOf(IMAGE_FILTER_NUM), -1},
    {"ApplyGraphFilterTo kind", [](OBJECTS& o, int kind) {
         // The four zeros give a filter that reads further arguments something defined to read.
         // The kinds outside the list must be refused before any of them matters.
         return ApplyGraphFilterTo(o.Graph, o.Graph2, kind, 0, 0, 0, 0);
     }, OutOf(IMAGE_FILTER_NUM), -1},
    {"ApplyGraphFilterRect kind", [](OBJECTS& o, int kind) {
         return ApplyGraphFilterRect(o.Graph, o.Graph2, 0, 0, SIDE, SIDE, 0, 0, kind, 0, 0, 0, 0);
     }, OutOf(IMAGE_FILTER_NUM), -1},
    {"ApplyGraphBlend kind", [](OBJECTS& o, int kind) {
         // The blend kinds have a count of their own, so their first invalid value is
         // IMAGE_BLEND_NUM and not the filters' limit.
         return ApplyGraphBlend(o.Graph, o.Graph2, 128, kind, 0, 1, 2, 3);
     }, OutOf(IMAGE_BLEND_NUM), -1},
    {"ApplyGraphBlendToVa kind", [](OBJECTS& o, int kind) {
         return BlendToVa(o.Graph, o.Graph2, o.Graph, kind, 0, 1, 2, 3);
     }, OutOf(IMAGE_BLEND_NUM), -1},
    {"ApplyGraphBlendRectVa kind", [](OBJECTS& o, int kind) {
         return BlendRectVa(o.Graph, o.Graph2, o.Graph, 0, SIDE, kind, 0, 1, 2, 3);
     }, OutOf(IMAGE_BLEND_NUM), -1},
    {"ApplyGraphBlendRectStretchVa kind", [](OBJECTS& o, int kind) {
         return BlendStretchVa(o.Graph, o.Graph2, o.Graph, 0, SIDE, kind, 0, 1, 2, 3);
     }, OutOf(IMAGE_BLEND_NUM), -1},
    // A rectangle whose left side is not left of its right side.
    {"ApplyGraphFilterRect x1", [](OBJECTS& o, int x) {
         // With x1 = SIDE both sides are equal and the rectangle is empty, which is already
         // refused. A left side far outside to the left is a different case: it is clipped and
         // succeeds, as the far rows on the CPU path expect.
         return ApplyGraphFilterRect(o.Graph, o.Graph2, x, 0, SIDE, SIDE, 0, 0, IMAGE_FILTER_INVERT);
     }, PAST_THE_EDGE, -1},
    {"ApplyGraphFilterRectVa x1", [](OBJECTS& o, int x) {
         return FilterRectVa(o.Graph, o.Graph2, x, SIDE, IMAGE_FILTER_INVERT);
     }, PAST_THE_EDGE, -1},
    {"ApplyGraphBlendRectVa x1", [](OBJECTS& o, int x) {
         return BlendRectVa(o.Graph, o.Graph2, o.Graph, x, SIDE, IMAGE_BLEND_NORMAL);
     }, PAST_THE_EDGE, -1},
    {"ApplyGraphBlendRectStretchVa x1", [](OBJECTS& o, int x) {
         // The second rectangle stays valid, so this checks the source rectangle alone.
         return BlendStretchVa(o.Graph, o.Graph2, o.Graph, x, SIDE, IMAGE_BLEND_NORMAL);
     }, PAST_THE_EDGE, -1},
};

// Positions far outside the mask screen, whose sums with the sizes leave int range.
const std::vector<INDEX_ROW> MASK_SCREEN_ROWS = {
    {"RenderMask x", [](OBJECTS& o, int x) { return RenderMask(x, 0, o.Mask, 2); }, FAR_OUT, 0},
    {"RenderMask y", [](OBJECTS& o, int y) { return RenderMask(0, y, o.Mask, 1); }, FAR_OUT, 0},
    {"RenderMaskTiled x1", [](OBJECTS& o, int x) { return RenderMaskTiled(x, 0, 2 * SIDE, 2 * SIDE, o.Mask); },
     FAR_OUT, 0},
    {"RenderMaskTiled y1", [](OBJECTS& o, int y) { return RenderMaskTiled(0, y, 2 * SIDE, 2 * SIDE, o.Mask); },
     FAR_OUT, 0},
    {"RenderMaskData x", [](OBJECTS& o, int x) { return RenderMaskData(x, 0, SIDE, SIDE, o.Rgb.data(), 2); },
     FAR_OUT, 0},
    {"RenderMaskDataTiled x1", [](OBJECTS& o, int x) {
         // Tiling from a far start must not step tile by tile towards the screen: from INT_MIN
         // with tiles of 4 that would be over 500 million steps.
         return RenderMaskDataTiled(x, 0, 2 * SIDE, 2 * SIDE, SIDE, SIDE, o.Rgb.data());
     }, FAR_OUT, 0},
    {"CaptureMaskScreenToMask x1", [](OBJECTS& o, int x) {
         // Halving keeps the far side within int while it still moves with x. For INT_MIN it is
         // -1073741820, right of the start but a billion columns wide; for HUGE_VALUE it is
         // 500004, left of the start. Both kinds are refused, and the live mask must keep its
         // content.
         return CaptureMaskScreenToMask(x, 0, x / 2 + SIDE, SIDE, o.Mask);
     }, FAR_OUT, -1},
};

// Handles past a split mask's grid are masks without data.
const std::vector<HANDLE_ROW> MASK_WITHOUT_DATA_ROWS = {
    {"RenderMask", [](OBJECTS&, int m) { return RenderMask(0, 0, m, 2); }, 0},
    {"RenderMaskTiled", [](OBJECTS&, int m) { return RenderMaskTiled(0, 0, 2 * SIDE, 2 * SIDE, m); }, 0},
    {"CaptureMaskScreenToMask", [](OBJECTS&, int m) { return CaptureMaskScreenToMask(0, 0, SIDE, SIDE, m); }, -1},
    {"WriteMaskData", [](OBJECTS& o, int m) { return WriteMaskData(SIDE, SIDE, o.Rgb.data(), m); }, -1},
    {"CopyBitmapToMask", [](OBJECTS& o, int m) { return CopyBitmapToMask(o.Bitmap, 0, 0, m); }, 0},
};

TEST_F(GraphMisuse, MaskScreenDrawingFarOutsideAndMasksWithoutDataStayInside)
{
    // The mask screen has to be open before the drawing rows run, as they draw onto it; it is
    // closed again at the end of the test.
    ASSERT_EQ(OpenMaskScreen(), 0);
    RunIndexRows(MASK_SCREEN_ROWS);
    // Five masks are requested from a grid of 2 x 2, so the first four get a tile each and
    // split[4] becomes a handle that is valid but has no data behind it.
    int split[5];
    ASSERT_EQ(ReadSplitMaskFromMemory(o.Bmp.data(), static_cast<int>(o.Bmp.size()), 5, 2, 2, 2, 2, split), 0);
    // A list with a single value. The handle is not a bad one, so drawing it succeeds and does
    // nothing, while writing data into it or capturing to it fails.
    RunHandleRows(MASK_WITHOUT_DATA_ROWS, {{"a mask without data", split[4]}});
    // All five are released, including the one without data, since it takes up a handle like the
    // others.
    for (int mask : split) ReleaseMask(mask);
    EXPECT_EQ(CloseMaskScreen(), 0);
}

TEST_F(GraphMisuse, SoftImagePositionsAndPaletteIndexesOutsideAreRefused)
{
    // One table covers refusals and clipped drawing together. In both cases the live soft images
    // must be unchanged afterwards, which is what the checksums in Expect() confirm.
    RunIndexRows(SOFT_IMAGE_INDEX_ROWS);
}

TEST_F(GraphMisuse, MaskCountsAndFilterKindsOutsideAreRefused)
{
    // Runs on the normal path with the mask screen closed: loading split masks and checking filter
    // kinds do not depend on it.
    RunIndexRows(MASK_AND_FILTER_INDEX_ROWS);
}

} // namespace
