// Graphs from images the application holds in memory: image files, BASEIMAGE
// records and rectangles of them, soft images, Windows bitmaps and raw rows of
// 24-bit RGB pixels; the same sources reloaded into existing graphs, and empty
// graphs. Each call takes the creation settings and hands one request to the
// builders of the request module; only the raw rows are re-packed here.
// Calls: HvGraphics, HvGraphicsGraphCreate, HvGraphicsGraphFormat,
// HvGraphicsRestore, HvSoftImage, HvSystem.
#include "HvGraphicsGraph.h"
#include "HvGraphics.h"
#include "HvMemory.h"
#include "HvSoftImage.h"
#include "HvSystem.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphMemory.h"

#include <cstring>

namespace Harvo {

namespace {

// The grid of a divided form: int forms convert the sizes to float, F forms truncate them to int.
struct CELLS {
    // FloatCells records which pair of cell sizes the caller gave: 0 for Width and Height, 1 for
    // WidthF and HeightF. Both pairs are filled in either case.
    int Count, Across, Down, FloatCells;
    int Width;
    float WidthF;
    int Height;
    float HeightF;
    // The caller's own array, only passed on: with refill 0 it is for the new graphs, with refill
    // 1 it names the graphs to reload. Its length is the caller's duty, since nothing here
    // compares it with Count.
    int* Graphs;
};

// The overload is chosen by the type of the cell sizes, so both must be int to land here; a mixed
// int and float pair would be ambiguous.
CELLS Cells(int count, int across, int down, int width, int height, int* graphs)
{
    // The order must follow the fields of CELLS: 0 marks int sizes, then each size comes as int
    // and as float. A cell of 32 by 16 is stored as 32, 32.0, 16, 16.0.
    return CELLS{count, across, down, 0, width, static_cast<float>(width), height, static_cast<float>(height),
                 graphs};
}

CELLS Cells(int count, int across, int down, float width, float height, int* graphs)
{
    // The casts cut toward zero, so a cell width of 33.5 gives Width 33 beside WidthF 33.5;
    // FloatCells 1 tells the builder that the float pair is the exact one.
    return CELLS{count, across, down, 1, static_cast<int>(width), width, static_cast<int>(height), height, graphs};
}

// Each request gets its own freshly filled parameter block, so a change made for one call, such as
// the blend mark in FromBaseImages, does not reach the next.
GRAPH_CREATE_PARAM Snapshot()
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    return param;
}

// The image of a live soft image (its pending load waited for); null for an invalid handle.
const BASEIMAGE* SoftImageOf(int handle)
{
    SOFT_IMAGE_RECORD* record = SoftImage_GetRecord(handle);
    // The pointer leads into the record itself, not to a copy, so it must not be kept past the
    // life of the soft image.
    return record != nullptr ? &record->Image : nullptr;
}

// A view of a rectangle of the image; -1 when it leaves the image or the image is block-compressed
// (a block is no pixel: its rows cannot be cut at a pixel).
int RectView(const BASEIMAGE* image, int x, int y, int width, int height, BASEIMAGE* view)
{
    // This check comes first because the lines below read the size, the pixel size and the pitch
    // of the image.
    if (image == nullptr || image->GraphData == nullptr || image->ColorData.FormatKind != 0) return -1;
    // Empty and negative rectangles are refused rather than clipped, which also keeps the casts of
    // x and y to size_t below from wrapping.
    if (width <= 0 || height <= 0 || x < 0 || y < 0) return -1;
    // Written as a subtraction so that a huge x or y cannot overflow a sum. With an image 100 wide
    // and a rectangle 40 wide, x may be at most 60.
    if (x > image->Width - width || y > image->Height - height) return -1;
    *view = *image;
    // Only the size shrinks. The pitch stays that of the whole image, because a step from one row
    // of the view to the next still crosses a full source row.
    view->Width = width;
    view->Height = height;
    // Moves the start to the first pixel of the rectangle. With x 2, y 3, 4 bytes a pixel and a
    // pitch of 256 that is 2 * 4 + 3 * 256 = 776 bytes. The pixels are borrowed, so the view must
    // never be released as an image of its own.
    view->GraphData = static_cast<uint8_t*>(image->GraphData) + static_cast<size_t>(x) * image->ColorData.PixelByte +
                      static_cast<size_t>(y) * static_cast<size_t>(image->Pitch);
    // The counts copied from the source describe the whole image; further levels would not lie
    // where the moved pointer and the smaller size suggest, so the view claims none.
    view->MipMapCount = 0;
    view->GraphDataCount = 0;
    return 0;
}

// Common end of the single-graph forms that start from image records. Refill 0 goes with graph -1
// and makes a graph, refill 1 goes with the graph to reload. A null alpha is passed on and means
// colour alone.
int FromBaseImages(int refill, int graph, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int textureFlag, int mirror,
                   int blend = 0)
{
    if (rgb == nullptr) return -1;
    GRAPH_CREATE_PARAM param = Snapshot();
    // Set after the snapshot, which would otherwise overwrite it, and on the local copy only.
    if (blend) param.SetupParam.IsBlendGraph = 1;
    // The asynchronous-load flag is read at the moment of the call, so a later change of the
    // setting does not alter this request.
    return Graphics_CreateGraphFromBaseImageParam(&param, refill, graph, rgb, alpha, textureFlag, mirror,
                                                  System_GetAsyncLoadFlag(), 0);
}

// Takes an image file as bytes in memory, with an optional second file for alpha. Only the colour
// file is checked here; alpha and alphaSize go to the builder as they are.
int FromMemory(int refill, int graph, const void* data, int size, const void* alpha, int alphaSize, int textureFlag,
               int mirror)
{
    // A size of zero or less is refused together with a null pointer, so the builder is not asked
    // to recognise an empty file.
    if (data == nullptr || size <= 0) return -1;
    GRAPH_CREATE_PARAM param = Snapshot();
    return Graphics_CreateGraphFromMemoryParam(&param, refill, graph, data, size, alpha, alphaSize, textureFlag,
                                               mirror, System_GetAsyncLoadFlag());
}

// Unlike FromBaseImages and FromMemory it is told whether to load asynchronously: the public
// bitmap forms pass the system flag, while the raw-row and Sync forms pass 0.
int FromBmp(int refill, int graph, const BITMAPINFO* header, const void* pixels, const BITMAPINFO* alphaHeader,
            const void* alphaPixels, int textureFlag, int mirror, int async)
{
    // The header and the pixels are needed together, as neither describes an image alone. The
    // alpha pair may be null and is not checked.
    if (header == nullptr || pixels == nullptr) return -1;
    GRAPH_CREATE_PARAM param = Snapshot();
    return Graphics_CreateGraphFromBmpParam(&param, refill, graph, header, pixels, alphaHeader, alphaPixels,
                                            textureFlag, mirror, async);
}

// Divided counterpart of FromBaseImages. No graph argument is needed, because the graphs to make
// or reload travel in the Graphs array of the grid.
int DivFromBaseImages(int refill, const BASEIMAGE* rgb, const BASEIMAGE* alpha, const CELLS& c, int textureFlag,
                      int mirror)
{
    if (rgb == nullptr) return -1;
    GRAPH_CREATE_PARAM param = Snapshot();
    // The grid is unpacked in the builder's order, with int and float sizes side by side after
    // FloatCells. Count, Across and Down are not tested here, so judging a bad grid is left to the
    // builder.
    return Graphics_CreateDivGraphFromBaseImageParam(&param, refill, rgb, alpha, c.Count, c.Across, c.Down,
                                                     c.FloatCells, c.Width, c.WidthF, c.Height, c.HeightF, c.Graphs,
                                                     textureFlag, mirror, System_GetAsyncLoadFlag());
}

// Divided counterpart of FromMemory. The alpha file stands last here, after the flags, while
// FromMemory has it right after the colour file; both are untyped pointers with an int size, so
// the compiler would not notice a mix-up.
int DivFromMemory(int refill, const void* data, int size, const CELLS& c, int textureFlag, int mirror,
                  const void* alpha, int alphaSize)
{
    if (data == nullptr || size <= 0) return -1;
    GRAPH_CREATE_PARAM param = Snapshot();
    return Graphics_CreateDivGraphFromMemoryParam(&param, refill, data, size, c.Count, c.Across, c.Down, c.FloatCells,
                                                  c.Width, c.WidthF, c.Height, c.HeightF, c.Graphs, textureFlag,
                                                  mirror, alpha, alphaSize, System_GetAsyncLoadFlag(), 0);
}

// Divided counterpart of FromBmp, with the alpha pair after the flags. The async argument is the
// caller's choice for the same reason as there.
int DivFromBmp(int refill, const BITMAPINFO* header, const void* pixels, const CELLS& c, int textureFlag, int mirror,
               const BITMAPINFO* alphaHeader, const void* alphaPixels, int async)
{
    if (header == nullptr || pixels == nullptr) return -1;
    GRAPH_CREATE_PARAM param = Snapshot();
    return Graphics_CreateDivGraphFromBmpParam(&param, refill, header, pixels, c.Count, c.Across, c.Down,
                                               c.FloatCells, c.Width, c.WidthF, c.Height, c.HeightF, c.Graphs,
                                               textureFlag, mirror, alphaHeader, alphaPixels, async);
}

// Raw RGB rows described as a 24-bit top-down bitmap, re-packed to a 4-byte pitch when needed.
struct RGB_ROWS {
    // One header serves colour and alpha alike, since both blocks share width, height and pitch.
    BITMAPINFO Header;
    // Rgb and Alpha point either at the caller's rows or at a block in Owned. Loads read through
    // these two and never need to know which.
    const void* Rgb;
    const void* Alpha;
    // Only blocks allocated here are listed, colour in 0 and alpha in 1. Keeping them apart from
    // Rgb and Alpha ensures that the caller's memory is never freed.
    void* Owned[2];
};

// Entries are null when rows were used in place, so Memory_Free is also called with null. Clearing
// each entry makes a second release harmless.
void ReleaseRgbRows(RGB_ROWS* rows)
{
    for (void*& block : rows->Owned) {
        Memory_Free(block);
        block = nullptr;
    }
}

// Copies rows of the given pitch into a zero-filled block of the rounded pitch; null when memory runs out.
void* RepackRows(const void* data, int height, size_t pitch, size_t rowBytes, size_t rounded)
{
    // The size is computed in size_t, since the pitch times the height can exceed an int.
    uint8_t* block = static_cast<uint8_t*>(Memory_Alloc(rounded * static_cast<size_t>(height), HV_HERE));
    if (block == nullptr) return nullptr;
    // The copy below fills only rowBytes of each row. Zeroing first gives the padding a fixed
    // value: a row 5 pixels wide has 15 bytes of colour and one zero byte.
    memset(block, 0, rounded * static_cast<size_t>(height));
    for (int y = 0; y < height; y++) {
        // Source and target advance by their own pitches, while only real pixel bytes are copied,
        // so whatever the caller keeps between its rows is neither read nor passed on.
        memcpy(block + rounded * y, static_cast<const uint8_t*>(data) + pitch * y, rowBytes);
    }
    return block;
}

// 0, or -1 for bad sizes (a pitch below a row's bytes included) or a failed row buffer.
int PrepareRgbRows(int width, int height, int pitch, const void* rgb, const void* alpha, RGB_ROWS* rows)
{
    // Clears the Owned entries before the first return, and leaves the header fields not set below
    // at zero, which for biCompression means plain RGB.
    memset(rows, 0, sizeof(*rows));
    // The width limit keeps three bytes a pixel plus the rounding inside an int: 715827879 * 3 + 3
    // is 2147483640, just below INT32_MAX.
    if (rgb == nullptr || width <= 0 || height <= 0 || width > INT32_MAX / 3 - 3 || pitch < 0) return -1;
    size_t rowBytes = static_cast<size_t>(width) * 3;
    // A pitch of 0 stands for tightly packed rows, so width 5 gives 15 bytes from row to row.
    size_t given = pitch == 0 ? rowBytes : static_cast<size_t>(pitch);
    // Windows bitmaps pad each row to a multiple of 4 bytes: 15 becomes 16, while 12 stays 12.
    size_t rounded = (rowBytes + 3) / 4 * 4;
    // A shorter pitch would make rows overlap, and the copy of the last one would read past the
    // caller's data.
    if (given < rowBytes) return -1;
    BITMAPINFOHEADER& h = rows->Header.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    // A negative height marks the bitmap as top-down, which matches raw rows that begin with the
    // top one; a positive height would turn the picture over.
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    rows->Rgb = rgb;
    rows->Alpha = alpha;
    // Rows already at the bitmap pitch are used in place without a copy. With width 4 a pitch of 0
    // or 12 ends here, while a pitch of 16 goes on to be packed down to 12.
    if (given == rounded) return 0;
    rows->Owned[0] = RepackRows(rgb, height, given, rowBytes, rounded);
    rows->Rgb = rows->Owned[0];
    if (alpha != nullptr) {
        // The alpha rows are read with the same pitch as the colour rows, so the caller has to lay
        // out both blocks alike.
        rows->Owned[1] = RepackRows(alpha, height, given, rowBytes, rounded);
        rows->Alpha = rows->Owned[1];
    }
    // Both results are tested together after both attempts, so if one allocation fails the other
    // block is still found in Owned and freed.
    if (rows->Rgb == nullptr || (alpha != nullptr && rows->Alpha == nullptr)) {
        ReleaseRgbRows(rows);
        return -1;
    }
    return 0;
}

// The raw rows live on this call's stack or in blocks it frees, so their loads never queue.
template <typename LOAD>
int WithRgbRows(int width, int height, int pitch, const void* rgb, const void* alpha, LOAD load)
{
    RGB_ROWS rows;
    // On failure nothing is left to release, as PrepareRgbRows has already freed what it took.
    if (PrepareRgbRows(width, height, pitch, rgb, alpha, &rows) < 0) return -1;
    // The alpha header is passed only when there are alpha rows, so the builder sees a full pair
    // or none. The load has to finish with the rows before it returns, because the next line frees
    // them.
    int result = load(&rows.Header, rows.Rgb, rows.Alpha != nullptr ? &rows.Header : nullptr, rows.Alpha);
    ReleaseRgbRows(&rows);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Single graphs.

int MakeGraphFromMemory(const void* image, int size, const void* alphaImage, int alphaSize, int textureFlag,
                        int mirror)
{
    // Refill 0 with graph -1 is how every single form here asks for a new graph.
    return FromMemory(0, -1, image, size, alphaImage, alphaSize, textureFlag, mirror);
}

// The other single forms that start from an image record end here, except the blend form, which
// calls FromBaseImages directly to set its extra argument.
int MakeGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int textureFlag, int mirror)
{
    return FromBaseImages(0, -1, color, alpha, textureFlag, mirror);
}

int MakeGraphFromBaseImage(const BASEIMAGE* image, int textureFlag, int mirror)
{
    return MakeGraphFromBaseImages(image, nullptr, textureFlag, mirror);
}

// Fixes the texture flag at 1 and mirroring at 0, the values that the rectangle and soft-image
// forms inherit by calling it.
int MakeGraphFromBaseImageSimple(const BASEIMAGE* image)
{
    return MakeGraphFromBaseImage(image, 1, 0);
}

// The rectangle must lie wholly inside an image that is not block-compressed; otherwise the result
// is -1 and no graph is made. No pixels are copied here, as the request works on a view.
int MakeGraphFromBaseImageRect(const BASEIMAGE* image, int x, int y, int width, int height)
{
    BASEIMAGE DummyImage;
    if (RectView(image, x, y, width, height, &DummyImage) < 0) return -1;
    return MakeGraphFromBaseImageSimple(&DummyImage);
}

// An invalid soft image gives -1 before any request is made.
int MakeGraphFromSoftImage(int softImage)
{
    const BASEIMAGE* image = SoftImageOf(softImage);
    return image != nullptr ? MakeGraphFromBaseImageSimple(image) : -1;
}

// Two checks follow each other: the handle here, then the rectangle against the soft image's size
// in the form it calls.
int MakeGraphFromSoftImageRect(int softImage, int x, int y, int width, int height)
{
    const BASEIMAGE* image = SoftImageOf(softImage);
    return image != nullptr ? MakeGraphFromBaseImageRect(image, x, y, width, height) : -1;
}

// Skips the simple form because only FromBaseImages takes the blend mark, and repeats that form's
// flags 1 and 0.
int MakeBlendGraphFromSoftImage(int softImage)
{
    const BASEIMAGE* image = SoftImageOf(softImage);
    return image != nullptr ? FromBaseImages(0, -1, image, nullptr, 1, 0, 1) : -1;
}

int MakeGraphFromBmp(const BITMAPINFO* header, const void* pixels, const BITMAPINFO* alphaHeader,
                     const void* alphaPixels, int textureFlag, int mirror)
{
    return FromBmp(0, -1, header, pixels, alphaHeader, alphaPixels, textureFlag, mirror, System_GetAsyncLoadFlag());
}

// Graph -1 makes a new graph and any other value reloads that one. Alpha stands before graph here,
// the reverse of MakeGraphFromRgbData.
int Graphics_CreateGraphFromRgbData(int width, int height, int pitch, const void* rgb, const void* alpha, int graph)
{
    return WithRgbRows(width, height, pitch, rgb, alpha,
                       [&](const BITMAPINFO* h, const void* p, const BITMAPINFO* ah, const void* ap) {
                           // The last 0 turns asynchronous loading off whatever the system flag
                           // says, since the rows are gone once WithRgbRows returns.
                           return FromBmp(graph == -1 ? 0 : 1, graph, h, p, ah, ap, 1, 0, 0);
                       });
}

// ---------------------------------------------------------------------------
// Divided graphs.

// Both families of divided forms, written once: REFILL 0 makes new graphs, 1 reloads the given ones; SIZE is
// the type of the cell sizes (int forms convert them to float, float forms truncate them to int). The names:
// colour and alpha pair, its second name, one image with the texture and mirror flags, one image with the
// flags 1 and 0, a soft image, an image file in memory, a Windows bitmap.
#define HV_DIVIDED_FORMS(REFILL, SIZE, PAIR, PAIR_SECOND, ONE, ONE_SIMPLE, SOFT, MEMORY, BMP)                       \
    int PAIR(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across, int down, SIZE cellWidth,  \
             SIZE cellHeight, int* cellGraphs, int textureFlag, int mirror)                                        \
    {                                                                                                               \
        return DivFromBaseImages(REFILL, color, alpha, Cells(cellCount, across, down, cellWidth, cellHeight,      \
                                                             cellGraphs),                                         \
                                 textureFlag, mirror);                                                              \
    }                                                                                                               \
    int PAIR_SECOND(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across, int down,          \
                    SIZE cellWidth, SIZE cellHeight, int* cellGraphs, int textureFlag, int mirror)                 \
    {                                                                                                               \
        return PAIR(color, alpha, cellCount, across, down, cellWidth, cellHeight, cellGraphs, textureFlag, mirror); \
    }                                                                                                               \
    int ONE(const BASEIMAGE* image, int cellCount, int across, int down, SIZE cellWidth, SIZE cellHeight,          \
            int* cellGraphs, int textureFlag, int mirror)                                                           \
    {                                                                                                               \
        return PAIR(image, nullptr, cellCount, across, down, cellWidth, cellHeight, cellGraphs, textureFlag,       \
                    mirror);                                                                                        \
    }                                                                                                               \
    int ONE_SIMPLE(const BASEIMAGE* image, int cellCount, int across, int down, SIZE cellWidth, SIZE cellHeight,   \
                   int* cellGraphs)                                                                                 \
    {                                                                                                               \
        return ONE(image, cellCount, across, down, cellWidth, cellHeight, cellGraphs, 1, 0);                        \
    }                                                                                                               \
    int SOFT(int softImage, int cellCount, int across, int down, SIZE cellWidth, SIZE cellHeight, int* cellGraphs) \
    {                                                                                                               \
        const BASEIMAGE* image = SoftImageOf(softImage);                                                            \
        if (image == nullptr) return -1;                                                                            \
        return ONE_SIMPLE(image, cellCount, across, down, cellWidth, cellHeight, cellGraphs);                       \
    }                                                                                                               \
    int MEMORY(const void* image, int size, int cellCount, int across, int down, SIZE cellWidth, SIZE cellHeight,  \
               int* cellGraphs, int textureFlag, int mirror, const void* alphaImage, int alphaSize)                \
    {                                                                                                               \
        return DivFromMemory(REFILL, image, size, Cells(cellCount, across, down, cellWidth, cellHeight, cellGraphs), \
                             textureFlag, mirror, alphaImage, alphaSize);                                          \
    }                                                                                                               \
    int BMP(const BITMAPINFO* header, const void* pixels, int cellCount, int across, int down, SIZE cellWidth,     \
            SIZE cellHeight, int* cellGraphs, int textureFlag, int mirror, const BITMAPINFO* alphaHeader,          \
            const void* alphaPixels)                                                                                \
    {                                                                                                               \
        return DivFromBmp(REFILL, header, pixels, Cells(cellCount, across, down, cellWidth, cellHeight, cellGraphs), \
                          textureFlag, mirror, alphaHeader, alphaPixels, System_GetAsyncLoadFlag());                \
    }

// Each use defines seven functions, and the names must follow the order of the macro's parameters,
// since a swapped pair would give a function the wrong name or arguments. Within one use the
// simple and soft-image forms run through the one-image form to the pair form.
HV_DIVIDED_FORMS(0, int, MakeDivGraphsFromBaseImages, MakeDivGraphsFromBaseImagePair, MakeDivGraphsFromBaseImage,
                 MakeDivGraphsFromBaseImageSimple, MakeDivGraphsFromSoftImage, MakeDivGraphsFromMemory,
                 MakeDivGraphsFromBmp)
HV_DIVIDED_FORMS(0, float, MakeDivGraphsFromBaseImagesF, MakeDivGraphsFromBaseImagePairF, MakeDivGraphsFromBaseImageF,
                 MakeDivGraphsFromBaseImageSimpleF, MakeDivGraphsFromSoftImageF, MakeDivGraphsFromMemoryF,
                 MakeDivGraphsFromBmpF)

int Graphics_MakeDivGraphsFromBitmapSync(const BITMAPINFO* header, const void* pixels, int cellCount, int across,
                                         int down, int floatCells, float cellWidth, float cellHeight, int* cellGraphs)
{
    // The sizes arrive as float in both modes. Without floatCells they are cut to int first, so
    // 32.9 becomes 32 in both Width and WidthF and the fraction is lost for good.
    CELLS c = floatCells ? Cells(cellCount, across, down, cellWidth, cellHeight, cellGraphs)
                         : Cells(cellCount, across, down, static_cast<int>(cellWidth), static_cast<int>(cellHeight),
                                 cellGraphs);
    // Loads at once, with no alpha, the texture flag 1 and no mirroring; the cell graphs are
    // filled through the caller's array.
    return DivFromBmp(0, header, pixels, c, 1, 0, nullptr, nullptr, 0);
}

// The 0 at the end keeps the load from being queued, so the caller may reuse its bitmap once this
// returns.
int Graphics_MakeGraphFromBitmapSync(const BITMAPINFO* header, const void* pixels)
{
    return FromBmp(0, -1, header, pixels, nullptr, nullptr, 1, 0, 0);
}

// Width, height and pitch describe the whole picture, the cell sizes one piece of it. They are not
// compared here, so only the picture's own sizes are checked before the load.
int MakeDivGraphsFromRgbData(int width, int height, int pitch, const void* rgb, int cellCount, int across, int down,
                             int cellWidth, int cellHeight, int* cellGraphs, const void* alpha)
{
    CELLS c = Cells(cellCount, across, down, cellWidth, cellHeight, cellGraphs);
    // The lambda holds the grid by reference, which is sound because WithRgbRows calls it before
    // returning and keeps no copy.
    return WithRgbRows(width, height, pitch, rgb, alpha,
                       [&](const BITMAPINFO* h, const void* p, const BITMAPINFO* ah, const void* ap) {
                           return DivFromBmp(0, h, p, c, 1, 0, ah, ap, 0);
                       });
}

// Differs from the int form only in the Cells overload it selects, which sets FloatCells and keeps
// the fractions of the cell sizes.
int MakeDivGraphsFromRgbDataF(int width, int height, int pitch, const void* rgb, int cellCount, int across, int down,
                              float cellWidth, float cellHeight, int* cellGraphs, const void* alpha)
{
    CELLS c = Cells(cellCount, across, down, cellWidth, cellHeight, cellGraphs);
    return WithRgbRows(width, height, pitch, rgb, alpha,
                       [&](const BITMAPINFO* h, const void* p, const BITMAPINFO* ah, const void* ap) {
                           return DivFromBmp(0, h, p, c, 1, 0, ah, ap, 0);
                       });
}

// ---------------------------------------------------------------------------
// Empty graphs.

int MakeEmptyGraph(int width, int height, int noTextureFlag)
{
    // Zeroed before the fill, so a field that the fill does not touch has a known value.
    GRAPH_SETUP_PARAM setup = {};
    Graphics_FillGraphSetupParams(&setup);
    int graph = Graphics_CreateEmptyGraph(&setup, width, height, noTextureFlag, 0, 0, System_GetAsyncLoadFlag(), 0);
    // Pairs with the fill and runs before the result is returned, so a failed creation releases
    // the parameters too.
    Graphics_ReleaseGraphSetupParams(&setup);
    return graph;
}

int MakeRenderTargetGraph(int width, int height, int alphaFlag)
{
    // Software rendering has no render target with alpha here, so the request is refused before
    // the setup parameters are filled and nothing needs releasing.
    if (alphaFlag && IsSoftwareRenderingInUse()) return -1;
    GRAPH_SETUP_PARAM setup = {};
    Graphics_FillGraphSetupParams(&setup);
    // Both marks are set after the fill, which could otherwise overwrite them.
    setup.RenderTarget = 1;
    setup.RenderTargetAlpha = alphaFlag;
    int graph = Graphics_CreateEmptyGraph(&setup, width, height, 0, 0, 0, System_GetAsyncLoadFlag(), 0);
    Graphics_ReleaseGraphSetupParams(&setup);
    return graph;
}

// ---------------------------------------------------------------------------
// Single reloads.

int ReloadGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int graph, int textureFlag, int mirror)
{
    // Refill 1 turns the same path into a reload of the given graph. The graph handle is not
    // checked here but left to the builder.
    return FromBaseImages(1, graph, color, alpha, textureFlag, mirror);
}

