// Software images: the primitive drawers. The colour takes the bright colour
// once per call, then each pixel the blend of the pixel kernel for its colour
// type and mode; the pixel, line, box, circle and oval drawers pick one
// instantiation per call and run a walk specialised for it. Also the scan-line
// flood fill. Reads MemImgDrawState and the blend tables of HvMemImg.cpp.
// Calls: HvMemImg, HvMemImgKernel.h, HvShapeWalk.h.
#include "HvMemImg.h"
#include "HvMemImgKernel.h"
#include "HvMemory.h"
#include "HvShapeWalk.h"
#include "Public/HarvoMath.h"

#include <cstring>
#include <utility>

namespace Harvo {

namespace {

// The per-call values of the pixel operation.
struct PIXEL_CONTEXT {
    Kernel::KERNEL_CONTEXT Kernel;
    // The colour after the bright colour.
    uint32_t Color;
    // The colour scaled by the parameter, packed (add and subtract).
    uint32_t Scaled;
};

// The drawers' own bright colour: each channel times its bright byte / 256.
template <class F>
uint32_t Brightened(uint32_t color, uint32_t bright)
{
    uint32_t out = F::Untouched(color);
    for (int c = 0; c < 3; c++) {
        uint32_t factor = (bright >> (8 * c)) & 0xFF;
        out |= (uint32_t(Kernel::Channel<F>(color, c)) * factor >> 8) << F::Shift[c];
    }
    return out;
}

template <class F>
void FillPixelContext(uint32_t color, PIXEL_CONTEXT* c)
{
    const MEMIMG_DRAW_STATE& s = MemImgDrawState;
    int param = s.BlendParam < 0 ? 0 : s.BlendParam > 255 ? 255 : s.BlendParam;
    uint32_t bright = s.DrawBright & 0xFFFFFF;
    Kernel::SetParam(&c->Kernel, param);
    c->Color = bright == 0xFFFFFF ? color : Brightened<F>(color, bright);
    c->Scaled = Kernel::ScaledSource<F, false, false, Kernel::SOURCE_PLAIN, false>(c->Kernel, c->Color, 255, 0);
}

// Prepares the colour once per call; the kernel's mode index to run, or -1.
int PrepareContext(int colorType, uint32_t color, PIXEL_CONTEXT* c)
{
    const MEMIMG_DRAW_STATE& s = MemImgDrawState;
    int modeIndex = Kernel::DrawnModeIndex(s.BlendMode, s.BlendParam, false);
    if (modeIndex < 0) return -1;
    if (colorType == MEMIMG_COLOR_R5G6B5) FillPixelContext<Kernel::FORMAT_R5G6B5>(color, c);
    else if (colorType == MEMIMG_COLOR_X8R8G8B8) FillPixelContext<Kernel::FORMAT_X8R8G8B8>(color, c);
    else return -1;
    return modeIndex;
}

// One instantiation of the kernel's pixel operation: the unit the walks below
// are specialised on. Add and subtract take the source scaled once per call.
// The walks are flattened: the kernel's steps then inline into each walk
// (and only there), which keeps a walk's values in registers.
template <int TYPE, int MODE>
struct PixelOp {
    using F = Kernel::FORMAT_OF<TYPE>;
    static constexpr int Bytes = sizeof(typename F::Pixel);
    static void Apply(uint8_t* p, const PIXEL_CONTEXT& c)
    {
        if constexpr (MODE == DRAW_BLEND_ADD || MODE == DRAW_BLEND_SUB) {
            Kernel::Op_Combine<F, MODE>(c.Scaled, p);
        } else {
            Kernel::Op_Apply<F, MODE, false, false, Kernel::SOURCE_PLAIN, false>(c.Kernel, c.Color, 255, 0, p);
        }
    }
};

template <int TYPE, typename F, size_t... I>
void WithOpOfType(int modeIndex, F& f, std::index_sequence<I...>)
{
    ((modeIndex == static_cast<int>(I) ? f(PixelOp<TYPE, Kernel::MODES[I]>{}) : void()), ...);
}

// Calls f once with the pixel operation of the colour type and mode index: each
// drawer's walk is instantiated for all of them, so no pixel dispatches again.
template <typename F>
void WithPixelOp(int colorType, int modeIndex, F&& f)
{
    auto modes = std::make_index_sequence<Kernel::MODE_COUNT>();
    if (colorType == MEMIMG_COLOR_R5G6B5) WithOpOfType<MEMIMG_COLOR_R5G6B5>(modeIndex, f, modes);
    if (colorType == MEMIMG_COLOR_X8R8G8B8) WithOpOfType<MEMIMG_COLOR_X8R8G8B8>(modeIndex, f, modes);
}

// The draw area, kept inside the image as well: the drawers then never write
// outside the image even when a caller's area reaches past it.
RECT DrawRect(const MEMIMG* image)
{
    RECT a = MemImgDrawState.DrawArea;
    if (a.left < 0) a.left = 0;
    if (a.top < 0) a.top = 0;
    if (a.right > image->Width) a.right = image->Width;
    if (a.bottom > image->Height) a.bottom = image->Height;
    return a;
}

bool IsEmpty(const RECT& a)
{
    return a.right <= a.left || a.bottom <= a.top;
}

// Palette and alpha images have other pixel layouts than the drawers write.
bool IsDrawable(const MEMIMG* image)
{
    const MEMIMG_SHARED* base = image->Base;
    return !base->UsePalette && !base->UseAlpha &&
           (base->ColorType == MEMIMG_COLOR_R5G6B5 || base->ColorType == MEMIMG_COLOR_X8R8G8B8);
}

bool Inside(const RECT& a, int x, int y)
{
    return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
}

uint8_t* PixelAt(const MEMIMG* image, int x, int y, int bytes)
{
    return image->Pixels + static_cast<intptr_t>(y) * image->Base->Pitch + static_cast<intptr_t>(x) * bytes;
}

// ---- Lines --------------------------------------------------------------------

struct LINE_WALK {
    int X, Y, Dx, Dy;
};

// Brings a coordinate of the first point into low .. high - 1, or of the last
// point into low - 1 .. high (the last point is never drawn); true when it moved.
bool ClampEnd(int* c, int low, int high, bool first)
{
    if (*c < low) {
        *c = first ? low : low - 1;
        return true;
    }
    if (*c >= high) {
        *c = first ? high - 1 : high;
        return true;
    }
    return false;
}

// Clips a line along its slope; false when nothing of it is left.
bool ClipLine(const RECT& a, int x1, int y1, int x2, int y2, LINE_WALK* out)
{
    int L = a.left, T = a.top, R = a.right, B = a.bottom;
    int minX = x1 < x2 ? x1 : x2, maxX = x1 < x2 ? x2 : x1;
    int minY = y1 < y2 ? y1 : y2, maxY = y1 < y2 ? y2 : y1;
    if (maxX < L || maxY < T || minX >= R || minY >= B) return false;
    // The differences are taken in double: in int they overflow for points far apart.
    double dx = static_cast<double>(x2) - static_cast<double>(x1);
    double dy = static_cast<double>(y2) - static_cast<double>(y1);
    double kx = y1 == y2 ? 0.0 : dx / dy;
    double ky = x1 == x2 ? 0.0 : dy / dx;
    double bx = static_cast<double>(x1) - kx * static_cast<double>(y1);
    double by = static_cast<double>(y1) - ky * static_cast<double>(x1);
    auto yAt = [&](int x) { return Math_DoubleToInt(static_cast<double>(x) * ky + by); };
    auto xAt = [&](int y) { return Math_DoubleToInt(static_cast<double>(y) * kx + bx); };
    if (ClampEnd(&x1, L, R, true)) y1 = yAt(x1);
    if (ClampEnd(&x2, L, R, false)) y2 = yAt(x2);
    if (ClampEnd(&y1, T, B, true)) x1 = xAt(y1);
    if (ClampEnd(&y2, T, B, false)) x2 = xAt(y2);
    ClampEnd(&x1, L, R, true);
    ClampEnd(&y1, T, B, true);
    ClampEnd(&x2, L, R, false);
    ClampEnd(&y2, T, B, false);
    *out = LINE_WALK{x1, y1, x2 - x1, y2 - y1};
    return out->Dx != 0 || out->Dy != 0;
}

// The walk toward the last point may touch the row or column just outside the
// area in its minor direction: such positions are skipped. Each walk is a
// function of its own, so that no other walk's values crowd its registers.
template <typename Op>
__attribute__((noinline, flatten)) void WalkLine(const MEMIMG* image, const RECT& a, const LINE_WALK& w,
                                        const PIXEL_CONTEXT& context)
{
    // A copy no pixel store can change, held in registers.
    const PIXEL_CONTEXT c = context;
    int sx = w.Dx < 0 ? -1 : 1, sy = w.Dy < 0 ? -1 : 1;
    int adx = w.Dx < 0 ? -w.Dx : w.Dx, ady = w.Dy < 0 ? -w.Dy : w.Dy;
    bool xMajor = adx >= ady;
    int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    int x = w.X, y = w.Y;
    int error = major / 2;
    for (int n = major; n > 0; n--) {
        if (Inside(a, x, y)) Op::Apply(PixelAt(image, x, y, Op::Bytes), c);
        error += minor;
        bool minorStep = error >= major;
        if (minorStep) error -= major;
        if (xMajor) {
            x += sx;
            if (minorStep) y += sy;
        } else {
            y += sy;
            if (minorStep) x += sx;
        }
    }
}

// ---- Boxes ----------------------------------------------------------------------

template <typename Op>
__attribute__((noinline, flatten)) void FillBox(const MEMIMG* image, const RECT& box, const PIXEL_CONTEXT& context)
{
    const PIXEL_CONTEXT c = context;
    int width = box.right - box.left;
    for (int y = box.top; y < box.bottom; y++) {
        uint8_t* p = PixelAt(image, box.left, y, Op::Bytes);
        for (int x = 0; x < width; x++, p += Op::Bytes) Op::Apply(p, c);
    }
}

// ---- Circles and ovals ------------------------------------------------------------

// The area with its right and bottom lowered to the last drawable column and row.
struct SHAPE_AREA {
    int L, T, R, B;
};

SHAPE_AREA ShapeArea(const MEMIMG* image)
{
    RECT a = DrawRect(image);
    return SHAPE_AREA{a.left, a.top, a.right - 1, a.bottom - 1};
}

// Fills the spans of a filled shape; each row once, recorded in the row table.
template <typename Op>
struct SpanFiller {
    const MEMIMG* Image;
    SHAPE_AREA Area;
    uint8_t* Rows;
    const PIXEL_CONTEXT* Context;
    __attribute__((noinline, flatten)) void operator()(int row, int p, int q) const
    {
        // Half-width 0 with an even width leaves nothing of a span: drawn as nothing.
        if (q < p) return;
        if (q < Area.L || p > Area.R || row < Area.T || row > Area.B) return;
        if (Rows[row]) return;
        p = p < Area.L ? Area.L : p;
        q = q > Area.R ? Area.R : q;
        Rows[row] = 1;
        uint8_t* d = PixelAt(Image, p, row, Op::Bytes);
        const PIXEL_CONTEXT c = *Context;
        for (int x = p; x <= q; x++, d += Op::Bytes) Op::Apply(d, c);
    }
};

// Plots the points of an outline, each clipped by itself.
template <typename Op>
struct PointPlotter {
    const MEMIMG* Image;
    SHAPE_AREA Area;
    const PIXEL_CONTEXT* Context;
    __attribute__((flatten)) void operator()(int x, int y) const
    {
        if (x < Area.L || x > Area.R || y < Area.T || y > Area.B) return;
        Op::Apply(PixelAt(Image, x, y, Op::Bytes), *Context);
    }
};

// Runs a filled shape's walk with a row table of one byte per row down to the area's bottom.
template <typename Walk>
void FillShape(const MEMIMG* image, int op, const PIXEL_CONTEXT& c, const Walk& walk)
{
    SHAPE_AREA area = ShapeArea(image);
    uint8_t* rows = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(area.B + 1), HV_HERE));
    if (rows == nullptr) return;
    WithPixelOp(image->Base->ColorType, op, [&](auto pixelOp) {
        using Op = decltype(pixelOp);
        walk(SpanFiller<Op>{image, area, rows, &c});
    });
    Memory_Free(rows);
}

