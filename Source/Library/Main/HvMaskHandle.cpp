// Mask handles: the MASK_HANDLE blocks of handle type 7, their creation blank
// or from images (at once or on a loader thread), their bytes and size, and
// mask drawing onto the mask screen (masks plain, combined or tiled, raw
// bytes, fills, captures back into a mask). Every change to the mask screen's
// bytes is handed to the back-end as the changed rectangle.
// Calls: HvASyncLoad, HvBaseImage, HvBaseImageCopy, HvBaseImageLoad,
// HvGraphics, HvGraphicsState, HvHandle, HvMask, HvPath, HvSystem,
// Windows/HvThreadWin.
#include "HvMask.h"
#include "HvASyncLoad.h"
#include "HvBaseImage.h"
#include "HvFile.h"
#include "HvGraphics.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "Public/HarvoMask.h"

#include <climits>
#include <cstring>
#include <initializer_list>

namespace Harvo {

namespace {

// Counted in characters, not bytes: AbsolutePath multiplies it by sizeof(wchar_t) before handing
// the size on.
constexpr int MASK_PATH_CHARS = 2048;

// The values index LOAD_CALLBACKS, so the order here and the order of that table have to change
// together.
enum MASK_LOAD_KIND {
    MASK_LOAD_BLANK,
    MASK_LOAD_MEMORY,
    MASK_LOAD_FILE,
    MASK_LOAD_SPLIT_MEMORY,
    MASK_LOAD_SPLIT_FILE,
};

// The arguments of one creation, as the request carries them.
struct MASK_LOAD_ARGS {
    int Kind;
    int Handle;
    int Width, Height;
    const void* Image;
    int Size;
    const wchar_t* Path;
    // Set for the split forms alone: Total masks are taken from a grid of Across by Down tiles,
    // each TileWidth by TileHeight pixels.
    int Total, Across, Down, TileWidth, TileHeight;
    const int* Handles;
};

bool IsSplit(int kind)
{
    return kind == MASK_LOAD_SPLIT_MEMORY || kind == MASK_LOAD_SPLIT_FILE;
}

bool FromFile(int kind)
{
    return kind == MASK_LOAD_FILE || kind == MASK_LOAD_SPLIT_FILE;
}

// The block of a mask without waiting for its load: the load bodies run while it is pending.
MASK_HANDLE* BlockOf(int mask)
{
    // The type is tested before the cast below, because the header of another handle type must not
    // be read as a MASK_HANDLE.
    if (!Handle_HasType(mask, HANDLE_TYPE_MASK)) return nullptr;
    return reinterpret_cast<MASK_HANDLE*>(Handle_IsValid(mask));
}

bool Ready()
{
    return MaskState.SetupFlag != 0;
}

// Writes the fields in exactly the order GetArgs reads them; a field added to one must be added to
// the other at the same place. QueueLoad first calls this with a null area, to learn the size from
// the cursor. Kind itself is not written: it is carried by the choice of callback.
void PutArgs(uint8_t* area, int* cursor, const MASK_LOAD_ARGS& a)
{
    // A split request has no single handle; its handles follow at the end as one block of Total
    // ints.
    if (!IsSplit(a.Kind)) AsyncLoad_PutInt(area, cursor, a.Handle);
    if (a.Kind == MASK_LOAD_BLANK) {
        AsyncLoad_PutInt(area, cursor, a.Width);
        AsyncLoad_PutInt(area, cursor, a.Height);
        return;
    }
    if (FromFile(a.Kind)) {
        AsyncLoad_PutStringW(area, cursor, a.Path);
    } else {
        // PutPointer is given no length, so the image's bytes do not travel with the request. The
        // caller's memory has to stay valid until a queued load has run.
        AsyncLoad_PutPointer(area, cursor, a.Image);
        AsyncLoad_PutInt(area, cursor, a.Size);
    }
    if (!IsSplit(a.Kind)) return;
    for (int value : {a.Total, a.Across, a.Down, a.TileWidth, a.TileHeight}) AsyncLoad_PutInt(area, cursor, value);
    AsyncLoad_PutBlock(area, cursor, a.Handles, sizeof(int) * static_cast<size_t>(a.Total));
}

// Reads the area back in the order PutArgs wrote it. The kind decides which fields are there, so
// it must be the kind the request was packed with; the fields not read stay zero.
MASK_LOAD_ARGS GetArgs(int kind, const uint8_t* area)
{
    MASK_LOAD_ARGS a = {};
    a.Kind = kind;
    int cursor = 0;
    if (!IsSplit(kind)) a.Handle = AsyncLoad_GetInt(area, &cursor);
    if (kind == MASK_LOAD_BLANK) {
        a.Width = AsyncLoad_GetInt(area, &cursor);
        a.Height = AsyncLoad_GetInt(area, &cursor);
        return a;
    }
    if (FromFile(kind)) {
        a.Path = AsyncLoad_GetStringW(area, &cursor);
    } else {
        a.Image = AsyncLoad_GetPointer(area, &cursor);
        a.Size = AsyncLoad_GetInt(area, &cursor);
    }
    if (!IsSplit(kind)) return a;
    for (int* value : {&a.Total, &a.Across, &a.Down, &a.TileWidth, &a.TileHeight}) {
        *value = AsyncLoad_GetInt(area, &cursor);
    }
    size_t size = 0;
    a.Handles = static_cast<const int*>(AsyncLoad_GetBlock(area, &cursor, &size));
    return a;
}

// On success the caller owns the image and must free it; on -1 there is nothing left for the
// caller to free, since a failed expansion frees the image here.
int LoadImage(const MASK_LOAD_ARGS& a, BASEIMAGE* image)
{
    *image = BASEIMAGE{};
    int fromMemory = FromFile(a.Kind) ? 0 : 1;
    if (BaseImage_LoadExW(a.Path, a.Image, a.Size, fromMemory, 0, 0, 0, image, nullptr, nullptr) < 0) return -1;
    // Compressed blocks are no pixels to take a channel from; the other forms leave them to the conversion.
    const bool compressed = image->ColorData.FormatKind != 0;
    if (a.Kind == MASK_LOAD_FILE && compressed && BaseImage_ExpandBlockCompressed(image, 1) < 0) {
        BaseImage_Free(image);
        return -1;
    }
    return 0;
}

// Allocates the mask's data at the size and stores the size; 0 or -1.
int GiveData(MASK_HANDLE* mask, int width, int height)
{
    if (Mask_AllocData(&mask->Data, &mask->Pitch, width, height, &mask->DataAllocated) < 0) return -1;
    // The size is stored only once the allocation has succeeded, so Width and Height keep
    // describing the block that Data points to when it fails.
    mask->Width = width;
    mask->Height = height;
    return 0;
}

// Success gives the mask's handle rather than 0, and LoadCallback stores that value as the
// LoadResult. Callers therefore test for a negative result, not for a nonzero one.
int SingleImageBody(const MASK_LOAD_ARGS& a)
{
    BASEIMAGE image;
    if (LoadImage(a, &image) < 0) return -1;
    MASK_HANDLE* mask = BlockOf(a.Handle);
    int result = -1;
    // The order matters: Mask_CopyImageToMask takes the size of the region from the mask, so the
    // mask must have its size and data first.
    if (mask != nullptr && GiveData(mask, image.Width, image.Height) == 0 &&
        Mask_CopyImageToMask(&image, 0, 0, a.Handle) == 0) {
        result = a.Handle;
    }
    BaseImage_Free(&image);
    return result;
}

// Cuts the image into tiles row by row. With Total 5, Across 3 and Down 2, masks 0 to 2 come from
// the upper row and masks 3 and 4 from the lower one. If Total exceeds Across * Down, the handles
// left over get no data and the result is still 0.
int SplitBody(const MASK_LOAD_ARGS& a)
{
    BASEIMAGE image;
    if (LoadImage(a, &image) < 0) return -1;
    // The grid must lie within the image, but need not fill it: three tiles of 32 pixels use 96
    // columns of a 100-pixel image and the last 4 are ignored. The products are taken in 64 bits
    // so that large arguments cannot wrap to a small number and pass.
    if (image.Width < static_cast<int64_t>(a.Across) * a.TileWidth ||
        image.Height < static_cast<int64_t>(a.Down) * a.TileHeight) {
        BaseImage_Free(&image);
        return -1;
    }
    int i = 0;
    for (int j = 0; i < a.Total && j < a.Down; j++) {
        for (int k = 0; i < a.Total && k < a.Across; k++, i++) {
            MASK_HANDLE* mask = BlockOf(a.Handles[i]);
            // Tiles filled before a failure are not undone here; CreateSplit or LoadCallback
            // deletes all the handles of the request when it sees -1.
            if (mask == nullptr || GiveData(mask, a.TileWidth, a.TileHeight) < 0 ||
                Mask_CopyImageToMask(&image, a.TileWidth * k, a.TileHeight * j, a.Handles[i]) < 0) {
                BaseImage_Free(&image);
                return -1;
            }
        }
    }
    BaseImage_Free(&image);
    return 0;
}

int RunBody(const MASK_LOAD_ARGS& a)
{
    if (a.Kind == MASK_LOAD_BLANK) {
        MASK_HANDLE* mask = BlockOf(a.Handle);
        return mask != nullptr && GiveData(mask, a.Width, a.Height) == 0 ? 0 : -1;
    }
    return IsSplit(a.Kind) ? SplitBody(a) : SingleImageBody(a);
}

// The handles a request's load finishes: the split forms' array, else the one handle.
int HandlesOf(const MASK_LOAD_ARGS& a, const int** handles)
{
    *handles = IsSplit(a.Kind) ? a.Handles : &a.Handle;
    return IsSplit(a.Kind) ? a.Total : 1;
}

// The kind is a template parameter because a callback receives nothing but the request, and the
// packed area does not say which form it holds.
template <int KIND>
void LoadCallback(ASYNC_LOAD_REQUEST* request)
{
    MASK_LOAD_ARGS a = GetArgs(KIND, AsyncLoad_GetParameters(request));
    int result = RunBody(a);
    const int* handles = nullptr;
    int count = HandlesOf(a, &handles);
    for (int i = 0; i < count; i++) {
        HANDLE_HEADER* block = Handle_IsValid(handles[i]);
        // A handle that is no longer valid when the load ends is passed over; the others of the
        // same request are still finished.
        if (block == nullptr) continue;
        // The result goes in before the pending count is lowered, so that a thread released by the
        // count finds it already stored.
        block->LoadResult = result;
        Handle_FinishPendingAsyncLoad(handles[i]);
        // A failed load gives up its handles. For a split request one bad tile releases every mask
        // of the request, matching what CreateSplit does when the load runs at once.
        if (result < 0) ReleaseMask(handles[i]);
    }
}

const ASYNC_LOAD_CALLBACK LOAD_CALLBACKS[] = {LoadCallback<MASK_LOAD_BLANK>, LoadCallback<MASK_LOAD_MEMORY>,
                                              LoadCallback<MASK_LOAD_FILE>, LoadCallback<MASK_LOAD_SPLIT_MEMORY>,
                                              LoadCallback<MASK_LOAD_SPLIT_FILE>};

// Packs the arguments (sizing pass first) and queues them, raising every
// handle's pending count under the type's lock so that no loader finishes a
// count not yet raised; 0 or -1 (nothing queued).
int QueueLoad(const MASK_LOAD_ARGS& a)
{
    // The sizing pass only moves the cursor; its end value is the size of the parameter area to
    // allocate.
    int size = 0;
    PutArgs(nullptr, &size, a);
    if (size < 0) return -1;
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(size);
    if (request == nullptr) return -1;
    request->Callback = LOAD_CALLBACKS[a.Kind];
    int cursor = 0;
    PutArgs(AsyncLoad_GetParameters(request), &cursor, a);
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_MASK].Lock;
    Thread_EnterLock(lock, HV_HERE);
    // If the two passes of PutArgs disagree, the request is dropped before it is queued. Up to
    // this point the request belongs to this function and is freed on failure; once
    // AsyncLoad_AddRequest has accepted it, it is left to the queue.
    if (cursor != size || AsyncLoad_AddRequest(request) < 0) {
        Thread_LeaveLock(lock);
        AsyncLoad_FreeRequest(request);
        return -1;
    }
    const int* handles = nullptr;
    int count = HandlesOf(a, &handles);
    for (int i = 0; i < count; i++) Handle_AddPendingAsyncLoad(handles[i], request->Index);
    Thread_LeaveLock(lock);
    return 0;
}

// Runs the load at once, or queues it when asynchronous loading is on; 0 or -1.
int LoadOrQueue(const MASK_LOAD_ARGS& a)
{
    // With asynchronous loading on, 0 means only that the request was queued. A load that fails
    // later shows itself through the handle, which LoadCallback releases.
    if (System_GetAsyncLoadFlag()) return QueueLoad(a);
    return RunBody(a) < 0 ? -1 : 0;
}

int NewMask()
{
    return Handle_Create(HANDLE_TYPE_MASK, 0, -1);
}

// The single forms: one new handle, loaded or queued; the handle or -1.
int CreateSingle(MASK_LOAD_ARGS a)
{
    if (!Ready()) return -1;
    // Waits before a handle is created, so no new handle exists while the call is held up here.
    Graphics_WaitWhileInactive();
    a.Handle = NewMask();
    if (a.Handle < 0) return -1;
    if (LoadOrQueue(a) < 0) {
        // Reached when the load failed at once or could not be queued; in either case no callback
        // will run to release the handle.
        Handle_Delete(a.Handle);
        return -1;
    }
    return a.Handle;
}

// The split forms: total new handles in the caller's array; 0 or -1 with every one deleted.
int CreateSplit(MASK_LOAD_ARGS a, int* handles)
{
    if (!Ready() || a.Total <= 0 || handles == nullptr) return -1;
    Graphics_WaitWhileInactive();
    // Zeroing lets the clean-up below tell the entries apart: if the third creation fails, the
    // first two are positive and get deleted, the third is negative, and the rest are still 0 and
    // are skipped.
    std::memset(handles, 0, sizeof(int) * static_cast<size_t>(a.Total));
    a.Handles = handles;
    bool failed = false;
    for (int i = 0; i < a.Total && !failed; i++) {
        handles[i] = NewMask();
        failed = handles[i] < 0;
    }
    if (!failed && LoadOrQueue(a) == 0) return 0;
    for (int i = 0; i < a.Total; i++) {
        if (handles[i] > 0) Handle_Delete(handles[i]);
        // The file forms overwrite the whole array with -1 on failure. The memory form leaves the
        // entries as they stand, so its callers have to go by the return value and not by the
        // array.
        if (FromFile(a.Kind)) handles[i] = -1;
    }
    return -1;
}

MASK_LOAD_ARGS SplitArgs(int kind, int total, int across, int down, int tileWidth, int tileHeight)
{
    MASK_LOAD_ARGS a = {};
    a.Kind = kind;
    a.Total = total;
    a.Across = across;
    a.Down = down;
    a.TileWidth = tileWidth;
    a.TileHeight = tileHeight;
    return a;
}

// The path made absolute against the current directory; false when it does not fit.
bool AbsolutePath(const wchar_t* path, wchar_t* out)
{
    // The size handed on is in bytes: with the two-byte wchar_t of Windows, 2048 characters make
    // 4096. A null path is refused before the call.
    return path != nullptr && File_MakeAbsolutePathW(path, out, sizeof(wchar_t) * MASK_PATH_CHARS, nullptr) == 0;
}

int ReadFromWidePath(const wchar_t* path)
{
    wchar_t absolute[MASK_PATH_CHARS];
    // The path is resolved before anything is queued, so a change of the current directory between
    // this call and the load does not alter which file is opened.
    if (!AbsolutePath(path, absolute)) return -1;
    MASK_LOAD_ARGS a = {};
    a.Kind = MASK_LOAD_FILE;
    a.Path = absolute;
    return CreateSingle(a);
}

int ReadSplitFromWidePath(const wchar_t* path, int total, int across, int down, int tileWidth, int tileHeight,
                          int* handles)
{
    wchar_t absolute[MASK_PATH_CHARS];
    if (!AbsolutePath(path, absolute)) return -1;
    MASK_LOAD_ARGS a = SplitArgs(MASK_LOAD_SPLIT_FILE, total, across, down, tileWidth, tileHeight);
    a.Path = absolute;
    return CreateSplit(a, handles);
}

// The part of a rectangle the mask screen may be drawn in: the draw area, within the mask screen.
RECT ScreenDrawRect(int left, int top, int right, int bottom)
{
    // The result can be empty, so callers test it with IsEmpty before they compute addresses. With
    // a draw area of (100, 100)-(300, 300) on a 640 by 480 mask screen, the rectangle (50,
    // 50)-(150, 150) becomes (100, 100)-(150, 150).
    RECT rect = {left, top, right, bottom};
    Mask_ClipRect(&rect, Mask_DrawAreaRect());
    Mask_ClipRect(&rect, RECT{0, 0, MaskState.Width, MaskState.Height});
    return rect;
}

// The far side of a run from start, held at the int limit: positions far out must not wrap round.
LONG EndOf(int start, int size)
{
    // A start of 2000000000 with a size of 1000000000 sums to 3000000000 in 64 bits and is held at
    // 2147483647.
    int64_t end = static_cast<int64_t>(start) + size;
    return static_cast<LONG>(end > INT_MAX ? INT_MAX : end < INT_MIN ? INT_MIN : end);
}

bool IsEmpty(const RECT& rect)
{
    // Right and bottom are exclusive, and a rectangle with its sides the wrong way round counts as
    // empty too.
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// One byte per pixel. The point must already be clipped to the mask screen: nothing is checked
// here, and a negative coordinate would address memory outside the buffer.
uint8_t* ScreenAt(int x, int y)
{
    return MaskState.Buffer + static_cast<size_t>(MaskState.Pitch) * y + x;
}

// Bitwise, so four bytes combined in one word give the same result as four single bytes. On masks
// of 0 and 255, a pixel stays 255 only where both are 255.
struct AND_OP {
    static uint32_t Apply(uint32_t a, uint32_t b) { return a & b; }
};

struct OR_OP {
    static uint32_t Apply(uint32_t a, uint32_t b) { return a | b; }
};

// Combines a row four bytes at a time, then the remaining bytes one by one.
template <typename OP>
void CombineRow(uint8_t* destination, const uint8_t* source, int width)
{
    // A width of 11 gives two words and leaves three bytes for the last loop, which starts where
    // the word loop left both pointers.
    int words = width / 4;
    for (int i = 0; i < words; i++, destination += 4, source += 4) {
        uint32_t a, b;
        // Copied through memcpy because a clipped row can start at any byte, and a uint32_t must
        // not be read through a misaligned pointer.
        std::memcpy(&a, destination, 4);
        std::memcpy(&b, source, 4);
        a = OP::Apply(a, b);
        std::memcpy(destination, &a, 4);
    }
    for (int i = 0; i < width % 4; i++) destination[i] = static_cast<uint8_t>(OP::Apply(destination[i], source[i]));
}

} // namespace

// Releases the pixel data and not the block itself. A mask whose load gave it no data has a null
// pointer here, and clearing the pointer afterwards keeps a repeated call from freeing the data
// twice.
int Mask_FreeHandleBlock(HANDLE_HEADER* block)
{
    MASK_HANDLE* mask = reinterpret_cast<MASK_HANDLE*>(block);
    if (mask->Data != nullptr) Memory_Free(mask->Data);
    mask->Data = nullptr;
    return 0;
}

// The lookup for users of a mask: it waits until pending loads are done. Load bodies must use
// BlockOf instead, as the count they would wait for drops only after they return.
MASK_HANDLE* Mask_GetHandle(int mask)
{
    MASK_HANDLE* block = BlockOf(mask);
    if (block == nullptr || block->Header.PendingLoads == 0) return block;
    Handle_WaitAsyncLoad(mask);
    // Looked up again because a failed load releases its mask, which leaves the earlier pointer
    // pointing at a deleted block.
    block = BlockOf(mask);
    return block != nullptr && block->Header.PendingLoads == 0 ? block : nullptr;
}

int Mask_AllocData(uint8_t** data, int* pitch, int width, int height, int* allocated)
{
    // Rows are a multiple of 4 bytes; a width that cannot be rounded up so is refused.
    if (width <= 0 || height <= 0 || width > INT_MAX - 3) return -1;
    // A width of 5 gives rows of 8 bytes and a width of 8 stays at 8. The limit of INT_MAX - 3
    // above keeps the addition from overflowing.
    int rowBytes = (width + 3) / 4 * 4;
    // The new block is obtained before the old one is freed, so on failure the mask keeps its
    // former data. The bytes start at 0, which is what a blank mask consists of.
    auto* block = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(rowBytes) * height, HV_HERE));
    if (block == nullptr) return -1;
    if (*data != nullptr) Memory_Free(*data);
    *data = block;
    *pitch = rowBytes;
    *allocated = 1;
    return 0;
}

