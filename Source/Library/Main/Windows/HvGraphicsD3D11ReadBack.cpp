// Direct3D 11 read-back: one subresource of a texture copied (resolved first
// when multisampled) into a mapped staging texture and described as a
// BASEIMAGE view; on it the lock of the draw target, the pixel queries of the
// draw screen and the lock and unlock of a graph's pixels. Owns the staging
// texture of the open draw-target lock.
// Calls: ../HvGraphicsGraph, ../HvGraphicsGraphCopy, ../HvGraphicsPixel, HvD3D11Wrap,
// HvD3D11WrapContext, HvGraphicsD3D11Format, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11Target, HvGraphicsD3D11Texture, HvGraphicsD3D11Upload,
// HvGraphicsWin; reads the records of HvGraphicsD3D11, HvGraphicsD3D11Present.
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphics.h"
#include "../HvGraphicsPixel.h"
#include "../HvLog.h"
#include "../HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

// The staging texture of the open draw-target lock; null when none is open.
ID3D11Texture2D* DrawTargetStaging = nullptr;

// Shared exit for the steps that run once a texture may exist: it logs the message, gives back
// whichever of the two textures was made, and always returns -1 so the caller can return its
// result directly.
int ReadBackFail(const wchar_t* message, ID3D11Texture2D*& intermediate, ID3D11Texture2D*& staging)
{
    Log_AddTextW(message);
    D3D11_ReleaseObject(intermediate, D3D11Texture2D_Release);
    D3D11_ReleaseObject(staging, D3D11Texture2D_Release);
    return -1;
}

// Takes only the pixel format from the source; size comes from the caller and everything else is
// reset to one level, one slice, one sample. Bind, CPU access and misc flags stay zero, which
// matters because the same description is later turned into a staging one, and Direct3D 11 refuses
// bind flags on staging textures.
D3D11_TEXTURE2D_DESC SingleLevelDesc(const D3D11_TEXTURE2D_DESC& from, int width, int height)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = from.Format;
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    return desc;
}

// Adapts the backend table's signature; the two unnamed integers are dropped.
int LockDrawTargetBody(const RECT* rect, BASEIMAGE* view, int, GRAPH_HANDLE* graph, int face, int mipLevel, int,
                       int tileIndex)
{
    return Graphics_D3D11_LockDrawTarget(rect, view, graph, face, mipLevel, tileIndex);
}

// Hands the colour back both through the optional pointer and as the return value, so a caller may
// pass null and use only the latter.
VEC4 GetPixelFBody(VEC4* result, int x, int y)
{
    VEC4 color = Graphics_D3D11_GetPixelF(x, y);
    if (result != nullptr) *result = color;
    return color;
}

} // namespace

