// Screen pixel access: the lock of a rectangle of a screen or graph as a
// BASEIMAGE view, the pixel queries of the draw screen, captures of the draw
// screen into images and graphs, graph-to-graph copies, direct pixel access to
// a graph, filling a graph with one colour and palette entries of software
// images. Owns the screen-lock flag; the hardware path goes through the
// platform dispatchers, the software path reads the graphs' software images.
// Also the layered window's update from the back screen, which both hardware
// back-ends share.
// Calls: HvBaseImage, HvBaseImageCopy, HvBaseImageDraw, HvBaseImagePixel,
// HvDrawGraphUtil, HvGraphics, HvGraphicsGraph, HvGraphicsGraphCopy, HvGraphicsSoft, HvMemImg,
// HvModelRender, Windows/HvGraphicsWin, Windows/HvWindowShape; reads the records of HvGraphicsState.
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPixel.h"
#include "HvMemImg.h"
#include "HvModel.h"
#include "HvWindowShape.h"
#include "Public/HarvoDraw.h"

#include <cstring>

namespace Harvo {

namespace {

// Set by a successful screen lock, cleared by the unlock: one lock at a time.
int ScreenPixelsLocked = 0;

int Clamp255(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// A graph without a shared image also answers 0 here, so callers that go on to use SharedImage
// test it for null themselves before they rely on this answer.
int IsHardwareGraph(const GRAPH_HANDLE* graph)
{
    return graph->SharedImage != nullptr && graph->SharedImage->Format.Hardware != 0;
}

// A BASEIMAGE view of a rectangle of a software image; -1 when the image has no pixels.
int SoftwareView(const MEMIMG& image, int left, int top, int width, int height, BASEIMAGE* view)
{
    // The format pointer is tested with the rest because the lines below read through it, both for
    // the copy of the format and for the pixel size.
    if (!MemImg_IsValid(&image) || image.Base == nullptr || image.Base->ColorFormat == nullptr) return -1;
    const MEMIMG_SHARED& base = *image.Base;
    *view = BASEIMAGE{};
    // The format is copied into the view, but the pixels are not: GraphData points into the
    // image's own memory. The view therefore owns nothing, must not be freed and is good only as
    // long as the image is.
    view->ColorData = *base.ColorFormat;
    view->Width = width;
    view->Height = height;
    view->Pitch = base.Pitch;
    // The view starts at the rectangle's first pixel, while Pitch stays that of the whole image so
    // that stepping down a row still works. With a pitch of 2560, 4-byte pixels, left 10 and top
    // 2, the offset is 2 * 2560 + 10 * 4 = 5160 bytes.
    view->GraphData = image.Pixels + static_cast<size_t>(top) * base.Pitch +
                      static_cast<size_t>(left) * base.ColorFormat->PixelByte;
    return 0;
}

// The software image of the draw screen; null while it is a screen (no software screen image exists).
const MEMIMG* DrawScreenSoftwareImage()
{
    // A render target value without a graph record is taken as a screen, which on the software
    // path means ScreenImage. A hardware graph gives null as well, since its pixels cannot be read
    // through a MEMIMG.
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(GraphicsDrawState.RenderTargets[0], 0);
    if (graph == nullptr) return MemImg_IsValid(&GraphicsState.ScreenImage) ? &GraphicsState.ScreenImage : nullptr;
    return !IsHardwareGraph(graph) ? &graph->SoftwareImage : nullptr;
}

// The right and bottom limits are exclusive: on a 640 x 480 target, (639, 479) is the last pixel
// accepted.
int InsideDrawScreen(int x, int y)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    return x >= 0 && y >= 0 && x < d.DrawTargetWidth && y < d.DrawTargetHeight;
}

} // namespace

int Graphics_LockScreenPixels(const RECT* rect, BASEIMAGE* view, int target, int surface, int mipLevel, int lockMode,
                              int tileIndex)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // Target -1 stands for the current draw target and replaces the surface and mip level
    // arguments too, whatever the caller passed. With an explicit target, only arguments of -1 are
    // replaced, by 0.
    if (target == -1) {
        target = d.RenderTargets[0];
        surface = d.RenderTargetSurfaces[0];
        mipLevel = d.RenderTargetMipLevels[0];
    }
    if (surface == -1) surface = 0;
    if (mipLevel == -1) mipLevel = 0;
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(target, 0);
    // The rectangle is checked against the draw target's size when the target is a screen, and
    // against the size of the chosen mip level when it is a graph.
    int width = d.DrawTargetWidth, height = d.DrawTargetHeight;
    if (graph != nullptr) Graphics_GetMipLevelSize(graph->Width, graph->Height, mipLevel, &width, &height);
    // Nothing is clipped: an empty, reversed or partly outside rectangle fails the lock. Right and
    // bottom are exclusive, so they may equal the width and height.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > width || rect->bottom > height) {
        return -1;
    }
    if (!Graphics_HardwarePathUsable()) {
        // A screen value reads the software screen.
        if (graph != nullptr && IsHardwareGraph(graph)) return -1;
        const MEMIMG& image = graph != nullptr ? graph->SoftwareImage : GraphicsState.ScreenImage;
        if (SoftwareView(image, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, view) <
            0) {
            return -1;
        }
    } else {
        // Reads see what was drawn before them, a model waiting in its instanced batch too.
        MV1_FlushInstancedDraw();
        if (Graphics_Platform_LockDrawTarget(rect, view, target, graph, surface, mipLevel, lockMode, tileIndex) < 0) {
            return -1;
        }
    }
    // Reached only when one of the two paths has filled the view, so each failure return above
    // leaves the flag as it was.
    ScreenPixelsLocked = 1;
    return 0;
}

