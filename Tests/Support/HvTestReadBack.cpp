/*
 * Copies what Direct3D 9 has drawn or stored into ordinary memory and measures how a picture
 * departs from the expected one. Render targets can't generally be read by the processor directly,
 * so the surface and texture readers flush the pending vertex batch, copy into a system-memory
 * surface and lock that. Surfaces and graphs come back as tightly packed rows of PIXEL, the form
 * the comparison functions take. Textures keep their raw bytes, pitch and format instead, and a
 * table of channel masks covers the common formats. A failed read gives an empty result.
 */
#include "HvTestReadBack.h"

#include "HvBaseImage.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"
#include "Public/HarvoGraph.h"

#include <cstdlib>

namespace HarvoTest {

namespace {

// Alpha takes no part, and a difference equal to the tolerance still passes.
bool Near(const PIXEL& a, const PIXEL& b, int tolerance)
{
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}

// The source pattern: odd columns at full brightness, even ones black.
int Column(int x)
{
    return x % 2 == 1 ? 255 : 0;
}

} // namespace

// Checks the column pattern drawn at twice its width, on three sample rows. The picture must be at
// least 600 pixels wide and 471 high.
int CountStretchedColumnStrays(const std::vector<PIXEL>& pixels, int width, bool nearest)
{
    int strays = 0;
    // The edge columns would sample beyond the area.
    for (int d = 2; d < 600; d++) {
        double expected = Column(d / 2);
        if (!nearest) {
            // Bilinear filtering samples at pixel centres. For d = 5, u is 5.5 / 2 - 0.5 = 2.25,
            // so the value is three quarters of column 2 and one quarter of column 3: 63.75.
            // Nearest sampling would take column 2 alone, which is 0.
            double u = (d + 0.5) / 2.0 - 0.5;
            int left = static_cast<int>(u);
            expected = Column(left) * (1 - (u - left)) + Column(left + 1) * (u - left);
        }
        for (int y : {2, 200, 470}) {
            const PIXEL& p = pixels[static_cast<size_t>(y) * width + d];
            if (std::abs(p.R - expected) > 2 || std::abs(p.B - expected) > 2) strays++;
        }
    }
    return strays;
}

// The height comes from the reference, so width must not be zero and drawn must hold at least as
// many pixels.
PICTURE_DIFFERENCE ComparePictures(const std::vector<PIXEL>& drawn, const std::vector<PIXEL>& reference, int width,
                                   int tolerance)
{
    PICTURE_DIFFERENCE d;
    int height = static_cast<int>(reference.size()) / width;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const PIXEL& want = reference[static_cast<size_t>(y) * width + x];
            const PIXEL& got = drawn[static_cast<size_t>(y) * width + x];
            // Counts the reference pixels that aren't black, so a caller can tell a real match
            // from two empty pictures.
            d.Lit += want.R + want.G + want.B > 0 ? 1 : 0;
            if (Near(got, want, tolerance)) continue;
            if (d.Differing++ == 0) {
                d.FirstX = x;
                d.FirstY = y;
            }
            bool edge = false;
            // A differing pixel is put down to an edge moved by one pixel if its colour matches
            // one of the four neighbours in the reference. With a reference row of 0, 0, 255 and a
            // drawn row of 0, 255, 255, the middle pixel adds to Differing but not to OffEdge.
            const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& s : steps) {
                int nx = x + s[0], ny = y + s[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                edge = edge || Near(got, reference[static_cast<size_t>(ny) * width + nx], tolerance);
            }
            d.OffEdge += edge ? 0 : 1;
        }
    }
    return d;
}

// Expects a 32-bit format that stores blue, green and red in that byte order. The early returns
// leave *width untouched.
std::vector<PIXEL> ReadD3D9Surface(IDirect3DSurface9* surface, int* width)
{
    using namespace Harvo;
    std::vector<PIXEL> pixels;
    if (surface == nullptr) return pixels;
    // Queued vertices would otherwise be missing from the copy.
    Graphics_Platform_FlushVertexBatch(0);
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(surface, &desc);
    // GetRenderTargetData demands a system-memory surface of the same size and format as the
    // source.
    IDirect3DSurface9* system = nullptr;
    if (Direct3DDevice9_CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &system,
                                                    nullptr) != S_OK) {
        return pixels;
    }
    D3DLOCKED_RECT locked = {};
    if (Direct3DDevice9_GetRenderTargetData(surface, system) == S_OK &&
        Direct3DSurface9_LockRect(system, &locked, nullptr, D3DLOCK_READONLY) == S_OK) {
        // The fourth byte means alpha only in A8R8G8B8; other formats are reported as opaque.
        bool alpha = desc.Format == D3DFMT_A8R8G8B8;
        for (UINT y = 0; y < desc.Height; y++) {
            // Rows are stepped by pitch, which may be larger than the width times four.
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < desc.Width; x++) {
                const uint8_t* p = row + x * 4;
                pixels.push_back(PIXEL{p[2], p[1], p[0], alpha ? p[3] : 255});
            }
        }
        Direct3DSurface9_UnlockRect(system);
    }
    Direct3D9Object_Release(system);
    if (width != nullptr) *width = static_cast<int>(desc.Width);
    return pixels;
}

