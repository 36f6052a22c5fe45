// Built-in textures on the running back-end: every getter's texture read back
// through a copy of the test's own (the software image on the software
// renderer) and compared texel by texel with the mask the test builds from the
// rows and columns each texture is meant to cover.
#include "../Draw/HvDrawTestSupport.h"

#include "HvBaseImage.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsGraph.h"

#include <cstring>

using namespace Harvo;

namespace HarvoTest {

namespace {

// Gives the Direct3D 11 texture of the graph's first tile, or null when the record, its shared
// image or its tiles are absent. The order of the tests matters, since each one guards the
// dereference in the next and Tiles[0] needs a tile count above 0. The reference stays with the
// graph, so callers do not release it.
ID3D11Texture2D* GraphTexture(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr || record->SharedImage->TileCount == 0) return nullptr;
    GRAPH_TEXTURE_D3D11* texture = Graphics_D3D11_TileTexture(&record->SharedImage->Tiles[0]);
    return texture != nullptr ? texture->Texture : nullptr;
}

// Level 0 of a texture as raw bytes, rows Pitch bytes apart.
struct TEXELS {
    D3D11_TEXTURE2D_DESC Desc = {};
    size_t Pitch = 0;
    std::vector<uint8_t> Bytes;
};

// The CPU cannot normally map a texture made for drawing, so level 0 is copied to a staging
// texture and read from there. When creating or mapping that copy fails, Bytes stays empty but
// Desc is already filled in, so a caller that needs just the format can still use the result.
TEXELS ReadTexels(ID3D11Texture2D* texture)
{
    TEXELS out;
    D3D11Texture2D_GetDesc(texture, &out.Desc);
    D3D11_TEXTURE2D_DESC copy = out.Desc;
    // A staging texture must have no bind flags and needs CPU read access. One level is enough
    // because just subresource 0 is copied.
    copy.MipLevels = 1;
    copy.Usage = D3D11_USAGE_STAGING;
    copy.BindFlags = 0;
    copy.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    copy.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    if (D3D11Device_CreateTexture2D(&copy, nullptr, &staging) < 0) return out;
    D3D11DeviceContext_CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (D3D11DeviceContext_Map(staging, 0, D3D11_MAP_READ, 0, &mapped) >= 0) {
        const uint8_t* data = static_cast<const uint8_t*>(mapped.pData);
        // The driver may pad rows, so RowPitch can exceed the width times the texel size. It is
        // kept with the bytes, and readers step from row to row with it.
        out.Pitch = mapped.RowPitch;
        // The bytes are copied out before Unmap, which makes the mapped pointer invalid.
        out.Bytes.assign(data, data + out.Pitch * out.Desc.Height);
        D3D11DeviceContext_Unmap(staging, 0);
    }
    D3D11Texture2D_Release(staging);
    return out;
}

struct RGBA {
    int R, G, B, A;
    bool operator==(const RGBA& o) const { return R == o.R && G == o.G && B == o.B && A == o.A; }
};

std::ostream& operator<<(std::ostream& out, const RGBA& c)
{
    return out << "(" << c.R << ", " << c.G << ", " << c.B << ", " << c.A << ")";
}

IDirect3DTexture9* GraphD3D9Texture(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr || record->SharedImage->TileCount == 0) return nullptr;
    return Graphics_D3D9_TileTexture(&record->SharedImage->Tiles[0]);
}

// Level 0 of the graph's texture on the running back-end, as bytes with their pitch and the description
// of the format they are in (null when unknown).
struct GRAPH_BYTES {
    size_t Pitch = 0;
    std::vector<uint8_t> Bytes;
    COLOR_FORMAT_DESC Storage = {};
    const COLOR_FORMAT_DESC* Format = nullptr;
};

// Reads through the running API. Direct3D 9 describes its format by channel masks, from which a
// description is built, while Direct3D 11 looks one up by DXGI format. A failed step leaves Bytes
// empty or Format null, and ReadGraphColors answers either with an empty list.
GRAPH_BYTES ReadGraphBytes(int graph)
{
    GRAPH_BYTES out;
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) {
        D3D9_TEXELS read = ReadD3D9Texture(GraphD3D9Texture(graph));
        out.Pitch = static_cast<size_t>(read.Pitch);
        out.Bytes = read.Bytes;
        uint32_t masks[4] = {};
        int bits = 0;
        if (D3D9FormatMasks(read.Format, masks, &bits) &&
            BaseImage_DescribeFromMasks(&out.Storage, bits, masks[0], masks[1], masks[2], masks[3], 0, 0, 0) == 0) {
            out.Format = &out.Storage;
        }
        return out;
    }
    ID3D11Texture2D* texture = GraphTexture(graph);
    if (texture == nullptr) return out;
    TEXELS read = ReadTexels(texture);
    out.Pitch = read.Pitch;
    out.Bytes = read.Bytes;
    out.Format = Graphics_D3D11_GetDxgiColorFormat(read.Desc.Format);
    return out;
}

