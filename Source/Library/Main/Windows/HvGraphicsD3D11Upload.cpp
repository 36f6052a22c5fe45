// Direct3D 11 texture image transfer: the walk of an image rectangle over a
// graph's tiles, the two uploads that convert pixels into a tile's texture
// (with edge duplication, or with CPU-built mip levels), the common transfer
// buffer the main thread converts into, and the copy of a screen rectangle
// into a graph. Owns D3D11_TRANSFER_BUFFER D3D11Transfer.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Format,
// HvGraphicsD3D11Present, HvGraphicsD3D11Target, HvGraphicsD3D11Texture, HvGraphicsWin,
// ../HvASyncLoad, ../HvBaseImageConvert, ../HvBaseImageCopy, ../HvBaseImageMip, ../HvGraphicsGraph,
// ../HvGraphicsGraphCopy, ../HvGraphicsPixel, ../HvModelRender; reads the records of
// HvGraphicsD3D11, ../HvBaseImage.
#include "HvGraphicsD3D11Texture.h"
#include "../HvASyncLoad.h"
#include "../HvGraphics.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvModel.h"

#include <cstring>

namespace Harvo {

namespace {

struct D3D11_TRANSFER_BUFFER {
    uint8_t* Data;
    uint32_t Size;
};

D3D11_TRANSFER_BUFFER D3D11Transfer;

const int CUBE_FACES = 6;

int IsBlockKind(int kind)
{
    return kind >= 1 && kind <= 7;
}

// Kinds 2 and 4 are expanded by the caller before they get here.
int IsCompressedUpload(const BASEIMAGE* color)
{
    int kind = color->ColorData.FormatKind;
    return kind == 1 || kind == 3 || kind == 5 || kind == 6 || kind == 7;
}

int SurfaceCount(const GRAPH_SHARED_IMAGE* image)
{
    return image->Format.CubeMap ? CUBE_FACES : 1;
}

// A conversion buffer: private on a loader thread (freed by the caller), the common one on the main thread.
uint8_t* TakeBuffer(uint32_t size, int onWorker, const wchar_t* failure)
{
    if (onWorker) {
        void* block = Memory_Alloc(size, HV_HERE);
        if (block == nullptr) Log_AddTextW(failure);
        return static_cast<uint8_t*>(block);
    }
    if (Graphics_D3D11_Texture_SetupCommonBuffer(size) < 0) return nullptr;
    return D3D11Transfer.Data;
}

void GiveBackBuffer(uint8_t* buffer, int onWorker)
{
    if (onWorker) Memory_Free(buffer);
}

// Converts the source rectangle of the given pixels into the buffer at (0, 0).
void ConvertPixels(uint8_t* buffer, int pitch, const COLOR_FORMAT_DESC* format, const GRAPH_SHARED_IMAGE* image,
                   const uint8_t* colorPixels, int colorPitch, const BASEIMAGE* color, const uint8_t* alphaPixels,
                   const BASEIMAGE* alpha, const RECT* source, int option, int transparent)
{
    int keyToAlpha = transparent && format->AlphaWidth != 0 && alphaPixels == nullptr;
    BaseImage_ConvertBlt(buffer, pitch, format, colorPixels, colorPitch, &color->ColorData, alphaPixels,
                         alpha != nullptr ? alpha->Pitch : 0, alpha != nullptr ? &alpha->ColorData : nullptr,
                         POINT{0, 0}, source, 0, keyToAlpha, image->ColorKey, BaseImageState.DitherMode, 0, option, 0,
                         0);
}

// Converts the source rectangle of one surface into the buffer at (0, 0).
void ConvertSurface(uint8_t* buffer, int pitch, const COLOR_FORMAT_DESC* format, const GRAPH_SHARED_IMAGE* image,
                    const BASEIMAGE* color, const BASEIMAGE* alpha, int surface, const RECT* source, int option,
                    int transparent)
{
    const uint8_t* colorPixels =
        static_cast<const uint8_t*>(color->GraphData) + static_cast<size_t>(surface) * color->Pitch * color->Height;
    const uint8_t* alphaPixels = nullptr;
    if (alpha != nullptr && alpha->GraphData != nullptr) {
        alphaPixels =
            static_cast<const uint8_t*>(alpha->GraphData) + static_cast<size_t>(surface) * alpha->Pitch * alpha->Height;
    }
    ConvertPixels(buffer, pitch, format, image, colorPixels, color->Pitch, color, alphaPixels, alpha, source, option,
                  transparent);
}

// Repeats the last column and row into the texel beyond them, so that filtering at the edge does not
// read undefined texels.
void DuplicateEdges(uint8_t* buffer, int pitch, int bytes, int width, int height, int right, int bottom)
{
    if (bottom) {
        memcpy(buffer + static_cast<size_t>(height) * pitch, buffer + static_cast<size_t>(height - 1) * pitch,
               static_cast<size_t>(width) * bytes);
    }
    if (bytes != 2 && bytes != 4) return;
    if (right) {
        for (int y = 0; y < height; y++) {
            uint8_t* row = buffer + static_cast<size_t>(y) * pitch;
            memcpy(row + static_cast<size_t>(width) * bytes, row + static_cast<size_t>(width - 1) * bytes, bytes);
        }
    }
    if (right && bottom) {
        uint8_t* corner = buffer + static_cast<size_t>(height) * pitch + static_cast<size_t>(width) * bytes;
        const uint8_t* from = buffer + static_cast<size_t>(height - 1) * pitch + static_cast<size_t>(width - 1) * bytes;
        memcpy(corner, from, bytes);
    }
}

// The edge of a box over whole blocks of a level of the given size, inside a texture level of limit texels:
// a box may end off the block grid only at the texture level's edge.
UINT BlockBoxEdge(int size, int limit)
{
    int blocks = (size + 3) / 4 * 4;
    return static_cast<UINT>(blocks < limit ? blocks : limit);
}

// One stored level of a block-compressed image into the top-left blocks of a texture level of the given
// size: the blocks laid out from the image's own level size (which can be smaller than the texture's,
// whose size was rounded up to whole blocks), the box kept inside the texture level.
void SendStoredBlockLevel(ID3D11Texture2D* texture, int subresource, const BASEIMAGE* color, int face, int level,
                          int levelWidth, int levelHeight, int onWorker)
{
    int w = 0, h = 0;
    int64_t at = BaseImage_BlockLevelOffset(color, face, level, &w, &h);
    D3D11_BOX box = {0, 0, 0, BlockBoxEdge(w, levelWidth), BlockBoxEdge(h, levelHeight), 1};
    UINT rowPitch = static_cast<UINT>((w + 3) / 4 * BaseImage_BlockBytes(color->ColorData.FormatKind));
    const uint8_t* pixels = static_cast<const uint8_t*>(color->GraphData) + at;
    D3D11DeviceContext_UpdateSubresource_ASync(texture, subresource, &box, pixels, rowPitch, 0, onWorker);
}

// Every stored level of every surface of a plain image whose size is the texture's, each converted from
// its own pixels into the texture's format: the first level at the image's pitch, the smaller ones in
// packed rows after it, surface after surface. A separate alpha image holds the first level only (the
// smaller levels take their alpha as a graph without one does).
int SendStoredPlainLevels(const GRAPH_SHARED_IMAGE* image, ID3D11Texture2D* texture, const BASEIMAGE* color,
                          const BASEIMAGE* alpha, const COLOR_FORMAT_DESC* format, int option, int transparent,
                          int onWorker)
{
    const int levels = image->MipLevels;
    const int bytes = format->PixelByte;
    const uint64_t size = static_cast<uint64_t>(color->Width) * static_cast<uint64_t>(bytes) *
                          static_cast<uint64_t>(color->Height);
    if (size > UINT32_MAX) return -1;
    uint8_t* buffer = TakeBuffer(static_cast<uint32_t>(size), onWorker,
                                 L"テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n");
    if (buffer == nullptr) return -1;
    const uint8_t* pixels = static_cast<const uint8_t*>(color->GraphData);
    const int withAlpha = alpha != nullptr && alpha->GraphData != nullptr;
    for (int s = 0; s < SurfaceCount(image); s++) {
        int w = color->Width, h = color->Height;
        for (int l = 0; l < levels; l++) {
            const int colorPitch = l == 0 ? color->Pitch : w * color->ColorData.PixelByte;
            const uint8_t* alphaPixels = nullptr;
            if (withAlpha && l == 0) {
                alphaPixels = static_cast<const uint8_t*>(alpha->GraphData) +
                              static_cast<size_t>(s) * alpha->Pitch * alpha->Height;
            }
            const RECT all = {0, 0, w, h};
            ConvertPixels(buffer, w * bytes, format, image, pixels, colorPitch, color, alphaPixels, alpha, &all,
                          option, transparent);
            D3D11_BOX box = {0, 0, 0, static_cast<UINT>(w), static_cast<UINT>(h), 1};
            D3D11DeviceContext_UpdateSubresource_ASync(texture, s * levels + l, &box, buffer,
                                                       static_cast<UINT>(w * bytes), 0, onWorker);
            pixels += static_cast<size_t>(colorPitch) * h;
            w = w / 2 > 0 ? w / 2 : 1;
            h = h / 2 > 0 ? h / 2 : 1;
        }
    }
    GiveBackBuffer(buffer, onWorker);
    return 0;
}

// 1 when an upload ending at end repeats its last texel beyond it: the used size ends inside the texture.
int RepeatsEdge(int used, int size, int end)
{
    return used < size && end == used ? 1 : 0;
}

// A multisampled tile is drawn into through its multisample twin, whose next resolve would lay its older
// picture over what was written into the texture: the written area goes into the twin too.
int CopyIntoMultiSample(const GRAPH_TEXTURE_TILE* tile, const RECT& area)
{
    const GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(tile);
    if (t == nullptr || t->MultiSampleTexture == nullptr || t->Texture == nullptr || t->ResourceView == nullptr ||
        t->TargetViews == nullptr || t->TargetViews[0] == nullptr) {
        return 0;
    }
    return Graphics_D3D11_SimpleTransferBlt(t->Texture, t->ResourceView, &area, t->Texture, t->TargetViews[0], &area,
                                            0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, 0);
}

int CopyIntoMultiSampleCall(ASYNC_MAIN_THREAD_CALL* call)
{
    return CopyIntoMultiSample(reinterpret_cast<const GRAPH_TEXTURE_TILE*>(call->Data[0]), AsyncLoad_CallArea(call));
}

// The same, made on the main thread for a loader thread (the device context is the main thread's).
int CopyIntoMultiSampleFrom(const GRAPH_TEXTURE_TILE* tile, const RECT& area, int onWorker)
{
    const GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(tile);
    if (t == nullptr || t->MultiSampleTexture == nullptr) return 0;
    if (!onWorker) return CopyIntoMultiSample(tile, area);
    return AsyncLoad_RunAreaCallOnMainThread(CopyIntoMultiSampleCall, tile, area);
}

// Sends one clipped piece to its tile's texture through the upload the image's level count asks for.
int UploadPiece(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE* tile, const RECT& source,
                const RECT& destination, const BASEIMAGE* color, const BASEIMAGE* alpha,
                const COLOR_FORMAT_DESC* format, int option, int transparent, int onWorker)
{
    GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(tile);
    if (t == nullptr || t->Texture == nullptr) return -1;
    if (image->MipLevels < 2) {
        if (Graphics_D3D11_BltBmpOrBaseImageToGraph3_NoMipMapBlt(
                image, &source, &destination, t->Texture, tile->TextureWidth, tile->TextureHeight, tile->Width,
                tile->Height, color, alpha, format, option, transparent, onWorker) < 0) {
            return -1;
        }
        // A multisample twin has a single level: only this upload reaches a multisampled tile.
        const RECT written = {destination.left, destination.top,
                              destination.right + RepeatsEdge(tile->Width, tile->TextureWidth, destination.right),
                              destination.bottom + RepeatsEdge(tile->Height, tile->TextureHeight, destination.bottom)};
        return CopyIntoMultiSampleFrom(tile, written, onWorker) < 0 ? -1 : 0;
    }
    return Graphics_D3D11_BltBmpOrBaseImageToGraph3_MipMapBlt(image, &source, &destination, t->Texture,
                                                              tile->TextureWidth, tile->TextureHeight, color, alpha,
                                                              format, option, transparent, onWorker);
}

} // namespace

int Graphics_D3D11_Texture_SetupCommonBuffer(uint32_t size)
{
    D3D11_TRANSFER_BUFFER& b = D3D11Transfer;
    if (b.Size >= size) return 0;
    Memory_Free(b.Data);
    b.Data = nullptr;
    b.Size = 0;
    b.Data = static_cast<uint8_t*>(Memory_Alloc(size, HV_HERE));
    if (b.Data == nullptr) {
        Log_AddTextW(L"テクスチャに画像を転送するためのメモリの確保に失敗しました[Graphics_D3D11_Texture_SetupCommonBuffer]\n");
        return -1;
    }
    b.Size = size;
    return 0;
}

int Graphics_D3D11_Texture_TerminateCommonBuffer()
{
    Memory_Free(D3D11Transfer.Data);
    D3D11Transfer.Data = nullptr;
    D3D11Transfer.Size = 0;
    return 0;
}

int Graphics_D3D11_CopyBaseImageToGraph(const RECT* source, int destX, int destY, int graph, const BASEIMAGE* color,
                                        const BASEIMAGE* alpha, int option, int transparent, int tileMode,
                                        int onWorker)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    Graphics_Platform_FlushVertexBatch(onWorker);
    // A model is drawn from the main thread only; a loader's caller has drawn a waiting one already.
    if (!onWorker) MV1_FlushInstancedDraw();
    int block = IsBlockKind(color->ColorData.FormatKind);
    int width = source->right - source->left;
    int height = source->bottom - source->top;
    if (width <= 0 || height <= 0) return 0;
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onWorker);
    if (record == nullptr || record->SharedImage == nullptr) return -1;
    const GRAPH_SHARED_IMAGE* image = record->SharedImage;
    const COLOR_FORMAT_DESC* format = Graphics_D3D11_GetDxgiColorFormat(Graphics_D3D11_ImageDxgiFormat(image));
    if (format == nullptr && !IsCompressedUpload(color)) return -1;
    auto upload = [&](const GRAPH_TEXTURE_TILE* tile, const RECT& sourceRect, const RECT& textureRect) {
        return UploadPiece(image, tile, sourceRect, textureRect, color, alpha, format, option, transparent,
                           onWorker);
    };
    return Graphics_ForEachUploadTile(record, tileMode, source, width, height, destX, destY, block, upload);
}