// The mask takes the first byte in memory (blue) of each image pixel from (x, y); -1 when it does not fit.
int Mask_CopyImageToMask(BASEIMAGE* image, int x, int y, int mask)
{
    MASK_HANDLE* m = BlockOf(mask);
    // The mask must have been given its data already, because the size of the copied region is the
    // mask's own.
    if (m == nullptr || m->Data == nullptr) return -1;
    if (x < 0 || y < 0 || x + static_cast<int64_t>(m->Width) > image->Width ||
        y + static_cast<int64_t>(m->Height) > image->Height) {
        return -1;
    }
    const COLOR_FORMAT_DESC& f = image->ColorData;
    // Plain means three or four bytes per pixel with blue in the lowest byte, which can be read
    // where it lies. Any other format is first converted to an RGB8 copy of the whole image, so
    // that x and y hold for both.
    bool plain = f.FormatKind == 0 && !f.FloatTypeFlag && f.ChannelNum == 0 && f.RedMask == 0xFF0000 &&
                 f.GreenMask == 0xFF00 && f.BlueMask == 0xFF && (f.PixelByte == 3 || f.PixelByte == 4);
    BASEIMAGE converted = {};
    const BASEIMAGE* source = image;
    if (!plain) {
        if (BaseImage_CreateRGB8(image->Width, image->Height, &converted) < 0) return -1;
        BaseImage_CopyTo(0, 0, image, &converted);
        source = &converted;
    }
    // Taken from the source really read: the converted copy may have another pixel size than the
    // image passed in.
    int step = source->ColorData.PixelByte;
    for (int r = 0; r < m->Height; r++) {
        const uint8_t* row = static_cast<const uint8_t*>(source->GraphData) +
                             static_cast<size_t>(source->Pitch) * (y + r) + static_cast<size_t>(x) * step;
        uint8_t* out = m->Data + static_cast<size_t>(m->Pitch) * r;
        for (int c = 0; c < m->Width; c++) out[c] = row[static_cast<size_t>(c) * step];
    }
    // Only the temporary copy is freed; the image passed in stays with the caller.
    if (source == &converted) BaseImage_Free(&converted);
    return 0;
}