// A second name for the same reload; a change belongs in the form it calls so that the two stay
// alike.
int ReloadGraphFromBaseImagePair(const BASEIMAGE* color, const BASEIMAGE* alpha, int graph, int textureFlag,
                                 int mirror)
{
    return ReloadGraphFromBaseImages(color, alpha, graph, textureFlag, mirror);
}

int ReloadGraphFromBaseImageWithFlags(const BASEIMAGE* image, int graph, int textureFlag, int mirror)
{
    return ReloadGraphFromBaseImages(image, nullptr, graph, textureFlag, mirror);
}

// Uses the flags of MakeGraphFromBaseImageSimple, so a graph made and reloaded by the short forms
// is treated the same way both times.
int ReloadGraphFromBaseImage(const BASEIMAGE* image, int graph)
{
    return ReloadGraphFromBaseImageWithFlags(image, graph, 1, 0);
}

// Shares RectView with the creating form, so the same rectangles are refused. On -1 from that
// check the graph has not been touched.
int ReloadGraphFromBaseImageRect(const BASEIMAGE* image, int x, int y, int width, int height, int graph)
{
    BASEIMAGE view;
    if (RectView(image, x, y, width, height, &view) < 0) return -1;
    return ReloadGraphFromBaseImageWithFlags(&view, graph, 1, 0);
}

