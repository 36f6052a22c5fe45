// Anti-aliased boxes, quadrangles and triangles, filled and outlined. Boxes
// are nine-patches on fixed grids; quadrangles and triangles offset lines
// parallel to every edge, cut neighbouring edges' lines into mitred corner
// grids and lay quads between them; shapes too small for their bands go to
// the plain integer drawers.
// Calls: HvDrawShape, HvGraphicsAA, HvGraphicsBuiltinTexture; reads the records
// of HvGraphics.
#include "HvGraphicsAA.h"

#include "HvUseCLib.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoShapes.h"
#include "Public/HarvoShapesAA.h"

#include <algorithm>
#include <utility>

namespace Harvo {

namespace {

const int POLYGON_MAX_POINTS = 4;
const int POLYGON_MAX_LINES = 4;
// A thick quadrangle outline: 9 corner cells and 3 body rows per edge.
const int POLYGON_MAX_QUADS = 48;
const float TRIANGLE_MIN_AREA_TERM = 7500.0f;
const float FILL_EDGE_MIN_LENGTH = 5.0f;
const float FILL_TRIANGLE_EDGE_MIN_LENGTH = 2.0f;
const float BOX_FILLER_T = 0.3125f;
const int BOX_OUTLINE_MAX_QUADS = 20;
const int BOX_FILL_QUADS = 9;
// Outline textures: the outer table runs from the transparent border onto the ring, the inner one from
// the opaque band into the hole.
const float OUTLINE_TO[4] = {0.0f, 0.25f, 0.75f, 1.0f};
const float OUTLINE_TI[4] = {0.3125f, 0.5f, 0.5f, 0.6875f};
const float FILL_TO[2] = {0.0f, 0.375f};

// a x + b y + c = 0.
struct LINE {
    float A, B, C;
};

struct POLYGON_EDGE {
    VEC3 Pos, Dir, Norm;
    LINE Line[POLYGON_MAX_LINES];
};

// How a polygon's bands are laid: the distances of the lines outside each edge, from the outside in,
// the shortest edge that holds them, and the texture coordinates of the corner grids and bodies.
struct POLYGON_STYLE {
    int LineCount;
    float Distance[POLYGON_MAX_LINES];
    float MinLength;
    const float* To;
    const float* Ti;
    // The coordinate inside the opaque part that the grids take away from the borders.
    float Mid;
};

// The quads of a shape, written four vertices each or, for a triangle list, as the triangles
// (first, second, third) and (fourth, third, second).
struct PIECE_BATCH {
    GRAPH_LIST_VERTEX ParamVertex[POLYGON_MAX_QUADS * 6];
    GRAPH_LIST_VERTEX* Out = ParamVertex;
    bool Triangles = false;

