// Built-in textures: graphs the back-ends draw through when no application
// graph provides a texture (white, the anti-aliased shapes' edge masks, a
// tiny table of random values), made on first use from pixels built into the
// library and kept in BuiltinTextureHandles of GRAPHICS_DRAW_STATE, which the
// handle manager sets to -1 when the graph goes; and the texels of the
// back-ends' full-brightness colour lookup volume.
// Calls: HvBaseImage, HvGraphicsGraph, HvGraphicsGraphCreate,
// HvGraphicsGraphFormat, HvHandle; reads the records of HvGraphics,
// HvGraphicsState.
#include "HvGraphicsShader.h"

#include "HvGraphicsGraph.h"
#include "Public/HarvoGraph.h"

#include <cstring>

namespace Harvo {

namespace {

const int WHITE_TEXTURE_ENTRY = 0;
const int NOISE_TEXTURE_ENTRY = 1;
const int EDGE_TEXTURE_ENTRY = 2;
const int STROKE_TEXTURE_ENTRY = 4;
const int OUTLINE_B_TEXTURE_ENTRY = 6;
const int OUTLINE_A_TEXTURE_ENTRY = 8;
const int WHITE_TEXTURE_SIZE = 8;
const int NOISE_TEXTURE_SIZE = 4;
const int MASK_MAX_SIZE = 16;
const uint32_t BUILTIN_COLOR_KEY = 0xFF00FF;

const float NOISE_VALUES[NOISE_TEXTURE_SIZE * NOISE_TEXTURE_SIZE] = {
    -0.572440565f, 0.197598547f,  0.575092912f,  -0.518322647f, -0.26719141f,  0.373371482f,
    0.570049047f,  0.168796256f,  -0.40046382f,  -0.727752805f, -0.899124384f, -0.234357566f,
    -0.282206804f, 0.222607225f,  0.469521672f,  0.743825138f,
};

// A mask is the opaque rectangle [Lo, Hi] of rows and columns minus the hole
// [HoleLo, HoleHi] (empty when HoleLo > HoleHi), drawn only in the columns
// [ColumnLo, ColumnHi]; every mask of the library is one such shape.
struct MASK_SHAPE {
    int Size;
    int Lo, Hi;
    int HoleLo, HoleHi;
    int ColumnLo, ColumnHi;
};

const MASK_SHAPE EDGE_MASK = {8, 2, 5, 1, 0, 0, 7};
const MASK_SHAPE STROKE_MASK = {8, 2, 5, 1, 0, 2, 2};
const MASK_SHAPE OUTLINE_B_MASK = {16, 2, 13, 6, 9, 0, 15};
const MASK_SHAPE OUTLINE_A_MASK = {16, 2, 13, 3, 12, 0, 15};

uint8_t MaskValue(const MASK_SHAPE& mask, int x, int y)
{
    auto inside = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (!inside(x, mask.Lo, mask.Hi) || !inside(y, mask.Lo, mask.Hi)) return 0;
    if (!inside(x, mask.ColumnLo, mask.ColumnHi)) return 0;
    if (inside(x, mask.HoleLo, mask.HoleHi) && inside(y, mask.HoleLo, mask.HoleHi)) return 0;
    return 255;
}

// Creates the graph of a built-in image into the entry, registered to be forgotten when deleted; the handle or -1.
int StoreBuiltinGraph(int entry, const GRAPH_CREATE_PARAM& param, const BASEIMAGE& image)
{
    int& handle = GraphicsDrawState.BuiltinTextureHandles[entry];
    handle = Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &image, nullptr, 1, 0, 0, 0);
    if (handle < 0) return handle = -1;
    Handle_SetDeleteFlagPointer(handle, &handle);
    SetGraphDiscardOnDeviceLost(handle, 1);
    return handle;
}

// Current creation settings with the set-up part of an A8R8G8B8 built-in texture. The software
// blitters draw only images of the target's own colour type: there the texture takes the screen's depth.
GRAPH_CREATE_PARAM ColorTextureParam()
{
    GRAPH_CREATE_PARAM param = {};
    Graphics_InitGraphCreateParam(&param);
    int depth = Graphics_HardwarePathUsable() || GraphicsState.ScreenColorBitDepth == 16 ? 16 : 32;
    Graphics_InitGraphSetupParams(&param.SetupParam, depth, 1, 0);
    param.SetupParam.ColorKey = BUILTIN_COLOR_KEY;
    return param;
}

// Makes an A8R8G8B8 texture whose texel (x, y) gets the four bytes texel(x, y) returns, as B, G, R, A.
template <typename TEXEL>
int MakeColorTexture(int entry, int size, TEXEL texel)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(size, size, &image) < 0) return GraphicsDrawState.BuiltinTextureHandles[entry] = -1;
    uint8_t* pixels = static_cast<uint8_t*>(image.GraphData);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            uint32_t bgra = texel(x, y);
            std::memcpy(pixels + y * image.Pitch + x * 4, &bgra, 4);
        }
    }
    int handle = StoreBuiltinGraph(entry, ColorTextureParam(), image);
    BaseImage_Free(&image);
    return handle;
}

