// Software textured drawers: the textured and flat-colour triangle
// (MemImg_DrawTexturedTriangle), the textured quadrangle and the rotated blit.
// No state of its own: each call reads the MEMIMG draw state and tables
// (HvMemImg), sets up its geometry in 14.18 fixed point and runs one loop, a
// kernel of HvMemImgKernel instantiated per pixel format, source kind, blend
// mode, blend image, bright colour and transparency.
// Calls: HvMemImgKernel.h; reads the records of HvMemImg.
#include "HvMemImgTextured.h"

#include "HvMemImg.h"
#include "HvMemImgKernel.h"
#include "HvMemory.h"
#include "HvUseCLib.h"
#include "Public/HarvoMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Harvo {

namespace {

using namespace Kernel;

constexpr int FIX_SHIFT = 18;
constexpr int32_t FIX_ONE = 1 << FIX_SHIFT;
constexpr int32_t FIX_HALF = FIX_ONE / 2;

enum TEXTURED_FORMAT { FORMAT_16, FORMAT_32, FORMAT_COUNT };
// The source kinds of the kernels, and the flat colour of a triangle without source.
constexpr int SOURCE_FLAT = SOURCE_KIND_COUNT;
constexpr int KIND_COUNT = SOURCE_KIND_COUNT + 1;

// Whole pixels of a fixed-point position, rounded down so that triangles
// sharing an edge meet also above and left of the origin.
inline int Fix_Floor(int64_t v)
{
    return int(v >> FIX_SHIFT);
}

// Whole pixels of a fixed-point position, truncated toward zero: the rotated
// blit's corners and walked rectangle.
inline int Fix_Trunc(int64_t v)
{
    return int(v / FIX_ONE);
}

// Set up once per call; the chosen span loop reads nothing else.
struct TRIANGLE_CONTEXT : KERNEL_CONTEXT {
    uint8_t* Dest;
    ptrdiff_t DestPitch;
    const uint8_t* Source;
    ptrdiff_t SourcePitch;
    const uint8_t* Blend;
    ptrdiff_t BlendPitch;
    // Source view extents in fixed point; positions compare unsigned, so negatives fall outside too.
    uint32_t LimitU;
    uint32_t LimitV;
    uint32_t DuDx;
    uint32_t DvDx;
    uint32_t Flat;
};

template <class F, int Kind>
constexpr int TexelBytes()
{
    if constexpr (Kind == SOURCE_PALETTE) return 1;
    else if constexpr (Kind == SOURCE_ALPHA) return 4;
    else return sizeof(typename F::Pixel);
}

// One row of count pixels from dest; u and v are the source position of the first.
typedef void (*SPAN_LOOP)(const TRIANGLE_CONTEXT& ctx, uint8_t* dest, int count, uint32_t u, uint32_t v);

template <class F, int Kind, int Mode, bool Blend, bool Bright, bool Trans>
void Span_Textured(const TRIANGLE_CONTEXT& ctx, uint8_t* dest, int count, uint32_t u, uint32_t v)
{
    constexpr int texelBytes = TexelBytes<F, Kind>();
    for (; count > 0; count--, dest += sizeof(typename F::Pixel), u += ctx.DuDx, v += ctx.DvDx) {
        if (u >= ctx.LimitU || v >= ctx.LimitV) continue;
        ptrdiff_t tx = u >> FIX_SHIFT;
        ptrdiff_t ty = v >> FIX_SHIFT;
        const uint8_t* texel = ctx.Source + tx * texelBytes + ty * ctx.SourcePitch;
        const uint8_t* blend = Blend ? ctx.Blend + tx + ty * ctx.BlendPitch : nullptr;
        Pixel<F, Kind, Mode, Blend, Bright, Trans>(ctx, texel, blend, dest);
    }
}

// The flat colour has its bright colour applied already, and no alpha, key or blend image.
template <class F, int Mode>
void Span_Flat(const TRIANGLE_CONTEXT& ctx, uint8_t* dest, int count, uint32_t, uint32_t)
{
    for (; count > 0; count--, dest += sizeof(typename F::Pixel)) {
        Op_Apply<F, Mode, false, false, SOURCE_PLAIN, false>(ctx, ctx.Flat, 255, 0, dest);
    }
}

// One loop table layout for both drawers: format, kind, mode, blend image,
// bright colour and transparency, the last varying fastest.
constexpr int Loop_Index(int kindCount, int format, int kind, int modeIndex, int blend, int bright, int trans)
{
    return (((format * kindCount + kind) * MODE_COUNT + modeIndex) * 2 + blend) * 4 + bright * 2 + trans;
}

template <size_t I, int KindCount>
struct LOOP_KEY {
    static constexpr bool Trans = I % 2;
    static constexpr bool Bright = (I / 2) % 2;
    static constexpr bool Blend = (I / 4) % 2;
    static constexpr int Mode = MODES[(I / 8) % MODE_COUNT];
    static constexpr int Kind = (I / 8 / MODE_COUNT) % KindCount;
    using F = std::conditional_t<I / 8 / MODE_COUNT / KindCount == FORMAT_16, FORMAT_R5G6B5, FORMAT_X8R8G8B8>;
};

constexpr int SPAN_COUNT = FORMAT_COUNT * KIND_COUNT * MODE_COUNT * 8;

template <size_t I>
constexpr SPAN_LOOP Span_At()
{
    using K = LOOP_KEY<I, KIND_COUNT>;
    if constexpr (K::Kind == SOURCE_FLAT) return &Span_Flat<typename K::F, K::Mode>;
    else return &Span_Textured<typename K::F, K::Kind, K::Mode, K::Blend, K::Bright, K::Trans>;
}

template <size_t... I>
constexpr std::array<SPAN_LOOP, sizeof...(I)> Span_MakeTable(std::index_sequence<I...>)
{
    return {{Span_At<I>()...}};
}

const std::array<SPAN_LOOP, SPAN_COUNT> SpanLoops = Span_MakeTable(std::make_index_sequence<SPAN_COUNT>());

// The mode index the draw state runs, or -1 when it draws nothing.
int Textured_ModeIndex()
{
    return DrawnModeIndex(MemImgDrawState.BlendMode, MemImgDrawState.BlendParam, false);
}

// The draw area, kept inside the destination's view.
RECT Textured_Area(const MEMIMG* destination)
{
    RECT area = MemImgDrawState.DrawArea;
    RECT view = {0, 0, destination->Width, destination->Height};
    Rect_Clip(&area, &view);
    return area;
}

// A blend image is one byte per pixel and covers the source view.
bool Textured_BlendFits(const MEMIMG* blendImage, const MEMIMG* source)
{
    return blendImage == nullptr || (MemImg_PixelBytes(blendImage) == 1 && blendImage->Width >= source->Width &&
                                     blendImage->Height >= source->Height);
}

bool Textured_Drawable(const MEMIMG* destination)
{
    const MEMIMG_SHARED* base = destination->Base;
    return base->UsePalette != 1 && base->UseAlpha != 1 &&
           (base->ColorType == MEMIMG_COLOR_R5G6B5 || base->ColorType == MEMIMG_COLOR_X8R8G8B8);
}

bool Coord_InRange(int v)
{
    return v > -MEMIMG_TEXTURED_MAX_COORD && v < MEMIMG_TEXTURED_MAX_COORD;
}

// The caller's colour under the bright colour, as a destination pixel value.
uint32_t Flat_Color(int colorType, uint32_t color)
{
    uint32_t bright = MemImgDrawState.DrawBright;
    const int32_t* row[3];
    for (int c = 0; c < 3; c++) row[c] = MemImgBlendScaleTable[(bright >> (8 * c)) & 0xFF];
    if (colorType == MEMIMG_COLOR_R5G6B5) {
        color &= 0xFFFF;
        return uint32_t(row[2][color >> 11]) << 11 | uint32_t(row[1][(color >> 5) & 0x3F]) << 5 |
               uint32_t(row[0][color & 0x1F]);
    }
    uint32_t out = color & 0xFF000000;
    for (int c = 0; c < 3; c++) out |= uint32_t(row[c][(color >> (8 * c)) & 0xFF]) << (8 * c);
    return out;
}

// One segment of an edge: start, whole rows and x step per row. Wide, as an
// edge across the whole coordinate range spans more than 32 bits.
struct EDGE_SLOT {
    int64_t StartX;
    int64_t StartY;
    int64_t StepX;
    int Rows;
};

struct EDGE {
    EDGE_SLOT Slot[2];
    // The edge bends at the middle vertex: slot 0 first, then slot 1.
    bool Bends;
};

EDGE_SLOT Edge_Slot(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    EDGE_SLOT slot;
    slot.StartX = x0;
    slot.StartY = y0;
    slot.Rows = Fix_Floor(y1 - y0);
    slot.StepX = (x1 - x0) / slot.Rows;
    return slot;
}

struct TRIANGLE_SETUP {
    int32_t Px[3];
    int32_t Py[3];
    EDGE Left;
    EDGE Right;
    // The source position at pixel (X0, Y0) and its gradients.
    int X0;
    int Y0;
    uint32_t U0;
    uint32_t V0;
    uint32_t DuDx;
    uint32_t DuDy;
    uint32_t DvDx;
    uint32_t DvDy;
};

// numerator x 2^18 / det truncated; beyond the int range it saturates.
uint32_t Gradient(int64_t numerator, int det)
{
    return uint32_t(Math_DoubleToInt(double(numerator) * 262144.0 / det));
}

// Vertex order, gradients and edges; false for a degenerate triangle.
bool Triangle_Setup(const MEMIMG_TRIANGLE_VERTEX* vertices, TRIANGLE_SETUP* s)
{
    int xs[3] = {0, 1, 2}, ys[3] = {0, 1, 2};
    for (int i = 0; i < 3; i++) {
        s->Px[i] = vertices[i].x * FIX_ONE + FIX_HALF;
        s->Py[i] = vertices[i].y * FIX_ONE + FIX_HALF;
    }
    const int32_t* px = s->Px;
    const int32_t* py = s->Py;
    for (int i = 0; i < 3; i++) {
        for (int j = i + 1; j < 3; j++) {
            if (px[xs[i]] > px[xs[j]]) std::swap(xs[i], xs[j]);
            if (py[ys[i]] > py[ys[j]]) std::swap(ys[i], ys[j]);
        }
    }
    int l = xs[0], p = xs[1], q = xs[2];
    const MEMIMG_TRIANGLE_VERTEX &vl = vertices[l], &vp = vertices[p], &vq = vertices[q];
    int dX1 = vp.x - vl.x, dY1 = vp.y - vl.y, dU1 = vp.u - vl.u, dV1 = vp.v - vl.v;
    int dX2 = vq.x - vl.x, dY2 = vq.y - vl.y, dU2 = vq.u - vl.u, dV2 = vq.v - vl.v;
    int det = dX2 * dY1 - dX1 * dY2;
    if (det == 0) return false;
    s->DuDx = Gradient(int64_t(dU2) * dY1 - int64_t(dU1) * dY2, det);
    s->DuDy = Gradient(int64_t(dU1) * dX2 - int64_t(dU2) * dX1, det);
    s->DvDx = Gradient(int64_t(dV2) * dY1 - int64_t(dV1) * dY2, det);
    s->DvDy = Gradient(int64_t(dV1) * dX2 - int64_t(dV2) * dX1, det);
    s->X0 = Fix_Floor(px[l]);
    s->Y0 = Fix_Floor(py[l]);
    s->U0 = uint32_t(vl.u) << FIX_SHIFT;
    s->V0 = uint32_t(vl.v) << FIX_SHIFT;

    int t = ys[0], m = ys[1], b = ys[2];
    EDGE& left = s->Left;
    EDGE& right = s->Right;
    left.Bends = right.Bends = false;
    if (py[t] == py[m]) {
        int lt = px[t] > px[m] ? m : t;
        int rt = lt == t ? m : t;
        left.Slot[1] = Edge_Slot(px[lt], py[lt], px[b], py[b]);
        right.Slot[1] = Edge_Slot(px[rt], py[rt], px[b], py[b]);
    } else if (py[m] == py[b]) {
        int lb = px[m] > px[b] ? b : m;
        int rb = lb == m ? b : m;
        left.Slot[1] = Edge_Slot(px[t], py[t], px[lb], py[lb]);
        right.Slot[1] = Edge_Slot(px[t], py[t], px[rb], py[rb]);
    } else {
        double slopeM = (double(px[m]) - px[t]) / ((double(py[m]) - py[t]) / 262144.0);
        double slopeB = (double(px[b]) - px[t]) / ((double(py[b]) - py[t]) / 262144.0);
        EDGE& bent = slopeB > slopeM ? left : right;
        EDGE& straight = slopeB > slopeM ? right : left;
        // The right edge's lower part starts one unit right of the middle vertex.
        int64_t offset = &bent == &right ? 1 : 0;
        bent.Bends = true;
        bent.Slot[0] = Edge_Slot(px[t], py[t], px[m], py[m]);
        bent.Slot[1] = Edge_Slot(px[m] + offset, py[m], px[b], py[b]);
        straight.Slot[1] = Edge_Slot(px[t], py[t], px[b], py[b]);
    }
    return true;
}

// The columns [Left, Right) a first triangle drew in each row of the draw
// area, so that a second one sharing its edge leaves them alone.
struct ROW_MASK {
    int Top;
    int* Left;
    int* Right;
    bool Record;
};

void Walk_Emit(const TRIANGLE_CONTEXT& ctx, const TRIANGLE_SETUP& s, int row, int first, int end, int pixelBytes,
               SPAN_LOOP span)
{
    if (end <= first) return;
    uint32_t dx = uint32_t(first - s.X0);
    uint32_t dy = uint32_t(row - s.Y0);
    uint32_t u = s.U0 + s.DuDx * dx + s.DuDy * dy;
    uint32_t v = s.V0 + s.DvDx * dx + s.DvDy * dy;
    uint8_t* dest = ctx.Dest + ptrdiff_t(first) * pixelBytes + ptrdiff_t(row) * ctx.DestPitch;
    span(ctx, dest, end - first, u, v);
}

// One row's clipped span, less the columns the mask holds for it.
void Walk_Row(const TRIANGLE_CONTEXT& ctx, const TRIANGLE_SETUP& s, int row, int first, int end, int pixelBytes,
              SPAN_LOOP span, ROW_MASK* mask)
{
    if (mask == nullptr) {
        Walk_Emit(ctx, s, row, first, end, pixelBytes, span);
        return;
    }
    int i = row - mask->Top;
    if (mask->Record) {
        mask->Left[i] = first;
        mask->Right[i] = end;
        Walk_Emit(ctx, s, row, first, end, pixelBytes, span);
        return;
    }
    int maskLeft = mask->Left[i], maskRight = mask->Right[i];
    if (maskRight <= maskLeft) {
        Walk_Emit(ctx, s, row, first, end, pixelBytes, span);
        return;
    }
    Walk_Emit(ctx, s, row, first, end < maskLeft ? end : maskLeft, pixelBytes, span);
    Walk_Emit(ctx, s, row, first > maskRight ? first : maskRight, end, pixelBytes, span);
}

// Walks the rows from the top, handing each clipped span to the loop.
void Triangle_Walk(const TRIANGLE_CONTEXT& ctx, const TRIANGLE_SETUP& s, const RECT& area, int pixelBytes,
                   SPAN_LOOP span, ROW_MASK* mask)
{
    int slot1 = s.Left.Bends ? 0 : 1;
    int slot2 = s.Right.Bends ? 0 : 1;
    const EDGE_SLOT* e1 = &s.Left.Slot[slot1];
    const EDGE_SLOT* e2 = &s.Right.Slot[slot2];
    int64_t x1 = e1->StartX;
    int64_t x2 = e2->StartX;
    int row = Fix_Floor(e1->StartY);
    int rows1 = e1->Rows;
    int rows2 = e2->Rows;
    while (row < area.bottom) {
        if (row >= area.top) {
            int first = Fix_Floor(x1) < area.left ? area.left : Fix_Floor(x1);
            int end = Fix_Floor(x2) + 1 > area.right ? area.right : Fix_Floor(x2) + 1;
            Walk_Row(ctx, s, row, first, end, pixelBytes, span, mask);
        }
        x1 += e1->StepX;
        x2 += e2->StepX;
        row++;
        if (--rows1 == 0) {
            if (slot1 == 1) return;
            slot1 = 1;
            e1 = &s.Left.Slot[1];
            x1 = e1->StartX;
            row = Fix_Floor(e1->StartY);
            rows1 = e1->Rows;
        }
        if (--rows2 == 0) {
            if (slot2 == 1) return;
            slot2 = 1;
            e2 = &s.Right.Slot[1];
            x2 = e2->StartX;
            rows2 = e2->Rows;
        }
    }
}

// The context and span loop of a draw into the destination under the draw state, with the draw area;
// false when nothing may be drawn. The caller sets the source steps of the span loops.
bool Triangle_Prepare(MEMIMG* destination, const MEMIMG* source, int transFlag, const MEMIMG* blendImage,
                      uint32_t color, TRIANGLE_CONTEXT* ctx, SPAN_LOOP* span, RECT* area)
{
    if (source != nullptr && source->Base->UseTransColor == 0) transFlag = 0;
    if (source != nullptr && source->Base->ColorType != destination->Base->ColorType) return false;
    if (!Textured_Drawable(destination)) return false;
    if (source != nullptr && !Textured_BlendFits(blendImage, source)) return false;
    int modeIndex = Textured_ModeIndex();
    if (modeIndex < 0) return false;
    *area = Textured_Area(destination);
    if (area->right <= area->left || area->bottom <= area->top) return false;

    int colorType = destination->Base->ColorType;
    int format = colorType == MEMIMG_COLOR_X8R8G8B8 ? FORMAT_32 : FORMAT_16;
    *ctx = TRIANGLE_CONTEXT{};
    ctx->Dest = destination->Pixels;
    ctx->DestPitch = destination->Base->Pitch;
    if (source == nullptr) {
        FillContext(ctx, nullptr, 0);
        ctx->Flat = Flat_Color(colorType, color);
        *span = SpanLoops[Loop_Index(KIND_COUNT, format, SOURCE_FLAT, modeIndex, 0, 0, 0)];
        return true;
    }
    const MEMIMG_SHARED* base = source->Base;
    FillContext(ctx, base->Palette, base->TransColor);
    ctx->Source = source->Pixels;
    ctx->SourcePitch = base->Pitch;
    if (blendImage != nullptr) {
        ctx->Blend = blendImage->Pixels;
        ctx->BlendPitch = blendImage->Base->Pitch;
    }
    int width = source->Width < MEMIMG_TEXTURED_MAX_COORD ? source->Width : MEMIMG_TEXTURED_MAX_COORD;
    int height = source->Height < MEMIMG_TEXTURED_MAX_COORD ? source->Height : MEMIMG_TEXTURED_MAX_COORD;
    ctx->LimitU = uint32_t(width) << FIX_SHIFT;
    ctx->LimitV = uint32_t(height) << FIX_SHIFT;
    *span = SpanLoops[Loop_Index(KIND_COUNT, format, SourceKind(base), modeIndex, blendImage != nullptr, BrightInUse(),
                                 transFlag != 0)];
    return true;
}

int PixelBytes(const MEMIMG* image)
{
    return image->Base->ColorType == MEMIMG_COLOR_X8R8G8B8 ? 4 : 2;
}

void Triangle_Draw(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX* vertices, int transFlag,
                   const MEMIMG* blendImage, uint32_t color, ROW_MASK* mask)
{
    if (destination == nullptr || vertices == nullptr) return;
    TRIANGLE_CONTEXT ctx;
    SPAN_LOOP span;
    RECT area;
    if (!Triangle_Prepare(destination, source, transFlag, blendImage, color, &ctx, &span, &area)) return;
    for (int i = 0; i < 3; i++) {
        const MEMIMG_TRIANGLE_VERTEX& p = vertices[i];
        if (!Coord_InRange(p.x) || !Coord_InRange(p.y) || !Coord_InRange(p.u) || !Coord_InRange(p.v)) return;
    }
    TRIANGLE_SETUP setup;
    if (!Triangle_Setup(vertices, &setup)) return;
    ctx.DuDx = setup.DuDx;
    ctx.DvDx = setup.DvDx;
    Triangle_Walk(ctx, setup, area, PixelBytes(destination), span, mask);
}

// ---- Triangles at float positions, pixel centres on whole coordinates.

// A source position as fixed point, or false beyond what the span loops step through.
bool Fixed_Texel(double texels, uint32_t* out)
{
    double f = std::floor(texels * FIX_ONE + 0.5);
    if (!(std::fabs(f) < 2147483648.0)) return false;
    *out = uint32_t(int32_t(f));
    return true;
}

// x where the edge from a to b crosses row y (a.y != b.y).
double Edge_X(const MEMIMG_TRIANGLE_VERTEX_F& a, const MEMIMG_TRIANGLE_VERTEX_F& b, double y)
{
    return a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
}

void TriangleF_Draw(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX_F* vertices,
                    int transFlag, const MEMIMG* blendImage, uint32_t color)
{
    TRIANGLE_CONTEXT ctx;
    SPAN_LOOP span;
    RECT area;
    if (!Triangle_Prepare(destination, source, transFlag, blendImage, color, &ctx, &span, &area)) return;
    const MEMIMG_TRIANGLE_VERTEX_F* v[3] = {&vertices[0], &vertices[1], &vertices[2]};
    for (const MEMIMG_TRIANGLE_VERTEX_F* p : v) {
        if (!(std::fabs(p->x) < MEMIMG_TEXTURED_MAX_COORD) || !(std::fabs(p->y) < MEMIMG_TEXTURED_MAX_COORD)) return;
    }
    std::sort(v, v + 3, [](const MEMIMG_TRIANGLE_VERTEX_F* a, const MEMIMG_TRIANGLE_VERTEX_F* b) { return a->y < b->y; });
    const MEMIMG_TRIANGLE_VERTEX_F &t = *v[0], &m = *v[1], &b = *v[2];
    double x1 = double(m.x) - t.x, y1 = double(m.y) - t.y, x2 = double(b.x) - t.x, y2 = double(b.y) - t.y;
    double det = x1 * y2 - x2 * y1;
    if (det == 0.0) return;
    double dudx = ((double(m.u) - t.u) * y2 - (double(b.u) - t.u) * y1) / det;
    double dudy = ((double(b.u) - t.u) * x1 - (double(m.u) - t.u) * x2) / det;
    double dvdx = ((double(m.v) - t.v) * y2 - (double(b.v) - t.v) * y1) / det;
    double dvdy = ((double(b.v) - t.v) * x1 - (double(m.v) - t.v) * x2) / det;
    if (!Fixed_Texel(dudx, &ctx.DuDx) || !Fixed_Texel(dvdx, &ctx.DvDx)) return;
    // Pixels whose centre lies inside, or on a top or left edge, as Direct3D fills.
    int top = std::max(int(std::ceil(t.y)), int(area.top));
    int bottom = std::min(int(std::ceil(b.y)), int(area.bottom));
    int pixelBytes = PixelBytes(destination);
    for (int row = top; row < bottom; row++) {
        double xa = Edge_X(t, b, row);
        double xb = row < m.y ? Edge_X(t, m, row) : Edge_X(m, b, row);
        if (xa > xb) std::swap(xa, xb);
        int first = std::max(int(std::ceil(xa)), int(area.left));
        int end = std::min(int(std::ceil(xb)), int(area.right));
        if (end <= first) continue;
        uint32_t u, w;
        double dx = first - t.x, dy = row - t.y;
        if (!Fixed_Texel(t.u + dudx * dx + dudy * dy, &u) || !Fixed_Texel(t.v + dvdx * dx + dvdy * dy, &w)) continue;
        uint8_t* dest = ctx.Dest + ptrdiff_t(first) * pixelBytes + ptrdiff_t(row) * ctx.DestPitch;
        span(ctx, dest, end - first, u, w);
    }
}

// ---- Rotated blit.

struct ROTATED_CONTEXT : KERNEL_CONTEXT {
    // Row addresses of the source and the blend image, sized per call.
    const uint8_t* const* SourceRows;
    const uint8_t* const* BlendRows;
    uint8_t* Dest;
    ptrdiff_t DestPitch;
    int Width;
    int Height;
    uint32_t LimitU;
    uint32_t LimitV;
    // The source position of the top-left pixel, its steps per pixel and per row.
    uint32_t U;
    uint32_t V;
    uint32_t DuDx;
    uint32_t DvDx;
    uint32_t DuRow;
    uint32_t DvRow;
};

typedef void (*ROTATED_LOOP)(const ROTATED_CONTEXT& ctx);

template <class F, int Kind, int Mode, bool Blend, bool Bright, bool Trans>
void Rotated_Loop(const ROTATED_CONTEXT& ctx)
{
    constexpr int texelBytes = TexelBytes<F, Kind>();
    uint8_t* destRow = ctx.Dest;
    for (int row = 0; row < ctx.Height; row++, destRow += ctx.DestPitch) {
        uint32_t u = ctx.U + uint32_t(row) * ctx.DuRow;
        uint32_t v = ctx.V + uint32_t(row) * ctx.DvRow;
        uint8_t* dest = destRow;
        for (int x = 0; x < ctx.Width; x++, dest += sizeof(typename F::Pixel), u += ctx.DuDx, v += ctx.DvDx) {
            if (u >= ctx.LimitU || v >= ctx.LimitV) continue;
            uint32_t tx = u >> FIX_SHIFT;
            uint32_t ty = v >> FIX_SHIFT;
            const uint8_t* texel = ctx.SourceRows[ty] + tx * texelBytes;
            const uint8_t* blend = Blend ? ctx.BlendRows[ty] + tx : nullptr;
            Pixel<F, Kind, Mode, Blend, Bright, Trans>(ctx, texel, blend, dest);
        }
    }
}

constexpr int ROTATED_COUNT = FORMAT_COUNT * SOURCE_KIND_COUNT * MODE_COUNT * 8;

template <size_t I>
constexpr ROTATED_LOOP Rotated_At()
{
    using K = LOOP_KEY<I, SOURCE_KIND_COUNT>;
    return &Rotated_Loop<typename K::F, K::Kind, K::Mode, K::Blend, K::Bright, K::Trans>;
}

template <size_t... I>
constexpr std::array<ROTATED_LOOP, sizeof...(I)> Rotated_MakeTable(std::index_sequence<I...>)
{
    return {{Rotated_At<I>()...}};
}

const std::array<ROTATED_LOOP, ROTATED_COUNT> RotatedLoops =
    Rotated_MakeTable(std::make_index_sequence<ROTATED_COUNT>());

// Corners and centre stay inside the fixed-point range.
bool Fixed_InRange(double v)
{
    return std::fabs(v) < double(MEMIMG_TEXTURED_MAX_COORD) * FIX_ONE;
}

struct ROTATED_SETUP {
    int32_t SinN;
    int32_t CosN;
    int32_t SinA;
    int32_t CosA;
    // Corners 0 .. 3: the source's top-left, bottom-left, bottom-right and top-right.
    int32_t px[4];
    int32_t py[4];
};

// Sines, cosines and corners; false for an angle, scale or corner outside the fixed-point range.
bool Rotated_Setup(const MEMIMG* source, int x, int y, float angle, float scaleX, float scaleY, ROTATED_SETUP* s)
{
    if (!std::isfinite(angle) || !std::isfinite(scaleX) || !std::isfinite(scaleY) || scaleX == 0.0f ||
        scaleY == 0.0f || !Coord_InRange(x) || !Coord_InRange(y)) {
        return false;
    }
    float SinF, CosF;
    Math_SinCos(-angle, &SinF, &CosF);
    s->SinN = Math_FloatToInt(SinF * 262144.0f);
    s->CosN = Math_FloatToInt(CosF * 262144.0f);
    Math_SinCos(angle, &SinF, &CosF);
    s->SinA = Math_FloatToInt(SinF * 262144.0f);
    s->CosA = Math_FloatToInt(CosF * 262144.0f);
    float hw = float(source->Width) * scaleX / 2.0f;
    float hh = float(source->Height) * scaleY / 2.0f;
    float a = hw * float(s->CosA), b = hw * float(s->SinA), c = hh * float(s->CosA), d = hh * float(s->SinA);
    const float cx[4] = {-a + d, -a - d, a - d, a + d};
    const float cy[4] = {-b - c, -b + c, b + c, b - c};
    for (int i = 0; i < 4; i++) {
        if (!Fixed_InRange(cx[i]) || !Fixed_InRange(cy[i])) return false;
        double cornerX = double(Math_FloatToInt(cx[i])) + double(x) * FIX_ONE;
        double cornerY = double(Math_FloatToInt(cy[i])) + double(y) * FIX_ONE;
        if (!Fixed_InRange(cornerX) || !Fixed_InRange(cornerY)) return false;
        s->px[i] = int32_t(cornerX);
        s->py[i] = int32_t(cornerY);
    }
    return true;
}

// A value of the inverse mapping in int, or false when it leaves the range.
bool Float_ToInt(float value, int64_t* out)
{
    if (!(std::fabs(value) < 2147483520.0f)) return false;
    *out = Math_FloatToInt(value);
    return true;
}

// The source position of destination pixel (px, py), at its integer coordinates.
bool Rotated_Map(const ROTATED_SETUP& s, const MEMIMG* source, int x, int y, float scaleX, float scaleY, int px,
                 int py, int64_t* u, int64_t* v)
{
    int64_t dx = px - x, dy = py - y;
    if (!Float_ToInt(float(s.CosN * dx - s.SinN * dy) / scaleX, u) ||
        !Float_ToInt(float(s.SinN * dx + s.CosN * dy) / scaleY, v)) {
        return false;
    }
    *u += int64_t(uint32_t(source->Width) / 2) * FIX_ONE;
    *v += int64_t(uint32_t(source->Height) / 2) * FIX_ONE;
    return *u > INT32_MIN && *u < INT32_MAX && *v > INT32_MIN && *v < INT32_MAX;
}

// The corners' bounding rectangle with its margins, clipped to the drawable area.
RECT Rotated_Rect(const int32_t* px, const int32_t* py, const RECT& area)
{
    int32_t minX = px[0], maxX = px[0], minY = py[0], maxY = py[0];
    for (int i = 1; i < 4; i++) {
        minX = px[i] < minX ? px[i] : minX;
        maxX = px[i] > maxX ? px[i] : maxX;
        minY = py[i] < minY ? py[i] : minY;
        maxY = py[i] > maxY ? py[i] : maxY;
    }
    RECT DrawRect = {Fix_Trunc(minX) - 2, Fix_Trunc(minY) - 2, Fix_Trunc(maxX) + 4, Fix_Trunc(maxY) + 4};
    if (minY == maxY) DrawRect.bottom = DrawRect.top;
    Rect_Clip(&DrawRect, &area);
    return DrawRect;
}

// Mapping, steps and row tables of an unturned draw into rect; false when they leave the int range.
bool Rotated_Prepare(ROTATED_CONTEXT* ctx, const ROTATED_SETUP& s, const MEMIMG* source, int x, int y, float scaleX,
                     float scaleY, const RECT& rect)
{
    int64_t uTop, vTop, uEnd, vEnd, du, dv;
    if (!Rotated_Map(s, source, x, y, scaleX, scaleY, rect.left, rect.top, &uTop, &vTop) ||
        !Rotated_Map(s, source, x, y, scaleX, scaleY, rect.left, rect.bottom, &uEnd, &vEnd) ||
        !Float_ToInt(float(s.CosA) / scaleX, &du) || !Float_ToInt(float(s.SinN) / scaleY, &dv)) {
        return false;
    }
    int rows = rect.bottom - rect.top;
    ctx->Width = rect.right - rect.left;
    ctx->Height = rows;
    ctx->U = uint32_t(uTop);
    ctx->V = uint32_t(vTop);
    ctx->DuRow = uint32_t((uEnd - uTop) / rows);
    ctx->DvRow = uint32_t((vEnd - vTop) / rows);
    ctx->DuDx = uint32_t(du);
    ctx->DvDx = uint32_t(dv);
    int width = source->Width < MEMIMG_TEXTURED_MAX_COORD ? source->Width : MEMIMG_TEXTURED_MAX_COORD;
    int height = source->Height < MEMIMG_TEXTURED_MAX_COORD ? source->Height : MEMIMG_TEXTURED_MAX_COORD;
    ctx->LimitU = uint32_t(width) << FIX_SHIFT;
    ctx->LimitV = uint32_t(height) << FIX_SHIFT;
    return true;
}

void Rows_Fill(const uint8_t** rows, const MEMIMG* image, int count)
{
    ptrdiff_t pitch = image->Base->Pitch;
    for (int r = 0; r < count; r++) rows[r] = image->Pixels + r * pitch;
}

// Mirrored images are drawn as a quadrangle: the corners that receive the
// source's top-left, top-right, bottom-left and bottom-right.
void Rotated_DrawTurned(MEMIMG* destination, const MEMIMG* source, const ROTATED_SETUP& s, int transFlag, int turnX,
                        int turnY, const MEMIMG* blendImage)
{
    static const int ORDER[3][4] = {{2, 1, 3, 0}, {3, 0, 2, 1}, {1, 2, 0, 3}};
    const int* order = ORDER[turnX && turnY ? 0 : turnX ? 1 : 2];
    POINT point[4];
    for (int i = 0; i < 4; i++) point[i] = {Fix_Trunc(s.px[order[i]]), Fix_Trunc(s.py[order[i]])};
    MemImg_DrawTexturedQuad(destination, source, point, transFlag, blendImage);
}

// Rows of the source (and of the blend image) for the walk; small images use the stack.
constexpr int ROTATED_LOCAL_ROWS = 512;

} // namespace

