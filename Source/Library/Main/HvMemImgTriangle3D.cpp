// Software images: the 3D triangle. One pre-transformed triangle is drawn into
// a MEMIMG, textured in perspective, with an optional 16-bit depth image, an
// optional 8-bit alpha image, the bright or the vertex colours and blend modes
// 0-4, 10 and 11. A triangle crossing z = 0 or z = 1 is clipped and its pieces
// drawn by the same entry. The pixel loop is one template instantiated for
// every variant from a table; each pixel's texel, transparency and blend are
// the pixel kernel's. Owns TriangleSpanTable; reads MemImgDrawState and the
// blend tables of HvMemImg.cpp.
// Calls: HvMemImg, HvMemImgKernel.h.
#include "HvMemImg.h"
#include "HvMemImgKernel.h"
#include "HvUseCLib.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoShader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace Harvo {

namespace {

// Edges and rows in 14.18 fixed point.
constexpr int FIX_ONE = 262144;
constexpr int FIX_HALF = 131072;
// An edge that never switches to a lower segment (4096.0 in 14.18).
constexpr int NO_SWITCH = 0x40000000;
// Coordinates beyond these do not fit 14.18; rhw of 32 or more leaves the 1/w plane.
constexpr float COORD_MIN = -8192.0f;
constexpr float COORD_MAX = 8191.0f;
constexpr float RHW_LIMIT = 32.0f;
// No pixel lies at 8192 or beyond, so neither a span nor a row count leaves 16 bits.
constexpr int AREA_LIMIT = 8192;
constexpr int SPAN_CAPACITY = 8192;
constexpr float MIN_EXTENT = 1.1f;
// Rounding can leave a far-plane crossing just beyond z = 1; the pieces of a second clip are drawn as they are.
constexpr int CLIP_DEPTH_LIMIT = 2;
constexpr int CLIP_BUFFER = 7;
constexpr int32_t W_NUMERATOR = 0x20000000;

enum PLANE_INDEX { PLANE_RHW, PLANE_U, PLANE_V, PLANE_Z, PLANE_R, PLANE_G, PLANE_B, PLANE_A, PLANE_COUNT };
const double PlaneScale[PLANE_COUNT] = {67108864.0, 67108864.0, 67108864.0, 16777216.0,
                                        16384.0,    16384.0,    16384.0,    16384.0};


// One quantity linear over the screen, in the plane's fixed point.
struct TRIANGLE_PLANE {
    int32_t OriginValue;
    int32_t AddX;
    int32_t AddY;
    int32_t LineValue;
    int32_t PixelValue;
};

// One row of the triangle, already clipped to the draw area.
struct TRIANGLE_SPAN {
    int16_t FirstX;
    int16_t Count;
};

TRIANGLE_SPAN TriangleSpanTable[SPAN_CAPACITY];

// Everything the pixel loops start from, prepared once per triangle.
struct TRIANGLE_LOOP {
    TRIANGLE_PLANE Plane[PLANE_COUNT];
    int RowCount;
    uint8_t* DestRow;
    int DestPitch;
    uint8_t* DepthRow;
    int DepthPitch;
    int DepthWrite;
    const uint8_t* Texels;
    int TexPitch;
    uint32_t TexWidth;
    uint32_t TexHeight;
    const uint8_t* AlphaPixels;
    int AlphaPitch;
    // The palette, transparent colour, parameter and table rows of the pixel kernel.
    Kernel::KERNEL_CONTEXT Kernel;
};

// The edges of the triangle: per side up to two segments, 0 upper and 1 lower.
struct TRIANGLE_EDGE {
    float StartX[2];
    float StartY[2];
    float Add[2];
    int First;
};

// ---- 32-bit wrap-around arithmetic of the fixed-point planes and edges.

int32_t Add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t Mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void Store16(uint8_t* p, uint32_t v)
{
    uint16_t w = static_cast<uint16_t>(v);
    memcpy(p, &w, 2);
}

// ---- Entry checks.

bool InCoordRange(float v)
{
    return v >= COORD_MIN && v <= COORD_MAX;
}

bool VertexFinite(const VERTEX_2D_COLOR_UV& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z) && std::isfinite(v.U) &&
           std::isfinite(v.V) && std::isfinite(v.Rhw);
}

