// Graphics core, software path: the blend graph. Keeps the kind and ratio it
// was set with and the level table of its kind, and before each graph draw
// prepares what the blitters read: an 8-bit image of the blend graph's part
// under the drawn graph (its blue channel, moved by the blend-graph offset),
// or for a cross-fade (kind 0) the drawn graph already faded into the blend
// graph. Owns SOFT_BLEND_STATE, a record of its own.
// Calls: HvBaseImagePixel, HvMemImg; reads the records of HvGraphics,
// HvGraphicsState.
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"

#include <algorithm>

namespace Harvo {

namespace {

const int BLEND_KIND_CROSS_FADE = 0;
const int BLEND_KIND_BORDER = 1;
const int BLEND_KIND_ALPHA = 2;

// What the blend graph was set with, and the images a draw with it is given.
struct SOFT_BLEND_STATE {
    int Kind;
    int Ratio;
    // A view of an 8-bit blend graph, or the 8-bit copy of the part under the drawn graph.
    MEMIMG View;
    MEMIMG Levels;
    // Kind 0: the drawn graph (handle FadedHandle) cross-faded into the blend graph.
    MEMIMG Faded;
    int FadedHandle;
};

SOFT_BLEND_STATE SoftBlend;

struct RGBA {
    int R, G, B, A;
};

bool IsLevelImage(const MEMIMG* image)
{
    return image->Base->ColorType == MEMIMG_COLOR_MONO8;
}

// A raw value's channels, a palette index through the palette; an 8-bit image gives its value in all four,
// an image without alpha gives 255 as alpha.
RGBA ColourOf(const MEMIMG_SHARED* base, uint32_t raw)
{
    const COLOR_FORMAT_DESC* format = base->ColorFormat;
    if (base->UsePalette) {
        const uint8_t* entry = base->Palette + (raw & 0xFF) * uint32_t(MemImg_PaletteEntryBytes(base));
        raw = MemImg_PaletteEntryBytes(base) == 2 ? uint32_t(entry[0] | entry[1] << 8)
                                                   : uint32_t(entry[0] | entry[1] << 8 | entry[2] << 16);
        format = MemImg_GetColorFormat(base->ColorType, 0, 0);
    }
    RGBA c = {};
    BaseImage_UnpackColor(format, raw, &c.R, &c.G, &c.B, &c.A);
    if (base->ColorType != MEMIMG_COLOR_MONO8 && !base->UseAlpha) c.A = 255;
    return c;
}

RGBA PixelOf(const MEMIMG* image, int x, int y)
{
    return ColourOf(image->Base, MemImg_GetPixelRaw(image, x, y));
}

// The blend graph's pixel under pixel (x, y) of the drawn graph: moved by the offset, held at the edges.
RGBA BlendPixelAt(const MEMIMG* blend, int x, int y)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int bx = std::clamp(x + d.BlendGraphOffsetX, 0, blend->Width - 1);
    int by = std::clamp(y + d.BlendGraphOffsetY, 0, blend->Height - 1);
    return PixelOf(blend, bx, by);
}

void StorePixel(MEMIMG* image, int x, int y, uint32_t value)
{
    uint8_t* p = image->Pixels + ptrdiff_t(y) * image->Base->Pitch + ptrdiff_t(x) * MemImg_PixelBytes(image);
    for (int i = 0; i < MemImg_PixelBytes(image); i++) p[i] = uint8_t(value >> (8 * i));
}

// The image kept in the record at the size and format asked for; false when it cannot be made.
bool KeepImage(MEMIMG* image, int width, int height, int colorType, int alpha, uint32_t transColor)
{
    if (MemImg_IsValid(image) && image->Width == width && image->Height == height &&
        image->Base->ColorType == colorType && image->Base->UseAlpha == alpha && !image->Base->UsePalette) {
        image->Base->TransColor = transColor;
        return true;
    }
    MemImg_Free(image);
    *image = MEMIMG{};
    return MemImg_Create(image, width, height, -1, transColor, colorType, 0, alpha, 0, nullptr) == 0;
}

// The blend graph's values under the drawn graph: a view of an 8-bit blend graph where it covers the
// drawn graph unmoved or moved inside itself, else a copy of its blue channel, held at its edges.
MEMIMG* LevelsUnder(const MEMIMG* source, const MEMIMG* blend)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int w = source->Width, h = source->Height, ox = d.BlendGraphOffsetX, oy = d.BlendGraphOffsetY;
    MemImg_Free(&SoftBlend.View);
    SoftBlend.View = MEMIMG{};
    if (IsLevelImage(blend) && ox >= 0 && oy >= 0 && ox + w <= blend->Width && oy + h <= blend->Height) {
        MemImg_MakeSubImage(&SoftBlend.View, blend, ox, oy, w, h);
        return &SoftBlend.View;
    }
    if (!KeepImage(&SoftBlend.Levels, w, h, MEMIMG_COLOR_MONO8, 0, 0)) return nullptr;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) StorePixel(&SoftBlend.Levels, x, y, uint32_t(BlendPixelAt(blend, x, y).B));
    }
    return &SoftBlend.Levels;
}

