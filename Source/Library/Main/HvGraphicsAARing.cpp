// Anti-aliased circles, ovals and rounded rectangles: each is a closed path of
// points, every point a centre and a direction that the rings of the shape
// scale by their radii; bands between neighbouring rings sample the edge or
// stroke texture across, fans close filled shapes.
// Calls: HvGraphicsAA, HvGraphicsBuiltinTexture; reads the records of
// HvGraphics.
#include "HvGraphicsAA.h"

#include "HvMath.h"
#include "Public/HarvoShapesAA.h"

#include <utility>

namespace Harvo {

namespace {

const int OVAL_MAX_DIVISION = 256;
const int ROUND_RECT_MIN_DIVISION = 2;
const int ROUND_RECT_MAX_DIVISION = 64;
const int ROUND_RECT_CORNERS = 4;
const float THIN_OUTLINE_U[2] = {0.0f, 0.5f};
// Most vertices a shape of this file emits: a thick oval outline, 768 quads.
const int RING_MAX_VERTICES = OVAL_MAX_DIVISION * 3 * 4;
const int RING_MAX_POINTS = OVAL_MAX_DIVISION + 1;

// One point of the path: the centre its rings are drawn around and the direction they scale.
struct RING_POINT {
    float Cx, Cy;
    float Ux, Uy;
};

// The rings from the outside in: horizontal and vertical radius and texture coordinates on each.
struct RINGS {
    int Count;
    float Rx[4], Ry[4];
    float U[4], V[4];
};

struct RING_BATCH {
    GRAPH_LIST_VERTEX ParamVertex[RING_MAX_VERTICES];
    GRAPH_LIST_VERTEX* Out = ParamVertex;
    const RINGS* Rings = nullptr;

    void Ring(const RING_POINT& p, int k)
    {
        const RINGS& r = *Rings;
        Out = AAShape_Put(Out, p.Cx + r.Rx[k] * p.Ux, p.Cy + r.Ry[k] * p.Uy, r.U[k], r.V[k]);
    }

    void Centre(const RING_POINT& p)
    {
        Out = AAShape_Put(Out, p.Cx, p.Cy, Rings->U[1], Rings->V[1]);
    }

    // The band from p to q as two triangles and the fan to the centre; a straight side between two
    // corners also fills the triangle between the two corner centres.
    void FilledSegment(const RING_POINT& p, const RING_POINT& q, bool side)
    {
        Ring(q, 0), Ring(p, 0), Ring(q, 1);
        Ring(p, 1), Ring(q, 1), Ring(p, 0);
        Ring(q, 1), Ring(p, 1), Centre(q);
        if (side) Centre(p), Centre(q), Ring(p, 1);
    }

