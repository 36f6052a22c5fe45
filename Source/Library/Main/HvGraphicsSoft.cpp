// Graphics core, software path: the screen images of GRAPHICS_SYSTEM_STATE,
// the choice of SoftDrawTarget, and the small drawers that hand pixels, lines,
// boxes, circles, ovals, rings, triangles and graphs (plain, stretched,
// rotated, on quadrangles) to the software-image drawers on that target.
// Clipping, blend mode and bright come from the software draw state.
// Calls: HvBaseImagePixel, HvGraphics, HvGraphicsGraph, HvGraphicsSoftBlend,
// HvGraphicsSpans, HvMemImg, HvMemImgBlit, HvMemImgDrawFunction3,
// HvMemImgTextured; reads the records of HvGraphicsState.
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvLog.h"
#include "HvMemImgBlit.h"
#include "HvMemImgTextured.h"
#include "HvUseCLib.h"
#include "Public/HarvoImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// What each refusal names in its log line.
const wchar_t* const REFUSAL_TEXT[SOFT_REFUSAL_COUNT] = {
    L"ソフトウエアレンダリングで描けるブレンドモードは 0〜4, 10, 11 だけです\n",
    L"ソフトウエアレンダリングでは３Ｄ描画と頂点バッファは描けません\n",
    L"ソフトウエアレンダリングでは頂点配列の点と線の描画はできません\n",
    L"ソフトウエアレンダリングでは深度だけの描画はできません\n",
};

// The refusals logged since the screen images were made.
bool RefusalLogged[SOFT_REFUSAL_COUNT];

int ScreenColorType()
{
    return GraphicsState.ScreenColorBitDepth == 16 ? MEMIMG_COLOR_R5G6B5 : MEMIMG_COLOR_X8R8G8B8;
}

// The target when it holds an image; the drawers below do nothing without one.
MEMIMG* Target()
{
    MEMIMG* target = GraphicsState.SoftDrawTarget;
    return target != nullptr && MemImg_IsValid(target) ? target : nullptr;
}

// Runs draw(target) when the software drawers blend in the mode in force: 0, or the refusal. Without a
// target image nothing is drawn.
template <typename DRAW>
int Blended(DRAW draw)
{
    if (Graphics_SoftCheckBlendMode() < 0) return -1;
    if (MEMIMG* target = Target()) draw(target);
    return 0;
}

uint32_t ClearValue(const MEMIMG* image)
{
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    return BaseImage_PackColor(image->Base->ColorFormat, static_cast<unsigned>(g.ClearRed),
                               static_cast<unsigned>(g.ClearGreen), static_cast<unsigned>(g.ClearBlue),
                               static_cast<unsigned>(g.ClearAlpha));
}

// A float coordinate as a whole pixel, truncated; false outside the range the drawers take.
bool WholePixel(float v, int* out)
{
    if (!(std::fabs(v) < float(MEMIMG_TEXTURED_MAX_COORD))) return false;
    *out = Math_FloatToInt(v);
    return true;
}

const MEMIMG* SourceOf(const GRAPH_HANDLE* graph)
{
    return Graphics_SoftGraphImage(graph);
}

// The runs of a ring's span table on the target: the gap of a row with an
// inner outline is left out; both ends of a run are drawn.
void DrawSpanRuns(MEMIMG* target, const SCAN_SPAN* table, const RECT& area, uint32_t color)
{
    for (LONG y = area.top; y < area.bottom; y++) {
        const SCAN_SPAN& s = table[y];
        if (s.Flags == 0) continue;
        if ((s.Flags & 0xC) != 0 && s.InnerLeft < s.InnerRight) {
            MemImg_DrawLine(target, s.OuterLeft, y, s.InnerLeft + 1, y, color);
            MemImg_DrawLine(target, s.InnerRight, y, s.OuterRight + 1, y, color);
        } else {
            MemImg_DrawLine(target, s.OuterLeft, y, s.OuterRight + 1, y, color);
        }
    }
}

