// Shared by the graph-texture tests: graph textures read back through a
// copy of the test's own on the running back-end, decoded through the format's description,
// and the test pattern the graphs are made from.
#pragma once

#include "../Draw/HvDrawTestSupport.h"

#include "HvBaseImage.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsGraph.h"

#include <cstring>
#include <ostream>
#include <vector>

namespace HarvoTest {

using namespace Harvo;

struct RGBA {
    int R, G, B, A;
};

inline bool operator==(const RGBA& a, const RGBA& b)
{
    return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A;
}

inline std::ostream& operator<<(std::ostream& out, const RGBA& c)
{
    return out << "(" << c.R << ", " << c.G << ", " << c.B << ", " << c.A << ")";
}

// One level of a single-sampled texture, decoded through the format's description, read independently of
// the library's read-back.
struct TEXELS {
    int Width = 0, Height = 0;
    std::vector<RGBA> Pixels;
    RGBA At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Copies one level of `texture` into a staging texture of the test's own and hands `read` its mapping.
// A block-compressed level below 4 texels cannot have a staging texture of its size, so `whole` copies it
// into one of the texture's full size and levels instead.
template <class READ>
void ReadStaged(ID3D11Texture2D* texture, int level, bool whole, READ read)
{
    Graphics_Platform_FlushVertexBatch(0);
    D3D11_TEXTURE2D_DESC copy = {};
    D3D11Texture2D_GetDesc(texture, &copy);
    if (!whole) {
        copy.Width = copy.Width >> level > 0 ? copy.Width >> level : 1;
        copy.Height = copy.Height >> level > 0 ? copy.Height >> level : 1;
        copy.MipLevels = 1;
        copy.ArraySize = 1;
        copy.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
        copy.MiscFlags = 0;
    }
    copy.Usage = D3D11_USAGE_STAGING;
    copy.BindFlags = 0;
    copy.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    if (D3D11Device_CreateTexture2D(&copy, nullptr, &staging) < 0) return;
    const UINT sub = whole ? static_cast<UINT>(level) : 0;
    D3D11DeviceContext_CopySubresourceRegion(staging, sub, 0, 0, 0, texture, level, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (D3D11DeviceContext_Map(staging, sub, D3D11_MAP_READ, 0, &mapped) >= 0) {
        read(mapped);
        D3D11DeviceContext_Unmap(staging, sub);
    }
    D3D11Texture2D_Release(staging);
}

inline TEXELS ReadLevel(ID3D11Texture2D* texture, int level = 0)
{
    TEXELS out;
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(texture, &desc);
    const COLOR_FORMAT_DESC* format = Graphics_D3D11_GetDxgiColorFormat(desc.Format);
    if (format == nullptr) return out;
    ReadStaged(texture, level, false, [&](const D3D11_MAPPED_SUBRESOURCE& mapped) {
        out.Width = desc.Width >> level > 0 ? static_cast<int>(desc.Width >> level) : 1;
        out.Height = desc.Height >> level > 0 ? static_cast<int>(desc.Height >> level) : 1;
        for (int y = 0; y < out.Height; y++) {
            const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch;
            for (int x = 0; x < out.Width; x++) {
                uint32_t value = 0;
                memcpy(&value, row + static_cast<size_t>(x) * format->PixelByte, format->PixelByte);
                RGBA c = {};
                BaseImage_UnpackColor(format, value, &c.R, &c.G, &c.B, &c.A);
                if (format->AlphaWidth == 0) c.A = 255;
                out.Pixels.push_back(c);
            }
        }
    });
    return out;
}

// A single-level (or mip-mapped) B8G8R8A8 texture of the test's own.
inline ID3D11Texture2D* MakeTexture(int width, int height, int levels)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = levels;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    return D3D11Device_CreateTexture2D(&desc, nullptr, &texture) < 0 ? nullptr : texture;
}

inline GRAPH_TEXTURE_D3D11* FirstTexture(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr || record->SharedImage->TileCount == 0) return nullptr;
    return Graphics_D3D11_TileTexture(&record->SharedImage->Tiles[0]);
}

// The Direct3D 9 texture of the graph's first tile, or null.
inline IDirect3DTexture9* FirstD3D9Texture(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr || record->SharedImage->TileCount == 0) return nullptr;
    return Graphics_D3D9_TileTexture(&record->SharedImage->Tiles[0]);
}

// The description of a Direct3D 9 colour format of 16 or 32 bits, built from its masks; false for another.
inline bool DescribeD3D9Format(D3DFORMAT d3dFormat, COLOR_FORMAT_DESC* format)
{
    uint32_t masks[4] = {};
    int bits = 0;
    if (!D3D9FormatMasks(d3dFormat, masks, &bits)) return false;
    return BaseImage_DescribeFromMasks(format, bits, masks[0], masks[1], masks[2], masks[3], 0, 0, 0) == 0;
}