void MemImg_DrawTexturedTriangle(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX* vertices,
                                 int transFlag, const MEMIMG* blendImage, uint32_t color)
{
    Triangle_Draw(destination, source, vertices, transFlag, blendImage, color, nullptr);
}

void MemImg_DrawTexturedTriangleF(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX_F* vertices,
                                  int transFlag, const MEMIMG* blendImage, uint32_t color)
{
    if (destination == nullptr || vertices == nullptr) return;
    TriangleF_Draw(destination, source, vertices, transFlag, blendImage, color);
}

void MemImg_DrawTexturedQuad(MEMIMG* destination, const MEMIMG* source, const POINT* points, int transFlag,
                             const MEMIMG* blendImage)
{
    if (destination == nullptr || source == nullptr || points == nullptr) return;
    POINT pos[4];
    Memory_Copy(pos, points, sizeof pos);
    LONG minX = pos[0].x, maxX = pos[0].x, minY = pos[0].y, maxY = pos[0].y;
    for (int i = 1; i < 4; i++) {
        minX = pos[i].x < minX ? pos[i].x : minX;
        maxX = pos[i].x > maxX ? pos[i].x : maxX;
        minY = pos[i].y < minY ? pos[i].y : minY;
        maxY = pos[i].y > maxY ? pos[i].y : maxY;
    }
    for (const POINT& p : pos) {
        if (!Coord_InRange(p.x) || !Coord_InRange(p.y)) return;
    }
    RECT area = Textured_Area(destination);
    RECT DrawRect = {minX - 2, minY - 2, maxX + 4, maxY + 4};
    Rect_Clip(&DrawRect, &area);
    if (DrawRect.left == DrawRect.right || DrawRect.top == DrawRect.bottom) return;

    int w = source->Width, h = source->Height;
    const MEMIMG_TRIANGLE_VERTEX p[4] = {{int(pos[0].x), int(pos[0].y), 0, 0},
                                         {int(pos[1].x), int(pos[1].y), w, 0},
                                         {int(pos[2].x), int(pos[2].y), 0, h},
                                         {int(pos[3].x), int(pos[3].y), w, h}};
    MemImg_DrawTrianglePair(destination, source, p, transFlag, blendImage, 0);
}

