// Saving a rectangle of the draw screen or of a graph as a BMP, JPEG, PNG or
// DDS file: the pixels are locked as a BASEIMAGE view and handed to the image
// writers; a whole device-held graph saved as DDS keeps its mip levels and
// cube faces. Each file is written under a temporary name and moved over the
// old one only when the writer succeeded, so a failed save keeps the old file.
// Calls: HvBaseImage, HvBaseImageBmp, HvBaseImageCopy, HvBaseImageDds,
// HvBaseImageJpeg, HvBaseImagePng, HvFile, HvGraphicsGraph, HvGraphicsPixel;
// reads the records of HvGraphicsState.
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "Public/HarvoGraphics.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

// Saves a rectangle of the current draw target or of a graph to an image file. The public
// functions come in narrow, counted-length and wide name forms, and they end in SaveDrawTarget or
// SaveGraph, with the format settings packed in a SAVE_OPTIONS. Those two refuse unknown formats
// and bad rectangles before any pixel is locked. Control then passes to a lock, a format switch
// and WriteReplacing, which puts the suffix below on the name until the write has succeeded. A
// whole hardware graph saved as DDS takes its own route, which copies each surface before writing.
const wchar_t TempSuffix[] = L".hvsave";

// One value carries the settings of all formats, and WriteView passes on those its format uses. It
// is filled by position, so reordering the fields would silently change the meaning of each
// initializer list in this file.
struct SAVE_OPTIONS {
    // 0 is BMP, 1 JPEG, 2 PNG and 3 DDS, as the switch in WriteView reads them.
    int Format;
    int JpegQuality;
    int JpegOption;
    int PngLevel;
};

// Has to be asked before WriteView, whose switch sends anything other than 0, 1 or 2 to the DDS
// writer: without this check a format of 7 would produce a DDS file.
int KnownFormat(int format)
{
    return format >= 0 && format <= 3;
}

// Runs the writer on a temporary name beside the file and moves it over the file; 0, or -1 with the old file
// (if any) left as it was.
template <typename WRITE>
int WriteReplacing(const wchar_t* fileName, WRITE write)
{
    // An empty name is refused here because the temporary name would otherwise be the bare suffix.
    if (fileName == nullptr || fileName[0] == 0) return -1;
    size_t length = wcslen(fileName);
    // The suffix size includes its terminating zero, so this is room for the whole string. A name
    // of 5 characters needs 5 + 8 = 13 wide characters.
    size_t bytes = (length + sizeof(TempSuffix) / sizeof(wchar_t)) * sizeof(wchar_t);
    wchar_t* temp = static_cast<wchar_t*>(Memory_Alloc(bytes, HV_HERE));
    if (temp == nullptr) return -1;
    memcpy(temp, fileName, length * sizeof(wchar_t));
    // Copies the suffix together with its zero, which ends the string; the copy of the name above
    // brings none.
    memcpy(temp + length, TempSuffix, sizeof(TempSuffix));
    // A negative writer result skips the replacement, so the old file is not touched until a
    // complete new one exists. A failed replacement counts as a failed save too.
    int result = write(temp) < 0 ? -1 : File_ReplaceFile(temp, fileName);
    // Covers both failures, a half-written file and a finished one that could not be moved. The
    // result of the deletion does not alter the -1 returned.
    if (result < 0) File_DeleteFile(temp);
    Memory_Free(temp);
    return result;
}

int WriteView(const wchar_t* fileName, BASEIMAGE* view, const SAVE_OPTIONS& o)
{
    // Capturing by reference is fine because WriteReplacing runs the lambda before it returns. The
    // lambda's return type is deduced, so all the writers called here must return the same type.
    return WriteReplacing(fileName, [&](const wchar_t* path) {
        switch (o.Format) {
        case 0: return BaseImage_SaveBmpW(path, view);
        case 1: return BaseImage_SaveJpegW(path, view, o.JpegQuality, o.JpegOption);
        case 2: return BaseImage_SavePngW(path, view, o.PngLevel);
        // One image that is no cube map and has one level; SaveWholeGraphDds passes real values in
        // these two places.
        default: return BaseImage_SaveDdsW(path, view, 0, 1);
        }
    });
}