// Source rows are packed, width bytes each without padding, whereas the destination has its own
// pitch. The bounds must lie within the destination, as they are the only limit on what is
// written. The back-end is not told: a caller that writes to the mask screen has to do that.
int Mask_CopyDataRect(int x, int y, uint8_t* destination, int destinationPitch, int width, int height,
                      const uint8_t* source, int mode, const RECT& bounds)
{
    RECT rect = {x, y, EndOf(x, width), EndOf(y, height)};
    Mask_ClipRect(&rect, bounds);
    if (IsEmpty(rect)) return 0;
    for (LONG py = rect.top; py < rect.bottom; py++) {
        // Clipping on the left or top skips source bytes as well: with x at -3 and bounds starting
        // at 0, each row begins at its fourth byte.
        const uint8_t* from = source + static_cast<size_t>(width) * (py - y) + (rect.left - x);
        uint8_t* to = destination + static_cast<size_t>(destinationPitch) * py + rect.left;
        int count = rect.right - rect.left;
        if (mode == 2) {
            std::memcpy(to, from, count);
            continue;
        }
        // Mode 0 leaves the destination alone under 255 and other modes leave it alone under 0.
        // For bytes of 0 and 255 this equals AND and OR; a value in between replaces the
        // destination byte, unlike in RenderMask, which combines bits.
        uint8_t skipped = mode == 0 ? 255 : 0;
        for (int i = 0; i < count; i++) {
            if (from[i] != skipped) to[i] = from[i];
        }
    }
    return 0;
}