    void Quad(const GRAPH_LIST_VERTEX (&q)[4])
    {
        if (!Triangles) {
            for (const GRAPH_LIST_VERTEX& v : q) *Out++ = v;
            return;
        }
        for (int i : {0, 1, 2, 3, 2, 1}) *Out++ = q[i];
    }
};

LINE LineThrough(VEC3 p, VEC3 d)
{
    return LINE{d.y, -d.x, (p.x + d.x) * p.y - p.x * (p.y + d.y)};
}

// The corner of line a of the previous edge and line b of edge k. Edges on one line have parallel lines:
// the corner is then the point both bands share across the vertex, on the outer of the two lines.
VEC3 Corner(const POLYGON_EDGE& edge, const POLYGON_EDGE& previous, const POLYGON_STYLE& style, int a, int b)
{
    const LINE& l1 = edge.Line[b];
    const LINE& l2 = previous.Line[a];
    float denominatorX = l1.A * l2.B - l2.A * l1.B;
    float denominatorY = l1.B * l2.A - l1.A * l2.B;
    float x = (l2.C * l1.B - l1.C * l2.B) / denominatorX;
    float y = (l1.A * l2.C - l1.C * l2.A) / denominatorY;
    if (denominatorX != 0.0f && std::isfinite(x) && std::isfinite(y)) return VEC3{x, y, 0.0f};
    return Vec3Add(edge.Pos, Vec3Scale(edge.Norm, style.Distance[std::min(a, b)]));
}

// The winding normalised so that every normal points out of the shape (clockwise on the screen).
void NormaliseWinding(float* x, float* y, int n)
{
    int last = n - 1;
    float cross = (x[1] - x[0]) * (y[last] - y[0]) - (y[1] - y[0]) * (x[last] - x[0]);
    if (cross >= 0.0f) return;
    std::swap(x[1], x[last]);
    std::swap(y[1], y[last]);
}

// Builds the edges; false when one is shorter than the style allows or a triangle is too small.
bool BuildEdges(POLYGON_EDGE* edges, const float* x, const float* y, int n, const POLYGON_STYLE& style)
{
    if (n == 3) {
        VEC3 v12 = {x[1] - x[0], y[1] - y[0], 0.0f}, v13 = {x[2] - x[0], y[2] - y[0], 0.0f};
        if (Vec3LengthSq(Vec3Cross(v12, v13)) / 2.0f < TRIANGLE_MIN_AREA_TERM) return false;
    }
    for (int k = 0; k < n; k++) {
        int next = (k + 1) % n;
        float dx = x[next] - x[k], dy = y[next] - y[k];
        if (dx * dx + dy * dy < style.MinLength * style.MinLength) return false;
        float length = Math_Sqrt(dx * dx + dy * dy);
        POLYGON_EDGE& e = edges[k];
        e.Pos = VEC3{x[k], y[k], 0.0f};
        e.Dir = VEC3{dx / length, dy / length, 0.0f};
        e.Norm = VEC3{e.Dir.y, -e.Dir.x, 0.0f};
        for (int i = 0; i < style.LineCount; i++) {
            e.Line[i] = LineThrough(Vec3Add(e.Pos, Vec3Scale(e.Norm, style.Distance[i])), e.Dir);
        }
    }
    return true;
}

typedef VEC3 CORNER_GRID[POLYGON_MAX_LINES][POLYGON_MAX_LINES];

GRAPH_LIST_VERTEX CornerVertex(const CORNER_GRID& grid, const POLYGON_STYLE& style, int r, int c, int a, int b)
{
    bool inner = r == 2 && c == 2;
    float u = c == 0 ? style.To[a] : inner ? style.Ti[a - 2] : style.Mid;
    float v = r == 0 ? style.To[b] : inner ? style.Ti[b - 2] : style.Mid;
    return GRAPH_LIST_VERTEX{grid[a][b].x, grid[a][b].y, u, v};
}

GRAPH_LIST_VERTEX BodyVertex(VEC3 p, const POLYGON_STYLE& style, int r, int b)
{
    float u = r == 2 ? style.Ti[1] : style.Mid;
    float v = r == 0 ? style.To[b] : r == 2 ? style.Ti[b - 2] : style.Mid;
    return GRAPH_LIST_VERTEX{p.x, p.y, u, v};
}

// Per vertex the corner grid, then the body of the edge that starts there.
void EmitBands(PIECE_BATCH* batch, const POLYGON_EDGE* edges, int n, const POLYGON_STYLE& style,
               CORNER_GRID* grids)
{
    int m = style.LineCount;
    for (int k = 0; k < n; k++) {
        const POLYGON_EDGE& previous = edges[(k + n - 1) % n];
        for (int a = 0; a < m; a++) {
            for (int b = 0; b < m; b++) grids[k][a][b] = Corner(edges[k], previous, style, a, b);
        }
    }
    for (int k = 0; k < n; k++) {
        const CORNER_GRID& g = grids[k];
        const CORNER_GRID& next = grids[(k + 1) % n];
        for (int r = 0; r + 1 < m; r++) {
            for (int c = 0; c + 1 < m; c++) {
                batch->Quad({CornerVertex(g, style, r, c, c + 1, r), CornerVertex(g, style, r, c, c, r),
                             CornerVertex(g, style, r, c, c + 1, r + 1), CornerVertex(g, style, r, c, c, r + 1)});
            }
        }
        for (int r = 0; r + 1 < m; r++) {
            batch->Quad({BodyVertex(next[r][m - 1], style, r, r), BodyVertex(g[m - 1][r], style, r, r),
                         BodyVertex(next[r + 1][m - 1], style, r, r + 1), BodyVertex(g[m - 1][r + 1], style, r, r + 1)});
        }
    }
}

POLYGON_STYLE FillStyle(int n)
{
    POLYGON_STYLE s = {};
    s.LineCount = 2;
    s.Distance[0] = 2.0f;
    s.Distance[1] = -1.0f;
    s.MinLength = n == 3 ? FILL_TRIANGLE_EDGE_MIN_LENGTH : FILL_EDGE_MIN_LENGTH;
    s.To = FILL_TO;
    s.Ti = FILL_TO;
    s.Mid = FILL_TO[1];
    return s;
}

// Thin: one line of texels between L0 and L1; thick: outer rim, opaque middle, inner rim.
POLYGON_STYLE OutlineStyle(float thickness)
{
    float h = thickness / 2.0f;
    POLYGON_STYLE s = {};
    s.To = OUTLINE_TO;
    s.Ti = OUTLINE_TI;
    s.Mid = OUTLINE_TO[1];
    s.Distance[0] = h + 1.5f;
    s.Distance[1] = h - 2.5f;
    if (thickness <= 1.0f) {
        s.LineCount = 2;
        s.MinLength = h + 3.5f;
        return s;
    }
    s.LineCount = 4;
    s.Distance[2] = 1.5f - h;
    s.Distance[3] = -h - 2.5f;
    s.MinLength = 2.0f * h + 6.0f;
    return s;
}

// The quadrangle or triangle through the n points, filled or outlined; the fallback's result when its
// edges are too short for the bands.
int DrawPolygon(float* x, float* y, int n, unsigned int color, int fill, float thickness)
{
    float shift = AAShape_CornerShift();
    for (int i = 0; i < n; i++) x[i] += shift, y[i] += shift;
    AA_SHAPE_SAVE save;
    AAShape_Begin(&save, color);
    bool thin = thickness <= 1.0f;
    POLYGON_STYLE style = fill ? FillStyle(n) : OutlineStyle(thickness);
    int texture = fill   ? Graphics_GetAAEdgeTexture(save.Premultiplied)
                  : thin ? Graphics_GetAAOutlineTextureA(save.Premultiplied)
                         : Graphics_GetAAOutlineTextureB(save.Premultiplied);
    NormaliseWinding(x, y, n);
    POLYGON_EDGE edges[POLYGON_MAX_POINTS];
    bool drawn = BuildEdges(edges, x, y, n, style);
    if (drawn) {
        PIECE_BATCH batch;
        batch.Triangles = fill && n == 3;
        CORNER_GRID grids[POLYGON_MAX_POINTS];
        EmitBands(&batch, edges, n, style, grids);
        if (fill) {
            // The inner piece joins the inner corners of all vertices.
            const int order[2][4] = {{2, 1, 0, 0}, {2, 3, 1, 0}};
            GRAPH_LIST_VERTEX inner[4];
            for (int i = 0; i < 4; i++) {
                VEC3 p = grids[order[n - 3][i]][1][1];
                inner[i] = GRAPH_LIST_VERTEX{p.x, p.y, FILL_TO[1], FILL_TO[1]};
            }
            if (n == 3) {
                for (int i = 0; i < 3; i++) *batch.Out++ = inner[i];
            } else {
                batch.Quad(inner);
            }
        }
        AAShape_Submit(batch.ParamVertex, batch.Out, batch.Triangles, texture);
    }
    int result = AAShape_End(save);
    if (drawn) return result;
    int p[8];
    for (int i = 0; i < n; i++) p[2 * i] = Math_FloatToInt(x[i]), p[2 * i + 1] = Math_FloatToInt(y[i]);
    int solid = fill ? 1 : 0;
    if (n == 3) return RenderTriangle(p[0], p[1], p[2], p[3], p[4], p[5], save.Color, solid);
    return RenderQuadrangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], save.Color, solid);
}