// The plain variant is white with the mask as alpha, the premultiplied one has the mask in all four channels.
int GetMaskTexture(int firstEntry, const MASK_SHAPE& mask, int premultiplied)
{
    int entry = firstEntry + (premultiplied != 0 ? 1 : 0);
    int handle = GraphicsDrawState.BuiltinTextureHandles[entry];
    if (handle > 0) return handle;
    return MakeColorTexture(entry, mask.Size, [&](int x, int y) {
        uint32_t v = MaskValue(mask, x, y);
        uint32_t color = premultiplied != 0 ? v * 0x010101u : 0xFFFFFFu;
        return (v << 24) | color;
    });
}

} // namespace

int Graphics_GetWhiteTexture()
{
    int handle = GraphicsDrawState.BuiltinTextureHandles[WHITE_TEXTURE_ENTRY];
    if (handle > 0) return handle;
    return MakeColorTexture(WHITE_TEXTURE_ENTRY, WHITE_TEXTURE_SIZE, [](int, int) { return 0xFFFFFFFFu; });
}

int Graphics_GetFloatNoiseTexture()
{
    int& entry = GraphicsDrawState.BuiltinTextureHandles[NOISE_TEXTURE_ENTRY];
    if (entry > 0) return entry;
    BASEIMAGE image = {};
    if (BaseImage_CreateRGBAF32(NOISE_TEXTURE_SIZE, NOISE_TEXTURE_SIZE, &image) < 0) return entry = -1;
    for (int i = 0; i < NOISE_TEXTURE_SIZE * NOISE_TEXTURE_SIZE; i++) {
        float v = NOISE_VALUES[i];
        float texel[4] = {v, v, v, 1.0f};
        uint8_t* row = static_cast<uint8_t*>(image.GraphData) + (i / NOISE_TEXTURE_SIZE) * image.Pitch;
        std::memcpy(row + (i % NOISE_TEXTURE_SIZE) * sizeof(texel), texel, sizeof(texel));
    }
    GRAPH_CREATE_PARAM param = {};
    Graphics_InitGraphCreateParam(&param);
    Graphics_InitGraphSetupParams(&param.SetupParam, 32, 1, 0);
    param.SetupParam.UseColorKey = 0;
    param.SetupParam.EmptyGraphAlpha = 0;
    param.SetupParam.ChannelFloat = 1;
    param.SetupParam.ChannelCount = 4;
    param.SetupParam.ChannelBitDepth = 32;
    int handle = StoreBuiltinGraph(NOISE_TEXTURE_ENTRY, param, image);
    BaseImage_Free(&image);
    return handle;
}

int Graphics_GetAAEdgeTexture(int premultiplied) { return GetMaskTexture(EDGE_TEXTURE_ENTRY, EDGE_MASK, premultiplied); }

int Graphics_GetAAStrokeTexture(int premultiplied)
{
    return GetMaskTexture(STROKE_TEXTURE_ENTRY, STROKE_MASK, premultiplied);
}

int Graphics_GetAAOutlineTextureB(int premultiplied)
{
    return GetMaskTexture(OUTLINE_B_TEXTURE_ENTRY, OUTLINE_B_MASK, premultiplied);
}

int Graphics_GetAAOutlineTextureA(int premultiplied)
{
    return GetMaskTexture(OUTLINE_A_TEXTURE_ENTRY, OUTLINE_A_MASK, premultiplied);
}

void Graphics_MaxLuminanceColor(int r, int g, int b, uint8_t* outR, uint8_t* outG, uint8_t* outB)
{
    if (r + g + b == 0) {
        *outR = *outG = *outB = 255;
        return;
    }
    int c[3] = {r > 255 ? 255 : r, g > 255 ? 255 : g, b > 255 ? 255 : b};
    int high = 0;
    int low = 0;
    for (int i = 1; i < 3; i++) {
        if (c[i] > c[high]) high = i;
        if (c[i] < c[low]) low = i;
    }
    if (c[high] == c[low]) {
        *outR = *outG = *outB = 255;
        return;
    }
    int mid = 3 - high - low;
    int s = (c[high] - c[low]) * 255 / c[high];
    int t = (c[mid] - c[low]) * 255 / (c[high] - c[low]);
    int result[3];
    result[high] = 255;
    result[low] = 255 - s;
    result[mid] = 255 - (255 - t) * s / 255;
    *outR = static_cast<uint8_t>(result[0]);
    *outG = static_cast<uint8_t>(result[1]);
    *outB = static_cast<uint8_t>(result[2]);
}

void Graphics_FillMaxLuminanceVolume(uint8_t* texels, size_t rowPitch, size_t slicePitch)
{
    const int side = MAX_LUMINANCE_SIDE;
    for (int z = 0; z < side; z++) {
        for (int y = 0; y < side; y++) {
            uint8_t* at = texels + z * slicePitch + y * rowPitch;
            for (int x = 0; x < side; x++, at += 4) {
                Graphics_MaxLuminanceColor(2 * x, 2 * y, 2 * z, &at[2], &at[1], &at[0]);
                if (x < 8 && y < 8 && z < 8) at[0] = at[1] = at[2] = 255;
                at[3] = 255;
            }
        }
    }
}

} // namespace Harvo