int CreateBlankMask(int width, int height)
{
    // Refused here, as a queued creation would otherwise return a handle and fail only on the
    // loader thread.
    if (width <= 0 || height <= 0) return -1;
    MASK_LOAD_ARGS a = {};
    a.Kind = MASK_LOAD_BLANK;
    a.Width = width;
    a.Height = height;
    return CreateSingle(a);
}

// Uses BlockOf and not Mask_GetHandle, so the lookup does not wait for a load; LoadCallback relies
// on this when it releases masks after a failure.
int ReleaseMask(int mask)
{
    if (!Ready() || BlockOf(mask) == nullptr) return -1;
    return Handle_Delete(mask);
}

int ReleaseAllMasks()
{
    if (!Ready()) return -1;
    return Handle_DeleteAll(HANDLE_TYPE_MASK, nullptr);
}

int ReadMaskFromFile(const char* path)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path) != 0 || wide.Path == nullptr) return -1;
    return ReadMaskFromFileW(wide.Path);
}

int ReadMaskFromFileLen(const char* path, size_t pathLength)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return ReadMaskFromFileW(wide.Path);
}

int ReadMaskFromFileW(const wchar_t* path)
{
    if (!Ready()) return -1;
    return ReadFromWidePath(path);
}

// With asynchronous loading on, this returns before the image has been read, so the caller must
// keep the memory unchanged until the mask is ready.
int ReadMaskFromMemory(const void* image, int size)
{
    if (image == nullptr || size <= 0) return -1;
    MASK_LOAD_ARGS a = {};
    a.Kind = MASK_LOAD_MEMORY;
    a.Image = image;
    a.Size = size;
    return CreateSingle(a);
}