// Coordinates the fixed point holds, rhw below 32. Asked only of a triangle that is drawn as it is: a vertex
// that clipping cuts away may lie anywhere, and the pieces are asked again.
bool VertexInRange(const VERTEX_2D_COLOR_UV& v)
{
    return InCoordRange(v.X) && InCoordRange(v.Y) && v.Rhw < RHW_LIMIT;
}

bool ImageUsable(const MEMIMG* image)
{
    return image->ValidMark == MEMIMG_VALID_MARK && image->Base != nullptr;
}

// The destination and the images beside it; the texture is checked once it is known.
bool ImagesAccepted(const MEMIMG* dest, const MEMIMG* depth, const MEMIMG* alpha)
{
    if (dest == nullptr || !ImageUsable(dest)) return false;
    const MEMIMG_SHARED* b = dest->Base;
    if (b->ColorType != MEMIMG_COLOR_R5G6B5 && b->ColorType != MEMIMG_COLOR_X8R8G8B8) return false;
    if (b->UsePalette == 1 || b->UseAlpha == 1) return false;
    if (depth != nullptr) {
        if (!ImageUsable(depth) || depth->Base->ColorType != MEMIMG_COLOR_MONO16) return false;
        if (depth->Width != dest->Width || depth->Height != dest->Height) return false;
    }
    return alpha == nullptr || (ImageUsable(alpha) && alpha->Base->ColorType == MEMIMG_COLOR_MONO8);
}

// The texture in use against the destination, and an alpha image that covers it.
bool TextureAccepted(const MEMIMG* dest, const MEMIMG* texture, const MEMIMG* alpha)
{
    if (!ImageUsable(texture) || texture->Base->ColorType != dest->Base->ColorType) return false;
    if (texture->Base->UsePalette == 1 && texture->Base->Palette == nullptr) return false;
    return alpha == nullptr || (alpha->Width >= texture->Width && alpha->Height >= texture->Height);
}

// The draw area inside the destination and inside the fixed-point range; false when empty.
bool ClippedDrawArea(const MEMIMG* dest, RECT* area)
{
    *area = MemImgDrawState.DrawArea;
    int right = dest->Width < AREA_LIMIT ? dest->Width : AREA_LIMIT;
    int bottom = dest->Height < AREA_LIMIT ? dest->Height : AREA_LIMIT;
    if (area->left < 0) area->left = 0;
    if (area->top < 0) area->top = 0;
    if (area->right > right) area->right = right;
    if (area->bottom > bottom) area->bottom = bottom;
    return area->left < area->right && area->top < area->bottom;
}

// ---- Clipping against z = 0 and z = 1, in clip space (x, y, z times w; w in the rhw field).

VERTEX_2D_COLOR_UV Crossing(const VERTEX_2D_COLOR_UV& a, const VERTEX_2D_COLOR_UV& b, float t, bool nearPlane)
{
    VERTEX_2D_COLOR_UV n;
    n.X = a.X + (b.X - a.X) * t;
    n.Y = a.Y + (b.Y - a.Y) * t;
    n.Z = nearPlane ? 0.0f : a.Z + (b.Z - a.Z) * t;
    n.Rhw = a.Rhw + (b.Rhw - a.Rhw) * t;
    n.U = a.U + (b.U - a.U) * t;
    n.V = a.V + (b.V - a.V) * t;
    int f = Math_FloatToInt(t * 255.0f) & 0xFF;
    const uint8_t* ca = &a.Color.B;
    const uint8_t* cb = &b.Color.B;
    uint8_t* cn = &n.Color.B;
    for (int i = 0; i < 4; i++) cn[i] = static_cast<uint8_t>((ca[i] * 256 + (cb[i] - ca[i]) * f) >> 8);
    return n;
}

// One Sutherland-Hodgman pass; in has room for the closing copy of its first vertex. The output count.
int ClipPass(VERTEX_2D_COLOR_UV* in, int count, VERTEX_2D_COLOR_UV* out, bool nearPlane)
{
    bool outside[CLIP_BUFFER];
    in[count] = in[0];
    for (int i = 0; i <= count; i++) outside[i] = nearPlane ? in[i].Z < 0.0f : in[i].Z > in[i].Rhw;
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (!outside[i]) out[n++] = in[i];
        if (outside[i] == outside[i + 1]) continue;
        const VERTEX_2D_COLOR_UV& inner = outside[i] ? in[i + 1] : in[i];
        const VERTEX_2D_COLOR_UV& outer = outside[i] ? in[i] : in[i + 1];
        if (nearPlane) {
            out[n++] = Crossing(outer, inner, -outer.Z / (inner.Z - outer.Z), true);
        } else {
            float di = inner.Rhw - inner.Z, dO = outer.Rhw - outer.Z;
            out[n++] = Crossing(inner, outer, di / (di - dO), false);
        }
    }
    return n;
}