// Cell (j, i) of a 4 x 4 grid, its right edge first.
void GridCell(GRAPH_LIST_VERTEX** out, const float* x, const float* y, const float* t, int i, int j)
{
    *out = AAShape_Put(*out, x[i + 1], y[j], t[i + 1], t[j]);
    *out = AAShape_Put(*out, x[i], y[j], t[i], t[j]);
    *out = AAShape_Put(*out, x[i + 1], y[j + 1], t[i + 1], t[j + 1]);
    *out = AAShape_Put(*out, x[i], y[j + 1], t[i], t[j + 1]);
}

// The nine cells row by row, the centre cell left out of outlines.
void NinePatch(GRAPH_LIST_VERTEX** out, const float* x, const float* y, const float* t, bool withCentre)
{
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++) {
            if (i != 1 || j != 1 || withCentre) GridCell(out, x, y, t, i, j);
        }
    }
}

// Orders the box's corners; false for a box without width or height.
bool OrderBox(float* x1, float* y1, float* x2, float* y2)
{
    if (*x1 == *x2 || *y1 == *y2) return false;
    if (*x1 > *x2) std::swap(*x1, *x2);
    if (*y1 > *y2) std::swap(*y1, *y2);
    return true;
}

} // namespace

int Graphics_FillBoxAA(float x1, float y1, float x2, float y2, unsigned int color)
{
    if (!AAShape_Finite(x1, y1, x2, y2) || !OrderBox(&x1, &y1, &x2, &y2)) return 0;
    float shift = AAShape_CornerShift();
    x1 += shift, y1 += shift, x2 += shift, y2 += shift;
    AA_SHAPE_SAVE save;
    AAShape_Begin(&save, color);
    const float x[4] = {x1 - 2.0f, x1 + 1.0f, x2 - 1.0f, x2 + 2.0f};
    const float y[4] = {y1 - 2.0f, y1 + 1.0f, y2 - 1.0f, y2 + 2.0f};
    GRAPH_LIST_VERTEX ParamVertex[BOX_FILL_QUADS * 4];
    GRAPH_LIST_VERTEX* out = ParamVertex;
    NinePatch(&out, x, y, AA_EDGE_T, true);
    AAShape_Submit(ParamVertex, out, false, Graphics_GetAAEdgeTexture(save.Premultiplied));
    return AAShape_End(save);
}