template <typename Walk>
void PlotShape(const MEMIMG* image, int op, const PIXEL_CONTEXT& c, const Walk& walk)
{
    SHAPE_AREA area = ShapeArea(image);
    WithPixelOp(image->Base->ColorType, op, [&](auto pixelOp) {
        using Op = decltype(pixelOp);
        walk(PointPlotter<Op>{image, area, &c});
    });
}

// ---- Flood fill -------------------------------------------------------------------------

struct FILL_POINT {
    int X, Y;
};

// A first-in, first-out ring of points that grows when it is full, so that no
// queued point is ever overwritten.
struct POINT_QUEUE {
    FILL_POINT* Points;
    int Capacity;
    int Read;
    int Count;
};

const int FILL_QUEUE_START = 8000;

bool QueuePush(POINT_QUEUE* q, int x, int y)
{
    if (q->Count == q->Capacity) {
        int grown = q->Capacity * 2;
        FILL_POINT* points =
            static_cast<FILL_POINT*>(Memory_Alloc(static_cast<size_t>(grown) * sizeof(FILL_POINT), HV_HERE));
        if (points == nullptr) return false;
        for (int i = 0; i < q->Count; i++) points[i] = q->Points[(q->Read + i) % q->Capacity];
        Memory_Free(q->Points);
        q->Points = points;
        q->Capacity = grown;
        q->Read = 0;
    }
    q->Points[(q->Read + q->Count) % q->Capacity] = FILL_POINT{x, y};
    q->Count++;
    return true;
}