void MemImg_DrawTrianglePair(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX* vertices,
                             int transFlag, const MEMIMG* blendImage, uint32_t color)
{
    if (destination == nullptr || vertices == nullptr) return;
    RECT area = Textured_Area(destination);
    if (area.bottom <= area.top) return;
    int rows = area.bottom - area.top;
    int* spans = static_cast<int*>(Memory_AllocZero(sizeof(int) * 2 * size_t(rows), HV_HERE));
    if (spans == nullptr) return;
    ROW_MASK mask = {int(area.top), spans, spans + rows, true};
    Triangle_Draw(destination, source, vertices, transFlag, blendImage, color, &mask);
    mask.Record = false;
    Triangle_Draw(destination, source, vertices + 1, transFlag, blendImage, color, &mask);
    Memory_Free(spans);
}

void MemImg_DrawRotated(MEMIMG* destination, const MEMIMG* source, int x, int y, float angle, float scaleX,
                        float scaleY, int transFlag, int turnX, int turnY, const MEMIMG* blendImage)
{
    if (destination == nullptr || source == nullptr) return;
    const MEMIMG_SHARED* base = source->Base;
    if (base->UseTransColor == 0) transFlag = 0;
    if (base->ColorType != destination->Base->ColorType || !Textured_Drawable(destination)) return;
    if (!Textured_BlendFits(blendImage, source)) return;
    ROTATED_SETUP setup;
    if (!Rotated_Setup(source, x, y, angle, scaleX, scaleY, &setup)) return;
    if (turnX || turnY) {
        Rotated_DrawTurned(destination, source, setup, transFlag, turnX, turnY, blendImage);
        return;
    }
    RECT DrawRect = Rotated_Rect(setup.px, setup.py, Textured_Area(destination));
    if (DrawRect.right <= DrawRect.left || DrawRect.bottom <= DrawRect.top) return;
    int modeIndex = Textured_ModeIndex();
    if (modeIndex < 0) return;
    ROTATED_CONTEXT ctx = {};
    if (!Rotated_Prepare(&ctx, setup, source, x, y, scaleX, scaleY, DrawRect)) return;

    int height = source->Height;
    int tableRows = blendImage != nullptr ? 2 * height : height;
    const uint8_t* local[ROTATED_LOCAL_ROWS];
    const uint8_t** rows = local;
    if (tableRows > ROTATED_LOCAL_ROWS) {
        rows = static_cast<const uint8_t**>(Memory_Alloc(sizeof(uint8_t*) * size_t(tableRows), HV_HERE));
        if (rows == nullptr) return;
    }
    Rows_Fill(rows, source, height);
    ctx.SourceRows = rows;
    if (blendImage != nullptr) {
        Rows_Fill(rows + height, blendImage, height);
        ctx.BlendRows = rows + height;
    }
    FillContext(&ctx, base->Palette, base->TransColor);
    int pixelBytes = MemImg_PixelBytes(destination);
    ctx.Dest =
        destination->Pixels + ptrdiff_t(DrawRect.left) * pixelBytes + ptrdiff_t(DrawRect.top) * destination->Base->Pitch;
    ctx.DestPitch = destination->Base->Pitch;
    int format = base->ColorType == MEMIMG_COLOR_X8R8G8B8 ? FORMAT_32 : FORMAT_16;
    RotatedLoops[Loop_Index(SOURCE_KIND_COUNT, format, SourceKind(base), modeIndex, blendImage != nullptr, BrightInUse(),
                               transFlag != 0)](ctx);
    if (rows != local) Memory_Free(rows);
}

} // namespace Harvo