// Locks the rectangle of the target (-1 the draw screen), writes it and unlocks; 0 or -1.
int SaveLockedRect(int target, int surface, int mipLevel, const RECT& rect, const wchar_t* fileName,
                   const SAVE_OPTIONS& o)
{
    BASEIMAGE view = {};
    // A failed lock returns at once without an unlock; from here on exactly one unlock must
    // follow.
    if (Graphics_LockScreenPixels(&rect, &view, target, surface, mipLevel, 1, 0) < 0) return -1;
    // The result is kept rather than returned directly, so that the unlock also runs after a
    // failed write. The unlock must come after the write, as the writer reads the pixels through
    // the view.
    int result = WriteView(fileName, &view, o);
    Graphics_UnlockScreenPixels();
    return result;
}

// Right and bottom are exclusive, and nothing is clipped. For 640 by 480, (0, 0, 640, 480) passes,
// while (0, 0, 641, 480) and the empty (10, 10, 10, 20) are refused.
int RectInside(int x1, int y1, int x2, int y2, int width, int height)
{
    return x1 < x2 && y1 < y2 && x1 >= 0 && y1 >= 0 && x2 <= width && y2 <= height;
}

// Frees the first count images and then the array itself, so a count of 0 still releases the
// array. Pass the number of images really created, not the array's capacity.
void FreeImages(BASEIMAGE* images, int count)
{
    for (int i = 0; i < count; i++) BaseImage_Free(&images[i]);
    Memory_Free(images);
}

// Every face and mip level of a device-held graph into one DDS file, face-major, largest level first.
int SaveWholeGraphDds(int graph, const GRAPH_HANDLE* record, const wchar_t* fileName)
{
    const GRAPH_SHARED_IMAGE* set = record->SharedImage;
    // A level count of 0 or less is taken as one level. A cube map with 3 levels gives 6 * 3 = 18
    // images.
    int faces = set->Format.CubeMap ? 6 : 1, mips = set->MipLevels > 0 ? set->MipLevels : 1;
    size_t count = static_cast<size_t>(faces) * static_cast<size_t>(mips);
    BASEIMAGE* images = static_cast<BASEIMAGE*>(Memory_Alloc(count * sizeof(BASEIMAGE), HV_HERE));
    if (images == nullptr) {
        Log_AddTextW(L"描画対象にできるグラフィックハンドル保存処理で使用する BASEIMAGE 構造体配列を保存するための"
                     L"メモリの確保に失敗しました\n");
        return -1;
    }
    memset(images, 0, count * sizeof(BASEIMAGE));
    // Counts finished images and is also the next index, equal to f * mips + m. With 3 levels,
    // face 1 level 0 lands at index 3, and a failure there frees images 0 to 2.
    int made = 0;
    for (int f = 0; f < faces; f++) {
        for (int m = 0; m < mips; m++, made++) {
            int w = 1, h = 1;
            // Each level's size is worked out from the graph's full size, not from the level
            // before.
            Graphics_GetMipLevelSize(record->Width, record->Height, m, &w, &h);
            RECT rect = {0, 0, w, h};
            BASEIMAGE view = {};
            if (Graphics_LockScreenPixels(&rect, &view, graph, f, m, 1, 0) < 0) {
                FreeImages(images, made);
                return -1;
            }
            // The pixels are copied because each lock is released before the next surface is
            // locked, while the DDS writer needs all the images together. The copy takes its size
            // and colour format from the view.
            if (BaseImage_CreateWithFormat(view.Width, view.Height, &view.ColorData, &images[made]) < 0) {
                // This failure happens with the surface still locked, unlike the one above, so the
                // unlock has to come first.
                Graphics_UnlockScreenPixels();
                FreeImages(images, made);
                Log_AddTextW(L"描画対象にできるグラフィックハンドル保存処理で使用するメモリの確保に失敗しました\n");
                return -1;
            }
            BaseImage_CopyTo(0, 0, &view, &images[made]);
            Graphics_UnlockScreenPixels();
        }
    }
    // No surface is locked any more at this point; the writer works from the copies, which are
    // freed below whether or not it succeeds.
    int result = WriteReplacing(fileName, [&](const wchar_t* path) {
        return BaseImage_SaveDdsW(path, images, set->Format.CubeMap, mips);
    });
    FreeImages(images, made);
    return result;
}