// The right and bottom bands are drawn one pixel in, mirrored, so that they sample the far half of the
// texture and still lie where the quadrangle outline puts them.
int Graphics_OutlineBoxAA(float x1, float y1, float x2, float y2, unsigned int color, float thickness)
{
    if (!AAShape_Finite(x1, y1, x2, y2, thickness) || !OrderBox(&x1, &y1, &x2, &y2)) return 0;
    x2 -= 1.0f, y2 -= 1.0f;
    float shift = AAShape_CornerShift();
    x1 += shift, y1 += shift, x2 += shift, y2 += shift;
    AA_SHAPE_SAVE save;
    AAShape_Begin(&save, color);
    bool thin = thickness <= 1.0f;
    float h = thickness / 2.0f;
    const float x[4] = {x1 - h - 1.5f, x1 - h + 2.5f, x2 + h - 1.5f, x2 + h + 2.5f};
    const float y[4] = {y1 - h - 1.5f, y1 - h + 2.5f, y2 + h - 1.5f, y2 + h + 2.5f};
    const float xi[4] = {x1 + h - 0.5f, x1 + h + 2.5f, x2 - h - 1.5f, x2 - h + 1.5f};
    const float yi[4] = {y1 + h - 0.5f, y1 + h + 2.5f, y2 - h - 1.5f, y2 - h + 1.5f};
    GRAPH_LIST_VERTEX ParamVertex[BOX_OUTLINE_MAX_QUADS * 4];
    GRAPH_LIST_VERTEX* out = ParamVertex;
    if (thin) {
        NinePatch(&out, x, y, OUTLINE_TO, false);
    } else {
        for (int j = 0; j < 3; j++) {
            for (int i = 0; i < 3; i++) {
                if (i == 1 && j == 1) continue;
                GridCell(&out, x, y, OUTLINE_TO, i, j);
                GridCell(&out, xi, yi, OUTLINE_TI, i, j);
            }
        }
        // Fillers between the outer ring's inner edge and the inner ring's outer edge: top, bottom, right, left.
        const float fillers[4][4][2] = {
            {{x[1], y[1]}, {x[2], y[1]}, {x[1], yi[0]}, {x[2], yi[0]}},
            {{x[1], yi[3]}, {x[2], yi[3]}, {x[1], y[2]}, {x[2], y[2]}},
            {{xi[3], yi[0]}, {x[2], yi[0]}, {xi[3], yi[3]}, {x[2], yi[3]}},
            {{x[1], yi[0]}, {xi[0], yi[0]}, {x[1], yi[3]}, {xi[0], yi[3]}},
        };
        for (const auto& filler : fillers) {
            for (const auto& p : filler) out = AAShape_Put(out, p[0], p[1], BOX_FILLER_T, BOX_FILLER_T);
        }
    }
    AAShape_Submit(ParamVertex, out, false, thin ? Graphics_GetAAOutlineTextureA(save.Premultiplied)
                                  : Graphics_GetAAOutlineTextureB(save.Premultiplied));
    return AAShape_End(save);
}

