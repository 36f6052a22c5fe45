// Flood fill of the draw screen. The software path fills the draw screen's
// software image in place; on a hardware back-end (which does not fill) the
// screen is read back into a work image, filled there and drawn back opaquely
// with the draw state restored.
// Calls: HvBaseImage, HvBaseImagePixel, HvDrawGraphUtil, HvGraphicsGraph,
// HvGraphicsPixel, HvGraphicsState, HvMemImg, HvMemImgDrawFunction3,
// Windows/HvGraphicsWin; reads the records of HvGraphics.
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsGraph.h"
#include "HvMemImg.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"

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

// The pixels hold colour codes as MakeColorCode makes them, the bits of no channel set: a border colour
// given without those bits (white as 0x00FFFFFF, since 0xFFFFFFFF means no border) is the same colour.
int FillSoftwareScreen(int x, int y, uint32_t color, uint32_t limit)
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(GraphicsDrawState.RenderTargets[0], 0);
    MEMIMG* image = graph != nullptr ? &graph->SoftwareImage : &GraphicsState.ScreenImage;
    if (!MemImg_IsValid(image)) return 0;
    uint32_t unused = image->Base->ColorFormat != nullptr ? image->Base->ColorFormat->NoneMask : 0;
    MemImg_FloodFill(image, x, y, color, limit == NoLimit ? -1 : static_cast<int64_t>(limit | unused));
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
    if (CaptureDrawTargetToBaseImage(0, 0, d.DrawTargetWidth, d.DrawTargetHeight, &image) < 0 ||
        MemImg_Create(&work, image.Width, image.Height, image.Pitch, 0, 1, 0, 0, 0, image.GraphData) < 0) {
        BaseImage_Free(&image);
        return 0;
    }
    // The software clip is the draw area, so the fill stays inside it before the copy-back widens it.
    MemImg_FloodFill(&work, x, y, ToWorkColor(newColor),
                     limitColor == NoLimit ? -1 : static_cast<int64_t>(ToWorkColor(limitColor)));
    MemImg_Free(&work);
    DrawBackOpaque(&image);
    BaseImage_Free(&image);
    return 0;
}

} // namespace Harvo
