// Graph utilities around drawing: filling a rectangle of a graph with a
// colour, drawing with a blend graph for one call, drawing a BASEIMAGE,
// deleting the graphs that share an image, ending an anti-aliased shape batch,
// a few getters and the colour format from channel masks. Keeps no state.
// Calls: HvBaseImage, HvBaseImageDraw, HvBaseImagePixel, HvDraw, HvDrawGraph,
// HvGraphicsDraw2D, HvGraphicsDrawGraph, HvGraphicsGraph, HvGraphicsGraphCopy,
// HvGraphicsPixel, HvGraphicsScreen, HvGraphicsSoft, HvGraphicsState; reads the
// records of HvGraphics, HvHandle.
#include "HvDraw.h"

#include "HvGraphicsDispatch.h"
#include "HvGraphicsDrawGraph.h"
#include "Public/HarvoGraph.h"

namespace Harvo {

namespace {

const int DRAW_BLEND_REPLACE = 14;

int Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// A work image of one colour copied into the graph's rectangle at (x, y).
int CopyColorImage(int graph, int x, int y, int width, int height, int r, int g, int b, int a)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    BaseImage_FillColor(&image, r, g, b, a);
    const RECT source = {0, 0, width, height};
    int result = Graphics_CopyImagesToGraphAt(nullptr, nullptr, nullptr, 0, &image, nullptr, &source, x, y, graph);
    BaseImage_Free(&image);
    return result < 0 ? -1 : 0;
}

// Draws with the blend graph attached, then puts the previous blend graph back; the draw's result, so
// that a refused draw is not reported as done.
template <typename DRAW>
int WithBlendGraph(int blendGraph, int borderParam, int borderRange, DRAW draw)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int saved[3] = {d.BlendGraph, d.BlendGraphBorderParam, d.BlendGraphBorderRange};
    AttachBlendGraph(blendGraph, borderParam, borderRange);
    int result = draw();
    AttachBlendGraph(saved[0], saved[1], saved[2]);
    return result;
}

// The index of the lowest set bit and the run of set bits from there; 0 and 0 for no bits.
void MaskShiftWidth(uint32_t mask, uint8_t* shift, uint8_t* width)
{
    int s = 0;
    while (s < 32 && !(mask & (1u << s))) s++;
    int w = 0;
    while (s + w < 32 && (mask & (1u << (s + w)))) w++;
    *shift = static_cast<uint8_t>(s < 32 ? s : 0);
    *width = static_cast<uint8_t>(w);
}

} // namespace

// An empty rectangle changes nothing and answers 0.
int PaintGraphRegion(int graph, int x, int y, int width, int height, int red, int green, int blue, int alpha)
{
    GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr || g->SharedImage == nullptr) return -1;
    // In 64 bits: a huge width or height must not wrap round past the check.
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + width > g->Width || static_cast<int64_t>(y) + height > g->Height) {
        return -1;
    }
    if (width <= 0 || height <= 0) return 0;
    red = Clamp255(red);
    green = Clamp255(green);
    blue = Clamp255(blue);
    alpha = Clamp255(alpha);
    const GRAPH_SHARED_IMAGE* image = g->SharedImage;
    bool imageIsGraph = image->Width == g->Width && image->Height == g->Height;
    if (width == g->Width && height == g->Height && imageIsGraph) return FillGraph(graph, red, green, blue, alpha);
    if (!Graphics_GraphInDeviceTextures(g)) {
        return Graphics_SoftFillGraphRect(g, RECT{x, y, x + width, y + height}, red, green, blue, alpha);
    }
    if (image->Format.RenderTarget && imageIsGraph) {
        DRAW_SETTINGS_SNAPSHOT saved = {};
        Graphics_CaptureScreenDrawSettings(&saved);
        SetDrawTargetScreen(graph);
        SetDrawClipRect(0, 0, g->Width, g->Height);
        SetBlendState(DRAW_BLEND_REPLACE, alpha);
        RenderBox(x, y, x + width, y + height, MakeColorCode(red, green, blue), 1);
        Graphics_ApplyScreenDrawSettings(&saved);
        return 0;
    }
    return CopyColorImage(graph, x, y, width, height, red, green, blue, alpha);
}