FILL_POINT QueuePop(POINT_QUEUE* q)
{
    FILL_POINT p = q->Points[q->Read];
    q->Read = (q->Read + 1) % q->Capacity;
    q->Count--;
    return p;
}

template <typename PIXEL>
PIXEL* FillPixel(const MEMIMG* image, int x, int y)
{
    return reinterpret_cast<PIXEL*>(PixelAt(image, x, y, static_cast<int>(sizeof(PIXEL))));
}

// The scan-line fill. Inside(x, y) says whether a pixel belongs to the region
// (read from the probe image); Take(x, y) fills it and marks it taken.
template <typename InRegion, typename Take>
void ScanFill(POINT_QUEUE* queue, const RECT& a, const InRegion& inRegion, const Take& take)
{
    while (queue->Count > 0) {
        FILL_POINT point = QueuePop(queue);
        int x = point.X, y = point.Y;
        if (!inRegion(x, y)) continue;
        while (inRegion(x, y) && x > a.left) x--;
        if (!inRegion(x, y)) x++;
        bool up = false, down = false;
        while (x < a.right && inRegion(x, y)) {
            take(x, y);
            if (y - 1 >= a.top) {
                bool in = inRegion(x, y - 1);
                if (in && !up && !QueuePush(queue, x, y - 1)) return;
                up = in;
            }
            if (y + 1 < a.bottom) {
                bool in = inRegion(x, y + 1);
                if (in && !down && !QueuePush(queue, x, y + 1)) return;
                down = in;
            }
            x++;
        }
    }
}

