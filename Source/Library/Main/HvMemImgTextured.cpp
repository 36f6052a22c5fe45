// Software textured drawers: the textured and flat-colour triangle
// (MemImg_DrawTexturedTriangle). No state of its own: each call reads the
// MEMIMG draw state and tables (HvMemImg), sets up its geometry in 14.18 fixed
// point and runs one span loop, a kernel of HvMemImgKernel instantiated per
// pixel format, source kind, blend mode, blend image, bright colour and
// transparency.
#include "HvMemImgTextured.h"

#include "HvMemImg.h"
#include "HvMemImgKernel.h"
#include "Public/HarvoMath.h"

#include <array>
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

constexpr int SPAN_COUNT = FORMAT_COUNT * KIND_COUNT * MODE_COUNT * 8;

constexpr int Span_Index(int format, int kind, int modeIndex, int blend, int bright, int trans)
{
    return (((format * KIND_COUNT + kind) * MODE_COUNT + modeIndex) * 2 + blend) * 4 + bright * 2 + trans;
}

template <size_t I>
constexpr SPAN_LOOP Span_At()
{
    constexpr bool trans = I % 2;
    constexpr bool bright = (I / 2) % 2;
    constexpr bool blend = (I / 4) % 2;
    constexpr int mode = MODES[(I / 8) % MODE_COUNT];
    constexpr int kind = (I / 8 / MODE_COUNT) % KIND_COUNT;
    constexpr int format = I / 8 / MODE_COUNT / KIND_COUNT;
    using F = std::conditional_t<format == FORMAT_16, FORMAT_R5G6B5, FORMAT_X8R8G8B8>;
    if constexpr (kind == SOURCE_FLAT) return &Span_Flat<F, mode>;
    else return &Span_Textured<F, kind, mode, blend, bright, trans>;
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
    int mode = MemImgDrawState.BlendMode;
    int param = MemImgDrawState.BlendParam;
    if (mode == 1 && param == 255) mode = 0;
    if ((mode == 1 || mode == 2 || mode == 3) && param == 0) return -1;
    return ModeIndex(mode);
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

// numerator x 2^18 / det truncated, or false when that leaves the int range.
bool Gradient(int64_t numerator, int det, uint32_t* out)
{
    double g = double(numerator) * 262144.0 / det;
    if (!(g > -2147483648.0 && g < 2147483648.0)) return false;
    *out = uint32_t(Math_DoubleToInt(g));
    return true;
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
    if (!Gradient(int64_t(dU2) * dY1 - int64_t(dU1) * dY2, det, &s->DuDx) ||
        !Gradient(int64_t(dU1) * dX2 - int64_t(dU2) * dX1, det, &s->DuDy) ||
        !Gradient(int64_t(dV2) * dY1 - int64_t(dV1) * dY2, det, &s->DvDx) ||
        !Gradient(int64_t(dV1) * dX2 - int64_t(dV2) * dX1, det, &s->DvDy)) {
        return false;
    }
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

// Walks the rows from the top, handing each clipped span to the loop.
void Triangle_Walk(const TRIANGLE_CONTEXT& ctx, const TRIANGLE_SETUP& s, const RECT& area, int pixelBytes,
                   SPAN_LOOP span)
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
            if (end > first) {
                uint32_t dx = uint32_t(first - s.X0);
                uint32_t dy = uint32_t(row - s.Y0);
                uint32_t u = s.U0 + s.DuDx * dx + s.DuDy * dy;
                uint32_t v = s.V0 + s.DvDx * dx + s.DvDy * dy;
                uint8_t* dest = ctx.Dest + ptrdiff_t(first) * pixelBytes + ptrdiff_t(row) * ctx.DestPitch;
                span(ctx, dest, end - first, u, v);
            }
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

} // namespace

void MemImg_DrawTexturedTriangle(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX* vertices,
                                 int transFlag, const MEMIMG* blendImage, uint32_t color)
{
    if (destination == nullptr || vertices == nullptr) return;
    if (source != nullptr && source->Base->UseTransColor == 0) transFlag = 0;
    if (source != nullptr && source->Base->ColorType != destination->Base->ColorType) return;
    if (!Textured_Drawable(destination)) return;
    if (source != nullptr && !Textured_BlendFits(blendImage, source)) return;
    for (int i = 0; i < 3; i++) {
        const MEMIMG_TRIANGLE_VERTEX& p = vertices[i];
        if (!Coord_InRange(p.x) || !Coord_InRange(p.y) || !Coord_InRange(p.u) || !Coord_InRange(p.v)) return;
    }
    int modeIndex = Textured_ModeIndex();
    if (modeIndex < 0) return;
    RECT area = Textured_Area(destination);
    if (area.right <= area.left || area.bottom <= area.top) return;
    TRIANGLE_SETUP setup;
    if (!Triangle_Setup(vertices, &setup)) return;

    int colorType = destination->Base->ColorType;
    int format = colorType == MEMIMG_COLOR_X8R8G8B8 ? FORMAT_32 : FORMAT_16;
    TRIANGLE_CONTEXT ctx = {};
    ctx.Dest = destination->Pixels;
    ctx.DestPitch = destination->Base->Pitch;
    SPAN_LOOP span;
    if (source == nullptr) {
        FillContext(&ctx, nullptr, 0);
        ctx.Flat = Flat_Color(colorType, color);
        span = SpanLoops[Span_Index(format, SOURCE_FLAT, modeIndex, 0, 0, 0)];
    } else {
        const MEMIMG_SHARED* base = source->Base;
        FillContext(&ctx, base->Palette, base->TransColor);
        ctx.Source = source->Pixels;
        ctx.SourcePitch = base->Pitch;
        if (blendImage != nullptr) {
            ctx.Blend = blendImage->Pixels;
            ctx.BlendPitch = blendImage->Base->Pitch;
        }
        int width = source->Width < MEMIMG_TEXTURED_MAX_COORD ? source->Width : MEMIMG_TEXTURED_MAX_COORD;
        int height = source->Height < MEMIMG_TEXTURED_MAX_COORD ? source->Height : MEMIMG_TEXTURED_MAX_COORD;
        ctx.LimitU = uint32_t(width) << FIX_SHIFT;
        ctx.LimitV = uint32_t(height) << FIX_SHIFT;
        ctx.DuDx = setup.DuDx;
        ctx.DvDx = setup.DvDx;
        span = SpanLoops[Span_Index(format, SourceKind(base), modeIndex, blendImage != nullptr, BrightInUse(),
                                    transFlag != 0)];
    }
    Triangle_Walk(ctx, setup, area, format == FORMAT_32 ? 4 : 2, span);
}

} // namespace Harvo