// On success the staging texture stays mapped and belongs to the caller, who must pass it to
// Graphics_D3D11_ReleaseReadBackTexture; view->GraphData points into that mapping and dies with
// it. On failure the result is -1, *staging is null and the view is left untouched.
int Graphics_D3D11_ReadBackTexture(ID3D11Texture2D* texture, int arraySlice, int mipLevel, const RECT* rect,
                                   BASEIMAGE* view, ID3D11Texture2D** staging)
{
    *staging = nullptr;
    ID3D11Texture2D* intermediate = nullptr;
    ID3D11Texture2D* copy = nullptr;
    if (texture == nullptr || !D3D11_IsDeviceCreated()) return -1;
    Graphics_D3D11_StateCache_Flush();
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(texture, &desc);
    const COLOR_FORMAT_DESC* format = Graphics_D3D11_GetDxgiColorFormat(desc.Format);
    // Without a format entry there is no PixelByte to compute the view's start address from.
    if (format == nullptr) return -1;
    int width = static_cast<int>(desc.Width), height = static_cast<int>(desc.Height);
    if (mipLevel > 0) Graphics_GetMipLevelSize(width, height, mipLevel, &width, &height);
    // The view must not reach past the level's rows.
    RECT r = rect != nullptr ? *rect : RECT{0, 0, width, height};
    // Right and bottom are exclusive: on a 64x64 level, right = 64 passes and 65 fails. An empty
    // rectangle (left equal to right) passes and gives a view of width 0. Nothing has been created
    // yet, so a plain return is enough here.
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height || r.left > r.right || r.top > r.bottom) {
        return -1;
    }
    const D3D11_TEXTURE2D_DESC level = SingleLevelDesc(desc, width, height);
    // CopyResource below needs source and destination to match in size, levels, slices and
    // samples. A texture with more than one of any of these therefore goes through a single-level
    // default texture first; a plain one is copied straight to staging.
    if (desc.SampleDesc.Count > 1 || desc.MipLevels > 1 || desc.ArraySize > 1) {
        if (D3D11Device_CreateTexture2D(&level, nullptr, &intermediate) < 0) {
            intermediate = nullptr;
            return ReadBackFail(L"ダウンサンプリング用テクスチャの作成に失敗しました\n", intermediate, copy);
        }
        // Subresources are numbered level first, then slice: level 1 of slice 2 in a texture with
        // 3 levels is 1 + 2 * 3 = 7.
        UINT subresource = static_cast<UINT>(mipLevel + arraySlice * static_cast<int>(desc.MipLevels));
        // A plain region copy cannot change the sample count, so multisampled sources have to be
        // resolved instead.
        if (desc.SampleDesc.Count > 1) {
            D3D11DeviceContext_ResolveSubresource(intermediate, 0, texture, subresource, desc.Format);
        } else {
            D3D11DeviceContext_CopySubresourceRegion(intermediate, 0, 0, 0, 0, texture, subresource, nullptr);
        }
    }
    D3D11_TEXTURE2D_DESC stagingDesc = level;
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (D3D11Device_CreateTexture2D(&stagingDesc, nullptr, &copy) < 0) {
        copy = nullptr;
        return ReadBackFail(L"描画対象バッファ読み取り用のテクスチャの作成に失敗しました\n", intermediate, copy);
    }
    D3D11DeviceContext_CopyResource(copy, intermediate != nullptr ? intermediate : texture);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Mapping for read without the do-not-wait flag blocks until the GPU has finished the copy, so
    // the pixels are complete when this returns, at the price of a stall.
    if (D3D11DeviceContext_Map(copy, 0, D3D11_MAP_READ, 0, &mapped) < 0 || mapped.pData == nullptr) {
        return ReadBackFail(L"描画対象バッファ読み取り用のテクスチャのマッピングに失敗しました\n", intermediate, copy);
    }
    // The staging texture now holds its own copy of the pixels, so the intermediate one is no
    // longer needed.
    D3D11_ReleaseObject(intermediate, D3D11Texture2D_Release);
    *view = BASEIMAGE{};
    view->ColorData = *format;
    view->Width = r.right - r.left;
    view->Height = r.bottom - r.top;
    view->Pitch = static_cast<int>(mapped.RowPitch);
    // The view starts at the rectangle's corner, not at the level's. With left = 10, top = 2, 4
    // bytes per pixel and a row pitch of 1024, the offset is 40 + 2048 = 2088 bytes.
    view->GraphData = static_cast<uint8_t*>(mapped.pData) + static_cast<size_t>(r.left) * format->PixelByte +
                      static_cast<size_t>(r.top) * mapped.RowPitch;
    *staging = copy;
    return 0;
}

// Ends what Graphics_D3D11_ReadBackTexture began. Null is accepted and does nothing, which lets
// the draw-target unlock run with no lock open.
int Graphics_D3D11_ReleaseReadBackTexture(ID3D11Texture2D* staging)
{
    if (staging == nullptr) return 0;
    D3D11DeviceContext_Unmap(staging, 0);
    D3D11Texture2D_Release(staging);
    return 0;
}