// The software renderer's graph: its software image's pixels decoded through the image's format.
std::vector<RGBA> ReadSoftGraphColors(int graph, int size)
{
    std::vector<RGBA> out;
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || !MemImg_IsValid(&record->SoftwareImage)) return out;
    const MEMIMG& image = record->SoftwareImage;
    if (image.Width < size || image.Height < size) return out;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            RGBA c = {};
            BaseImage_UnpackColor(image.Base->ColorFormat, MemImg_GetPixelRaw(&image, x, y), &c.R, &c.G, &c.B, &c.A);
            out.push_back(c);
        }
    }
    return out;
}

// The graph's texels decoded through the description of its texture format.
std::vector<RGBA> ReadGraphColors(int graph, int size)
{
    if (TestBackend == BACKEND_SOFT) return ReadSoftGraphColors(graph, size);
    std::vector<RGBA> out;
    GRAPH_BYTES read = ReadGraphBytes(graph);
    const COLOR_FORMAT_DESC* format = read.Format;
    if (format == nullptr || read.Bytes.empty()) return out;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // A texel narrower than four bytes fills just the low bytes, so the rest must start at
            // zero. This reader suits formats of up to four bytes a texel; the 16-byte noise
            // texels are compared from their raw bytes instead.
            uint32_t value = 0;
            std::memcpy(&value, &read.Bytes[y * read.Pitch + x * format->PixelByte], format->PixelByte);
            RGBA c = {};
            BaseImage_UnpackColor(format, value, &c.R, &c.G, &c.B, &c.A);
            out.push_back(c);
        }
    }
    return out;
}

typedef int (*MASK_GETTER)(int premultiplied);

struct MASK_CASE {
    const char* Name;
    MASK_GETTER Getter;
    int Size;
    // Index of the plain variant in BuiltinTextureHandles; the premultiplied one sits right after
    // it. The edge mask with Entry 2 therefore uses 2 and 3.
    int Entry;
    bool (*Opaque)(int x, int y);
};

// Both ends count, so In(x, 2, 5) covers four columns.
bool In(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// Opaque texels by these rules: edge 4 x 4 = 16, stroke 4 in a single column, outline B 12 x 12
// less a 4 x 4 hole = 128, and outline A a ring one texel thick, 144 - 100 = 44.
const MASK_CASE MASKS[] = {
    {"edge", Graphics_GetAAEdgeTexture, 8, 2, [](int x, int y) { return In(x, 2, 5) && In(y, 2, 5); }},
    {"stroke", Graphics_GetAAStrokeTexture, 8, 4, [](int x, int y) { return x == 2 && In(y, 2, 5); }},
    {"outline B", Graphics_GetAAOutlineTextureB, 16, 6,
     [](int x, int y) { return In(x, 2, 13) && In(y, 2, 13) && !(In(x, 6, 9) && In(y, 6, 9)); }},
    {"outline A", Graphics_GetAAOutlineTextureA, 16, 8,
     [](int x, int y) {
         bool square = In(x, 2, 13) && In(y, 2, 13);
         return square && (x == 2 || x == 13 || y == 2 || y == 13);
     }},
};

class BuiltinTexture : public DrawDevice {};

} // namespace

TEST_F(BuiltinTexture, MasksHoldTheirPatternPlainAndPremultiplied)
{
    for (const MASK_CASE& c : MASKS) {
        for (int premultiplied : {0, 1}) {
            int graph = c.Getter(premultiplied);
            ASSERT_GT(graph, 0) << c.Name;
            EXPECT_EQ(GraphicsDrawState.BuiltinTextureHandles[c.Entry + premultiplied], graph) << c.Name;
            std::vector<RGBA> texels = ReadGraphColors(graph, c.Size);
            // A failed read gives an empty list, so this also keeps the indexing below within
            // bounds.
            ASSERT_EQ(texels.size(), static_cast<size_t>(c.Size * c.Size)) << c.Name;
            for (int y = 0; y < c.Size; y++) {
                for (int x = 0; x < c.Size; x++) {
                    int v = c.Opaque(x, y) ? 255 : 0;
                    // Plain texels stay white where alpha is 0, so filtering across the border
                    // changes coverage without darkening the colour. Premultiplied texels carry
                    // the colour times alpha, which makes clear ones zero in all four channels.
                    RGBA want = premultiplied ? RGBA{v, v, v, v} : RGBA{255, 255, 255, v};
                    ASSERT_EQ(texels[y * c.Size + x], want) << c.Name << " " << premultiplied << " at " << x << ", " << y;
                }
            }
        }
    }
}