    // One quad per band from p to q.
    void OutlineSegment(const RING_POINT& p, const RING_POINT& q, bool)
    {
        for (int j = 0; j + 1 < Rings->Count; j++) Ring(q, j), Ring(p, j), Ring(q, j + 1), Ring(p, j + 1);
    }
};

void SetRings(RINGS* rings, int count, const float* rx, const float* ry, const float* u, const float* v)
{
    rings->Count = count;
    for (int k = 0; k < count; k++) {
        rings->Rx[k] = rx[k], rings->Ry[k] = ry[k], rings->U[k] = u[k], rings->V[k] = v[k];
    }
}

// Filled: from 2 pixels outside the adjusted radius (transparent) to 1 inside (opaque).
void FilledRings(RINGS* rings, float rx, float ry)
{
    const float x[2] = {rx + 2.0f, rx - 1.0f}, y[2] = {ry + 2.0f, ry - 1.0f};
    const float u[2] = {0.375f, 0.375f}, v[2] = {0.0f, 0.375f};
    SetRings(rings, 2, x, y, u, v);
}

// Outlines take t as half the thickness and the radii before their adjustment (0.5, or the thin
// adjustment for a thin outline); the thin one runs across the stroke texture's opaque column, the
// thick one has two soft bands around an opaque one.
bool OutlineRings(RINGS* rings, float rx, float ry, float thickness, float thinAdjustment)
{
    float t = thickness / 2.0f;
    if (thickness <= 1.0f) {
        rx += thinAdjustment, ry += thinAdjustment;
        const float x[2] = {rx + t + 1.5f, rx - t - 2.5f}, y[2] = {ry + t + 1.5f, ry - t - 2.5f};
        const float v[2] = {0.5f, 0.5f};
        SetRings(rings, 2, x, y, THIN_OUTLINE_U, v);
        return true;
    }
    rx += 0.5f, ry += 0.5f;
    const float x[4] = {rx + t + 1.5f, rx + t - 1.5f, rx - t + 0.5f, rx - t - 2.5f};
    const float y[4] = {ry + t + 1.5f, ry + t - 1.5f, ry - t + 0.5f, ry - t - 2.5f};
    const float u[4] = {0.375f, 0.375f, 0.375f, 0.375f};
    SetRings(rings, 4, x, y, u, AA_EDGE_T);
    return false;
}

// The segments of an oval of n points around (x, y), point n computed like the others.
template <typename SEGMENT>
void OvalSegments(float x, float y, int n, SEGMENT segment)
{
    if (n <= 0) return;
    RING_POINT points[RING_MAX_POINTS];
    for (int i = 0; i <= n; i++) {
        float s, c;
        Math_SinCosFast(MATH_TWO_PI * static_cast<float>(i) / static_cast<float>(n), &s, &c);
        points[i] = RING_POINT{x, y, c, s};
    }
    for (int i = 0; i < n; i++) segment(points[i], points[i + 1], false);
}

// Rounded rectangle corners 0 (bottom-right) to 3 (top-right), n points each from c * 90 degrees on.
void RoundRectPoints(RING_POINT* points, const float* cx, const float* cy, int n)
{
    for (int i = 0; i < n; i++) {
        float s, c;
        Math_SinCosFast(MATH_HALF_PI * static_cast<float>(i) / static_cast<float>(n - 1), &s, &c);
        const float ux[ROUND_RECT_CORNERS] = {c, -s, -c, s}, uy[ROUND_RECT_CORNERS] = {s, c, -s, -c};
        for (int corner = 0; corner < ROUND_RECT_CORNERS; corner++) {
            points[corner * n + i] = RING_POINT{cx[corner], cy[corner], ux[corner], uy[corner]};
        }
    }
}

// The arcs corner by corner, then the sides bottom, left, top and right, each from the last point of a
// corner to the first of the next.
template <typename SEGMENT>
void RoundRectSegments(const RING_POINT* points, int n, SEGMENT segment)
{
    for (int corner = 0; corner < ROUND_RECT_CORNERS; corner++) {
        for (int i = 0; i + 1 < n; i++) segment(points[corner * n + i], points[corner * n + i + 1], false);
    }
    for (int earlier = 0; earlier < ROUND_RECT_CORNERS; earlier++) {
        int later = (earlier + 1) % ROUND_RECT_CORNERS;
        segment(points[earlier * n + n - 1], points[later * n], true);
    }
}

// The centres of corners 0 to 3 of the rectangle for the radii.
void CornerCentres(float* cx, float* cy, float x1, float y1, float x2, float y2, float rx, float ry)
{
    const float x[ROUND_RECT_CORNERS] = {x2 - rx, x1 + rx, x1 + rx, x2 - rx};
    const float y[ROUND_RECT_CORNERS] = {y2 - ry, y2 - ry, y1 + ry, y1 + ry};
    for (int c = 0; c < ROUND_RECT_CORNERS; c++) cx[c] = x[c], cy[c] = y[c];
}

// Both round-rectangle forms: the corners on the back-end's pixel grid, the corner centres, the rings the form
// gives (true for a thin outline), each rim segment through the form's segment call and the form's finish
// (centre triangles, submission), all inside the drawing bracket.
template <typename RINGS_OF, typename SEGMENT, typename FINISH>
int DrawRoundRectRim(float x1, float y1, float x2, float y2, float rx, float ry, int division, unsigned int color,
                     RINGS_OF ringsOf, SEGMENT segment, FINISH finish)
{
    float shift = AAShape_CornerShift();
    x1 += shift, y1 += shift, x2 += shift, y2 += shift;
    float cx[ROUND_RECT_CORNERS], cy[ROUND_RECT_CORNERS];
    CornerCentres(cx, cy, x1, y1, x2, y2, rx, ry);
    AA_SHAPE_SAVE save;
    AAShape_Begin(&save, color);
    RINGS rings;
    bool thin = ringsOf(&rings);
    RING_POINT points[ROUND_RECT_CORNERS * ROUND_RECT_MAX_DIVISION];
    RoundRectPoints(points, cx, cy, division);
    RING_BATCH batch;
    batch.Rings = &rings;
    RoundRectSegments(points, division,
                      [&](const RING_POINT& p, const RING_POINT& q, bool side) { segment(batch, p, q, side); });
    finish(batch, cx, cy, save, thin);
    return AAShape_End(save);
}

} // namespace

int Graphics_FillOvalAA(float x, float y, float rx, float ry, int division, unsigned int color)
{
    if (!AAShape_Finite(x, y, rx, ry)) return 0;
    int n = division > OVAL_MAX_DIVISION ? OVAL_MAX_DIVISION : division;
    rx += 0.5f, ry += 0.5f;
    float shift = AAShape_CentreShift();
    x += shift, y += shift;
    AA_SHAPE_SAVE save;
    AAShape_Begin(&save, color);
    RINGS rings;
    FilledRings(&rings, rx, ry);
    RING_BATCH batch;
    batch.Rings = &rings;
    OvalSegments(x, y, n, [&](const RING_POINT& p, const RING_POINT& q, bool side) { batch.FilledSegment(p, q, side); });
    AAShape_Submit(batch.ParamVertex, batch.Out, true, Graphics_GetAAEdgeTexture(save.Premultiplied));
    return AAShape_End(save);
}

int Graphics_OutlineOvalAA(float x, float y, float rx, float ry, int division, unsigned int color, float thickness)
{
    if (!AAShape_Finite(x, y, rx, ry, thickness)) return 0;
    int n = division > OVAL_MAX_DIVISION ? OVAL_MAX_DIVISION : division;
    float shift = AAShape_CentreShift();
    x += shift, y += shift;
    AA_SHAPE_SAVE save;
    AAShape_Begin(&save, color);
    RINGS rings;
    bool thin = OutlineRings(&rings, rx, ry, thickness, 1.0f);
    RING_BATCH batch;
    batch.Rings = &rings;
    OvalSegments(x, y, n, [&](const RING_POINT& p, const RING_POINT& q, bool side) { batch.OutlineSegment(p, q, side); });
    AAShape_Submit(batch.ParamVertex, batch.Out, false, thin ? Graphics_GetAAStrokeTexture(save.Premultiplied)
                            : Graphics_GetAAEdgeTexture(save.Premultiplied));
    return AAShape_End(save);
}

int Graphics_FillCircleAA(float x, float y, float radius, int division, unsigned int color)
{
    return Graphics_FillOvalAA(x, y, radius, radius, division, color);
}

int Graphics_OutlineCircleAA(float x, float y, float radius, int division, unsigned int color, float thickness)
{
    return Graphics_OutlineOvalAA(x, y, radius, radius, division, color, thickness);
}

int Graphics_FillRoundRectAA(float x1, float y1, float x2, float y2, float rx, float ry, int division,
                             unsigned int color)
{
    rx += 0.5f, ry += 0.5f;
    return DrawRoundRectRim(
        x1, y1, x2, y2, rx, ry, division, color,
        [&](RINGS* rings) {
            FilledRings(rings, rx, ry);
            return false;
        },
        [](RING_BATCH& batch, const RING_POINT& p, const RING_POINT& q, bool side) { batch.FilledSegment(p, q, side); },
        [](RING_BATCH& batch, const float* cx, const float* cy, const AA_SHAPE_SAVE& save, bool) {
            const RING_POINT inner[ROUND_RECT_CORNERS] = {
                {cx[0], cy[0], 0, 0}, {cx[1], cy[1], 0, 0}, {cx[2], cy[2], 0, 0}, {cx[3], cy[3], 0, 0}};
            batch.Centre(inner[2]), batch.Centre(inner[3]), batch.Centre(inner[1]);
            batch.Centre(inner[0]), batch.Centre(inner[1]), batch.Centre(inner[3]);
            AAShape_Submit(batch.ParamVertex, batch.Out, true, Graphics_GetAAEdgeTexture(save.Premultiplied));
        });
}

int Graphics_OutlineRoundRectAA(float x1, float y1, float x2, float y2, float rx, float ry, int division,
                                unsigned int color, float thickness)
{
    return DrawRoundRectRim(
        x1, y1, x2, y2, rx, ry, division, color,
        [&](RINGS* rings) { return OutlineRings(rings, rx, ry, thickness, 0.5f); },
        [](RING_BATCH& batch, const RING_POINT& p, const RING_POINT& q, bool side) { batch.OutlineSegment(p, q, side); },
        [](RING_BATCH& batch, const float*, const float*, const AA_SHAPE_SAVE& save, bool thin) {
            AAShape_Submit(batch.ParamVertex, batch.Out, false,
                           thin ? Graphics_GetAAStrokeTexture(save.Premultiplied)
                                : Graphics_GetAAEdgeTexture(save.Premultiplied));
        });
}

int RenderCircleAA(float x, float y, float radius, int division, unsigned int color, int fill, float thickness)
{
    if (fill != 0) return Graphics_FillCircleAA(x, y, radius, division, color);
    return Graphics_OutlineCircleAA(x, y, radius, division, color, thickness);
}

int RenderOvalAA(float x, float y, float rx, float ry, int division, unsigned int color, int fill, float thickness)
{
    if (fill != 0) return Graphics_FillOvalAA(x, y, rx, ry, division, color);
    return Graphics_OutlineOvalAA(x, y, rx, ry, division, color, thickness);
}

int RenderRoundRectAA(float x1, float y1, float x2, float y2, float rx, float ry, int division, unsigned int color,
                      int fill, float thickness)
{
    if (!AAShape_Finite(x1, y1, x2, y2, rx, ry)) return 0;
    if (fill == 0 && !AAShape_Finite(thickness)) return 0;
    if (rx <= 0.0f) rx = 1.0f;
    if (ry <= 0.0f) ry = 1.0f;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (2.0f * rx > x2 - x1) rx = (x2 - x1) / 2.0f;
    if (2.0f * ry > y2 - y1) ry = (y2 - y1) / 2.0f;
    int n = division < ROUND_RECT_MIN_DIVISION ? ROUND_RECT_MIN_DIVISION
            : division > ROUND_RECT_MAX_DIVISION ? ROUND_RECT_MAX_DIVISION
                                                 : division;
    if (fill != 0) return Graphics_FillRoundRectAA(x1, y1, x2, y2, rx, ry, n, color);
    return Graphics_OutlineRoundRectAA(x1, y1, x2, y2, rx, ry, n, color, thickness);
}

} // namespace Harvo
