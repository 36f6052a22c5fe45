// Anti-aliased shapes, shared part: the set-up that forces bilinear sampling,
// swaps the blend modes the edge textures cannot serve and puts the shape's
// colour into the draw bright colour, the restore that undoes it, and the
// thick line. Reads and writes GRAPHICS_DRAW_STATE.
// Calls: HvGraphicsBuiltinTexture, HvGraphicsDraw2D, HvGraphicsSoft,
// HvGraphicsState, HvMemImg; reads the records of HvGraphics.
#include "HvGraphicsAA.h"

#include "HvGraphicsPlatform.h"
#include "HvMemImg.h"
#include "HvUseCLib.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoShapesAA.h"

namespace Harvo {

namespace {

const uint32_t RGB_MASK = 0xFFFFFF;

struct CHANNELS {
    uint32_t R, G, B;
};

const COLOR_FORMAT_DESC* SoftwareScreenFormat()
{
    return MemImg_GetColorFormat(GraphicsState.ScreenColorBitDepth == 16 ? 0 : 1, 0, 0);
}

uint32_t ExpandChannel(uint32_t value, uint32_t mask, int shift, int width)
{
    uint32_t max = (1u << width) - 1;
    return max == 0 ? 0 : ((value & mask) >> shift) * 255 / max;
}

uint32_t PackChannel(uint32_t channel, int shift, int width)
{
    return (channel >> (8 - width)) << shift;
}

// The colour value's channels at 8 bits; the value itself multiplied by the bright colour and rid of the
// bits no channel holds.
CHANNELS ColourStep(unsigned int* color)
{
    uint32_t bright = GraphicsDrawState.Bright & RGB_MASK;
    CHANNELS c = {};
    const COLOR_FORMAT_DESC* f = Graphics_HardwarePathUsable() ? nullptr : SoftwareScreenFormat();
    if (f == nullptr) {
        c = CHANNELS{(*color >> 16) & 0xFF, (*color >> 8) & 0xFF, *color & 0xFF};
    } else {
        c.R = ExpandChannel(*color, f->RedMask, f->RedShift, f->RedWidth);
        c.G = ExpandChannel(*color, f->GreenMask, f->GreenShift, f->GreenWidth);
        c.B = ExpandChannel(*color, f->BlueMask, f->BlueShift, f->BlueWidth);
    }
    if (bright != RGB_MASK) {
        c.R = ((bright >> 16) & 0xFF) * c.R / 255;
        c.G = ((bright >> 8) & 0xFF) * c.G / 255;
        c.B = (bright & 0xFF) * c.B / 255;
        if (f == nullptr) {
            *color = 0xFF000000u + (c.R << 16) + (c.G << 8) + c.B;
        } else {
            *color = f->NoneMask + PackChannel(c.R, f->RedShift, f->RedWidth) +
                     PackChannel(c.G, f->GreenShift, f->GreenWidth) + PackChannel(c.B, f->BlueShift, f->BlueWidth);
        }
    }
    *color &= f == nullptr ? RGB_MASK : ~f->NoneMask;
    return c;
}

// The blend mode an override replaced: this call's, or the batch's while one is open.
bool ReplacedInvertingMode(int savedMode)
{
    int replaced = GraphicsDrawState.ShapeStateSaved ? GraphicsDrawState.SavedBlendMode : savedMode;
    return replaced == DRAW_BLEND_PMA_INVSRC || replaced == DRAW_BLEND_INVSRC;
}

bool PremultipliedMode(int mode)
{
    return mode >= DRAW_BLEND_PMA_ALPHA && mode <= 22;
}

// Lines: the start cap from P1 - 2.5 to P1 + 0.5, the body to P2 - 1.5, the end cap to P2 + 1.5.
const float LINE_ALONG[4] = {-2.5f, 0.5f, -1.5f, 1.5f};
const float LINE_THIN_U[2] = {0.0f, 0.625f};
const int LINE_MAX_QUADS = 9;

} // namespace

void AAShape_Begin(AA_SHAPE_SAVE* save, unsigned int color)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    save->SamplingMode = -1;
    save->BlendMode = -1;
    save->BlendParam = -1;
    save->Bright = d.Bright;
    if (!d.ShapeStateSaved) {
        // The software renderer samples the nearest texel only: its shapes keep aliased edges.
        if (d.SamplingMode != 1 && Graphics_HardwarePathUsable()) {
            save->SamplingMode = d.SamplingMode;
            save->BlendParam = d.BlendParam;
            SetDrawSamplingMode(1);
        }
        int mode = d.BlendMode, param = d.BlendParam;
        int replacement = mode == DRAW_BLEND_PMA_INVSRC ? DRAW_BLEND_PMA_ALPHA
                          : mode == DRAW_BLEND_INVSRC   ? DRAW_BLEND_ALPHA
                          : mode == DRAW_BLEND_MUL      ? DRAW_BLEND_MULA
                                                        : -1;
        if (replacement >= 0) {
            save->BlendMode = mode;
            save->BlendParam = param;
            SetBlendState(replacement, mode == DRAW_BLEND_MUL ? 255 : param);
        }
    }
    CHANNELS c = ColourStep(&color);
    save->Color = color;
    if (ReplacedInvertingMode(save->BlendMode)) c = CHANNELS{255 - c.R, 255 - c.G, 255 - c.B};
    Graphics_PutDrawBright((c.R << 16) | (c.G << 8) | c.B);
    save->Premultiplied = PremultipliedMode(d.BlendMode) ? 1 : 0;
    // The software path draws the lists aliased, in the blend modes its drawers have.
    save->Result = Graphics_HardwarePathUsable() ? 0 : Graphics_SoftCheckBlendMode();
}