// Work buffer 1 as a zeroed span table with a row for each row above the draw area's bottom.
template <typename BUILD>
int DrawRing(uint32_t color, BUILD build)
{
    if (Graphics_SoftCheckBlendMode() < 0) return -1;
    MEMIMG* target = Target();
    if (target == nullptr) return 0;
    const int* a = GraphicsDrawState.DrawArea;
    RECT area = {a[0], a[1], a[2], a[3]};
    if (area.bottom <= 0) return 0;
    uint32_t bytes = uint32_t(area.bottom) * uint32_t(sizeof(SCAN_SPAN));
    if (Graphics_ReserveWorkBuffer(1, bytes) < 0) return -1;
    SCAN_SPAN* table = static_cast<SCAN_SPAN*>(Graphics_WorkBuffer(1));
    memset(table, 0, bytes);
    if (build(table) < 0) return -1;
    DrawSpanRuns(target, table, area, color);
    return 0;
}

} // namespace

int Graphics_SoftRefuse(SOFT_REFUSAL what)
{
    if (!RefusalLogged[what]) Log_AddTextW(REFUSAL_TEXT[what]);
    RefusalLogged[what] = true;
    return -1;
}

int Graphics_SoftCheckBlendMode()
{
    switch (GraphicsDrawState.BlendMode) {
    case DRAW_BLEND_NONE:
    case DRAW_BLEND_ALPHA:
    case DRAW_BLEND_ADD:
    case DRAW_BLEND_SUB:
    case DRAW_BLEND_MUL:
    case DRAW_BLEND_INVSRC:
    case DRAW_BLEND_MULA:
        return 0;
    default:
        return Graphics_SoftRefuse(SOFT_REFUSAL_BLEND_MODE);
    }
}

int Graphics_CreateScreenImages()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    std::fill(RefusalLogged, RefusalLogged + SOFT_REFUSAL_COUNT, false);
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    int type = ScreenColorType();
    // With a device too: the present shows the buffer, so the library draws into it.
    bool userBuffer = g.DrawToUserScreenBuffer && g.UserScreenBuffer != nullptr;
    int bytes = type == MEMIMG_COLOR_R5G6B5 ? 2 : 4;
    memset(&g.ScreenImage, 0, sizeof(g.ScreenImage));
    int made = userBuffer ? MemImg_Create(&g.ScreenImage, width, height, width * bytes, 0, type, 0, 0, 0,
                                          g.UserScreenBuffer)
                          : MemImg_CreateDefault(&g.ScreenImage, width, height, type);
    if (made < 0) return Log_AddTextW(L"仮画面用の MEMIMG の作成に失敗しました\n");
    if (MemImg_CreateDefault(&g.AuxScreenImage, width, height, type) < 0) {
        return Log_AddTextW(L"補助用の MEMIMG の作成に失敗しました\n");
    }
    memset(&g.FontWorkImage, 0, sizeof(g.FontWorkImage));
    memset(&g.FontWorkAlphaImage, 0, sizeof(g.FontWorkAlphaImage));
    MemImg_Create(&g.FontWorkImage, width, height, -1, 0, type, 0, 0, 0, nullptr);
    MemImg_Create(&g.FontWorkAlphaImage, width, height, -1, 0, type, 0, 1, 0, nullptr);
    MemImg_FillRectRaw(&g.ScreenImage, nullptr, ClearValue(&g.ScreenImage));
    g.SoftDrawTarget = &g.ScreenImage;
    return 0;
}

int Graphics_FreeScreenImages()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    MemImg_Free(&g.ScreenImage);
    MemImg_Free(&g.AuxScreenImage);
    MemImg_Free(&g.FontWorkImage);
    MemImg_Free(&g.FontWorkAlphaImage);
    g.SoftDrawTarget = nullptr;
    g.SoftBlendImage = nullptr;
    Graphics_SoftFreeBlendImages();
    return 0;
}

MEMIMG* Graphics_SoftDrawScreenImage()
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(GraphicsDrawState.RenderTargets[0], 1);
    return graph != nullptr && MemImg_IsValid(&graph->SoftwareImage) ? &graph->SoftwareImage
                                                                     : &GraphicsState.ScreenImage;
}

void Graphics_SelectSoftDrawTarget()
{
    GraphicsState.SoftDrawTarget = Graphics_SoftDrawScreenImage();
}