template <typename PIXEL>
void FillSameColor(MEMIMG* image, POINT_QUEUE* queue, const RECT& a, int seedX, int seedY, PIXEL color)
{
    PIXEL target = *FillPixel<PIXEL>(image, seedX, seedY);
    if (color == target) return;
    ScanFill(
        queue, a, [&](int x, int y) { return *FillPixel<PIXEL>(image, x, y) == target; },
        [&](int x, int y) { *FillPixel<PIXEL>(image, x, y) = color; });
}

// The work image is read and marked, the image itself only written.
template <typename PIXEL>
void FillToBorder(MEMIMG* image, const MEMIMG* work, POINT_QUEUE* queue, const RECT& a, PIXEL color, PIXEL border)
{
    ScanFill(
        queue, a, [&](int x, int y) { return *FillPixel<PIXEL>(work, x, y) != border; },
        [&](int x, int y) {
            *FillPixel<PIXEL>(work, x, y) = border;
            *FillPixel<PIXEL>(image, x, y) = color;
        });
}

} // namespace

// ---- Pixels ---------------------------------------------------------------------------

void MemImg_DrawPixel(MEMIMG* image, int x, int y, uint32_t color)
{
    if (!IsDrawable(image)) return;
    RECT a = DrawRect(image);
    if (!Inside(a, x, y)) return;
    PIXEL_CONTEXT c;
    int op = PrepareContext(image->Base->ColorType, color, &c);
    WithPixelOp(image->Base->ColorType, op, [&](auto pixelOp) {
        using Op = decltype(pixelOp);
        Op::Apply(PixelAt(image, x, y, Op::Bytes), c);
    });
}