// Calling this with no lock held does nothing and still returns 0. The flag is not a counter, so
// lock and unlock pairs must not be nested. The software path has no platform step because its
// view points straight at the image memory.
int Graphics_UnlockScreenPixels()
{
    if (!ScreenPixelsLocked) return 0;
    if (Graphics_HardwarePathUsable()) Graphics_Platform_UnlockDrawTarget();
    ScreenPixelsLocked = 0;
    return 0;
}

int Graphics_UpdateLayeredWindowFromBackScreen()
{
    // The lock below is asked for target -1, which reads these two fields, so the back screen is
    // put in them for the length of the call. They are references, so the assignments change the
    // draw state itself.
    int& screen = GraphicsDrawState.RenderTargets[0];
    int& surface = GraphicsDrawState.RenderTargetSurfaces[0];
    int savedScreen = screen;
    int savedSurface = surface;
    screen = DRAW_SCREEN_BACK;
    surface = 0;
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    RECT all = {0, 0, width, height};
    BASEIMAGE image = {};
    int result = -1;
    // The window is updated while the lock is held, because the image is a view of the locked
    // pixels. If the lock fails, the window is left as it was and the result stays -1.
    if (Graphics_LockScreenPixels(&all, &image, -1, 0, 0, 1, 0) == 0) {
        Window_UpdateLayeredWindowFromImage(&image, nullptr, 0, 0);
        Graphics_UnlockScreenPixels();
        result = 0;
    }
    // Both outcomes of the lock come through here. A return placed earlier would leave later
    // drawing aimed at the back screen instead of the caller's target.
    screen = savedScreen;
    surface = savedSurface;
    return result;
}

int Graphics_ReadLockedPixel(int x, int y, float rgba[4])
{
    // The lock covers a single pixel, so the view is 1 x 1 and the pixel is read at (0, 0) below,
    // not at (x, y).
    const RECT rect = {x, y, x + 1, y + 1};
    BASEIMAGE view = {};
    if (Graphics_LockScreenPixels(&rect, &view, -1, -1, -1, 1, 0) < 0) return -1;
    // The channels are preset before the read, so one that the pixel format does not have keeps
    // this value: 1 in float formats, 0 in the others.
    const float missing = view.ColorData.FloatTypeFlag ? 1.0f : 0.0f;
    for (int c = 0; c < 4; c++) rgba[c] = missing;
    // An unreadable format overwrites the presets with zeros, yet the function still returns 0: -1
    // is kept for a lock that failed.
    if (BaseImage_GetPixelRGBAF(&view, 0, 0, &rgba[0], &rgba[1], &rgba[2], &rgba[3]) < 0) {
        for (int c = 0; c < 4; c++) rgba[c] = 0.0f;
    }
    Graphics_UnlockScreenPixels();
    return 0;
}