int SaveDrawTarget(int x1, int y1, int x2, int y2, const wchar_t* fileName, const SAVE_OPTIONS& o)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // The bounds are those of the draw target selected at the time of the call, so the same
    // rectangle can pass for one target and fail for another.
    if (!KnownFormat(o.Format) || !RectInside(x1, y1, x2, y2, d.DrawTargetWidth, d.DrawTargetHeight)) return -1;
    RECT rect = {x1, y1, x2, y2};
    return SaveLockedRect(-1, -1, -1, rect, fileName, o);
}

int SaveGraph(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, const SAVE_OPTIONS& o)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || !KnownFormat(o.Format)) return -1;
    // Only an exact match counts as whole. On a 256 by 256 graph, (0, 0, 256, 255) is a part and
    // is saved as a single image even in DDS format.
    int whole = x1 == 0 && y1 == 0 && x2 == record->Width && y2 == record->Height;
    // A graph without a shared hardware image, a partial rectangle or another format goes on to
    // the single-image save below.
    if (whole && o.Format == 3 && record->SharedImage != nullptr && record->SharedImage->Format.Hardware) {
        return SaveWholeGraphDds(graph, record, fileName);
    }
    if (!RectInside(x1, y1, x2, y2, record->Width, record->Height)) return -1;
    RECT rect = {x1, y1, x2, y2};
    // Face 0 and level 0 only, so the other faces and smaller levels are not in the file.
    return SaveLockedRect(graph, 0, 0, rect, fileName, o);
}

// The JPEG and PNG values here and in the DDS set are fillers, which WriteView does not pass on
// for these formats.
const SAVE_OPTIONS BmpOptions = {0, 80, 1, -1};
const SAVE_OPTIONS DdsOptions = {3, 80, 1, -1};

SAVE_OPTIONS JpegOptions(int quality, int option)
{
    return SAVE_OPTIONS{1, quality, option, -1};
}

SAVE_OPTIONS PngOptions(int level)
{
    return SAVE_OPTIONS{2, 80, 1, level};
}

} // namespace

// ---------------------------------------------------------------------------
// The draw screen.

int SaveDrawTargetToFileW(int x1, int y1, int x2, int y2, const wchar_t* fileName, int imageFormat, int jpegQuality,
                          int jpegOption, int pngLevel)
{
    // The narrow and counted forms, and the fixed-format saves below, all arrive here, so a change
    // at this point reaches every draw-screen save.
    return SaveDrawTarget(x1, y1, x2, y2, fileName, SAVE_OPTIONS{imageFormat, jpegQuality, jpegOption, pngLevel});
}

int SaveDrawTargetToFile(int x1, int y1, int x2, int y2, const char* fileName, int imageFormat, int jpegQuality,
                         int jpegOption, int pngLevel)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) {
        return SaveDrawTargetToFileW(x1, y1, x2, y2, w, imageFormat, jpegQuality, jpegOption, pngLevel);
    });
}

int SaveDrawTargetToFileLen(int x1, int y1, int x2, int y2, const char* fileName, size_t length, int imageFormat,
                            int jpegQuality, int jpegOption, int pngLevel)
{
    // The counted name is turned into a wide one directly, without passing through the narrow form
    // above.
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return SaveDrawTargetToFileW(x1, y1, x2, y2, w, imageFormat, jpegQuality, jpegOption, pngLevel);
    });
}