// Raw stores of images without palette or alpha; a later entry at one position wins.
void MemImg_DrawPixels(MEMIMG* image, const PIXEL_SET_ENTRY* entries, int count)
{
    if (!IsDrawable(image) || entries == nullptr) return;
    RECT a = DrawRect(image);
    bool wide = image->Base->ColorType == MEMIMG_COLOR_X8R8G8B8;
    for (int i = 0; i < count; i++) {
        const PIXEL_SET_ENTRY& e = entries[i];
        if (!Inside(a, e.X, e.Y)) continue;
        if (wide) {
            memcpy(PixelAt(image, e.X, e.Y, 4), &e.Color, 4);
        } else {
            uint16_t v = static_cast<uint16_t>(e.Color);
            memcpy(PixelAt(image, e.X, e.Y, 2), &v, 2);
        }
    }
}

// ---- Lines ---------------------------------------------------------------------------

void MemImg_DrawLine(MEMIMG* image, int x1, int y1, int x2, int y2, uint32_t color)
{
    if (!IsDrawable(image)) return;
    RECT a = DrawRect(image);
    if (IsEmpty(a)) return;
    LINE_WALK walk;
    if (!ClipLine(a, x1, y1, x2, y2, &walk)) return;
    PIXEL_CONTEXT c;
    int op = PrepareContext(image->Base->ColorType, color, &c);
    WithPixelOp(image->Base->ColorType, op, [&](auto pixelOp) { WalkLine<decltype(pixelOp)>(image, a, walk, c); });
}

void MemImg_DrawLines(MEMIMG* image, const LINE_DRAW_RECORD* lines, int count)
{
    for (int i = 0; i < count; i++) {
        const LINE_DRAW_RECORD& l = lines[i];
        MemImg_DrawLine(image, l.X1, l.Y1, l.X2, l.Y2, l.Color);
    }
}

// ---- Boxes ---------------------------------------------------------------------------

void MemImg_DrawFilledBox(MEMIMG* image, const RECT* rect, uint32_t color)
{
    if (!IsDrawable(image)) return;
    RECT box = {0, 0, image->Width, image->Height};
    if (rect != nullptr) {
        box.left = rect->left < rect->right ? rect->left : rect->right;
        box.right = rect->left < rect->right ? rect->right : rect->left;
        box.top = rect->top < rect->bottom ? rect->top : rect->bottom;
        box.bottom = rect->top < rect->bottom ? rect->bottom : rect->top;
    }
    RECT a = DrawRect(image);
    if (IsEmpty(a)) return;
    Rect_Clip(&box, &a);
    int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return;
    PIXEL_CONTEXT c;
    int op = PrepareContext(image->Base->ColorType, color, &c);
    WithPixelOp(image->Base->ColorType, op, [&](auto pixelOp) { FillBox<decltype(pixelOp)>(image, box, c); });
}

void MemImg_DrawFilledBoxXY(MEMIMG* image, int x1, int y1, int x2, int y2, uint32_t color)
{
    RECT rect = {x1, y1, x2, y2};
    MemImg_DrawFilledBox(image, &rect, color);
}

void MemImg_DrawFilledBoxes(MEMIMG* image, const BOX_DRAW_RECORD* boxes, int count)
{
    for (int i = 0; i < count; i++) {
        const BOX_DRAW_RECORD& b = boxes[i];
        MemImg_DrawFilledBoxXY(image, b.Left, b.Top, b.Right, b.Bottom, b.Color);
    }
}

