// Strings mapped onto four corners through the texture cache: the string is
// drawn upright into the font's work screens (the edge pass and the body pass,
// or the whole string for a premultiplied-alpha font), and each screen's corner
// is drawn as a graph onto the quadrangle with the application's blending. Uses
// the font's QuadScreens.
// Calls: HvDraw, HvDrawGraph, HvFont, HvFontDraw, HvFontText, HvGraphicsDraw2D,
// HvGraphicsGraph, HvGraphicsGraphCreate, HvGraphicsGraphFormat,
// HvGraphicsScreen, HvGraphicsState, HvHandle.
#include "HvFont.h"

#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvUseCLib.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoMath.h"

namespace Harvo {

namespace {

const int STACK_PLACEMENTS = 256;

// The string's extent from its glyph placements; false when it cannot be measured or has none.
bool MeasureExtent(const FONT_QUAD_REQUEST& q, int* width, int* height)
{
    int count = 0;
    Font_RenderText(0, 0, 0, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, q.Text, 0, nullptr, nullptr, 0, q.Font, 0,
                    q.Length, q.Vertical, nullptr, nullptr, nullptr, 0, &count, 0);
    DRAW_CHAR_INFO stack[STACK_PLACEMENTS];
    DRAW_CHAR_INFO* placements = stack;
    if (count > STACK_PLACEMENTS) {
        placements = static_cast<DRAW_CHAR_INFO*>(
            Memory_Alloc(static_cast<size_t>(count) * sizeof(DRAW_CHAR_INFO), __FILE__, __LINE__));
        if (placements == nullptr) return false;
    }
    int filled = 0;
    Font_RenderText(0, 0, 0, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, q.Text, 0, nullptr, nullptr, 0, q.Font, 0,
                    q.Length, q.Vertical, nullptr, nullptr, placements, static_cast<uint64_t>(count), &filled, 0);
    *width = *height = 0;
    for (int i = 0; i < count && i < filled; i++) {
        int right = Math_FloatToInt(placements[i].DrawX + placements[i].SizeX);
        int bottom = Math_FloatToInt(placements[i].DrawY + placements[i].SizeY);
        if (right > *width) *width = right;
        if (bottom > *height) *height = bottom;
    }
    if (placements != stack) Memory_Free(placements);
    return *width > 0 && *height > 0;
}

int MakeWorkScreen(int width, int height)
{
    GRAPH_SETUP_PARAM setup;
    Graphics_InitScreenSetupParams(&setup, 32, 1);
    return Graphics_CreateEmptyGraph(&setup, width, height, 0, 0, 0, 0, 0);
}

// The screen pair of the orientation, at least width x height; false when a screen cannot be made.
bool EnsureWorkScreens(FONT_HANDLE_RECORD* font, int vertical, int width, int height)
{
    int* pair = &font->QuadScreens[vertical ? 2 : 0];
    int haveWidth = 0, haveHeight = 0;
    if (pair[0] >= 0 && QueryGraphSize(pair[0], &haveWidth, &haveHeight) == 0 && haveWidth >= width &&
        haveHeight >= height) {
        return true;
    }
    for (int i = 0; i < 2; i++) {
        if (pair[i] >= 0) DisposeGraph(pair[i], 0);
        pair[i] = -1;
    }
    int newWidth = haveWidth > width ? haveWidth : width, newHeight = haveHeight > height ? haveHeight : height;
    pair[0] = MakeWorkScreen(newWidth, newHeight);
    if (pair[0] < 0) {
        pair[0] = -1;
        return false;
    }
    pair[1] = MakeWorkScreen(newWidth, newHeight);
    if (pair[1] < 0) {
        DisposeGraph(pair[0], 0);
        pair[0] = pair[1] = -1;
        return false;
    }
    for (int i = 0; i < 2; i++) {
        Handle_SetDeleteFlagPointer(pair[i], &pair[i]);
        SetGraphDiscardOnDeviceLost(pair[i], 1);
    }
    return true;
}

void BeginScreenPass(int screen, int blend)
{
    SetDrawTargetScreen(screen);
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    SetBlendState(blend, 255);
}

// One pass of an ordinary font into a screen: only the glyph part asked for.
void DrawPass(const FONT_QUAD_REQUEST& q, int screen, int part)
{
    BeginScreenPass(screen, DRAW_BLEND_COPY);
    const int* area = GraphicsDrawState.DrawArea;
    RECT clip = {area[0], area[1], area[2], area[3]};
    Font_RenderText(1, 0, 0, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, q.Text, q.Color, nullptr, &clip, 1, q.Font,
                    q.EdgeColor, q.Length, q.Vertical, nullptr, nullptr, nullptr, 0, nullptr, part);
}

void DrawOntoCorners(const FONT_QUAD_REQUEST& q, int graph)
{
    if (graph < 0) return;
    if (q.IntCorners) {
        const int* c = q.Corners;
        RenderGraphQuad(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], graph, 1);
    } else {
        const float* c = q.CornersF;
        RenderGraphQuadF(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], graph, 1);
    }
    DisposeGraph(graph, 0);
}

} // namespace

// 0, or -1 when the string has no extent, or its placements or a work screen cannot be had.
int Font_TextureRenderQuadString(const FONT_QUAD_REQUEST& q)
{
    FONT_HANDLE_RECORD* font = q.Font;
    if (!font->UseTextureCache) return 0;
    Font_CreateCacheTexture(font, 0);
    int width = 0, height = 0;
    if (!MeasureExtent(q, &width, &height)) return -1;
    if (!EnsureWorkScreens(font, q.Vertical, width, height)) return -1;
    const int* pair = &font->QuadScreens[q.Vertical ? 2 : 0];
    DRAW_SETTINGS_SNAPSHOT saved;
    Graphics_CaptureScreenDrawSettings(&saved);
    int graphs[2] = {-1, -1};
    if (font->CachePremultiplied) {
        BeginScreenPass(pair[0], DRAW_BLEND_PMA_ALPHA);
        RenderStringToHandleW(0, 0, q.Text, static_cast<size_t>(q.Length), q.Color, font->Header.Handle, q.EdgeColor,
                              q.Vertical);
        SetDrawTargetScreen(saved.DrawScreen);
        graphs[0] = CreateSubGraph(0, 0, width, height, pair[0]);
    } else {
        int parts = FontModule.RenderParts;
        if (parts == 0 || parts == 2) DrawPass(q, pair[0], 2);
        if (parts == 0 || parts == 1) DrawPass(q, pair[1], 1);
        SetDrawTargetScreen(saved.DrawScreen);
        if (parts == 0 || parts == 2) graphs[0] = CreateSubGraph(0, 0, width, height, pair[0]);
        if (parts == 0 || parts == 1) graphs[1] = CreateSubGraph(0, 0, width, height, pair[1]);
    }
    SetDrawClipRect(saved.DrawArea.left, saved.DrawArea.top, saved.DrawArea.right, saved.DrawArea.bottom);
    SetBlendState(saved.BlendMode, saved.BlendParam);
    // The glyphs in the screens already carry the draw bright colour: the quadrangles must not apply it again.
    const uint32_t bright = GraphicsDrawState.Bright;
    SetDrawBrightColor(255, 255, 255);
    DrawOntoCorners(q, graphs[0]);
    DrawOntoCorners(q, graphs[1]);
    SetDrawBrightColor((bright >> 16) & 0xFF, (bright >> 8) & 0xFF, bright & 0xFF);
    Graphics_ApplyScreenDrawSettings(&saved);
    return 0;
}

} // namespace Harvo