// The triangle clipped to 0 <= z <= 1, back in screen form; its vertex count (below 3: nothing left).
int ClipTriangle(const VERTEX_2D_COLOR_UV* vertex, VERTEX_2D_COLOR_UV* result)
{
    VERTEX_2D_COLOR_UV check[2][CLIP_BUFFER];
    for (int i = 0; i < 3; i++) {
        VERTEX_2D_COLOR_UV& c = check[0][i];
        c = vertex[i];
        float w = 1.0f / c.Rhw;
        c.Rhw = w;
        c.X *= w;
        c.Y *= w;
        c.Z *= w;
    }
    int count = ClipPass(check[0], 3, check[1], false);
    count = ClipPass(check[1], count, check[0], true);
    for (int i = 0; i < count; i++) {
        VERTEX_2D_COLOR_UV& c = result[i];
        c = check[0][i];
        float rhw = 1.0f / c.Rhw;
        c.Rhw = rhw;
        c.X *= rhw;
        c.Y *= rhw;
        c.Z *= rhw;
    }
    return count;
}

// Vertices before z = 0 plus vertices beyond z = 1.
int OutsideCount(const VERTEX_2D_COLOR_UV* v)
{
    int n = 0;
    for (int i = 0; i < 3; i++) n += (v[i].Z < 0.0f) + (v[i].Z > 1.0f);
    return n;
}

// ---- Set-up: vertex order, rejections, planes and the span table.

using VERTEX_REF = const VERTEX_2D_COLOR_UV*;

// The three vertices in ascending order of the key; equal keys keep the order the tests give.
template <typename KEY>
void Order(const VERTEX_2D_COLOR_UV* v, KEY key, VERTEX_REF out[3])
{
    VERTEX_REF a = &v[0], b = &v[1], c = &v[2];
    float ka = key(*a), kb = key(*b), kc = key(*c);
    VERTEX_REF o[3];
    if (ka > kb) {
        if (kb > kc) o[0] = c, o[1] = b, o[2] = a;
        else if (kc > ka) o[0] = b, o[1] = a, o[2] = c;
        else o[0] = b, o[1] = c, o[2] = a;
    } else {
        if (ka > kc) o[0] = c, o[1] = a, o[2] = b;
        else if (kc > kb) o[0] = a, o[1] = b, o[2] = c;
        else o[0] = a, o[1] = c, o[2] = b;
    }
    out[0] = o[0], out[1] = o[1], out[2] = o[2];
}

// The quantity of a plane at a vertex.
float PlaneValue(const VERTEX_2D_COLOR_UV& v, int plane)
{
    switch (plane) {
    case PLANE_RHW: return v.Rhw;
    case PLANE_U: return v.U * v.Rhw;
    case PLANE_V: return v.V * v.Rhw;
    case PLANE_Z: return v.Z;
    case PLANE_R: return v.Color.R;
    case PLANE_G: return v.Color.G;
    case PLANE_B: return v.Color.B;
    default: return v.Color.A;
    }
}

// The eight planes from the x-ordered vertices; false for a zero determinant.
bool BuildPlanes(const VERTEX_REF p[3], TRIANGLE_PLANE* planes)
{
    float dx1 = p[1]->X - p[0]->X, dy1 = p[1]->Y - p[0]->Y;
    float dx2 = p[2]->X - p[0]->X, dy2 = p[2]->Y - p[0]->Y;
    float det = dx1 * dy2 - dx2 * dy1;
    if (det == 0.0f) return false;
    float inv = 1.0f / det;
    for (int i = 0; i < PLANE_COUNT; i++) {
        float q0 = PlaneValue(*p[0], i);
        float dq1 = PlaneValue(*p[1], i) - q0, dq2 = PlaneValue(*p[2], i) - q0;
        float ax = (dq1 * dy2 - dq2 * dy1) * inv;
        float ay = (dq2 * dx1 - dq1 * dx2) * inv;
        float origin = q0 - ax * p[0]->X - ay * p[0]->Y;
        double scale = PlaneScale[i];
        planes[i].AddX = Math_DoubleToInt(static_cast<double>(ax) * scale);
        planes[i].AddY = Math_DoubleToInt(static_cast<double>(ay) * scale);
        planes[i].OriginValue = Math_DoubleToInt(static_cast<double>(origin) * scale);
    }
    return true;
}