// The soft image is resolved before the graph is used, so a bad soft-image handle leaves the graph
// as it was.
int ReloadGraphFromSoftImage(int softImage, int graph)
{
    const BASEIMAGE* image = SoftImageOf(softImage);
    return image != nullptr ? ReloadGraphFromBaseImage(image, graph) : -1;
}

int ReloadGraphFromSoftImageRect(int softImage, int x, int y, int width, int height, int graph)
{
    const BASEIMAGE* image = SoftImageOf(softImage);
    return image != nullptr ? ReloadGraphFromBaseImageRect(image, x, y, width, height, graph) : -1;
}

// The graph follows the size here but comes first in FromMemory, so the arguments are reordered on
// the way.
int ReloadGraphFromMemory(const void* image, int size, int graph, const void* alphaImage, int alphaSize,
                          int textureFlag, int mirror)
{
    return FromMemory(1, graph, image, size, alphaImage, alphaSize, textureFlag, mirror);
}

// Follows the system's asynchronous flag, unlike a reload from raw rows, which always loads at
// once.
int ReloadGraphFromBmp(const BITMAPINFO* header, const void* pixels, int graph, const BITMAPINFO* alphaHeader,
                       const void* alphaPixels, int textureFlag, int mirror)
{
    return FromBmp(1, graph, header, pixels, alphaHeader, alphaPixels, textureFlag, mirror,
                   System_GetAsyncLoadFlag());
}

