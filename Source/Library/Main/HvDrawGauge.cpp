// The circle gauge: the sector of a graph between two percentages of a full
// turn, clockwise from the top, drawn as up to twelve textured triangles (one
// per quarter turn touched) fanning from the graph's centre through the
// compact 2D vertex array, with the draw area narrowed to the graph's square
// for the duration of the call.
// Calls: HvDrawVertexArray, HvGraphicsDrawGraph, HvGraphicsGraph,
// HvGraphicsState.
#include "HvDrawPrimitive.h"

#include "HvMath.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoPrimitive.h"

namespace Harvo {

namespace {

const double PERCENT_MIN = -100.0;
const double PERCENT_MAX = 200.0;
const double FULL_TURN = 100.0;
const int QUARTERS = 12;

double Clamp(double v)
{
    return v < PERCENT_MIN ? PERCENT_MIN : v > PERCENT_MAX ? PERCENT_MAX : v;
}

struct POINT_F {
    float x, y;
};

// The graph's place in its first texture: sizes and offsets of u and v; 1 and 0 without device textures.
void TextureMapping(const GRAPH_HANDLE* g, float* su, float* sv, float* ou, float* ov)
{
    *su = *sv = 1.0f;
    *ou = *ov = 0.0f;
    if (!Graphics_GraphInDeviceTextures(g) || g->DrawInfoCount <= 0) return;
    const GRAPH_TEXTURE_TILE* tile = g->DrawInfo[0].Tile;
    float tw = static_cast<float>(tile->TextureWidth), th = static_cast<float>(tile->TextureHeight);
    *ou = static_cast<float>(g->UsePosX - tile->X) / tw;
    *ov = static_cast<float>(g->UsePosY - tile->Y) / th;
    *su = g->WidthF / tw;
    *sv = g->HeightF / th;
}

// The gauge around (x, y); margin is the clip rectangle's extra border (1 for the integer centre
// with a scale other than 1, 2 for the float centre) and xi, yi the centre the rectangle is built on.
int DrawGauge(float x, float y, int xi, int yi, int margin, double endPercent, int graphHandle,
              double startPercent, double scale, int reverseX, int reverseY)
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(graphHandle, 0);
    if (graph == nullptr) return -1;
    float su, sv, ou, ov;
    TextureMapping(graph, &su, &sv, &ou, &ov);
    double start = Clamp(startPercent), end = Clamp(endPercent);
    if (end - start > FULL_TURN) start = 0.0, end = FULL_TURN;
    if (start >= end) return 0;
    int w = 0, h = 0;
    QueryGraphSize(graphHandle, &w, &h);
    const float endAngle = static_cast<float>(end * 2 * MATH_PI_D / 100);
    const float startAngle = static_cast<float>(start * 2 * MATH_PI_D / 100);
    const float radius = static_cast<float>(w * scale * 0.75);
    const float k = static_cast<float>(1.0 / (w * scale));
    float s, c;
    Math_SinCos(startAngle - MATH_HALF_PI, &s, &c);
    const POINT_F startPoint = {radius * c, radius * s};
    Math_SinCos(endAngle - MATH_HALF_PI, &s, &c);
    const POINT_F endPoint = {radius * c, radius * s};
    const POINT_F corners[4] = {{0, -radius}, {radius, 0}, {0, radius}, {-radius, 0}};

    RECT saved = {};
    GetDrawClipRect(&saved);
    int halfW = w / 2, halfH = h / 2;
    if (scale != 1.0) {
        halfW = static_cast<int>(w * scale) / 2 + margin;
        halfH = static_cast<int>(h * scale) / 2 + margin;
    } else if (margin == 2) {
        halfW += margin;
        halfH += margin;
    }
    RECT clip = {xi - halfW, yi - halfH, xi + halfW, yi + halfH};
    Rect_Clip(&clip, &saved);
    SetDrawClipRect(clip.left, clip.top, clip.right, clip.bottom);
    for (int i = 0; i < QUARTERS; i++) {
        const float a0 = MATH_HALF_PI * (i - 4), a1 = MATH_HALF_PI * (i - 3);
        if (!((a0 <= startAngle && startAngle <= a1) || (startAngle <= a0 && a0 <= endAngle))) continue;
        const POINT_F first = a0 >= startAngle ? corners[i % 4] : startPoint;
        const POINT_F second = endAngle >= a1 ? corners[(i + 1) % 4] : endPoint;
        const float offsets[6] = {0.0f, 0.0f, first.x, first.y, second.x, second.y};
        Graphics_DrawGaugeTriangle(graphHandle, x, y, offsets, k, su, sv, ou, ov, reverseX, reverseY);
    }
    SetDrawClipRect(saved.left, saved.top, saved.right, saved.bottom);
    return 0;
}

} // namespace

void Graphics_DrawGaugeTriangle(int graph, float centerX, float centerY, const float* offsets, float k,
                                float sizeU, float sizeV, float offsetU, float offsetV, int reverseX, int reverseY)
{
    // Positions name pixel corners, as those of every graph draw: each back-end moves its vertices onto
    // its own pixel centres.
    VERTEX_2D_COMPACT vertices[3];
    for (int i = 0; i < 3; i++) {
        float vx = offsets[i * 2], vy = offsets[i * 2 + 1];
        vertices[i] = VERTEX_2D_COMPACT{(reverseX ? -vx : vx) + centerX, (reverseY ? -vy : vy) + centerY,
                                        (vx * k + 0.5f) * sizeU + offsetU, (vy * k + 0.5f) * sizeV + offsetV,
                                        COLOR_BGRA8{255, 255, 255, 255}};
    }
    RenderTriangleList2DCompact(vertices, 1, graph, 1, 0);
}

int RenderCircleGauge(int x, int y, double endPercent, int graph, double startPercent, double scale, int reverseX,
                      int reverseY)
{
    return DrawGauge(static_cast<float>(x), static_cast<float>(y), x, y, 1, endPercent, graph, startPercent, scale,
                     reverseX, reverseY);
}

int RenderCircleGaugeF(float x, float y, double endPercent, int graph, double startPercent, double scale,
                       int reverseX, int reverseY)
{
    return DrawGauge(x, y, static_cast<int>(x), static_cast<int>(y), 2, endPercent, graph, startPercent, scale,
                     reverseX, reverseY);
}

} // namespace Harvo