void SetSegment(TRIANGLE_EDGE* e, int i, float x, float y, const VERTEX_2D_COLOR_UV& end)
{
    e->StartX[i] = x;
    e->StartY[i] = y;
    e->Add[i] = (end.X - x) / (end.Y - y);
}

// The left and right edges from the y-ordered vertices.
void BuildEdges(const VERTEX_REF y[3], TRIANGLE_EDGE* left, TRIANGLE_EDGE* right)
{
    const VERTEX_2D_COLOR_UV &y0 = *y[0], &y1 = *y[1], &y2 = *y[2];
    left->First = right->First = 1;
    if (Math_FloatToInt(y0.Y) == Math_FloatToInt(y1.Y)) {
        const VERTEX_2D_COLOR_UV& r = y0.X > y1.X ? y0 : y1;
        const VERTEX_2D_COLOR_UV& l = y0.X > y1.X ? y1 : y0;
        SetSegment(left, 1, l.X, l.Y, y2);
        SetSegment(right, 1, r.X, r.Y, y2);
    } else if (Math_FloatToInt(y1.Y) == Math_FloatToInt(y2.Y)) {
        bool middleRight = y1.X > y2.X;
        SetSegment(left, 1, y0.X, y0.Y, middleRight ? y2 : y1);
        SetSegment(right, 1, y0.X, y0.Y, middleRight ? y1 : y2);
    } else if ((y1.X - y0.X) / (y1.Y - y0.Y) < (y2.X - y0.X) / (y2.Y - y0.Y)) {
        left->First = 0;
        SetSegment(left, 0, y0.X, y0.Y, y1);
        SetSegment(left, 1, y1.X, y1.Y, y2);
        SetSegment(right, 1, y0.X, y0.Y, y2);
    } else {
        // The lower right segment starts at the middle vertex itself (a pixel further right would overlap
        // the neighbour that shares the edge).
        right->First = 0;
        SetSegment(right, 0, y0.X, y0.Y, y1);
        SetSegment(right, 1, y1.X, y1.Y, y2);
        SetSegment(left, 1, y0.X, y0.Y, y2);
    }
}

// An edge walker: x at the row centre, its step, and the row at which it moves to its lower segment.
struct EDGE_WALK {
    int32_t X;
    int32_t Step;
    int32_t SwitchY;
};

// The walker at the first row's centre. A first row at or below the bend (a top cut off by the draw area, or
// a bend above the first centre) starts on the lower segment, as every later row does: the upper one
// extended past its end would stretch that row.
EDGE_WALK StartWalk(const TRIANGLE_EDGE& e, int firstRow)
{
    int32_t rowCentre = firstRow * FIX_ONE + FIX_HALF;
    int32_t switchY = e.First == 0 ? Math_FloatToInt(e.StartY[1] * 262144.0f) : NO_SWITCH;
    int s = switchY <= rowCentre ? 1 : e.First;
    float rowY = static_cast<float>(firstRow) + 0.5f;
    EDGE_WALK w;
    w.X = Math_FloatToInt((e.StartX[s] + (rowY - e.StartY[s]) * e.Add[s]) * 262144.0f);
    w.Step = Math_FloatToInt(e.Add[s] * 262144.0f);
    w.SwitchY = s == 0 ? switchY : NO_SWITCH;
    return w;
}

void StepWalk(const TRIANGLE_EDGE& e, EDGE_WALK* w, int32_t y)
{
    w->X = Add32(w->X, w->Step);
    if (w->SwitchY > y) return;
    w->X = Math_FloatToInt((e.StartX[1] + (static_cast<float>(y) / 262144.0f - e.StartY[1]) * e.Add[1]) * 262144.0f);
    w->Step = Math_FloatToInt(e.Add[1] * 262144.0f);
    w->SwitchY = NO_SWITCH;
}