// ---------------------------------------------------------------------------
// Divided reloads.

HV_DIVIDED_FORMS(1, int, ReloadDivGraphsFromBaseImages, ReloadDivGraphsFromBaseImagePair,
                 ReloadDivGraphsFromBaseImageWithFlags, ReloadDivGraphsFromBaseImage, ReloadDivGraphsFromSoftImage,
                 ReloadDivGraphsFromMemory, ReloadDivGraphsFromBmp)
HV_DIVIDED_FORMS(1, float, ReloadDivGraphsFromBaseImagesF, ReloadDivGraphsFromBaseImagePairF,
                 ReloadDivGraphsFromBaseImageWithFlagsF, ReloadDivGraphsFromBaseImageF, ReloadDivGraphsFromSoftImageF,
                 ReloadDivGraphsFromMemoryF, ReloadDivGraphsFromBmpF)

#undef HV_DIVIDED_FORMS

// ---------------------------------------------------------------------------
// Other forms.

// With graph -1 a new graph (its handle or -1), else a reload of that graph (0 or -1).
int MakeGraphFromRgbData(int width, int height, int pitch, const void* rgb, int graph, const void* alpha)
{
    // Only swaps the last two arguments into the order of the internal form.
    return Graphics_CreateGraphFromRgbData(width, height, pitch, rgb, alpha, graph);
}

// Reports 0 in every case; the restore gives no result that is looked at here.
int RestoreAllGraphs()
{
    Graphics_RestoreAllGraphs();
    return 0;
}

} // namespace Harvo