// Picks the source in this order: the given graph's tile, the sub screen's texture if there is
// one, else the main back buffer. A graph without an image or with a tile index out of range
// leaves the texture null, and the read-back then fails with -1.
int Graphics_D3D11_LockDrawTarget(const RECT* rect, BASEIMAGE* view, GRAPH_HANDLE* graph, int face, int mipLevel,
                                  int tileIndex)
{
    Graphics_D3D11_StateCache_Flush();
    ID3D11Texture2D* texture = nullptr;
    RECT inTile = rect != nullptr ? *rect : RECT{};
    if (graph != nullptr) {
        const GRAPH_SHARED_IMAGE* image = graph->SharedImage;
        if (image != nullptr && tileIndex >= 0 && tileIndex < image->TileCount) {
            const GRAPH_TEXTURE_TILE* tile = &image->Tiles[tileIndex];
            // A multisampled graph that is still drawn into has its newest pixels in the multisample twin.
            int levels = image->MipLevels > 0 ? image->MipLevels : 1;
            // face * levels is the subresource of the face's level 0: face 2 with 4 levels gives
            // 8.
            Graphics_D3D11_ResolveMultiSample(tile, face * levels, Graphics_D3D11_ImageDxgiFormat(image));
            texture = Graphics_D3D11_TileTexture(tile)->Texture;
            if (rect != nullptr) inTile = Graphics_GraphRectInTile(graph, tile, *rect);
        }
    } else if (D3D11Screen.Sub.Texture != nullptr) {
        SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
        if (sub.MultiSampleTexture != nullptr) {
            D3D11DeviceContext_ResolveSubresource(sub.Texture, 0, sub.MultiSampleTexture, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
        }
        texture = sub.Texture;
    } else {
        texture = D3D11Backend.Targets[0].BackBuffer;
    }
    // Only one draw-target lock can be open. The previous staging texture must go first, because
    // the read-back overwrites DrawTargetStaging with null at once and the old texture would be
    // lost. Views from the earlier lock become invalid here, even if the new lock fails.
    Graphics_D3D11_UnlockDrawTarget();
    if (Graphics_D3D11_ReadBackTexture(texture, face, mipLevel, rect != nullptr ? &inTile : nullptr, view,
                                       &DrawTargetStaging) < 0) {
        Log_AddTextW(L"描画対象バッファのロックに失敗しました\n");
        return -1;
    }
    return 0;
}

int Graphics_D3D11_UnlockDrawTarget()
{
    Graphics_D3D11_ReleaseReadBackTexture(DrawTargetStaging);
    DrawTargetStaging = nullptr;
    return 0;
}

int Graphics_D3D11_GetPixel(int x, int y)
{
    float rgba[4];
    if (Graphics_ReadLockedPixel(x, y, rgba) < 0) return -1;
    return Graphics_PixelColorCode(rgba);
}

// Failure is reported as -1 in all four components.
VEC4 Graphics_D3D11_GetPixelF(int x, int y)
{
    float rgba[4];
    if (Graphics_ReadLockedPixel(x, y, rgba) < 0) return VEC4{-1.0f, -1.0f, -1.0f, -1.0f};
    return VEC4{rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Gives the caller a CPU buffer of the whole graph, assembled from its tiles, rather than mapped
// texture memory. With writeOnly set no pixels are read into it, yet Graphics_D3D11_UnlockGraph
// uploads the full area, so such a caller has to write every pixel it cares about.
int Graphics_D3D11_LockGraph(GRAPH_HANDLE* graph, const COLOR_FORMAT_DESC** format, int writeOnly)
{
    Graphics_D3D11_StateCache_Flush();
    const GRAPH_SHARED_IMAGE* image = graph->SharedImage;
    if (image == nullptr) return -1;
    const COLOR_FORMAT_DESC* desc = Graphics_D3D11_GetDxgiColorFormat(Graphics_D3D11_ImageDxgiFormat(image));
    if (desc == nullptr || desc->FormatKind != 0) return -1;
    const int bytes = desc->PixelByte;
    // Rows are packed without padding: a graph 500 wide at 4 bytes per pixel has a pitch of 2000.
    const int pitch = bytes * graph->Width;
    uint8_t* copy = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(pitch) * graph->Height, HV_HERE));
    if (copy == nullptr) {
        Log_AddTextW(L"ロック用テンポラリイメージ格納用メモリの確保に失敗しました\n");
        return -1;
    }
    graph->LockImage = copy;
    graph->LockPitch = pitch;
    if (!writeOnly) {
        for (int i = 0; i < graph->DrawInfoCount; i++) {
            const GRAPH_DRAW_INFO& piece = graph->DrawInfo[i];
            GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(piece.Tile);
            BASEIMAGE view = {};
            ID3D11Texture2D* staging = nullptr;
            // A graph still drawn into has its newest pixels in the multisample twin, as for the draw-target lock.
            Graphics_D3D11_ResolveMultiSample(piece.Tile, 0, Graphics_D3D11_ImageDxgiFormat(image));
            if (t == nullptr || Graphics_D3D11_ReadBackTexture(t->Texture, 0, 0, nullptr, &view, &staging) < 0) {
                // LockImage was already set above, so it must be cleared with the free; otherwise
                // the unlock would upload and free the buffer again. A failed read-back leaves no
                // staging texture to release.
                Memory_Free(copy);
                graph->LockImage = nullptr;
                return -1;
            }
            // Copied row by row because the mapped pitch is the driver's and can differ from the
            // packed one. A piece with DrawX = 256 and DrawY = 0 in the 2000-byte pitch above puts
            // its row 3 at 3 * 2000 + 256 * 4 = 7024.
            for (int y = 0; y < piece.Height; y++) {
                const uint8_t* from = static_cast<const uint8_t*>(view.GraphData) +
                                      static_cast<size_t>(piece.SrcY + y) * view.Pitch +
                                      static_cast<size_t>(piece.SrcX) * bytes;
                uint8_t* to = copy + static_cast<size_t>(piece.DrawY + y) * pitch + static_cast<size_t>(piece.DrawX) * bytes;
                memcpy(to, from, static_cast<size_t>(piece.Width) * bytes);
            }
            Graphics_D3D11_ReleaseReadBackTexture(staging);
        }
    }
    if (format != nullptr) *format = desc;
    return 0;
}

// Writes the locked buffer back and ends the lock. The upload happens after any lock, as the graph
// keeps no record of whether it was for reading only. A graph that isn't locked returns 0, though
// the vertex batch is still flushed.
int Graphics_D3D11_UnlockGraph(GRAPH_HANDLE* graph)
{
    Graphics_Platform_FlushVertexBatch(0);
    if (graph->LockImage == nullptr) return 0;
    BASEIMAGE image = {};
    const COLOR_FORMAT_DESC* desc = Graphics_D3D11_GetDxgiColorFormat(Graphics_D3D11_ImageDxgiFormat(graph->SharedImage));
    int result = -1;
    if (desc != nullptr) {
        image.ColorData = *desc;
        image.Width = graph->Width;
        image.Height = graph->Height;
        image.Pitch = graph->LockPitch;
        image.GraphData = graph->LockImage;
        const RECT whole = {0, 0, graph->Width, graph->Height};
        // Through the graph's own draw tiles: a part of a larger image lies at an offset in the image's tiles.
        result = Graphics_D3D11_CopyBaseImageToGraph(&whole, 0, 0, graph->Header.Handle, &image, nullptr, 0, 0, 0, 0);
    }
    // Freed whether or not the upload succeeded, so the lock is over even when -1 is returned, and
    // a second unlock does nothing.
    Memory_Free(graph->LockImage);
    graph->LockImage = nullptr;
    return result < 0 ? -1 : 0;
}

// Two entries go through the adapters above, whose signatures differ from the functions they call;
// the others are entered directly.
void Graphics_D3D11_FillReadBackBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->LockDrawTarget = LockDrawTargetBody;
    b->UnlockDrawTarget = Graphics_D3D11_UnlockDrawTarget;
    b->GetPixel = Graphics_D3D11_GetPixel;
    b->GetPixelF = GetPixelFBody;
    b->LockGraph = Graphics_D3D11_LockGraph;
    b->UnlockGraph = Graphics_D3D11_UnlockGraph;
}

} // namespace Harvo