// The premultiplied variant is asked for first on purpose: the plain entry, 2, must still hold no
// handle afterwards, which shows that one request does not make both.
TEST_F(BuiltinTexture, EachVariantIsMadeOnceOnItsFirstRequest)
{
    int premultiplied = Graphics_GetAAEdgeTexture(1);
    ASSERT_GT(premultiplied, 0);
    EXPECT_LE(GraphicsDrawState.BuiltinTextureHandles[2], 0);
    int plain = Graphics_GetAAEdgeTexture(0);
    ASSERT_GT(plain, 0);
    EXPECT_NE(plain, premultiplied);
    EXPECT_EQ(Graphics_GetAAEdgeTexture(1), premultiplied);
    // A nonzero argument other than 1 selects the premultiplied variant too, and finds the handle
    // already made.
    EXPECT_EQ(Graphics_GetAAEdgeTexture(7), premultiplied);
    EXPECT_EQ(Graphics_GetAAEdgeTexture(0), plain);
}

TEST_F(BuiltinTexture, NoiseTextureHoldsTheRandomValuesAsFloats)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the noise texture serves the ambient-occlusion filter, which works only on "
                                     "Direct3D 11 (README limits)");
    static const float values[16] = {
        -0.572440565f, 0.197598547f,  0.575092912f,  -0.518322647f, -0.26719141f,  0.373371482f,
        0.570049047f,  0.168796256f,  -0.40046382f,  -0.727752805f, -0.899124384f, -0.234357566f,
        -0.282206804f, 0.222607225f,  0.469521672f,  0.743825138f,
    };
    int graph = Graphics_GetFloatNoiseTexture();
    ASSERT_GT(graph, 0);
    EXPECT_EQ(Graphics_GetFloatNoiseTexture(), graph);
    // Four 32-bit floats a texel, red first, on both back-ends.
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) {
        D3DSURFACE_DESC desc = {};
        ASSERT_NE(GraphD3D9Texture(graph), nullptr);
        ASSERT_EQ(GraphD3D9Texture(graph)->GetLevelDesc(0, &desc), S_OK);
        ASSERT_EQ(desc.Format, D3DFMT_A32B32G32R32F);
    } else {
        ASSERT_NE(GraphTexture(graph), nullptr);
        ASSERT_EQ(ReadTexels(GraphTexture(graph)).Desc.Format, DXGI_FORMAT_R32G32B32A32_FLOAT);
    }
    GRAPH_BYTES read = ReadGraphBytes(graph);
    ASSERT_FALSE(read.Bytes.empty());
    for (int i = 0; i < 16; i++) {
        float texel[4];
        // Value i sits in row i / 4, column i % 4. Value 6, for example, is read at one pitch plus
        // 2 x 16 = 32 bytes.
        std::memcpy(texel, &read.Bytes[(i / 4) * read.Pitch + (i % 4) * sizeof(texel)], sizeof(texel));
        // Red, green and blue repeat the same value. Exact comparison works because 32-bit floats
        // are stored without conversion.
        for (int channel = 0; channel < 3; channel++) EXPECT_EQ(texel[channel], values[i]) << i;
        EXPECT_EQ(texel[3], 1.0f) << i;
    }
}

TEST_F(BuiltinTexture, ANewDeviceMakesTheTexturesAgainWithTheSamePixels)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer has no Direct3D device to make again (README limits)");
    int white = Graphics_GetWhiteTexture();
    int stroke = Graphics_GetAAStrokeTexture(0);
    int noise = Graphics_GetFloatNoiseTexture();
    ASSERT_GT(white, 0);
    ASSERT_GT(stroke, 0);
    ASSERT_GT(noise, 0);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    // The old handles must stop resolving, and the table entries must be back at -1, or the
    // getters would go on handing out graphs that died with the old device.
    for (int graph : {white, stroke, noise}) EXPECT_EQ(Graphics_GetGraphRecord(graph, 0), nullptr);
    for (int entry : {0, 1, 4}) EXPECT_EQ(GraphicsDrawState.BuiltinTextureHandles[entry], -1);
    int again = Graphics_GetAAStrokeTexture(0);
    ASSERT_GT(again, 0);
    std::vector<RGBA> texels = ReadGraphColors(again, 8);
    ASSERT_EQ(texels.size(), 64u);
    // Row 3 crosses the stroke: column 2 is opaque, while its neighbour in column 3 is white with
    // alpha 0.
    EXPECT_EQ(texels[3 * 8 + 2], (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(texels[3 * 8 + 3], (RGBA{255, 255, 255, 0}));
    EXPECT_GT(Graphics_GetWhiteTexture(), 0);
    EXPECT_GT(Graphics_GetFloatNoiseTexture(), 0);
}

} // namespace HarvoTest