// Top, right, bottom and left lines; for a box of at least 2 x 2 each border pixel once.
void MemImg_DrawBoxOutline(MEMIMG* image, int x1, int y1, int x2, int y2, uint32_t color)
{
    MemImg_DrawLine(image, x1, y1, x2, y1, color);
    MemImg_DrawLine(image, x2 - 1, y1 + 1, x2 - 1, y2, color);
    MemImg_DrawLine(image, x1, y2 - 1, x2 - 1, y2 - 1, color);
    MemImg_DrawLine(image, x1, y1 + 1, x1, y2 - 1, color);
}

// ---- Circles and ovals -----------------------------------------------------------------

void MemImg_DrawCircle(MEMIMG* image, int x, int y, int radius, uint32_t color, int fill, int evenWidth,
                       int evenHeight)
{
    if (!IsDrawable(image) || radius < 0 || IsEmpty(DrawRect(image))) return;
    int ex = evenWidth ? 1 : 0, ey = evenHeight ? 1 : 0;
    PIXEL_CONTEXT c;
    int op = PrepareContext(image->Base->ColorType, color, &c);
    if (op < 0) return;
    if (fill) {
        FillShape(image, op, c, [&](const auto& span) { ShapeWalk_FilledCircle(x, y, radius, ex, ey, span); });
    } else {
        PlotShape(image, op, c, [&](const auto& plot) {
            ShapeWalk_CircleOutline(x, y, radius, ex, ey, SHAPE_OUTLINE_OCTANT_PAIRS, plot);
        });
    }
}

void MemImg_DrawOval(MEMIMG* image, int x, int y, int radiusX, int radiusY, uint32_t color, int fill, int shiftX,
                     int shiftY)
{
    if (radiusX == 0 || radiusY == 0 || !IsDrawable(image) || IsEmpty(DrawRect(image))) return;
    int rx = radiusX < 0 ? -radiusX : radiusX, ry = radiusY < 0 ? -radiusY : radiusY;
    PIXEL_CONTEXT c;
    int op = PrepareContext(image->Base->ColorType, color, &c);
    if (op < 0) return;
    if (fill) {
        FillShape(image, op, c, [&](const auto& span) { ShapeWalk_FilledOval(x, y, rx, ry, shiftX, shiftY, span); });
    } else {
        PlotShape(image, op, c, [&](const auto& plot) { ShapeWalk_OvalOutline(x, y, rx, ry, shiftX, shiftY, plot); });
    }
}

// ---- Flood fill -------------------------------------------------------------------------

void MemImg_FloodFill(MEMIMG* image, int x, int y, uint32_t color, int64_t border)
{
    if (!IsDrawable(image)) return;
    RECT a = DrawRect(image);
    if (!Inside(a, x, y)) return;
    POINT_QUEUE queue = {nullptr, FILL_QUEUE_START, 0, 0};
    queue.Points =
        static_cast<FILL_POINT*>(Memory_Alloc(static_cast<size_t>(FILL_QUEUE_START) * sizeof(FILL_POINT), HV_HERE));
    if (queue.Points == nullptr) return;
    QueuePush(&queue, x, y);
    bool wide = image->Base->ColorType == MEMIMG_COLOR_X8R8G8B8;
    if (border == -1) {
        if (wide) {
            FillSameColor<uint32_t>(image, &queue, a, x, y, color);
        } else {
            FillSameColor<uint16_t>(image, &queue, a, x, y, static_cast<uint16_t>(color));
        }
    } else {
        MEMIMG work;
        memset(&work, 0, sizeof(work));
        if (MemImg_Create(&work, image->Width, image->Height, -1, 0, image->Base->ColorType, 0, 0, 1, nullptr) == 0) {
            MemImg_CopyRect(&work, image, nullptr, 0, 0);
            uint32_t b = static_cast<uint32_t>(border);
            if (wide) {
                FillToBorder<uint32_t>(image, &work, &queue, a, color, b);
            } else {
                FillToBorder<uint16_t>(image, &work, &queue, a, static_cast<uint16_t>(color),
                                       static_cast<uint16_t>(b));
            }
            MemImg_Free(&work);
        }
    }
    Memory_Free(queue.Points);
}

} // namespace Harvo
