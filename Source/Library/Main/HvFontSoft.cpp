// Strings of memory-cache fonts in the software renderer: straight into the
// draw target when neither blending nor anti-aliasing needs a composition, else
// staged in the graphics core's font work image and copied or stretched into
// the draw target under the draw state's blending. Borrows the work images and
// the draw area.
// Calls: HvFontText, HvGraphicsSoft, HvGraphicsState, HvMemImg, HvMemImgBlit,
// HvMemImgTextured; reads the records of HvFont, HvGraphics.
#include "HvFont.h"

#include "HvGraphics.h"
#include "HvMemImg.h"
#include "HvMemImgBlit.h"
#include "HvMemImgTextured.h"
#include "HvUseCLib.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoMath.h"

namespace Harvo {

namespace {

// The draw area of the draw state and of software drawing at once.
void SetSoftDrawArea(const RECT& area)
{
    int* d = GraphicsDrawState.DrawArea;
    d[0] = area.left;
    d[1] = area.top;
    d[2] = area.right;
    d[3] = area.bottom;
    MemImg_SetDrawArea(&area);
}

void SetBright(uint32_t bright)
{
    SetDrawBrightColor((bright >> 16) & 0xFF, (bright >> 8) & 0xFF, bright & 0xFF);
}

RECT ClipRect(RECT rect, const RECT& bounds)
{
    Rect_Clip(&rect, &bounds);
    return rect;
}

// The transparent value of the work image: 0 under anti-aliasing, else one the string's colours do not use.
uint32_t StageTransparentValue(MEMIMG* image, const FONT_HANDLE_RECORD* font, uint32_t color, uint32_t edgeColor)
{
    MEMIMG_SHARED* base = image->Base;
    if (Font_IsAntiAliasType(font->FontType)) {
        base->TransColor = 0;
        return 0;
    }
    while (base->TransColor == color || base->TransColor == edgeColor) base->TransColor++;
    return base->TransColor;
}

} // namespace

int Font_RenderStringToWorkImage(FONT_HANDLE_RECORD* font, const wchar_t* text, int length, uint32_t color,
                                 uint32_t edgeColor, int vertical, FONT_WORK_IMAGE* out)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    int size[2] = {0, 0};
    Font_RenderText(0, 0, 0, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, text, 0, nullptr, nullptr, 0, font, 0,
                    length, vertical, size, nullptr, nullptr, 0, nullptr, 0);
    out->Width = size[0];
    out->Height = size[1];
    out->Image = Font_IsAntiAliasType(font->FontType) ? &g.FontWorkAlphaImage : &g.FontWorkImage;
    out->SavedArea = MemImgDrawState.DrawArea;
    out->SavedBright = GraphicsDrawState.Bright;
    const RECT screen = {0, 0, g.ScreenWidth, g.ScreenHeight};
    out->Rect = ClipRect(RECT{0, 0, size[0], size[1]}, screen);
    SetSoftDrawArea(out->Rect);
    uint32_t transparent = StageTransparentValue(out->Image, font, color, edgeColor);
    RECT fill = ClipRect(RECT{0, 0, out->Rect.right + 4, out->Rect.bottom + 4}, screen);
    MemImg_FillRectRaw(out->Image, &fill, transparent);
    int x = vertical ? size[0] - font->Settings.Height : 0;
    Font_RenderText(1, x, 0, static_cast<float>(x), 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, text, color, out->Image,
                    &out->Rect, 1, font, edgeColor, length, vertical, nullptr, nullptr, nullptr, 0, nullptr,
                    FontModule.RenderParts);
    SetBright(0xFFFFFF);
    return 0;
}

// Plain strings: direct for unblended plain fonts, otherwise composed through the work image.
int Font_SoftRenderString(int x, int y, const wchar_t* text, int length, uint32_t color, FONT_HANDLE_RECORD* font,
                          uint32_t edgeColor, int vertical)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    MEMIMG* target = g.SoftDrawTarget;
    if (target == nullptr) return 0;
    int size[2] = {0, 0};
    Font_RenderText(0, 0, 0, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, text, 0, nullptr, nullptr, 0, font, 0,
                    length, vertical, size, nullptr, nullptr, 0, nullptr, 0);
    bool plain = !Font_IsAntiAliasType(font->FontType);
    if (plain && (d.BlendMode == DRAW_BLEND_NONE || (d.BlendMode == DRAW_BLEND_ALPHA && d.BlendParam == 255))) {
        RECT clip = {d.DrawArea[0], d.DrawArea[1], d.DrawArea[2], d.DrawArea[3]};
        Font_RenderText(1, x, y, static_cast<float>(x), static_cast<float>(y), 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, text,
                        color, target, &clip, 1, font, edgeColor, length, vertical, nullptr, nullptr, nullptr, 0,
                        nullptr, FontModule.RenderParts);
        return 0;
    }
    MEMIMG* image = plain ? &g.FontWorkImage : &g.FontWorkAlphaImage;
    RECT savedArea = MemImgDrawState.DrawArea;
    uint32_t savedBright = d.Bright;
    int widen = font->Settings.Italic ? font->Settings.CellSize / 2 : 0;
    RECT rect = ClipRect(RECT{0, 0, size[0] + widen, size[1]}, RECT{0, 0, g.ScreenWidth, g.ScreenHeight});
    SetSoftDrawArea(rect);
    MemImg_FillRectRaw(image, &rect, StageTransparentValue(image, font, color, edgeColor));
    Font_RenderText(1, 0, 0, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, text, color, image, &rect, 1, font,
                    edgeColor, length, vertical, nullptr, nullptr, nullptr, 0, nullptr, FontModule.RenderParts);
    // The glyphs already carry the draw bright colour: the copy must not apply it again.
    SetBright(0xFFFFFF);
    SetSoftDrawArea(ClipRect(RECT{x, y, x + rect.right, y + rect.bottom}, savedArea));
    MemImg_Draw(target, image, x, y, 1, g.SoftBlendImage);
    SetSoftDrawArea(savedArea);
    SetBright(savedBright);
    return 0;
}