int ReadSplitMaskFromFile(const char* path, int total, int across, int down, int tileWidth, int tileHeight,
                          int* handles)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path) != 0 || wide.Path == nullptr) return -1;
    return ReadSplitMaskFromFileW(wide.Path, total, across, down, tileWidth, tileHeight, handles);
}

int ReadSplitMaskFromFileLen(const char* path, size_t pathLength, int total, int across, int down, int tileWidth,
                             int tileHeight, int* handles)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return ReadSplitMaskFromFileW(wide.Path, total, across, down, tileWidth, tileHeight, handles);
}

int ReadSplitMaskFromFileW(const wchar_t* path, int total, int across, int down, int tileWidth, int tileHeight,
                           int* handles)
{
    if (!Ready() || total <= 0) return -1;
    return ReadSplitFromWidePath(path, total, across, down, tileWidth, tileHeight, handles);
}

int ReadSplitMaskFromMemory(const void* image, int size, int total, int across, int down, int tileWidth,
                            int tileHeight, int* handles)
{
    if (image == nullptr || size <= 0) return -1;
    MASK_LOAD_ARGS a = SplitArgs(MASK_LOAD_SPLIT_MEMORY, total, across, down, tileWidth, tileHeight);
    a.Image = image;
    a.Size = size;
    return CreateSplit(a, handles);
}