// The format of the graph's first texture on the running back-end, described into storage; null when unknown.
inline const COLOR_FORMAT_DESC* GraphTextureFormat(int graph, COLOR_FORMAT_DESC* storage)
{
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) {
        IDirect3DTexture9* texture = FirstD3D9Texture(graph);
        D3DSURFACE_DESC desc = {};
        if (texture == nullptr || texture->GetLevelDesc(0, &desc) != S_OK) return nullptr;
        return DescribeD3D9Format(desc.Format, storage) ? storage : nullptr;
    }
    GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
    if (t == nullptr || t->Texture == nullptr) return nullptr;
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(t->Texture, &desc);
    return Graphics_D3D11_GetDxgiColorFormat(desc.Format);
}

inline TEXELS ReadD3D9Level(IDirect3DTexture9* texture, int level = 0)
{
    TEXELS out;
    D3D9_TEXELS raw = ReadD3D9Texture(texture, level);
    COLOR_FORMAT_DESC format = {};
    if (raw.Bytes.empty() || !DescribeD3D9Format(raw.Format, &format)) return out;
    out.Width = raw.Width;
    out.Height = raw.Height;
    for (int y = 0; y < raw.Height; y++) {
        for (int x = 0; x < raw.Width; x++) {
            uint32_t value = 0;
            memcpy(&value, &raw.Bytes[static_cast<size_t>(y) * raw.Pitch + static_cast<size_t>(x) * format.PixelByte],
                   format.PixelByte);
            RGBA c = {};
            BaseImage_UnpackColor(&format, value, &c.R, &c.G, &c.B, &c.A);
            if (format.AlphaWidth == 0) c.A = 255;
            out.Pixels.push_back(c);
        }
    }
    return out;
}

// The software image a graph shares with the graphs cut from the same image (its "texture" on the
// software renderer); null when there is none.
inline const MEMIMG* SoftwareTexture(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr) return nullptr;
    const MEMIMG* image = &record->SharedImage->SoftwareImage;
    return MemImg_IsValid(image) ? image : nullptr;
}

inline TEXELS ReadSoftwareTexture(const MEMIMG* image)
{
    TEXELS out;
    if (image == nullptr) return out;
    out.Width = image->Width;
    out.Height = image->Height;
    const COLOR_FORMAT_DESC* format = image->Base->ColorFormat;
    for (int y = 0; y < out.Height; y++) {
        for (int x = 0; x < out.Width; x++) {
            RGBA c = {};
            BaseImage_UnpackColor(format, MemImg_GetPixelRaw(image, x, y), &c.R, &c.G, &c.B, &c.A);
            if (format->AlphaWidth == 0) c.A = 255;
            out.Pixels.push_back(c);
        }
    }
    return out;
}

inline TEXELS ReadGraph(int graph)
{
    if (TestBackend == BACKEND_SOFT) return ReadSoftwareTexture(SoftwareTexture(graph));
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) return ReadD3D9Level(FirstD3D9Texture(graph));
    GRAPH_TEXTURE_D3D11* t = FirstTexture(graph);
    return t != nullptr && t->Texture != nullptr ? ReadLevel(t->Texture) : TEXELS{};
}

// The colour as the graph's texture format stores it (render targets follow the screen's 16-bit depth;
// on the software renderer, the format of its software image).
inline RGBA Stored(int graph, RGBA c)
{
    COLOR_FORMAT_DESC storage = {};
    const COLOR_FORMAT_DESC* format =
        TestBackend == BACKEND_SOFT ? SoftwareTexture(graph)->Base->ColorFormat : GraphTextureFormat(graph, &storage);
    RGBA out = {};
    if (format == nullptr) return out;
    BaseImage_UnpackColor(format, BaseImage_PackColor(format, c.R, c.G, c.B, c.A), &out.R, &out.G, &out.B, &out.A);
    if (format->AlphaWidth == 0) out.A = 255;
    return out;
}

// The colour of pixel (x, y) of the test pattern; never black, the colour key of loaded files.
inline RGBA Pattern(int x, int y)
{
    return RGBA{(x * 5) & 0xFF, (y * 7) & 0xFF, (x + y) % 255 + 1, 255};
}

inline BASEIMAGE MakePattern(int width, int height)
{
    BASEIMAGE image = {};
    BaseImage_CreateARGB8(width, height, &image);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            RGBA c = Pattern(x, y);
            BaseImage_SetPixelRGBA(&image, x, y, c.R, c.G, c.B, c.A);
        }
    }
    return image;
}

inline int MakePatternGraph(int width, int height)
{
    BASEIMAGE image = MakePattern(width, height);
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 0, 0);
    BaseImage_Free(&image);
    return graph;
}

} // namespace HarvoTest