// Scaled strings: staged unscaled in the work image, then stretched into the draw target.
int Font_SoftRenderScaledString(int x, int y, double rateX, double rateY, const wchar_t* text, int length,
                                uint32_t color, FONT_HANDLE_RECORD* font, uint32_t edgeColor, int vertical)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    MEMIMG* target = g.SoftDrawTarget;
    if (target == nullptr) return 0;
    FONT_WORK_IMAGE work;
    Font_RenderStringToWorkImage(font, text, length, color, edgeColor, vertical, &work);
    // Vertical text lies width - height pixels right of the image's left edge.
    int left = vertical ? Math_DoubleToInt(x - (work.Width - font->Settings.Height) * rateX) : x;
    RECT area = {left, y, left + Math_DoubleToInt(work.Rect.right * rateX) + 3,
                 y + Math_DoubleToInt(work.Rect.bottom * rateY) + 3};
    SetSoftDrawArea(ClipRect(area, work.SavedArea));
    // The screen-sized image stretched by the rates themselves: any margin here would stretch the string more.
    RECT into = {left, y, left + Math_DoubleToInt(g.ScreenWidth * rateX), y + Math_DoubleToInt(g.ScreenHeight * rateY)};
    MemImg_DrawScaled(target, work.Image, &into, 1, g.SoftBlendImage);
    SetSoftDrawArea(work.SavedArea);
    SetBright(work.SavedBright);
    return 0;
}

namespace {

// The string upright in the work image, a view of the part it covers, and the draw area given back.
void StageUpright(FONT_HANDLE_RECORD* font, const wchar_t* text, int length, uint32_t color, uint32_t edgeColor,
                  int vertical, FONT_WORK_IMAGE* work, MEMIMG* view)
{
    Font_RenderStringToWorkImage(font, text, length, color, edgeColor, vertical, work);
    MemImg_MakeSubImage(view, work->Image, 0, 0, work->Rect.right, work->Rect.bottom);
    SetSoftDrawArea(work->SavedArea);
}

} // namespace

int Font_SoftRenderRotatedString(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                 double angle, const wchar_t* text, int length, uint32_t color,
                                 FONT_HANDLE_RECORD* font, uint32_t edgeColor, int vertical)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    MEMIMG* target = g.SoftDrawTarget;
    if (target == nullptr) return 0;
    FONT_WORK_IMAGE work;
    MEMIMG view = {};
    StageUpright(font, text, length, color, edgeColor, vertical, &work, &view);
    if (angle == 0.0 && rateX == 1.0 && rateY == 1.0) {
        MemImg_Draw(target, &view, Math_DoubleToInt(x - centerX), Math_DoubleToInt(y - centerY), 1, g.SoftBlendImage);
    } else if (angle == 0.0) {
        int left = Math_DoubleToInt(x - centerX * rateX), top = Math_DoubleToInt(y - centerY * rateY);
        RECT into = {left, top, Math_DoubleToInt(left + work.Width * rateX), Math_DoubleToInt(top + work.Height * rateY)};
        MemImg_DrawScaled(target, &view, &into, 1, g.SoftBlendImage);
    } else {
        double dx = (work.Width * 0.5 - centerX) * rateX, dy = (work.Height * 0.5 - centerY) * rateY;
        float sine = 0.0f, cosine = 1.0f;
        Math_SinCos(static_cast<float>(angle), &sine, &cosine);
        MemImg_DrawRotated(target, &view, Math_DoubleToInt(x + dx * cosine - dy * sine),
                           Math_DoubleToInt(y + dx * sine + dy * cosine), static_cast<float>(angle),
                           static_cast<float>(rateX), static_cast<float>(rateY), 1, 0, 0, g.SoftBlendImage);
    }
    SetBright(work.SavedBright);
    return 0;
}

int Font_SoftRenderQuadString(const int* corners, const wchar_t* text, int length, uint32_t color,
                              FONT_HANDLE_RECORD* font, uint32_t edgeColor, int vertical)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    MEMIMG* target = g.SoftDrawTarget;
    if (target == nullptr) return 0;
    FONT_WORK_IMAGE work;
    MEMIMG view = {};
    StageUpright(font, text, length, color, edgeColor, vertical, &work, &view);
    // Corners 1, 2, 4 and 3 in strip order, drawn as a graph's quadrangle is.
    const POINT strip[4] = {
        {corners[0], corners[1]}, {corners[2], corners[3]}, {corners[6], corners[7]}, {corners[4], corners[5]}};
    Graphics_SoftDrawImageQuad(target, &view, strip, 1, g.SoftBlendImage);
    SetBright(work.SavedBright);
    return 0;
}

} // namespace Harvo