namespace {

// The three string forms of one fixed-format draw-screen save.
int SaveTargetW(int x1, int y1, int x2, int y2, const wchar_t* fileName, const SAVE_OPTIONS& o)
{
    return SaveDrawTargetToFileW(x1, y1, x2, y2, fileName, o.Format, o.JpegQuality, o.JpegOption, o.PngLevel);
}

int SaveTarget(int x1, int y1, int x2, int y2, const char* fileName, const SAVE_OPTIONS& o)
{
    return SaveDrawTargetToFile(x1, y1, x2, y2, fileName, o.Format, o.JpegQuality, o.JpegOption, o.PngLevel);
}

int SaveTargetLen(int x1, int y1, int x2, int y2, const char* fileName, size_t length, const SAVE_OPTIONS& o)
{
    // Unlike the general counted save, this one first gets a narrow name without a length and then
    // takes the narrow route, where it is converted to wide.
    return CharCode_CallWithCopied(fileName, length,
                                   [&](const char* name) { return SaveTarget(x1, y1, x2, y2, name, o); });
}

} // namespace

int SaveDrawTargetToBmp(int x1, int y1, int x2, int y2, const char* fileName)
{
    return SaveTarget(x1, y1, x2, y2, fileName, BmpOptions);
}

int SaveDrawTargetToBmpLen(int x1, int y1, int x2, int y2, const char* fileName, size_t length)
{
    return SaveTargetLen(x1, y1, x2, y2, fileName, length, BmpOptions);
}

int SaveDrawTargetToBmpW(int x1, int y1, int x2, int y2, const wchar_t* fileName)
{
    return SaveTargetW(x1, y1, x2, y2, fileName, BmpOptions);
}

int SaveDrawTargetToDds(int x1, int y1, int x2, int y2, const char* fileName)
{
    return SaveTarget(x1, y1, x2, y2, fileName, DdsOptions);
}

int SaveDrawTargetToDdsLen(int x1, int y1, int x2, int y2, const char* fileName, size_t length)
{
    return SaveTargetLen(x1, y1, x2, y2, fileName, length, DdsOptions);
}

int SaveDrawTargetToDdsW(int x1, int y1, int x2, int y2, const wchar_t* fileName)
{
    return SaveTargetW(x1, y1, x2, y2, fileName, DdsOptions);
}

int SaveDrawTargetToJpeg(int x1, int y1, int x2, int y2, const char* fileName, int quality, int option)
{
    // Quality and option travel unchanged to the JPEG writer; only the format and rectangle are
    // checked on the way.
    return SaveTarget(x1, y1, x2, y2, fileName, JpegOptions(quality, option));
}

int SaveDrawTargetToJpegLen(int x1, int y1, int x2, int y2, const char* fileName, size_t length, int quality,
                            int option)
{
    return SaveTargetLen(x1, y1, x2, y2, fileName, length, JpegOptions(quality, option));
}

int SaveDrawTargetToJpegW(int x1, int y1, int x2, int y2, const wchar_t* fileName, int quality, int option)
{
    return SaveTargetW(x1, y1, x2, y2, fileName, JpegOptions(quality, option));
}

int SaveDrawTargetToPng(int x1, int y1, int x2, int y2, const char* fileName, int level)
{
    return SaveTarget(x1, y1, x2, y2, fileName, PngOptions(level));
}

int SaveDrawTargetToPngLen(int x1, int y1, int x2, int y2, const char* fileName, size_t length, int level)
{
    return SaveTargetLen(x1, y1, x2, y2, fileName, length, PngOptions(level));
}

int SaveDrawTargetToPngW(int x1, int y1, int x2, int y2, const wchar_t* fileName, int level)
{
    return SaveTargetW(x1, y1, x2, y2, fileName, PngOptions(level));
}

// ---------------------------------------------------------------------------
// Graphs.

int SaveGraphToFileW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, int imageFormat,
                     int jpegQuality, int jpegOption, int pngLevel)
{
    // Common end of all graph saves, as SaveDrawTargetToFileW is for the draw screen.
    return SaveGraph(graph, x1, y1, x2, y2, fileName, SAVE_OPTIONS{imageFormat, jpegQuality, jpegOption, pngLevel});
}