// Replaces the whole mask, so the given size must equal the mask's exactly. Data holds packed rows
// of width bytes. Null data leaves the mask as it is and still returns 0, but only after the
// handle and the size have been checked.
int WriteMaskData(int width, int height, const void* data, int mask)
{
    if (!Ready()) return -1;
    MASK_HANDLE* m = Mask_GetHandle(mask);
    if (m == nullptr || width != m->Width || height != m->Height) return -1;
    if (data == nullptr) return 0;
    Mask_CopyDataRect(0, 0, m->Data, m->Pitch, width, height, static_cast<const uint8_t*>(data), 2,
                      RECT{0, 0, width, height});
    return 0;
}

int QueryMaskSize(int* width, int* height, int mask)
{
    if (!Ready()) return -1;
    MASK_HANDLE* m = Mask_GetHandle(mask);
    if (m == nullptr) return -1;
    if (width != nullptr) *width = m->Width;
    if (height != nullptr) *height = m->Height;
    return 0;
}

// The image borrows the mask's bytes: writing to it changes the mask, and it must not be used
// after the mask is released or freed as if it owned the pixels.
int ViewMaskAsBaseImage(BASEIMAGE* image, int mask)
{
    if (!Ready() || image == nullptr) return -1;
    MASK_HANDLE* m = Mask_GetHandle(mask);
    if (m == nullptr) return -1;
    *image = BASEIMAGE{};
    BaseImage_DescribeGray8(&image->ColorData);
    image->Width = m->Width;
    image->Height = m->Height;
    image->Pitch = m->Pitch;
    image->GraphData = m->Data;
    return 0;
}