// Under the mask screen too: every masked draw starts from a copy of this image, so a clear of the mask's
// work image alone would be lost.
int Graphics_SoftClearDrawTarget(const RECT* rect)
{
    // A load still filling the target graph ends first; the clear comes after its pixels.
    Graphics_GetGraphRecord(GraphicsDrawState.RenderTargets[0], 0);
    MEMIMG* target = Graphics_SoftDrawScreenImage();
    if (!MemImg_IsValid(target)) return 0;
    MemImg_FillRectRaw(target, rect, ClearValue(target));
    return 0;
}

int Graphics_SoftFillGraphRect(GRAPH_HANDLE* graph, const RECT& rect, int r, int g, int b, int a)
{
    MEMIMG* image = &graph->SoftwareImage;
    if (!MemImg_IsValid(image) || image->Base->UsePalette) return -1;
    if (!image->Base->UseAlpha) {
        if (Graphics_SoftCheckBlendMode() < 0) return -1;
        MemImg_DrawFilledBox(image, &rect, MakeColorCode(r, g, b));
        return 0;
    }
    // The box drawer does not draw into images with alpha: their pixels are replaced, alpha included.
    RECT clipped = rect;
    const RECT whole = {0, 0, image->Width, image->Height};
    Rect_Clip(&clipped, &whole);
    uint32_t value = BaseImage_PackColor(image->Base->ColorFormat, static_cast<unsigned>(r), static_cast<unsigned>(g),
                                         static_cast<unsigned>(b), static_cast<unsigned>(a));
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) MemImg_FillRectRaw(image, &clipped, value);
    return 0;
}

int Graphics_SoftDrawPixel(int x, int y, uint32_t color)
{
    return Blended([&](MEMIMG* target) { MemImg_DrawPixel(target, x, y, color); });
}

int Graphics_SoftSetPixelList(const PIXEL_SET_ENTRY* points, int count)
{
    if (MEMIMG* target = Target()) MemImg_DrawPixels(target, points, count);
    return 0;
}

int Graphics_SoftDrawLine(int x1, int y1, int x2, int y2, uint32_t color)
{
    return Blended([&](MEMIMG* target) { MemImg_DrawLine(target, x1, y1, x2, y2, color); });
}

int Graphics_SoftDrawLineList(const LINE_DRAW_RECORD* lines, int count)
{
    return Blended([&](MEMIMG* target) { MemImg_DrawLines(target, lines, count); });
}

// Four lines, each leaving out its last point, so every border pixel is drawn once; a box with no
// width or height has no border.
int Graphics_SoftDrawBoxOutline(int x1, int y1, int x2, int y2, uint32_t color)
{
    if (x1 == x2 || y1 == y2) return 0;
    int param = GraphicsDrawState.BlendParam;
    // A box one pixel wide or high is one line: the four would go over its pixels twice.
    if (x2 - x1 == 1 || y2 - y1 == 1) {
        const LINE_DRAW_RECORD line = {x1, y1, y2 - y1 == 1 ? x2 : x1, y2 - y1 == 1 ? y1 : y2, color, param};
        return Graphics_SoftDrawLineList(&line, 1);
    }
    const LINE_DRAW_RECORD lines[4] = {
        {x1, y1, x2 - 1, y1, color, param},
        {x2 - 1, y1, x2 - 1, y2 - 1, color, param},
        {x2 - 1, y2 - 1, x1, y2 - 1, color, param},
        {x1, y2 - 1, x1, y1, color, param},
    };
    return Graphics_SoftDrawLineList(lines, 4);
}

int Graphics_SoftDrawFilledBox(int x1, int y1, int x2, int y2, uint32_t color)
{
    return Blended([&](MEMIMG* target) { MemImg_DrawFilledBoxXY(target, x1, y1, x2, y2, color); });
}

int Graphics_SoftDrawFilledBoxList(const BOX_DRAW_RECORD* boxes, int count)
{
    return Blended([&](MEMIMG* target) { MemImg_DrawFilledBoxes(target, boxes, count); });
}