int Graphics_PixelColorCode(const float rgba[4])
{
    // Values outside 0..1, which float formats can hold, are cut to the ends before the
    // conversion. Inside the range the fraction is dropped: 0.5 gives 127.5 and so 127.
    auto byte = [](float value) -> uint32_t {
        if (value <= 0.0f) return 0;
        if (value >= 1.0f) return 255;
        return static_cast<uint32_t>(value * 255.0f);
    };
    // The source alpha in rgba[3] is not used. For example (1.0, 0.5, 0.0) becomes 0xFFFF7F00.
    // Full white becomes 0xFFFFFFFF, which is -1 as an int.
    return static_cast<int>(0xFF000000u | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]));
}

// The hardware path returns what the platform reads; the software path returns the raw stored
// value in the screen's own pixel format, so a 16-bit screen gives 0 to 65535 and not an
// 8-bit-per-channel code.
int Graphics_ReadDrawScreenPixel(int x, int y)
{
    if (!InsideDrawScreen(x, y)) return -1;
    if (Graphics_HardwarePathUsable()) {
        MV1_FlushInstancedDraw();
        return Graphics_Platform_GetPixel(x, y);
    }
    const MEMIMG* image = DrawScreenSoftwareImage();
    if (image == nullptr || !MemImg_IsValid(image)) return -1;
    const uint8_t* row = image->Pixels + static_cast<size_t>(y) * image->Base->Pitch;
    if (GraphicsState.ScreenColorBitDepth == 16) {
        uint16_t value;
        // Copying the bytes reads the pixel without needing the row address to be aligned for the
        // wider type.
        memcpy(&value, row + static_cast<size_t>(x) * 2, 2);
        return value;
    }
    if (GraphicsState.ScreenColorBitDepth == 32) {
        uint32_t value;
        memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
        return static_cast<int>(value);
    }
    return -1;
}

int GetScreenPixel(int x, int y)
{
    return Graphics_ReadDrawScreenPixel(x, y);
}

FLOAT_COLOR GetScreenPixelColorF(int x, int y)
{
    const FLOAT_COLOR none = {-1.0f, -1.0f, -1.0f, -1.0f};
    if (!InsideDrawScreen(x, y)) return none;
    if (Graphics_HardwarePathUsable()) {
        MV1_FlushInstancedDraw();
        VEC4 c = Graphics_Platform_GetPixelF(nullptr, x, y);
        return FLOAT_COLOR{c.x, c.y, c.z, c.w};
    }
    int value = Graphics_ReadDrawScreenPixel(x, y);
    // A 32-bit pixel with all its bits set also reads as -1. The value alone therefore does not
    // prove a failure, and the missing image is what tells the two apart.
    if (value == -1 && DrawScreenSoftwareImage() == nullptr) return none;
    // The raw value must be unpacked with the format it was stored in, so the format is chosen by
    // the same bit depth that the read above used.
    const COLOR_FORMAT_DESC* format = MemImg_GetColorFormat(GraphicsState.ScreenColorBitDepth == 16 ? 0 : 1, 0, 0);
    int r = 0, g = 0, b = 0, a = 0;
    BaseImage_UnpackColor(format, static_cast<uint32_t>(value), &r, &g, &b, &a);
    return FLOAT_COLOR{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

int Graphics_CaptureScreenRectToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination, int destX,
                                          int destY)
{
    if (x1 < 0 || y1 < 0 || x1 >= x2 || y1 >= y2) return -1;
    // The whole rectangle has to fit, as no part of it is cut off: 100 pixels copied to destX 20
    // need a destination at least 120 wide. The source's right and bottom edges are checked later,
    // by the lock.
    if (destination->Width < destX + x2 - x1 || destination->Height < destY + y2 - y1) return -1;
    const RECT rect = {x1, y1, x2, y2};
    BASEIMAGE view = {};
    // With target -1 the zeros for surface and mip level have no effect; the current draw target's
    // own values are used.
    if (Graphics_LockScreenPixels(&rect, &view, -1, 0, 0, 1, 0) < 0) return -1;
    BaseImage_CopyTo(destX, destY, &view, destination);
    Graphics_UnlockScreenPixels();
    return 0;
}

int CaptureDrawTargetToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination)
{
    return Graphics_CaptureScreenRectToBaseImage(x1, y1, x2, y2, destination, 0, 0);
}