// Copies only when the rectangle, after clipping, has exactly the mask's size. For a 64 by 64
// mask, x from -10 to 54 is cut to 54 columns and gives -1. Without a mask screen nothing is
// copied and the result is 0.
int CaptureMaskScreenToMask(int x1, int y1, int x2, int y2, int mask)
{
    if (!Ready()) return -1;
    MASK_HANDLE* m = Mask_GetHandle(mask);
    if (m == nullptr) return -1;
    if (MaskState.Buffer == nullptr) return 0;
    int screenWidth = 0, screenHeight = 0;
    GetMainScreenSize(&screenWidth, &screenHeight);
    RECT rect = {x1, y1, x2, y2};
    Mask_ClipRect(&rect, RECT{0, 0, screenWidth, screenHeight});
    // The mask screen can differ in size from the main screen, so both limits apply; this one
    // keeps the copy within the buffer.
    Mask_ClipRect(&rect, RECT{0, 0, MaskState.Width, MaskState.Height});
    if (IsEmpty(rect) || rect.right - rect.left != m->Width || rect.bottom - rect.top != m->Height) return -1;
    for (int r = 0; r < m->Height; r++) {
        std::memcpy(m->Data + static_cast<size_t>(m->Pitch) * r, ScreenAt(rect.left, rect.top + r), m->Width);
    }
    return 0;
}