void AAShape_Submit(const GRAPH_LIST_VERTEX* begin, const GRAPH_LIST_VERTEX* end, bool triangles, int texture)
{
    int vertices = static_cast<int>(end - begin);
    if (triangles) {
        GRAPH_TRIANGLE_LIST Param = {vertices / 3, begin, texture, 1, 1};
        Graphics_DrawTriangleList2D(&Param);
        return;
    }
    GRAPH_QUAD_LIST Param = {vertices / 4, begin, texture, 1, 1};
    Graphics_DrawQuadList2D(&Param);
}

int AAShape_End(const AA_SHAPE_SAVE& save)
{
    if (!GraphicsDrawState.ShapeStateSaved) {
        if (save.SamplingMode != -1) SetDrawSamplingMode(save.SamplingMode);
        if (save.BlendMode != -1) SetBlendState(save.BlendMode, save.BlendParam);
    }
    Graphics_PutDrawBright(save.Bright);
    return save.Result;
}

// Three quads across a thin line on the stroke texture, a 3 x 3 grid on the edge texture for a thick one.
int RenderLineAA(float x1, float y1, float x2, float y2, unsigned int color, float thickness)
{
    if (!AAShape_Finite(x1, y1, x2, y2, thickness)) return 0;
    float shift = AAShape_CentreShift();
    x1 += shift, y1 += shift, x2 += shift, y2 += shift;
    float dx = x2 - x1, dy = y2 - y1;
    if (dx * dx + dy * dy < 1.0f) return 0;
    float length = Math_Sqrt(dx * dx + dy * dy);
    dx /= length, dy /= length;
    AA_SHAPE_SAVE save;
    AAShape_Begin(&save, color);
    bool thin = thickness <= 1.0f;
    float h = thickness / 2.0f;
    const float thinAcross[2] = {-h - 2.0f, h + 2.0f};
    const float thickAcross[4] = {-h - 2.0f, -h + 1.0f, h - 1.0f, h + 2.0f};
    const float* across = thin ? thinAcross : thickAcross;
    const float* acrossU = thin ? LINE_THIN_U : AA_EDGE_T;
    int bands = thin ? 1 : 3;
    // Row i runs from its start point offset by LINE_ALONG[i] to its end point offset by LINE_ALONG[i + 1].
    const float startX[3] = {x1, x1, x2}, startY[3] = {y1, y1, y2};
    const float endX[3] = {x1, x2, x2}, endY[3] = {y1, y2, y2};
    GRAPH_LIST_VERTEX ParamVertex[LINE_MAX_QUADS * 4];
    GRAPH_LIST_VERTEX* out = ParamVertex;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < bands; j++) {
            for (int row = i; row <= i + 1; row++) {
                float px = row == i ? startX[i] : endX[i], py = row == i ? startY[i] : endY[i];
                float a = LINE_ALONG[row];
                for (int k = j; k <= j + 1; k++) {
                    float b = across[k];
                    out = AAShape_Put(out, px + dy * b + dx * a, py - dx * b + dy * a, acrossU[k], AA_EDGE_T[row]);
                }
            }
        }
    }
    AAShape_Submit(ParamVertex, out, false,
                   thin ? Graphics_GetAAStrokeTexture(save.Premultiplied) : Graphics_GetAAEdgeTexture(save.Premultiplied));
    return AAShape_End(save);
}

} // namespace Harvo