int Graphics_CopyScreenRectToGraph(int source, int surface, int mipLevel, int x1, int y1, int x2, int y2, int destX,
                                   int destY, int destination)
{
    GRAPH_HANDLE* to = Graphics_GetGraphRecord(destination, 0);
    if (to == nullptr || to->SharedImage == nullptr) return -1;
    GRAPH_HANDLE* from = Graphics_GetGraphRecord(source, 0);
    // A source without a graph record is a screen value, and its limits are then those of the
    // current draw target.
    int width = from != nullptr ? from->Width : GraphicsDrawState.DrawTargetWidth;
    int height = from != nullptr ? from->Height : GraphicsDrawState.DrawTargetHeight;
    if (x1 < 0 || x1 >= x2 || x2 > width || y1 < 0 || y1 >= y2 || y2 > height) return -1;
    // A destination left of, above or far past the graph would be written outside it.
    if (destX < 0 || destY < 0 || to->Width < static_cast<int64_t>(destX) + x2 - x1 ||
        to->Height < static_cast<int64_t>(destY) + y2 - y1) {
        return -1;
    }
    // The destination decides the path. The platform gets both the source record, which is null
    // for a screen, and the raw source value, so it can tell which screen is meant.
    if (IsHardwareGraph(to)) {
        return Graphics_Platform_CopyScreenRectToGraph(to, from, source, surface, mipLevel, width, height, x1, y1, x2,
                                                       y2, destX, destY) < 0
                   ? -1
                   : 0;
    }
    // A screen value copies from the software screen.
    const MEMIMG* image = from != nullptr ? &from->SoftwareImage : &GraphicsState.ScreenImage;
    // A software destination can only be filled from pixels in memory, so a hardware source is
    // refused here.
    if ((from != nullptr && IsHardwareGraph(from)) || !MemImg_IsValid(image) || !MemImg_IsValid(&to->SoftwareImage)) {
        return -1;
    }
    const RECT rect = {x1, y1, x2, y2};
    MemImg_CopyRect(&to->SoftwareImage, image, &rect, destX, destY);
    return 0;
}

int CaptureDrawTargetToGraph(int x1, int y1, int x2, int y2, int graph)
{
    const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    // The graph must match the rectangle exactly; a larger one is refused too. Capturing (10,
    // 10)-(110, 60) needs a graph of 100 x 50.
    if (record == nullptr || record->Width != x2 - x1 || record->Height != y2 - y1) return -1;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    return Graphics_CopyScreenRectToGraph(d.RenderTargets[0], d.RenderTargetSurfaces[0], d.RenderTargetMipLevels[0],
                                          x1, y1, x2, y2, 0, 0, graph);
}

int CopyGraphRectToGraph(int source, int x1, int y1, int x2, int y2, int destX, int destY, int destination)
{
    // A source without a graph record is turned away here, because the shared copy below would
    // take it for a screen.
    if (Graphics_GetGraphRecord(source, 0) == nullptr) return -1;
    return Graphics_CopyScreenRectToGraph(source, 0, 0, x1, y1, x2, y2, destX, destY, destination);
}

// Each of the three output pointers may be null when the caller does not need that value. For
// graphs, a second lock fails while Locked is set; the screen branch sets no such mark.
int LockGraphPixels(int target, int* pitch, void** pixels, const COLOR_FORMAT_DESC** format, int writeOnly)
{
    if (target == DRAW_SCREEN_BACK || target == DRAW_SCREEN_FRONT) {
        // Only the software screen lives in memory the application may touch.
        const MEMIMG& screen = GraphicsState.ScreenImage;
        if (Graphics_HardwarePathUsable() || !MemImg_IsValid(&screen) || screen.Base->ColorFormat == nullptr) return -1;
        if (pitch != nullptr) *pitch = static_cast<int>(screen.Base->Pitch);
        if (pixels != nullptr) *pixels = screen.Pixels;
        if (format != nullptr) *format = screen.Base->ColorFormat;
        return 0;
    }
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(target, 0);
    if (graph == nullptr || graph->SharedImage == nullptr || graph->Locked) return -1;
    if (!IsHardwareGraph(graph)) {
        BASEIMAGE view;
        if (SoftwareView(graph->SoftwareImage, 0, 0, graph->Width, graph->Height, &view) < 0) return -1;
        if (pitch != nullptr) *pitch = view.Pitch;
        if (pixels != nullptr) *pixels = view.GraphData;
        // The format pointer comes from the image record and not from the view: the view is a
        // local whose format copy ends with this function.
        if (format != nullptr) *format = graph->SoftwareImage.Base->ColorFormat;
        graph->Locked = 1;
        return 0;
    }
    const COLOR_FORMAT_DESC* lockFormat = nullptr;
    // Models still waiting in the instanced batch are drawn first, so that the locked pixels
    // include them.
    MV1_FlushInstancedDraw();
    if (Graphics_Platform_LockGraph(graph, &lockFormat, writeOnly) < 0) return -1;
    if (pitch != nullptr) *pitch = graph->LockPitch;
    if (pixels != nullptr) *pixels = graph->LockImage;
    if (format != nullptr) *format = lockFormat;
    // Set only once the platform lock has succeeded, so a failed attempt does not leave the graph
    // marked as locked.
    graph->Locked = 1;
    return 0;
}