// Fills TriangleSpanTable from the first row; the number of rows. A row whose centre lies on the top is
// drawn and one whose centre lies on the bottom is not, so that triangles sharing a horizontal edge
// through pixel centres leave no row between them undrawn.
int FillSpans(const TRIANGLE_EDGE& left, const TRIANGLE_EDGE& right, float topY, float bottomY, const RECT& area,
              int* firstRow)
{
    int first = (Math_FloatToInt(topY * 262144.0f) + FIX_HALF - 1) / FIX_ONE;
    if (first < area.top) first = area.top;
    int32_t end = Math_FloatToInt(bottomY * 262144.0f);
    if (end > area.bottom * FIX_ONE) end = area.bottom * FIX_ONE;
    int32_t y = first * FIX_ONE + FIX_HALF;
    EDGE_WALK l = StartWalk(left, first), r = StartWalk(right, first);
    int n = 0;
    while (y < end && n < SPAN_CAPACITY) {
        int x = Add32(l.X, FIX_HALF) / FIX_ONE;
        int last = Add32(r.X, -FIX_HALF) / FIX_ONE;
        int count = last - x + 1;
        if (x < area.left) {
            count -= area.left - x;
            x = area.left;
        }
        if (x + count > area.right) count = area.right - x;
        if (count < 1) count = 0;
        TriangleSpanTable[n].FirstX = static_cast<int16_t>(x);
        TriangleSpanTable[n].Count = static_cast<int16_t>(count);
        n++;
        y += FIX_ONE;
        StepWalk(left, &l, y);
        StepWalk(right, &r, y);
    }
    *firstRow = first;
    return n;
}

// Rejections, planes, spans and the loop start state; false when nothing is drawn.
bool SetUp(const VERTEX_2D_COLOR_UV* vertex, const RECT& area, TRIANGLE_LOOP* loop, int* firstRow)
{
    VERTEX_REF byX[3], byY[3], byZ[3];
    Order(vertex, [](const VERTEX_2D_COLOR_UV& v) { return v.X; }, byX);
    Order(vertex, [](const VERTEX_2D_COLOR_UV& v) { return v.Y; }, byY);
    Order(vertex, [](const VERTEX_2D_COLOR_UV& v) { return v.Z; }, byZ);
    if (static_cast<float>(area.left) > byX[2]->X || byX[0]->X >= static_cast<float>(area.right)) return false;
    if (static_cast<float>(area.top) > byY[2]->Y || byY[0]->Y >= static_cast<float>(area.bottom)) return false;
    if (byZ[2]->Z < 0.0f || byZ[0]->Z >= 1.0f) return false;
    if (byY[2]->Y - byY[0]->Y < MIN_EXTENT || byX[2]->X - byX[0]->X < MIN_EXTENT) return false;
    if (!BuildPlanes(byX, loop->Plane)) return false;
    TRIANGLE_EDGE left, right;
    BuildEdges(byY, &left, &right);
    loop->RowCount = FillSpans(left, right, byY[0]->Y, byY[2]->Y, area, firstRow);
    for (TRIANGLE_PLANE& p : loop->Plane) {
        p.LineValue = Add32(Add32(Mul32(p.AddY, *firstRow), p.OriginValue), p.AddY / 2);
    }
    return true;
}

// ---- The pixel loop.

// Every step of a pixel is inlined into its loop, and the channel loops unrolled, so that the loop's
// state stays in registers.
#define PIXEL_STEP __attribute__((always_inline)) inline

// The texel's bytes of a texture kind in the kernel's layout F.
template <class F, int KIND>
constexpr int TexelBytes()
{
    return KIND == Kernel::SOURCE_PALETTE ? 1 : KIND == Kernel::SOURCE_ALPHA ? 4 : sizeof(typename F::Pixel);
}

// The 16-bit depth of a z value; values outside 0 .. 1 stay at the nearest and farthest depth.
uint32_t Depth16(int32_t z)
{
    if (z < 0) return 0;
    if (z >= 0x1000000) return 0xFFFF;
    return static_cast<uint32_t>(z) >> 8;
}