int RenderGraphBlended(int x, int y, int graph, int transparent, int blendGraph, int borderParam, int borderRange)
{
    return WithBlendGraph(blendGraph, borderParam, borderRange, [&] { return RenderGraph(x, y, graph, transparent); });
}

int RenderGraphBlendedF(float x, float y, int graph, int transparent, int blendGraph, int borderParam,
                        int borderRange)
{
    return WithBlendGraph(blendGraph, borderParam, borderRange,
                          [&] { return RenderGraphF(x, y, graph, transparent); });
}

int RenderGraphBlendedWithOrigin(int x, int y, int graph, int transparent, int originX, int originY, int blendGraph,
                                 int borderParam, int borderRange)
{
    return WithBlendGraph(blendGraph, borderParam, borderRange, [&] {
        int savedX = GraphicsDrawState.BlendGraphOffsetX, savedY = GraphicsDrawState.BlendGraphOffsetY;
        SetBlendGraphOffset(originX, originY);
        int result = RenderGraph(x, y, graph, transparent);
        SetBlendGraphOffset(savedX, savedY);
        return result;
    });
}

int Graphics_RenderBaseImage(int x, int y, const BASEIMAGE* image)
{
    if (image == nullptr) return 0;
    int graph = Graphics_CreateGraphFromBaseImages(image, nullptr, 1, 0);
    if (graph == -1) return -1;
    RenderGraph(x, y, graph, image->ColorData.AlphaWidth != 0 ? 1 : 0);
    DisposeGraph(graph, 0);
    return 0;
}

int RenderBaseImage(int x, int y, const BASEIMAGE* image)
{
    Graphics_RenderBaseImage(x, y, image);
    return 0;
}

int DisposeSharedGraphs(int graph)
{
    const GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr) return -1;
    const GRAPH_SHARED_IMAGE* image = g->SharedImage;
    const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_GRAPH];
    for (int i = type.LowestUsed; i >= 0 && i < type.MaxCount; i++) {
        const GRAPH_HANDLE* slot = reinterpret_cast<const GRAPH_HANDLE*>(type.Slots[i]);
        if (slot == nullptr || slot->SharedImage != image) continue;
        bool last = image->RefCount == 1;
        DisposeGraph(slot->Header.Handle, 0);
        if (last) return 0;
    }
    return 0;
}

int EndAntiAliasedShapeBatch()
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (!d.ShapeStateSaved) return 0;
    d.ShapeStateSaved = 0;
    if (d.SavedSamplingMode != -1) SetDrawSamplingMode(d.SavedSamplingMode);
    if (d.SavedBlendMode != -1) SetBlendState(d.SavedBlendMode, d.SavedBlendParam);
    Graphics_PutDrawBright(d.SavedBright);
    return 0;
}

int GetGraphDrawTargetFlag(int graph)
{
    const GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr || g->SharedImage == nullptr) return -1;
    return g->SharedImage->Format.RenderTarget ? 1 : 0;
}

int GetSeparateAlphaBlendSupportFlag()
{
    return GraphicsState.Caps.SeparateAlphaBlendSupported ? 1 : 0;
}

int BuildColorFormatFromMasks(const PIXEL_MASK_FORMAT* in, COLOR_FORMAT_DESC* out)
{
    int bits = static_cast<int>(in->BitsPerPixel & 0xFF);
    out->ColorBitDepth = static_cast<uint8_t>(bits);
    out->PixelByte = static_cast<uint8_t>(bits / 8);
    out->RedMask = in->RedMask;
    out->GreenMask = in->GreenMask;
    out->BlueMask = in->BlueMask;
    out->AlphaMask = in->AlphaMask;
    uint32_t all = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    out->NoneMask = all & ~(in->RedMask | in->GreenMask | in->BlueMask | in->AlphaMask);
    MaskShiftWidth(in->RedMask, &out->RedShift, &out->RedWidth);
    MaskShiftWidth(in->GreenMask, &out->GreenShift, &out->GreenWidth);
    MaskShiftWidth(in->BlueMask, &out->BlueShift, &out->BlueWidth);
    MaskShiftWidth(in->AlphaMask, &out->AlphaShift, &out->AlphaWidth);
    MaskShiftWidth(out->NoneMask, &out->NoneLoc, &out->NoneWidth);
    return 0;
}

} // namespace Harvo
