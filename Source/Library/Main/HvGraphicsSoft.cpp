// Graphics core, software path: the screen images of GRAPHICS_SYSTEM_STATE,
// the choice of SoftDrawTarget, and the small drawers that hand pixels, lines,
// boxes, circles and ovals to the software-image drawers on that target.
// Clipping, blend mode and bright come from the software draw state.
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvLog.h"
#include "HvMemImgBlit.h"

#include <cstring>

namespace Harvo {

namespace {

int ScreenColorType()
{
    return GraphicsState.ColorBitDepth == 16 ? MEMIMG_COLOR_R5G6B5 : MEMIMG_COLOR_X8R8G8B8;
}

// The target when it holds an image; the drawers below do nothing without one.
MEMIMG* Target()
{
    MEMIMG* target = GraphicsState.SoftDrawTarget;
    return target != nullptr && MemImg_IsValid(target) ? target : nullptr;
}

uint32_t ClearValue(const MEMIMG* image)
{
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    return BaseImage_PackColor(image->Base->ColorFormat, static_cast<unsigned>(g.ClearRed),
                               static_cast<unsigned>(g.ClearGreen), static_cast<unsigned>(g.ClearBlue), 255);
}

} // namespace

int Graphics_CreateScreenImages()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    int type = ScreenColorType();
    bool userBuffer = g.DrawToUserScreenBuffer && !g.HardwareFlag && g.UserScreenBuffer != nullptr;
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
    return 0;
}

void Graphics_SelectSoftDrawTarget()
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(GraphicsDrawState.RenderTargets[0], 1);
    GraphicsState.SoftDrawTarget =
        graph != nullptr && MemImg_IsValid(&graph->SoftwareImage) ? &graph->SoftwareImage : &GraphicsState.ScreenImage;
}

int Graphics_SoftClearDrawTarget(const RECT* rect)
{
    MEMIMG* target = Target();
    if (target == nullptr) return 0;
    MemImg_FillRectRaw(target, rect, ClearValue(target));
    return 0;
}

int Graphics_SoftDrawPixel(int x, int y, uint32_t color)
{
    if (MEMIMG* target = Target()) MemImg_DrawPixel(target, x, y, color);
    return 0;
}

int Graphics_SoftSetPixelList(const PIXEL_SET_ENTRY* points, int count)
{
    if (MEMIMG* target = Target()) MemImg_DrawPixels(target, points, count);
    return 0;
}

int Graphics_SoftDrawLine(int x1, int y1, int x2, int y2, uint32_t color)
{
    if (MEMIMG* target = Target()) MemImg_DrawLine(target, x1, y1, x2, y2, color);
    return 0;
}

int Graphics_SoftDrawLineList(const LINE_DRAW_RECORD* lines, int count)
{
    if (MEMIMG* target = Target()) MemImg_DrawLines(target, lines, count);
    return 0;
}

// Four lines, each leaving out its last point, so every border pixel is drawn once; a box with no
// width or height has no border.
int Graphics_SoftDrawBoxOutline(int x1, int y1, int x2, int y2, uint32_t color)
{
    if (x1 == x2 || y1 == y2) return 0;
    int param = GraphicsDrawState.BlendParam;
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
    if (MEMIMG* target = Target()) MemImg_DrawFilledBoxXY(target, x1, y1, x2, y2, color);
    return 0;
}

int Graphics_SoftDrawFilledBoxList(const BOX_DRAW_RECORD* boxes, int count)
{
    if (MEMIMG* target = Target()) MemImg_DrawFilledBoxes(target, boxes, count);
    return 0;
}

int Graphics_SoftDrawCircle(int x, int y, int radius, uint32_t color, int fill, int evenWidth, int evenHeight)
{
    if (MEMIMG* target = Target()) MemImg_DrawCircle(target, x, y, radius, color, fill, evenWidth, evenHeight);
    return 0;
}

int Graphics_SoftDrawOval(int x, int y, int radiusX, int radiusY, uint32_t color, int fill, int shiftX, int shiftY)
{
    if (MEMIMG* target = Target()) MemImg_DrawOval(target, x, y, radiusX, radiusY, color, fill, shiftX, shiftY);
    return 0;
}

int Graphics_SoftDrawGraph(int x, int y, const GRAPH_HANDLE* graph, int transparent)
{
    MEMIMG* target = Target();
    if (target == nullptr || !MemImg_IsValid(&graph->SoftwareImage)) return 0;
    MemImg_Draw(target, &graph->SoftwareImage, x, y, transparent, GraphicsState.SoftBlendImage);
    return 0;
}

int Graphics_SoftDrawGraphStretched(int x1, int y1, int x2, int y2, const GRAPH_HANDLE* graph, int transparent)
{
    MEMIMG* target = Target();
    if (target == nullptr || !MemImg_IsValid(&graph->SoftwareImage)) return 0;
    MemImg_DrawScaledXY(target, &graph->SoftwareImage, x1, y1, x2, y2, transparent, GraphicsState.SoftBlendImage);
    return 0;
}

} // namespace Harvo