// One pixel: depth, texture coordinates, then the kernel's texel fetch, transparent test, texel alpha and
// blend, with the vertex colour when the variant has one. An alpha of 0 under the test leaves the pixel as
// it was in every mode (the weighted multiply weighs by it instead of skipping: the same pixel).
template <class F, int KIND, int TINT, bool AIMG, bool TRANS, int MODE>
PIXEL_STEP void DrawPixel(const TRIANGLE_LOOP& l, const int32_t* pv, uint8_t* p, uint8_t* z)
{
    if (z != nullptr) {
        uint32_t z16 = Depth16(pv[PLANE_Z]);
        if (Load16(z) < z16) return;
        if (l.DepthWrite) Store16(z, z16);
    }
    int32_t rhw = pv[PLANE_RHW];
    if (rhw == 0) return;
    // The quotient in double is the integer quotient: its rounding error stays below 1 / |rhw|.
    uint32_t w = static_cast<uint32_t>(static_cast<int32_t>(static_cast<double>(W_NUMERATOR) / rhw));
    uint32_t u = (static_cast<uint32_t>(pv[PLANE_U] >> 10) * l.TexWidth * w) >> 19;
    uint32_t v = (static_cast<uint32_t>(pv[PLANE_V] >> 10) * l.TexHeight * w) >> 19;
    if (u >= l.TexWidth || v >= l.TexHeight) return;
    const uint8_t* texel = l.Texels + v * l.TexPitch + u * TexelBytes<F, KIND>();
    const uint8_t* level = AIMG ? l.AlphaPixels + v * l.AlphaPitch + u : nullptr;
    Kernel::VERTEX_TINT tint{};
    if (TINT == Kernel::TINT_VERTEX) {
        #pragma GCC unroll 3
        for (int c = 0; c < 3; c++) tint.Channel[c] = pv[PLANE_B - c] / 16384;
        tint.Alpha = pv[PLANE_A] / 16384;
    }
    Kernel::Pixel<F, KIND, MODE, AIMG, TINT, TRANS>(l.Kernel, texel, level, p, tint);
}

// Destination and depth rows are fetched this many spans ahead, so that a span's pixels rarely wait for memory.
constexpr int PREFETCH_ROWS = 4;

// Both ends of a span's pixels in a row of pixelBytes pixels, for writing; a prefetch never faults.
void PrefetchSpan(const uint8_t* row, const TRIANGLE_SPAN& span, int pixelBytes)
{
    __builtin_prefetch(row + span.FirstX * pixelBytes, 1);
    __builtin_prefetch(row + (span.FirstX + span.Count) * pixelBytes - 1, 1);
}

// The row walk over TriangleSpanTable; the start state is copied so that no pixel store makes it reload.
// Flattened: the kernel's steps inline into each walk.
template <class F, int KIND, int TINT, bool AIMG, bool TRANS, int MODE>
__attribute__((flatten)) void DrawSpans(const TRIANGLE_LOOP& start)
{
    const TRIANGLE_LOOP l = start;
    const int bytes = sizeof(typename F::Pixel);
    int32_t line[PLANE_COUNT], add[PLANE_COUNT], addY[PLANE_COUNT];
    for (int i = 0; i < PLANE_COUNT; i++) {
        line[i] = l.Plane[i].LineValue;
        add[i] = l.Plane[i].AddX;
        addY[i] = l.Plane[i].AddY;
    }
    uint8_t* destRow = l.DestRow;
    uint8_t* depthRow = l.DepthRow;
    for (int k = 0; k < l.RowCount; k++) {
        const TRIANGLE_SPAN span = TriangleSpanTable[k];
        if (k + PREFETCH_ROWS < l.RowCount) {
            const TRIANGLE_SPAN& ahead = TriangleSpanTable[k + PREFETCH_ROWS];
            PrefetchSpan(destRow + PREFETCH_ROWS * l.DestPitch, ahead, bytes);
            if (depthRow != nullptr) PrefetchSpan(depthRow + PREFETCH_ROWS * l.DepthPitch, ahead, 2);
        }
        int32_t pv[PLANE_COUNT];
        for (int i = 0; i < PLANE_COUNT; i++) pv[i] = Add32(Add32(Mul32(add[i], span.FirstX), add[i] / 2), line[i]);
        if (span.Count > 0 && pv[PLANE_RHW] != 0) {
            uint8_t* p = destRow + span.FirstX * bytes;
            uint8_t* z = depthRow != nullptr ? depthRow + span.FirstX * 2 : nullptr;
            for (int n = span.Count; n > 0; n--) {
                DrawPixel<F, KIND, TINT, AIMG, TRANS, MODE>(l, pv, p, z);
                for (int i = 0; i < PLANE_COUNT; i++) pv[i] = Add32(pv[i], add[i]);
                p += bytes;
                if (z != nullptr) z += 2;
            }
        }
        for (int i = 0; i < PLANE_COUNT; i++) line[i] = Add32(line[i], addY[i]);
        destRow += l.DestPitch;
        if (depthRow != nullptr) depthRow += l.DepthPitch;
    }
}