int Graphics_D3D11_BltBmpOrBaseImageToGraph3_NoMipMapBlt(const GRAPH_SHARED_IMAGE* image, const RECT* source,
                                                         const RECT* destination, ID3D11Texture2D* texture,
                                                         int textureWidth, int textureHeight, int usedWidth,
                                                         int usedHeight, const BASEIMAGE* color,
                                                         const BASEIMAGE* alpha, const COLOR_FORMAT_DESC* format,
                                                         int option, int transparent, int onWorker)
{
    const int compressed = IsCompressedUpload(color);
    int right = 0, bottom = 0, pitch = 0, bytes = 0;
    uint8_t* buffer = nullptr;
    if (!compressed) {
        bytes = format->PixelByte;
        right = RepeatsEdge(usedWidth, textureWidth, destination->right);
        bottom = RepeatsEdge(usedHeight, textureHeight, destination->bottom);
        pitch = (usedWidth + right) * bytes;
        uint32_t size = static_cast<uint32_t>(usedHeight + bottom) * static_cast<uint32_t>(pitch);
        buffer = TakeBuffer(size, onWorker,
                            L"テクスチャに画像を転送するためのメモリの確保に失敗しました[Graphics_D3D11_BltBmpOrBaseImageToGraph3_NoMipMapBlt]\n");
        if (buffer == nullptr) return -1;
    }
    const int whole = destination->left == 0 && destination->top == 0 && destination->right == textureWidth &&
                      destination->bottom == textureHeight;
    const int width = source->right - source->left;
    const int height = source->bottom - source->top;
    for (int s = 0; s < SurfaceCount(image); s++) {
        if (compressed && whole) {
            SendStoredBlockLevel(texture, s, color, s, 0, textureWidth, textureHeight, onWorker);
            continue;
        }
        if (compressed) {
            Log_AddTextW(L"DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
            continue;
        }
        ConvertSurface(buffer, pitch, format, image, color, alpha, s, source, option, transparent);
        DuplicateEdges(buffer, pitch, bytes, width, height, right, bottom);
        D3D11_BOX box = {static_cast<UINT>(destination->left), static_cast<UINT>(destination->top), 0,
                         static_cast<UINT>(destination->right + right), static_cast<UINT>(destination->bottom + bottom),
                         1};
        D3D11DeviceContext_UpdateSubresource_ASync(texture, s, &box, buffer, pitch, 0, onWorker);
    }
    if (buffer != nullptr) GiveBackBuffer(buffer, onWorker);
    return 0;
}

int Graphics_D3D11_BltBmpOrBaseImageToGraph3_MipMapBlt(const GRAPH_SHARED_IMAGE* image, const RECT* source,
                                                       const RECT* destination, ID3D11Texture2D* texture,
                                                       int textureWidth, int textureHeight, const BASEIMAGE* color,
                                                       const BASEIMAGE* alpha, const COLOR_FORMAT_DESC* format,
                                                       int option, int transparent, int onWorker)
{
    const int compressed = IsCompressedUpload(color);
    const int levels = image->MipLevels;
    const int whole = destination->left == 0 && destination->top == 0 && destination->right == textureWidth &&
                      destination->bottom == textureHeight;
    if (whole && compressed && color->MipMapCount >= levels) {
        for (int s = 0; s < SurfaceCount(image); s++) {
            int w = textureWidth, h = textureHeight;
            for (int l = 0; l < levels; l++) {
                SendStoredBlockLevel(texture, s * levels + l, color, s, l, w, h, onWorker);
                w = w / 2 > 0 ? w / 2 : 1;
                h = h / 2 > 0 ? h / 2 : 1;
            }
        }
        return 0;
    }
    // A plain image's own levels are laid out from its own size, so they fit a texture of that size only.
    if (whole && !compressed && color->MipMapCount >= levels && source->left == 0 && source->top == 0 &&
        color->Width == textureWidth && color->Height == textureHeight) {
        return SendStoredPlainLevels(image, texture, color, alpha, format, option, transparent, onWorker);
    }
    if (compressed) {
        Log_AddTextW(L"DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
        return 0;
    }
    int W = 1, H = 1;
    while (W < destination->right - destination->left) W *= 2;
    while (H < destination->bottom - destination->top) H *= 2;
    const int pitch = format->PixelByte * W;
    const uint32_t half = static_cast<uint32_t>(pitch) * static_cast<uint32_t>(H);
    uint8_t* buffer =
        TakeBuffer(half * 2, onWorker, L"テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n");
    if (buffer == nullptr) return -1;
    uint8_t* halves[2] = {buffer, buffer + half};
    for (int s = 0; s < SurfaceCount(image); s++) {
        int w = W, h = H;
        for (int l = 0; l < levels; l++) {
            uint8_t* level = halves[l & 1];
            if (l == 0) {
                ConvertSurface(level, pitch, format, image, color, alpha, s, source, option, transparent);
            } else {
                BaseImage_HalveForMip(format, level, pitch, halves[(l - 1) & 1], pitch, 0, 0, 0, 0, w, h);
                w = w / 2 > 0 ? w / 2 : 1;
                h = h / 2 > 0 ? h / 2 : 1;
            }
            D3D11_BOX box = {static_cast<UINT>(destination->left) >> l, static_cast<UINT>(destination->top) >> l, 0,
                             static_cast<UINT>(destination->right) >> l, static_cast<UINT>(destination->bottom) >> l,
                             1};
            if (box.left == box.right) box.right = box.left + 1;
            if (box.top == box.bottom) box.bottom = box.top + 1;
            D3D11DeviceContext_UpdateSubresource_ASync(texture, s * levels + l, &box, level, pitch, 0, onWorker);
        }
    }
    GiveBackBuffer(buffer, onWorker);
    return 0;
}

int Graphics_D3D11_GetBaseImageConvFlags(GRAPH_SHARED_IMAGE* image, int colorKind, int* colorFlag, int alphaKind,
                                         int* alphaFlag)
{
    auto mustExpand = [image](int kind) {
        if (kind < 1 || kind > 7) return 0;
        if (image == nullptr || !image->Format.Hardware) return 1;
        if (kind == 2 || kind == 4) return 1;
        static const DXGI_FORMAT native[8] = {DXGI_FORMAT_UNKNOWN,   DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_UNKNOWN,
                                              DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_UNKNOWN,   DXGI_FORMAT_BC3_UNORM,
                                              DXGI_FORMAT_BC7_UNORM, DXGI_FORMAT_BC7_UNORM_SRGB};
        return Graphics_D3D11_ImageDxgiFormat(image) != native[kind] ? 1 : 0;
    };
    if (colorFlag != nullptr) *colorFlag = mustExpand(colorKind);
    if (alphaFlag != nullptr) *alphaFlag = alphaKind < 0 ? 0 : mustExpand(alphaKind);
    return 0;
}

int Graphics_D3D11_CopyScreenRectToGraph(GRAPH_HANDLE* destination, GRAPH_HANDLE* source, int screen, int surface,
                                         int mipLevel, int left, int top, int right, int bottom, int destX,
                                         int destY)
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    const GRAPH_SHARED_IMAGE* image = destination->SharedImage;
    if (image != nullptr && image->Format.RenderTarget) {
        ID3D11Texture2D* from = nullptr;
        ID3D11ShaderResourceView* fromView = nullptr;
        if (source != nullptr && source->SharedImage != nullptr && source->SharedImage->TileCount > 0) {
            const GRAPH_SHARED_IMAGE* drawn = source->SharedImage;
            // A multisampled graph still drawn into has its newest pixels in the multisample twin.
            const int levels = drawn->MipLevels > 0 ? drawn->MipLevels : 1;
            Graphics_D3D11_ResolveMultiSample(&drawn->Tiles[0], surface * levels, Graphics_D3D11_ImageDxgiFormat(drawn));
            GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(&drawn->Tiles[0]);
            from = t->Texture;
            fromView = t->ResourceView;
        } else if (source == nullptr && D3D11Screen.Sub.Texture != nullptr) {
            SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
            if (sub.MultiSampleTexture != nullptr) {
                D3D11DeviceContext_ResolveSubresource(sub.Texture, 0, sub.MultiSampleTexture, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
            }
            from = sub.Texture;
            fromView = sub.ResourceView;
        } else if (source == nullptr) {
            from = D3D11Backend.Targets[0].BackBuffer;
            fromView = D3D11Backend.Targets[0].BackBufferSRV;
        }
        GRAPH_TEXTURE_D3D11* to = image->TileCount > 0 ? Graphics_D3D11_TileTexture(&image->Tiles[0]) : nullptr;
        if (from == nullptr || fromView == nullptr || to == nullptr || to->Texture == nullptr ||
            to->TargetViews == nullptr || to->TargetViews[0] == nullptr) {
            return 0;
        }
        RECT fromRect = {left, top, right, bottom};
        RECT toRect = {destX, destY, destX + right - left, destY + bottom - top};
        // Parts of larger images lie at an offset inside their textures.
        if (source != nullptr && source->DrawInfoCount > 0) {
            fromRect = Graphics_D3D11_MoveRect(fromRect, source->DrawInfo[0].SrcX, source->DrawInfo[0].SrcY);
        }
        if (destination->DrawInfoCount > 0) {
            toRect = Graphics_D3D11_MoveRect(toRect, destination->DrawInfo[0].SrcX, destination->DrawInfo[0].SrcY);
        }
        Graphics_D3D11_SimpleTransferBlt(from, fromView, &fromRect, to->Texture, to->TargetViews[0], &toRect, 0, 0,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        // A multisampled graph is drawn from its resolved texture, which must show the copy too.
        Graphics_D3D11_ResolveMultiSample(&image->Tiles[0], 0, Graphics_D3D11_ImageDxgiFormat(image));
        return 0;
    }
    const RECT rect = {left, top, right, bottom};
    BASEIMAGE view = {};
    if (Graphics_LockScreenPixels(&rect, &view, screen, surface, mipLevel, 1, 0) < 0) return -1;
    const RECT whole = {0, 0, view.Width, view.Height};
    Graphics_CopyBaseImageToGraph(&whole, destX, destY, destination->Header.Handle, &view, nullptr, 0, 0, 0, 0);
    Graphics_UnlockScreenPixels();
    return 0;
}

} // namespace Harvo