int Fade(int from, int to, int ratio)
{
    return (from * (255 - ratio) + to * ratio + 127) / 255;
}

// The drawn graph cross-faded into the blend graph by the ratio, in the graph's own colour type and alpha;
// its transparent pixels stay transparent.
const MEMIMG* FadedImage(const MEMIMG* source, const MEMIMG* blend)
{
    const MEMIMG_SHARED* base = source->Base;
    const COLOR_FORMAT_DESC* format = MemImg_GetColorFormat(base->ColorType, base->UseAlpha, 0);
    // A palette image's transparent index becomes the colour it stands for.
    const RGBA key = ColourOf(base, base->TransColor);
    const uint32_t keyValue = base->UsePalette ? BaseImage_PackColor(format, unsigned(key.R), unsigned(key.G),
                                                                     unsigned(key.B), unsigned(key.A))
                                               : base->TransColor;
    if (!KeepImage(&SoftBlend.Faded, source->Width, source->Height, base->ColorType, base->UseAlpha, keyValue)) {
        return nullptr;
    }
    MEMIMG* faded = &SoftBlend.Faded;
    faded->Base->UseTransColor = base->UseTransColor;
    const int r = SoftBlend.Ratio;
    for (int y = 0; y < source->Height; y++) {
        for (int x = 0; x < source->Width; x++) {
            if (faded->Base->UseTransColor && MemImg_GetPixelRaw(source, x, y) == base->TransColor) {
                StorePixel(faded, x, y, keyValue);
                continue;
            }
            RGBA s = PixelOf(source, x, y), b = BlendPixelAt(blend, x, y);
            StorePixel(faded, x, y,
                       BaseImage_PackColor(format, unsigned(Fade(s.R, b.R, r)), unsigned(Fade(s.G, b.G, r)),
                                           unsigned(Fade(s.B, b.B, r)), unsigned(Fade(s.A, b.A, r))));
        }
    }
    return faded;
}

void FreeImages()
{
    MemImg_Free(&SoftBlend.View);
    MemImg_Free(&SoftBlend.Levels);
    MemImg_Free(&SoftBlend.Faded);
    SoftBlend.View = SoftBlend.Levels = SoftBlend.Faded = MEMIMG{};
    SoftBlend.FadedHandle = 0;
}

} // namespace

void Graphics_SoftSetBlendGraph(GRAPH_HANDLE* record, int kind, const int* values)
{
    SoftBlend.Kind = kind;
    SoftBlend.Ratio = kind == BLEND_KIND_CROSS_FADE ? values[0] : 255;
    SoftBlend.FadedHandle = 0;
    // A border blend looks its level up by position and range; the alpha blend takes the value itself.
    if (kind == BLEND_KIND_BORDER) {
        MemImg_BuildLevelTable(values[0], values[1]);
    } else {
        MemImg_BuildLevelTable(128, 255);
    }
    const MEMIMG* image = record != nullptr ? &record->SoftwareImage : nullptr;
    GraphicsState.SoftBlendImage =
        image != nullptr && MemImg_IsValid(image) && IsLevelImage(image) ? &record->SoftwareImage : nullptr;
    if (record == nullptr) FreeImages();
}

int Graphics_SoftPrepareBlendGraph(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend)
{
    SoftBlend.FadedHandle = 0;
    const MEMIMG* source = &graph->SoftwareImage;
    if (!MemImg_IsValid(source)) return 0;
    if (SoftBlend.Kind == BLEND_KIND_CROSS_FADE) {
        if (FadedImage(source, &blend->SoftwareImage) == nullptr) return -1;
        SoftBlend.FadedHandle = graph->Header.Handle;
        GraphicsState.SoftBlendImage = nullptr;
        return 0;
    }
    MEMIMG* levels = LevelsUnder(source, &blend->SoftwareImage);
    GraphicsState.SoftBlendImage = levels;
    return levels != nullptr ? 0 : -1;
}

const MEMIMG* Graphics_SoftGraphImage(const GRAPH_HANDLE* graph)
{
    if (graph == nullptr) return nullptr;
    if (SoftBlend.FadedHandle != 0 && graph->Header.Handle == SoftBlend.FadedHandle) return &SoftBlend.Faded;
    return MemImg_IsValid(&graph->SoftwareImage) ? &graph->SoftwareImage : nullptr;
}

// The devices weigh only the alpha by an alpha blend (kind 2): in blend mode 0 a graph drawn without the
// transparency flag, or with nothing transparent, is not blended there, and the software screen keeps no alpha.
const MEMIMG* Graphics_SoftBlendImageFor(const MEMIMG* source, int transparent)
{
    const MEMIMG_SHARED* base = source->Base;
    bool opaque = !transparent || (!base->UseAlpha && !base->UseTransColor);
    if (SoftBlend.Kind == BLEND_KIND_ALPHA && MemImgDrawState.BlendMode == DRAW_BLEND_NONE && opaque) return nullptr;
    return GraphicsState.SoftBlendImage;
}

void Graphics_SoftFreeBlendImages()
{
    FreeImages();
    SoftBlend.Kind = 0;
}

} // namespace Harvo