// ---- The loop table: one instantiation per variant key.

using LOOP_FUNCTION = void (*)(const TRIANGLE_LOOP&);

constexpr int KIND_COUNT = Kernel::SOURCE_KIND_COUNT, TINT_COUNT = Kernel::TINT_COUNT;
constexpr int LOOP_COUNT = Kernel::MODE_COUNT * 2 * TINT_COUNT * KIND_COUNT * 2 * 2;

constexpr int LoopIndex(int modeIndex, int type, int tint, int kind, bool alphaImage, bool trans)
{
    return ((((modeIndex * 2 + type) * TINT_COUNT + tint) * KIND_COUNT + kind) * 2 + alphaImage) * 2 + trans;
}

template <int I>
void LoopAt(const TRIANGLE_LOOP& l)
{
    constexpr int trans = I % 2, alphaImage = I / 2 % 2, kind = I / 4 % KIND_COUNT;
    constexpr int tint = I / (4 * KIND_COUNT) % TINT_COUNT, type = I / (4 * KIND_COUNT * TINT_COUNT) % 2;
    constexpr int mode = Kernel::MODES[I / (8 * KIND_COUNT * TINT_COUNT)];
    DrawSpans<Kernel::FORMAT_OF<type>, kind, tint, alphaImage != 0, trans != 0, mode>(l);
}

template <size_t... I>
constexpr std::array<LOOP_FUNCTION, sizeof...(I)> MakeLoops(std::index_sequence<I...>)
{
    return {{&LoopAt<static_cast<int>(I)>...}};
}

const std::array<LOOP_FUNCTION, LOOP_COUNT> LoopTable = MakeLoops(std::make_index_sequence<LOOP_COUNT>());

// The texture in use is known and accepted: set up and run the loop of the variant.
void DrawWithTexture(MEMIMG* dest, MEMIMG* depth, const MEMIMG* texture, const VERTEX_2D_COLOR_UV* vertex,
                     int trans, const MEMIMG* alpha, int zWrite, int gouraud)
{
    if (!TextureAccepted(dest, texture, alpha)) return;
    const MEMIMG_DRAW_STATE& s = MemImgDrawState;
    const MEMIMG_SHARED* tb = texture->Base;
    bool paletted = tb->UsePalette == 1, vertexColor = gouraud != 0;
    int param = s.BlendParam < 0 ? 0 : s.BlendParam > 255 ? 255 : s.BlendParam;
    // A vertex colour's alpha takes the parameter's place: no test on the parameter.
    int modeIndex = vertexColor ? Kernel::ModeIndex(s.BlendMode) : Kernel::DrawnModeIndex(s.BlendMode, param, paletted);
    if (modeIndex < 0) return;
    RECT area;
    if (!ClippedDrawArea(dest, &area)) return;
    TRIANGLE_LOOP l;
    int firstRow = 0;
    if (!SetUp(vertex, area, &l, &firstRow)) return;
    l.DestPitch = dest->Base->Pitch;
    l.DestRow = dest->Pixels + static_cast<intptr_t>(firstRow) * l.DestPitch;
    l.DepthPitch = depth != nullptr ? depth->Base->Pitch : 0;
    l.DepthRow = depth != nullptr ? depth->Pixels + static_cast<intptr_t>(firstRow) * l.DepthPitch : nullptr;
    l.DepthWrite = zWrite;
    l.Texels = texture->Pixels;
    l.TexPitch = tb->Pitch;
    l.TexWidth = static_cast<uint32_t>(texture->Width);
    l.TexHeight = static_cast<uint32_t>(texture->Height);
    l.AlphaPixels = alpha != nullptr ? alpha->Pixels : nullptr;
    l.AlphaPitch = alpha != nullptr ? alpha->Base->Pitch : 0;
    Kernel::FillContext(&l.Kernel, tb->Palette, tb->TransColor);
    Kernel::SetParam(&l.Kernel, param);
    int tint = vertexColor ? Kernel::TINT_VERTEX : Kernel::BrightInUse() ? Kernel::TINT_BRIGHT : Kernel::TINT_NONE;
    LoopTable[LoopIndex(modeIndex, tb->ColorType, tint, Kernel::SourceKind(tb), alpha != nullptr, trans != 0)](l);
}