int SaveGraphToFile(int graph, int x1, int y1, int x2, int y2, const char* fileName, int imageFormat,
                    int jpegQuality, int jpegOption, int pngLevel)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* w) {
        return SaveGraphToFileW(graph, x1, y1, x2, y2, w, imageFormat, jpegQuality, jpegOption, pngLevel);
    });
}

int SaveGraphToFileLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t length,
                       int imageFormat, int jpegQuality, int jpegOption, int pngLevel)
{
    return CharCode_CallWithWideLen(fileName, length, [&](const wchar_t* w) {
        return SaveGraphToFileW(graph, x1, y1, x2, y2, w, imageFormat, jpegQuality, jpegOption, pngLevel);
    });
}

namespace {

int SaveGraphW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, const SAVE_OPTIONS& o)
{
    return SaveGraphToFileW(graph, x1, y1, x2, y2, fileName, o.Format, o.JpegQuality, o.JpegOption, o.PngLevel);
}

int SaveGraphA(int graph, int x1, int y1, int x2, int y2, const char* fileName, const SAVE_OPTIONS& o)
{
    return SaveGraphToFile(graph, x1, y1, x2, y2, fileName, o.Format, o.JpegQuality, o.JpegOption, o.PngLevel);
}

int SaveGraphLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t length,
                 const SAVE_OPTIONS& o)
{
    return CharCode_CallWithCopied(fileName, length,
                                   [&](const char* name) { return SaveGraphA(graph, x1, y1, x2, y2, name, o); });
}

} // namespace

int SaveGraphToBmp(int graph, int x1, int y1, int x2, int y2, const char* fileName)
{
    return SaveGraphA(graph, x1, y1, x2, y2, fileName, BmpOptions);
}

int SaveGraphToBmpLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t length)
{
    return SaveGraphLen(graph, x1, y1, x2, y2, fileName, length, BmpOptions);
}

int SaveGraphToBmpW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName)
{
    return SaveGraphW(graph, x1, y1, x2, y2, fileName, BmpOptions);
}

int SaveGraphToDds(int graph, int x1, int y1, int x2, int y2, const char* fileName)
{
    // Covering the graph's exact size on a hardware graph saves all its faces and levels; a
    // smaller rectangle saves one image.
    return SaveGraphA(graph, x1, y1, x2, y2, fileName, DdsOptions);
}

int SaveGraphToDdsLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t length)
{
    return SaveGraphLen(graph, x1, y1, x2, y2, fileName, length, DdsOptions);
}

int SaveGraphToDdsW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName)
{
    return SaveGraphW(graph, x1, y1, x2, y2, fileName, DdsOptions);
}

int SaveGraphToJpeg(int graph, int x1, int y1, int x2, int y2, const char* fileName, int quality, int option)
{
    return SaveGraphA(graph, x1, y1, x2, y2, fileName, JpegOptions(quality, option));
}

int SaveGraphToJpegLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t length, int quality,
                       int option)
{
    return SaveGraphLen(graph, x1, y1, x2, y2, fileName, length, JpegOptions(quality, option));
}

int SaveGraphToJpegW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, int quality, int option)
{
    return SaveGraphW(graph, x1, y1, x2, y2, fileName, JpegOptions(quality, option));
}

int SaveGraphToPng(int graph, int x1, int y1, int x2, int y2, const char* fileName, int level)
{
    return SaveGraphA(graph, x1, y1, x2, y2, fileName, PngOptions(level));
}

int SaveGraphToPngLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t length, int level)
{
    return SaveGraphLen(graph, x1, y1, x2, y2, fileName, length, PngOptions(level));
}

int SaveGraphToPngW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, int level)
{
    return SaveGraphW(graph, x1, y1, x2, y2, fileName, PngOptions(level));
}

} // namespace Harvo
