// Flood fill of the draw screen. The software path fills the draw screen's
// software image in place (colours repacked for a graph of another format
// than the screen's); on a hardware back-end (which does not fill) the
// screen is read back into a work image, filled there (a border colour taken
// through the draw screen's own format) and drawn back opaquely with the draw
// state restored.
// Calls: HvBaseImage, HvBaseImageCopy, HvBaseImagePixel, HvDrawGraphUtil,
// HvGraphicsGraph, HvGraphicsPixel, HvGraphicsState, HvMemImg,
// HvMemImgDrawFunction3, Windows/HvGraphicsWin; reads the records of
// HvGraphics.
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsGraph.h"
#include "HvMemImg.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"

#include <cstring>

namespace Harvo {

namespace {

const uint32_t NoLimit = 0xFFFFFFFFu;

// A colour code of the screen format as an X8R8G8B8 pixel of the work image.
uint32_t ToWorkColor(uint32_t color)
{
    int r = 0, g = 0, b = 0;
    SplitColorCode(color, &r, &g, &b);
    return BaseImage_PackColor(MemImg_GetColorFormat(1, 0, 0), r, g, b, 255);
}

// The border colour as the read-back shows a pixel drawn in it. A draw screen of fewer than eight bits a
// channel (a 16-bit graph) keeps the colour cut down and the read-back widens it again, so the colour
// takes the same two steps; else no border pixel would match and the fill would run past it.
uint32_t BorderAsReadBack(const COLOR_FORMAT_DESC& format, uint32_t limit)
{
    uint32_t work = ToWorkColor(limit);
    bool narrow = format.RedWidth < 8 || format.GreenWidth < 8 || format.BlueWidth < 8;
    if (!narrow || format.ChannelNum != 0 || format.FormatKind != 0 || format.PixelByte < 2 ||
        format.PixelByte > 4) {
        return work;
    }
    BASEIMAGE pixel = {}, wide = {};
    if (BaseImage_CreateWithFormat(1, 1, &format, &pixel) < 0) return work;
    if (BaseImage_CreateXRGB8(1, 1, &wide) == 0) {
        int r = 0, g = 0, b = 0;
        SplitColorCode(limit, &r, &g, &b);
        uint32_t packed = BaseImage_PackColor(&format, r, g, b, 255);
        memcpy(pixel.GraphData, &packed, format.PixelByte);
        BaseImage_CopyTo(0, 0, &pixel, &wide);
        memcpy(&work, wide.GraphData, sizeof(work));
        BaseImage_Free(&wide);
    }
    BaseImage_Free(&pixel);
    return work;
}

// The whole draw screen read into the work image, with the draw screen's own pixel format.
int ReadDrawScreen(BASEIMAGE* image, COLOR_FORMAT_DESC* format)
{
    const RECT all = {0, 0, image->Width, image->Height};
    BASEIMAGE view = {};
    if (Graphics_LockScreenPixels(&all, &view, -1, 0, 0, 1, 0) < 0) return -1;
    *format = view.ColorData;
    BaseImage_CopyTo(0, 0, &view, image);
    Graphics_UnlockScreenPixels();
    return 0;
}

// A colour code of the screen's format as a pixel of the image: as it is when the image has that format,
// else repacked (a 16-bit graph under a 32-bit screen would take the code's bits as other channels).
uint32_t InImageFormat(const MEMIMG* image, uint32_t color)
{
    const MEMIMG& screen = GraphicsState.ScreenImage;
    if (!MemImg_IsValid(&screen) || screen.Base->ColorType == image->Base->ColorType) return color;
    int r = 0, g = 0, b = 0;
    SplitColorCode(color, &r, &g, &b);
    return BaseImage_PackColor(MemImg_GetColorFormat(image->Base->ColorType, 0, 0), r, g, b, 255);
}

// The pixels hold colour codes as MakeColorCode makes them, the bits of no channel set: a border colour
// given without those bits (white as 0x00FFFFFF, since 0xFFFFFFFF means no border) is the same colour.
int FillSoftwareScreen(int x, int y, uint32_t color, uint32_t limit)
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(GraphicsDrawState.RenderTargets[0], 0);
    MEMIMG* image = graph != nullptr ? &graph->SoftwareImage : &GraphicsState.ScreenImage;
    if (!MemImg_IsValid(image)) return 0;
    uint32_t unused = image->Base->ColorFormat != nullptr ? image->Base->ColorFormat->NoneMask : 0;
    MemImg_FloodFill(image, x, y, InImageFormat(image, color),
                     limit == NoLimit ? -1 : static_cast<int64_t>(InImageFormat(image, limit) | unused));
    return 0;
}

// Draws the work image over the whole draw screen as it is, then puts the draw state back.
void DrawBackOpaque(const BASEIMAGE* image)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int blendMode = d.BlendMode, blendParam = d.BlendParam, sampling = d.SamplingMode;
    uint32_t bright = d.Bright;
    int area[4] = {d.DrawArea[0], d.DrawArea[1], d.DrawArea[2], d.DrawArea[3]};
    SetBlendState(14, 255);
    SetDrawSamplingMode(0);
    SetDrawBrightColor(255, 255, 255);
    SetDrawClipRect(0, 0, d.DrawTargetWidth, d.DrawTargetHeight);
    RenderBaseImage(0, 0, image);
    SetBlendState(blendMode, blendParam);
    SetDrawSamplingMode(sampling);
    SetDrawBrightColor((bright >> 16) & 0xFF, (bright >> 8) & 0xFF, bright & 0xFF);
    SetDrawClipRect(area[0], area[1], area[2], area[3]);
}

} // namespace

// 0 in every case: what cannot be read back is left unfilled.
int FloodFillDrawTarget(int x, int y, unsigned int newColor, unsigned int limitColor)
{
    if (!Graphics_HardwarePathUsable()) return FillSoftwareScreen(x, y, newColor, limitColor);
    uint64_t border = limitColor == NoLimit ? ~0ull : limitColor;
    if (Graphics_Platform_FloodFill(x, y, static_cast<int>(newColor), border) != 2) return 0;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    BASEIMAGE image = {};
    if (BaseImage_CreateXRGB8(d.DrawTargetWidth, d.DrawTargetHeight, &image) < 0) return 0;
    // A screen that could not be read back is not drawn over with the empty work image.
    MEMIMG work = {};
    COLOR_FORMAT_DESC format = {};
    if (ReadDrawScreen(&image, &format) < 0 ||
        MemImg_Create(&work, image.Width, image.Height, image.Pitch, 0, 1, 0, 0, 0, image.GraphData) < 0) {
        BaseImage_Free(&image);
        return 0;
    }
    // The software clip is the draw area, so the fill stays inside it before the copy-back widens it.
    MemImg_FloodFill(&work, x, y, ToWorkColor(newColor),
                     limitColor == NoLimit ? -1 : static_cast<int64_t>(BorderAsReadBack(format, limitColor)));
    MemImg_Free(&work);
    DrawBackOpaque(&image);
    BaseImage_Free(&image);
    return 0;
}

} // namespace Harvo