void DrawTriangle(MEMIMG* dest, MEMIMG* depth, const MEMIMG* texture, const VERTEX_2D_COLOR_UV* vertex, int trans,
                  const MEMIMG* alpha, int zWrite, int clipZWrite, int gouraud, int clipFlag, int clipDepth);

// Draws the triangle's part inside 0 <= z <= 1 as a fan of pieces.
void DrawClipped(MEMIMG* dest, MEMIMG* depth, const MEMIMG* texture, const VERTEX_2D_COLOR_UV* vertex, int trans,
                 const MEMIMG* alpha, int clipZWrite, int gouraud, int clipDepth)
{
    VERTEX_2D_COLOR_UV polygon[CLIP_BUFFER];
    int count = ClipTriangle(vertex, polygon);
    int nextClip = clipDepth + 1 < CLIP_DEPTH_LIMIT ? 1 : 0;
    for (int i = 2; i < count; i++) {
        VERTEX_2D_COLOR_UV piece[3] = {polygon[0], polygon[1], polygon[2]};
        if (i > 2) piece[0] = polygon[i], piece[1] = polygon[0], piece[2] = polygon[i - 1];
        DrawTriangle(dest, depth, texture, piece, trans, alpha, clipZWrite, 0, gouraud, nextClip, clipDepth + 1);
    }
}

void DrawTriangle(MEMIMG* dest, MEMIMG* depth, const MEMIMG* texture, const VERTEX_2D_COLOR_UV* vertex, int trans,
                  const MEMIMG* alpha, int zWrite, int clipZWrite, int gouraud, int clipFlag, int clipDepth)
{
    if (vertex == nullptr || !ImagesAccepted(dest, depth, alpha)) return;
    for (int i = 0; i < 3; i++) {
        if (!VertexFinite(vertex[i])) return;
    }
    if (texture != nullptr && ImageUsable(texture) && !texture->Base->UseTransColor) trans = 0;
    if (clipFlag == 1) {
        int outside = OutsideCount(vertex);
        if (outside >= 3) return;
        if (outside > 0) {
            DrawClipped(dest, depth, texture, vertex, trans, alpha, clipZWrite, gouraud, clipDepth);
            return;
        }
    }
    for (int i = 0; i < 3; i++) {
        if (!VertexInRange(vertex[i])) return;
    }
    if (texture != nullptr) {
        DrawWithTexture(dest, depth, texture, vertex, trans, alpha, zWrite, gouraud);
        return;
    }
    // The substitute: 8 x 8 white pixels of the destination's colour type.
    MEMIMG white;
    Memory_Fill(&white, 0, sizeof(white));
    if (MemImg_Create(&white, 8, 8, -1, 0, dest->Base->ColorType, 0, 0, 0, nullptr) != 0) return;
    for (int y = 0; y < 8; y++) Memory_Fill(white.Pixels + y * white.Base->Pitch, 0xFF, 8 * MemImg_PixelBytes(&white));
    DrawWithTexture(dest, depth, &white, vertex, trans, alpha, zWrite, gouraud);
    MemImg_Free(&white);
}

} // namespace

void MemImg_DrawTriangle3D(MEMIMG* destImg, MEMIMG* zImg, const MEMIMG* texImg, const VERTEX_2D_COLOR_UV* vertex,
                           int transFlag, const MEMIMG* alphaImg, int zWriteFlag, int clipZWriteFlag, int gouraudFlag,
                           int clipFlag)
{
    DrawTriangle(destImg, zImg, texImg, vertex, transFlag, alphaImg, zWriteFlag, clipZWriteFlag, gouraudFlag, clipFlag,
                 0);
}

} // namespace Harvo