// Mode 0 combines by AND, 1 by OR and 2 overwrites; another value leaves the bytes unchanged.
// Without a mask screen a valid mask draws nothing and returns 0.
int RenderMask(int x, int y, int mask, int mode)
{
    if (!Ready()) return -1;
    MASK_HANDLE* m = Mask_GetHandle(mask);
    if (m == nullptr) return -1;
    if (MaskState.Buffer == nullptr) return 0;
    RECT rect = ScreenDrawRect(x, y, EndOf(x, m->Width), EndOf(y, m->Height));
    if (IsEmpty(rect)) return 0;
    int width = rect.right - rect.left;
    for (LONG py = rect.top; py < rect.bottom; py++) {
        uint8_t* to = ScreenAt(rect.left, py);
        // The mask's first visible byte: drawn at x = -5 and clipped to 0, each row starts at mask
        // column 5.
        const uint8_t* from = m->Data + static_cast<size_t>(m->Pitch) * (py - y) + (rect.left - x);
        if (mode == 0) CombineRow<AND_OP>(to, from, width);
        if (mode == 1) CombineRow<OR_OP>(to, from, width);
        if (mode == 2) std::memcpy(to, from, width);
    }
    Mask_UpdateScreenRect(rect.left, rect.top, rect.right, rect.bottom);
    return 0;
}

int RenderMaskTiled(int x1, int y1, int x2, int y2, int mask)
{
    if (!Ready()) return -1;
    MASK_HANDLE* m = Mask_GetHandle(mask);
    if (m == nullptr) return -1;
    // A mask past a split grid has no data to tile.
    if (MaskState.Buffer == nullptr || x1 == x2 || y1 == y2 || m->Width <= 0 || m->Height <= 0) return 0;
    RECT rect = ScreenDrawRect(x1, y1, x2, y2);
    if (IsEmpty(rect)) return 0;
    // Offsets from a corner far out leave int range.
    for (LONG py = rect.top; py < rect.bottom; py++) {
        // The pattern is anchored at (x1, y1), not at the clipped edge, so clipping does not shift
        // it. With y1 at -20 and a height of 16, screen row 0 shows mask row 20 % 16 = 4. Clipping
        // leaves py at or beyond y1, so the remainder is not negative.
        const uint8_t* row = m->Data + static_cast<size_t>(m->Pitch) * ((static_cast<int64_t>(py) - y1) % m->Height);
        // Addressed from column 0, because the loop below indexes with the absolute px.
        uint8_t* to = ScreenAt(0, py);
        for (LONG px = rect.left; px < rect.right; px++) to[px] = row[(static_cast<int64_t>(px) - x1) % m->Width];
    }
    Mask_UpdateScreenRect(rect.left, rect.top, rect.right, rect.bottom);
    return 0;
}

int RenderMaskData(int x, int y, int width, int height, const void* data, int mode)
{
    if (!Ready()) return -1;
    if (MaskState.Buffer == nullptr || data == nullptr || width <= 0 || height <= 0) return 0;
    RECT bounds = ScreenDrawRect(x, y, EndOf(x, width), EndOf(y, height));
    Mask_CopyDataRect(x, y, MaskState.Buffer, MaskState.Pitch, width, height, static_cast<const uint8_t*>(data), mode,
                      bounds);
    Mask_UpdateScreenRect(x, y, EndOf(x, width), EndOf(y, height));
    return 0;
}

// Goes through a temporary mask, since RenderMaskTiled draws from a handle. If the creation was
// queued, Mask_GetHandle inside WriteMaskData waits for it. With null data the mask stays blank
// and zeros are tiled.
int RenderMaskDataTiled(int x1, int y1, int x2, int y2, int width, int height, const void* data)
{
    if (!Ready()) return -1;
    int mask = CreateBlankMask(width, height);
    if (mask < 0) return -1;
    WriteMaskData(width, height, data, mask);
    RenderMaskTiled(x1, y1, x2, y2, mask);
    ReleaseMask(mask);
    return 0;
}

// Ignores the draw area. Without a mask screen it returns -1, where the drawing functions return
// 0.
int ClearMaskScreen(int flag)
{
    MASK_SCREEN_STATE& s = MaskState;
    if (!Ready() || s.Buffer == nullptr) return -1;
    // Only rows that the draw target covers are set: a target height of 480 with a mask height of
    // 1024 clears 480 rows. The fill spans the full pitch, padding included, as one run.
    int rows = GraphicsDrawState.DrawTargetHeight < s.Height ? GraphicsDrawState.DrawTargetHeight : s.Height;
    if (rows > 0) std::memset(s.Buffer, flag ? 255 : 0, static_cast<size_t>(s.Pitch) * rows);
    // The back-end is filled directly, in place of being handed a changed rectangle.
    Mask_Platform_Fill(flag);
    return 0;
}

} // namespace Harvo