int Graphics_FillQuadrangleAA(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                              unsigned int color)
{
    if (!AAShape_Finite(x1, y1, x2, y2, x3, y3, x4, y4)) return 0;
    float x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    return DrawPolygon(x, y, 4, color, 1, 0.0f);
}

int Graphics_OutlineQuadrangleAA(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                 unsigned int color, float thickness)
{
    if (!AAShape_Finite(x1, y1, x2, y2, x3, y3, x4, y4, thickness)) return 0;
    float x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    return DrawPolygon(x, y, 4, color, 0, thickness);
}

int Graphics_FillTriangleAA(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int color)
{
    if (!AAShape_Finite(x1, y1, x2, y2, x3, y3)) return 0;
    float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    return DrawPolygon(x, y, 3, color, 1, 0.0f);
}

int Graphics_OutlineTriangleAA(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int color,
                               float thickness)
{
    if (!AAShape_Finite(x1, y1, x2, y2, x3, y3, thickness)) return 0;
    float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    return DrawPolygon(x, y, 3, color, 0, thickness);
}

int RenderBoxAA(float x1, float y1, float x2, float y2, unsigned int color, int fill, float thickness)
{
    if (fill != 0) return Graphics_FillBoxAA(x1, y1, x2, y2, color);
    return Graphics_OutlineBoxAA(x1, y1, x2, y2, color, thickness);
}

int RenderQuadrangleAA(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       unsigned int color, int fill, float thickness)
{
    if (fill != 0) return Graphics_FillQuadrangleAA(x1, y1, x2, y2, x3, y3, x4, y4, color);
    return Graphics_OutlineQuadrangleAA(x1, y1, x2, y2, x3, y3, x4, y4, color, thickness);
}

int RenderTriangleAA(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int color, int fill,
                     float thickness)
{
    if (fill != 0) return Graphics_FillTriangleAA(x1, y1, x2, y2, x3, y3, color);
    return Graphics_OutlineTriangleAA(x1, y1, x2, y2, x3, y3, color, thickness);
}

} // namespace Harvo