int Graphics_SoftDrawCircle(int x, int y, int radius, uint32_t color, int fill, int evenWidth, int evenHeight)
{
    return Blended(
        [&](MEMIMG* target) { MemImg_DrawCircle(target, x, y, radius, color, fill, evenWidth, evenHeight); });
}

int Graphics_SoftDrawOval(int x, int y, int radiusX, int radiusY, uint32_t color, int fill, int shiftX, int shiftY)
{
    return Blended(
        [&](MEMIMG* target) { MemImg_DrawOval(target, x, y, radiusX, radiusY, color, fill, shiftX, shiftY); });
}

int Graphics_SoftDrawGraph(int x, int y, const GRAPH_HANDLE* graph, int transparent)
{
    const MEMIMG* source = SourceOf(graph);
    return Blended([&](MEMIMG* target) {
        if (source != nullptr) {
            MemImg_Draw(target, source, x, y, transparent, Graphics_SoftBlendImageFor(source, transparent));
        }
    });
}

int Graphics_SoftDrawGraphStretched(int x1, int y1, int x2, int y2, const GRAPH_HANDLE* graph, int transparent)
{
    const MEMIMG* source = SourceOf(graph);
    return Blended([&](MEMIMG* target) {
        if (source != nullptr) {
            MemImg_DrawScaledXY(target, source, x1, y1, x2, y2, transparent,
                                Graphics_SoftBlendImageFor(source, transparent));
        }
    });
}

int Graphics_SoftDrawThickCircle(int x, int y, int radius, uint32_t color, int thickness)
{
    return DrawRing(color, [&](SCAN_SPAN* t) { return Graphics_BuildCircleSpans(x, y, radius, thickness, t); });
}

int Graphics_SoftDrawThickOval(int x, int y, int radiusX, int radiusY, uint32_t color, int thickness)
{
    return DrawRing(color,
                    [&](SCAN_SPAN* t) { return Graphics_BuildOvalSpans(x, y, radiusX, radiusY, thickness, t); });
}

int Graphics_SoftDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill)
{
    if (fill == 1) {
        const MEMIMG_TRIANGLE_VERTEX v[3] = {{x1, y1, 0, 0}, {x2, y2, 0, 0}, {x3, y3, 0, 0}};
        return Graphics_SoftDrawTexturedTriangle(v, nullptr, 0, color);
    }
    int param = GraphicsDrawState.BlendParam;
    const LINE_DRAW_RECORD lines[3] = {
        {x1, y1, x2, y2, color, param}, {x2, y2, x3, y3, color, param}, {x3, y3, x1, y1, color, param}};
    return Graphics_SoftDrawLineList(lines, 3);
}

// Filled as triangles (1, 2, 4) and (2, 4, 3), their shared diagonal drawn once.
int Graphics_SoftDrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t color,
                                int fill)
{
    if (fill == 1) {
        const MEMIMG_TRIANGLE_VERTEX v[4] = {{x1, y1, 0, 0}, {x2, y2, 0, 0}, {x4, y4, 0, 0}, {x3, y3, 0, 0}};
        return Blended([&](MEMIMG* target) { MemImg_DrawTrianglePair(target, nullptr, v, 0, nullptr, color); });
    }
    int param = GraphicsDrawState.BlendParam;
    const LINE_DRAW_RECORD lines[4] = {{x1, y1, x2, y2, color, param},
                                       {x2, y2, x3, y3, color, param},
                                       {x3, y3, x4, y4, color, param},
                                       {x4, y4, x1, y1, color, param}};
    return Graphics_SoftDrawLineList(lines, 4);
}

int Graphics_SoftDrawTexturedTriangle(const MEMIMG_TRIANGLE_VERTEX* vertices, const GRAPH_HANDLE* graph,
                                      int transparent, uint32_t color)
{
    const MEMIMG* source = SourceOf(graph);
    return Blended([&](MEMIMG* target) {
        if (graph != nullptr && source == nullptr) return;
        const MEMIMG* blend = source != nullptr ? Graphics_SoftBlendImageFor(source, transparent) : nullptr;
        MemImg_DrawTexturedTriangle(target, source, vertices, transparent, blend, color);
    });
}