std::vector<PIXEL> ReadD3D9DrawTarget(int* width)
{
    return ReadD3D9Surface(Harvo::D3D9State.Targets[0], width);
}

// GetRenderTargetData accepts only render targets, so the level is first copied into one with
// StretchRect. The caller has to go by the Format returned, which may differ from the texture's
// own.
D3D9_TEXELS ReadD3D9Texture(IDirect3DTexture9* texture, int level)
{
    using namespace Harvo;
    D3D9_TEXELS out;
    IDirect3DSurface9* source = nullptr;
    if (texture == nullptr || Direct3DTexture9_GetSurfaceLevel(texture, level, &source) != S_OK) return out;
    Graphics_Platform_FlushVertexBatch(0);
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(source, &desc);
    // Formats no render target takes (16-bit ones with alpha) are widened to 8 bits a channel.
    IDirect3DSurface9* target = nullptr;
    if (Direct3DDevice9_CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                           &target, nullptr) != S_OK) {
        // Clearing the pointer makes the chain below try once more, now with the wider format.
        target = nullptr;
        desc.Format = D3DFMT_A8R8G8B8;
    }
    IDirect3DSurface9* system = nullptr;
    D3DLOCKED_RECT locked = {};
    // The chain stops at the first failing call. Surfaces not yet created stay null, which is why
    // the releases below test for it.
    bool read = (target != nullptr || Direct3DDevice9_CreateRenderTarget(desc.Width, desc.Height, desc.Format,
                                                                        D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                                                        nullptr) == S_OK) &&
                Direct3DDevice9_CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                            &system, nullptr) == S_OK &&
                Direct3DDevice9_StretchRect(source, nullptr, target, nullptr, D3DTEXF_NONE) == S_OK &&
                Direct3DDevice9_GetRenderTargetData(target, system) == S_OK &&
                Direct3DSurface9_LockRect(system, &locked, nullptr, D3DLOCK_READONLY) == S_OK;
    if (read) {
        out.Width = static_cast<int>(desc.Width);
        out.Height = static_cast<int>(desc.Height);
        out.Pitch = locked.Pitch;
        out.Format = desc.Format;
        const uint8_t* bytes = static_cast<const uint8_t*>(locked.pBits);
        // Row padding is kept, so row y starts at y * Pitch.
        out.Bytes.assign(bytes, bytes + static_cast<size_t>(locked.Pitch) * desc.Height);
        Direct3DSurface9_UnlockRect(system);
    }
    if (system != nullptr) Direct3D9Object_Release(system);
    if (target != nullptr) Direct3D9Object_Release(target);
    Direct3D9Object_Release(source);
    return out;
}

// Masks are in red, green, blue, alpha order, with zero for a missing alpha. In R5G6B5 the texel
// 0xF800 is pure red. An unlisted format returns false and leaves both outputs unchanged.
bool D3D9FormatMasks(D3DFORMAT format, uint32_t masks[4], int* bits)
{
    struct ROW {
        D3DFORMAT Format;
        int Bits;
        uint32_t Masks[4];
    };
    static const ROW rows[] = {
        {D3DFMT_A8R8G8B8, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        {D3DFMT_X8R8G8B8, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
        {D3DFMT_A8B8G8R8, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
        {D3DFMT_X8B8G8R8, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
        {D3DFMT_R5G6B5, 16, {0xF800, 0x07E0, 0x001F, 0}},
        {D3DFMT_X1R5G5B5, 16, {0x7C00, 0x03E0, 0x001F, 0}},
        {D3DFMT_A1R5G5B5, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {D3DFMT_A4R4G4B4, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    };
    for (const ROW& row : rows) {
        if (row.Format != format) continue;
        for (int i = 0; i < 4; i++) masks[i] = row.Masks[i];
        *bits = row.Bits;
        return true;
    }
    return false;
}

// Graphs of 32-bit textures keep blue, green, red and alpha in memory.
std::vector<PIXEL> ReadD3D9Graph(int graph, int* width)
{
    int w = 0, h = 0;
    Harvo::QueryGraphSize(graph, &w, &h);
    int pitch = 0;
    void* pixels = nullptr;
    const Harvo::COLOR_FORMAT_DESC* format = nullptr;
    std::vector<PIXEL> out;
    *width = 0;
    if (Harvo::LockGraphPixels(graph, &pitch, &pixels, &format, 0) != 0) return out;
    // A graph whose pixels aren't four bytes skips the loop but still reaches the unlock, ending
    // with an empty result and a width of 0.
    for (int y = 0; format->PixelByte == 4 && y < h; y++) {
        const unsigned char* row = static_cast<const unsigned char*>(pixels) + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < w; x++) out.push_back(PIXEL{row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]});
    }
    Harvo::UnlockGraphPixels(graph);
    if (!out.empty()) *width = w;
    return out;
}

} // namespace HarvoTest