int Graphics_FillGraph(int graph, int r, int g, int b, int a, int noWait)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, noWait);
    if (record == nullptr || record->SharedImage == nullptr) return -1;
    // A part of a larger image fills only its own rectangle of that image.
    const GRAPH_SHARED_IMAGE* image = record->SharedImage;
    if (record->Width != image->Width || record->Height != image->Height) {
        return PaintGraphRegion(graph, 0, 0, record->Width, record->Height, r, g, b, a);
    }
    // Out-of-range channels are cut, not wrapped: 300 becomes 255 and -5 becomes 0.
    r = Clamp255(r);
    g = Clamp255(g);
    b = Clamp255(b);
    a = Clamp255(a);
    if (IsHardwareGraph(record)) {
        int result = Graphics_Platform_FillGraph(record, r, g, b, a, noWait);
        // A result of 2 means that the platform did not fill the graph itself, and the code goes
        // on to the image route. Other results end the call here, with negative ones turned into
        // -1.
        if (result != 2) return result < 0 ? -1 : 0;
        // Not a render target: the colour goes in as the graph's new image.
        BASEIMAGE fill = {};
        if (BaseImage_CreateARGB8(record->Width, record->Height, &fill) < 0) return -1;
        BaseImage_FillColor(&fill, r, g, b, a);
        result = Graphics_RefillGraphFromImages(nullptr, nullptr, nullptr, 0, &fill, nullptr, 0, 0, graph);
        // The temporary image belongs to this function and is freed whether or not the refill
        // worked.
        BaseImage_Free(&fill);
        return result < 0 ? -1 : 0;
    }
    return Graphics_SoftFillGraphRect(record, RECT{0, 0, record->Width, record->Height}, r, g, b, a);
}

int FillGraph(int graph, int r, int g, int b, int a)
{
    return Graphics_FillGraph(graph, r, g, b, a, 0);
}

int SetGraphPaletteEntry(int graph, int index, unsigned int color)
{
    if (index < 0 || index > 255) return -1;
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr || IsHardwareGraph(record)) return -1;
    // The palette belongs to the Base record, so the new entry shows in whatever images use that
    // record, not only in this graph.
    MEMIMG_SHARED* base = record->SoftwareImage.Base;
    if (base == nullptr || !base->UsePalette || base->Palette == nullptr || base->ColorFormat == nullptr) return -1;
    int r = 0, g = 0, b = 0;
    SplitColorCode(color, &r, &g, &b);
    const COLOR_FORMAT_DESC& f = *base->ColorFormat;
    // Each 8-bit channel loses its low bits to fit its field and is then moved into place. With
    // RedWidth 5 and RedShift 10, red 255 becomes 255 >> 3 = 31, then 31 << 10 = 0x7C00. The
    // NoneMask bits are set in each entry.
    uint32_t entry = f.NoneMask | static_cast<uint32_t>(r >> (8 - f.RedWidth)) << f.RedShift |
                     static_cast<uint32_t>(g >> (8 - f.GreenWidth)) << f.GreenShift |
                     static_cast<uint32_t>(b >> (8 - f.BlueWidth)) << f.BlueShift;
    // The colour type gives the size of an entry: index 3 lies at byte 6 in a palette of 2-byte
    // entries and at byte 12 in one of 4-byte entries.
    if (base->ColorType == 0) {
        const uint16_t value = static_cast<uint16_t>(entry);
        memcpy(base->Palette + static_cast<size_t>(index) * 2, &value, 2);
    } else if (base->ColorType == 1) {
        memcpy(base->Palette + static_cast<size_t>(index) * 4, &entry, 4);
    }
    return 0;
}

} // namespace Harvo