int Graphics_SoftDrawRotatedGraph(float x, float y, float scale, float angle, const GRAPH_HANDLE* graph,
                                  int transparent, int reverseX, int reverseY)
{
    const MEMIMG* source = SourceOf(graph);
    int cx, cy;
    if (source == nullptr || !WholePixel(x, &cx) || !WholePixel(y, &cy)) return Graphics_SoftCheckBlendMode();
    return Blended([&](MEMIMG* target) {
        MemImg_DrawRotated(target, source, cx, cy, angle, scale, scale, transparent, reverseX, reverseY,
                           Graphics_SoftBlendImageFor(source, transparent));
    });
}

int Graphics_SoftDrawRotatedGraphD(float x, float y, double scale, double angle, const GRAPH_HANDLE* graph,
                                   int transparent, int reverseX, int reverseY)
{
    return Graphics_SoftDrawRotatedGraph(x, y, float(scale), float(angle), graph, transparent, reverseX, reverseY);
}

void Graphics_SoftDrawImageQuad(MEMIMG* target, const MEMIMG* source, const POINT* corners, int transparent,
                                const MEMIMG* blendImage)
{
    // The float triangles put pixel centres on whole coordinates: a corner on a pixel edge lies half a pixel
    // before them.
    const float w = float(source->Width), h = float(source->Height);
    const float u[4] = {0.0f, w, 0.0f, w}, v[4] = {0.0f, 0.0f, h, h};
    MEMIMG_TRIANGLE_VERTEX_F vertices[4];
    for (int i = 0; i < 4; i++) {
        vertices[i] = {float(corners[i].x) - 0.5f, float(corners[i].y) - 0.5f, u[i], v[i]};
    }
    MemImg_DrawTexturedTriangleF(target, source, vertices, transparent, blendImage, 0);
    MemImg_DrawTexturedTriangleF(target, source, vertices + 1, transparent, blendImage, 0);
}

int Graphics_SoftDrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                               const GRAPH_HANDLE* graph, int transparent)
{
    const MEMIMG* source = SourceOf(graph);
    if (source == nullptr) return Graphics_SoftCheckBlendMode();
    const int w = graph->Width, h = graph->Height;
    const MEMIMG_TRIANGLE_VERTEX v[4] = {{x1, y1, 0, 0}, {x2, y2, w, 0}, {x3, y3, 0, h}, {x4, y4, w, h}};
    if (Graphics_SoftDrawTexturedTriangle(v, graph, transparent, 0) < 0) return -1;
    return Graphics_SoftDrawTexturedTriangle(v + 1, graph, transparent, 0);
}

int Graphics_SoftDrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                const GRAPH_HANDLE* graph, int transparent)
{
    const float f[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    int c[8];
    for (int i = 0; i < 8; i++) {
        if (!WholePixel(f[i], &c[i])) return Graphics_SoftCheckBlendMode();
    }
    return Graphics_SoftDrawGraphQuad(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], graph, transparent);
}

int Graphics_SoftDrawGraphList(const GRAPH_LIST_VERTEX* vertices, int elements, int verticesPerElement,
                               const GRAPH_HANDLE* graph, int transparent)
{
    if (Graphics_SoftCheckBlendMode() < 0) return -1;
    MEMIMG* target = Target();
    const MEMIMG* source = SourceOf(graph);
    if (target == nullptr || source == nullptr) return 0;
    float width = float(source->Width), height = float(source->Height);
    for (int e = 0; e < elements; e++) {
        const GRAPH_LIST_VERTEX* in = vertices + size_t(e) * size_t(verticesPerElement);
        MEMIMG_TRIANGLE_VERTEX_F v[4];
        for (int i = 0; i < verticesPerElement; i++) v[i] = {in[i].X, in[i].Y, in[i].U * width, in[i].V * height};
        // A quad is the strip of triangles (0, 1, 2) and (1, 2, 3).
        for (int first = 0; first + 3 <= verticesPerElement; first++) {
            MemImg_DrawTexturedTriangleF(target, source, v + first, transparent,
                                         Graphics_SoftBlendImageFor(source, transparent), 0);
        }
    }
    return 0;
}

} // namespace Harvo
