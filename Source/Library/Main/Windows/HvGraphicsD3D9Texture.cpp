// Direct3D 9 graph textures: the device objects behind each tile of a graph
// image (GRAPH_TEXTURE_D3D9: the texture, and for render targets their
// multisampled and depth surfaces) in the format its request names or its
// colour-format index takes, the image transfer into it (and into a render
// target's multisampled surface) through a system-memory surface (row by
// row with both pitches; block rows for DXT; the mip levels the image lacks
// halved from its first), colour fills, the read-back of graphs and of the
// draw target through pooled system-memory surfaces, and the release and
// re-creation of every graph's objects around a device.
// Owns D3D9_FORMAT_TABLE D3D9Formats (the pixel layout of each format).
// Calls: ../HvASyncLoad, ../HvBaseImage, ../HvBaseImageConvert,
// ../HvBaseImageCopy, ../HvBaseImageMip, ../HvGraphicsGraph,
// ../HvGraphicsGraphCopy, ../HvGraphicsGraphFormat, ../HvGraphicsPixel, ../HvGraphicsScreen, ../HvHandle,
// ../HvModelBase, ../HvModelRender, ../HvMovie, ../HvUseCLibOggTheora, HvD3D9Wrap,
// HvGraphicsD3D9, HvGraphicsD3D9Draw, HvGraphicsD3D9Draw3D,
// HvGraphicsD3D9Format, HvGraphicsD3D9Model, HvGraphicsD3D9Pool,
// HvGraphicsD3D9ShadowMap, HvGraphicsD3D9StateCache, HvGraphicsD3D9Target,
// HvGraphicsD3D9UserShader, HvSystemWin, HvThreadWin; reads the records of
// ../HvGraphics, ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "../HvModel.h"
#include "../HvMovie.h"
#include "../HvUseCLibOgg.h"
#include "../HvASyncLoad.h"
#include "../HvBaseImage.h"
#include "../HvGraphics.h"
#include "HvGraphicsD3D9Pool.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsPixel.h"
#include "../HvHandle.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvSystem.h"
#include "../HvThread.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr int CUBE_FACES = 6;

static_assert(sizeof(GRAPH_TEXTURE_D3D9) <= GRAPH_PLATFORM_TEXTURE_BYTES, "the tile's platform room holds the record");

struct FORMAT_DESC_ROW {
    D3DFORMAT Format;
    int Bits;
    uint32_t Red, Green, Blue, Alpha;
    int Channels, ChannelBits, Float;
};

const FORMAT_DESC_ROW FormatDescRows[] = {
    {D3DFMT_R5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0},
    {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0},
    {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0, 0, 0},
    {D3DFMT_A4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, 0, 0},
    {D3DFMT_X8R8G8B8, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0, 0, 0},
    {D3DFMT_A8R8G8B8, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0, 0, 0},
    {D3DFMT_X8B8G8R8, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 0, 0, 0},
    {D3DFMT_A8B8G8R8, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0, 0, 0},
    {D3DFMT_R8G8B8, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0, 0, 0},
    {D3DFMT_X4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0, 0, 0, 0},
    {D3DFMT_R3G3B2, 8, 0xE0, 0x1C, 0x03, 0, 0, 0, 0},
    {D3DFMT_A8R3G3B2, 16, 0xE0, 0x1C, 0x03, 0xFF00, 0, 0, 0},
    {D3DFMT_A2R10G10B10, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 0, 0, 0},
    {D3DFMT_A2B10G10R10, 32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, 0, 0, 0},
    {D3DFMT_A16B16G16R16, 0, 0, 0, 0, 0, 4, 16, 0},
    {D3DFMT_A16B16G16R16F, 0, 0, 0, 0, 0, 4, 16, 1},
    {D3DFMT_A32B32G32R32F, 0, 0, 0, 0, 0, 4, 32, 1},
    {D3DFMT_L8, 0, 0, 0, 0, 0, 1, 8, 0},
    {D3DFMT_A8L8, 0, 0, 0, 0, 0, 2, 8, 0},
    {D3DFMT_L16, 0, 0, 0, 0, 0, 1, 16, 0},
    {D3DFMT_R16F, 0, 0, 0, 0, 0, 1, 16, 1},
    {D3DFMT_R32F, 0, 0, 0, 0, 0, 1, 32, 1},
    {D3DFMT_G16R16, 0, 0, 0, 0, 0, 2, 16, 0},
    {D3DFMT_G16R16F, 0, 0, 0, 0, 0, 2, 16, 1},
    {D3DFMT_G32R32F, 0, 0, 0, 0, 0, 2, 32, 1},
};

constexpr int FORMAT_DESC_COUNT = sizeof(FormatDescRows) / sizeof(FormatDescRows[0]);

// The formats a graph names by number (its request's explicit format, SetRenderTargetSurfaceFormat);
// 0 names none.
const D3DFORMAT ExplicitFormats[] = {
    D3DFMT_UNKNOWN,       D3DFMT_R8G8B8,        D3DFMT_A8R8G8B8,    D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5,
    D3DFMT_X1R5G5B5,      D3DFMT_A1R5G5B5,      D3DFMT_A4R4G4B4,    D3DFMT_R3G3B2,        D3DFMT_A8R3G3B2,
    D3DFMT_X4R4G4B4,      D3DFMT_A2B10G10R10,   D3DFMT_G16R16,      D3DFMT_A8B8G8R8,      D3DFMT_X8B8G8R8,
    D3DFMT_A2R10G10B10,   D3DFMT_A16B16G16R16,  D3DFMT_R16F,        D3DFMT_G16R16F,       D3DFMT_A16B16G16R16F,
    D3DFMT_R32F,          D3DFMT_G32R32F,       D3DFMT_A32B32G32R32F};
constexpr int EXPLICIT_FORMAT_COUNT = sizeof(ExplicitFormats) / sizeof(ExplicitFormats[0]);

struct D3D9_FORMAT_TABLE {
    int DescriptionsFilled;
    COLOR_FORMAT_DESC Descriptions[FORMAT_DESC_COUNT];
};

D3D9_FORMAT_TABLE D3D9Formats;

// The pool entry of the surface the draw-target lock keeps open; -1 when none is open.
int LockedPoolEntry = -1;
// Tries of a read-back to get a pooled surface, 1 ms apart, before it gives up.
constexpr int POOL_WAIT_TRIES = 1000;
// The multisample quality query: the largest count it asks about, the graph size and the quality it starts from.
constexpr int MULTISAMPLE_COUNT_MAX = 16;
constexpr int QUALITY_PROBE_SIZE = 256;
constexpr DWORD QUALITY_PROBE_START = 10000;

bool IsBlockFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

int BlockBytes(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 ? 8 : 16;
}

GRAPH_TEXTURE_D3D9* TileTexture(const GRAPH_TEXTURE_TILE* tile)
{
    return Graphics_D3D9_TileObjects(tile);
}

D3DFORMAT ImageFormat(const GRAPH_SHARED_IMAGE* image)
{
    return Graphics_D3D9_ImageFormat(image);
}

int LevelCount(const GRAPH_SHARED_IMAGE* image)
{
    return Graphics_D3D9_ImageLevelCount(image);
}

int FaceCount(const GRAPH_SHARED_IMAGE* image)
{
    return Graphics_D3D9_ImageFaceCount(image);
}

IDirect3DSurface9* TileSurface(const GRAPH_TEXTURE_D3D9* t, int face, int level, int onWorker = 0)
{
    return t != nullptr ? Graphics_D3D9_TileSurface_ASync(t, face, level, onWorker) : nullptr;
}

void UnbindTexture(IDirect3DBaseTexture9* texture)
{
    if (texture == nullptr || !Direct3DDevice9_IsCreated()) return;
    for (DWORD i = 0; i < D3D9_STAGE_COUNT; i++) {
        if (D3D9State.Textures[i] == texture) Graphics_D3D9_StateCache_SetTexture(i, nullptr);
    }
    if (D3D9State.Draw.Texture == texture) {
        D3D9State.Draw.Texture = nullptr;
        D3D9State.Draw.TextureDirty = 1;
    }
}

// Drawing into a surface of the texture (or its multisampled one) goes back to the screen first.
void ForgetTextureSurfaces(GRAPH_TEXTURE_D3D9* t)
{
    if (t->MultiSample != nullptr) Graphics_D3D9_ForgetTargetSurface(t->MultiSample);
    for (int f = 0; f < CUBE_FACES; f++) {
        IDirect3DSurface9* surface = TileSurface(t, f, 0);
        if (surface == nullptr) break;
        Graphics_D3D9_ForgetTargetSurface(surface);
        Direct3D9Object_Release(surface);
    }
}

void ReleaseDepthSurface(GRAPH_TEXTURE_D3D9* t)
{
    if (t->Depth == nullptr) return;
    Graphics_D3D9_ForgetTargetSurface(t->Depth);
    Direct3D9Object_ReleaseAndClear(t->Depth);
}

void ReleaseTileObjects(GRAPH_TEXTURE_D3D9* t)
{
    if (t == nullptr) return;
    if (Direct3DDevice9_IsCreated()) ForgetTextureSurfaces(t);
    UnbindTexture(t->Texture);
    UnbindTexture(t->Cube);
    Direct3D9Object_ReleaseAndClear(t->MultiSample);
    ReleaseDepthSurface(t);
    Direct3D9Object_ReleaseAndClear(t->Texture);
    Direct3D9Object_ReleaseAndClear(t->Cube);
}

int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    return -1;
}

// A render target's multisampled surface (when the graph asks for samples the device gives) and its own
// depth surface: needed when its sampling differs from the screen's, whose depth buffer it then cannot
// share, or when the graph asks for one. The depth surface is made anew on every call that needs it.
int CreateTargetSurfaces(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE& tile, GRAPH_TEXTURE_D3D9* t,
                         D3DFORMAT format, int onWorker)
{
    auto samples = static_cast<D3DMULTISAMPLE_TYPE>(image->Format.SampleCount);
    DWORD quality = image->Format.SampleQuality;
    if (samples != D3DMULTISAMPLE_NONE) {
        Direct3D9_FitMultiSampleTypeAndQuality_ASync(Graphics_D3D9_ImageRoleFormat(image), &samples, &quality, 0,
                                                     onWorker);
    }
    if (samples != D3DMULTISAMPLE_NONE && t->MultiSample == nullptr) {
        if (Direct3DDevice9_CreateRenderTarget_ASync(tile.TextureWidth, tile.TextureHeight, format, samples, quality,
                                                     FALSE, &t->MultiSample, nullptr, onWorker) != S_OK) {
            t->MultiSample = nullptr;
            return Fail(L"書き込み専用サーフェスの作成に失敗しました\n");
        }
        Direct3DDevice9_ColorFill_ASync(t->MultiSample, nullptr, 0, onWorker);
    }
    bool screenSampled = GraphicsState.MultiSampleCount != 0;
    bool ownDepth = screenSampled != (samples != D3DMULTISAMPLE_NONE) || image->HasDepthBuffer;
    ReleaseDepthSurface(t);
    if (!ownDepth) return 0;
    if (Direct3DDevice9_CreateDepthStencilSurface_ASync(tile.TextureWidth, tile.TextureHeight,
                                                        Graphics_D3D9_DepthFormat(image->DepthFormat), samples,
                                                        quality, FALSE, &t->Depth, nullptr, onWorker) != S_OK) {
        t->Depth = nullptr;
        return Fail(L"書き込み専用マルチサンプル深度サーフェスの作成に失敗しました\n");
    }
    return 0;
}

// Makes what the tile still lacks; a render target's faces are cleared to transparent black every time.
int CreateTileObjects(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE& tile, D3DFORMAT format,
                      int onWorker)
{
    GRAPH_TEXTURE_D3D9* t = TileTexture(&tile);
    if (t == nullptr) return -1;
    bool target = image->Format.RenderTarget != 0;
    if (target && !image->Format.CubeMap && CreateTargetSurfaces(image, tile, t, format, onWorker) < 0) return -1;
    DWORD usage = target ? D3DUSAGE_RENDERTARGET : 0;
    UINT levels = static_cast<UINT>(LevelCount(image));
    if (image->Format.CubeMap && t->Cube == nullptr &&
        Direct3DDevice9_CreateCubeTexture_ASync(tile.TextureWidth, levels, usage, format, D3DPOOL_DEFAULT, &t->Cube,
                                                nullptr, onWorker) != S_OK) {
        t->Cube = nullptr;
        return Fail(L"キューブマップテクスチャの作成に失敗しました\n");
    }
    if (!image->Format.CubeMap && t->Texture == nullptr &&
        Direct3DDevice9_CreateTexture_ASync(tile.TextureWidth, tile.TextureHeight, levels, usage, format,
                                            D3DPOOL_DEFAULT, &t->Texture, nullptr, onWorker) != S_OK) {
        t->Texture = nullptr;
        return Fail(L"テクスチャの作成に失敗しました\n");
    }
    if (!target) return 0;
    for (int f = 0; f < FaceCount(image); f++) {
        IDirect3DSurface9* surface = TileSurface(t, f, 0, onWorker);
        if (surface == nullptr) continue;
        Direct3DDevice9_ColorFill_ASync(surface, nullptr, 0, onWorker);
        Direct3D9Object_Release_ASync(surface, onWorker);
    }
    return 0;
}

const COLOR_FORMAT_DESC* FormatDescription(D3DFORMAT format)
{
    D3D9_FORMAT_TABLE& t = D3D9Formats;
    if (!t.DescriptionsFilled) {
        for (int i = 0; i < FORMAT_DESC_COUNT; i++) {
            const FORMAT_DESC_ROW& row = FormatDescRows[i];
            BaseImage_DescribeFromMasks(&t.Descriptions[i], row.Bits, row.Red, row.Green, row.Blue, row.Alpha,
                                        row.Channels, row.ChannelBits, row.Float);
        }
        t.DescriptionsFilled = 1;
    }
    // Two signed bytes are laid out as two unsigned ones.
    if (format == D3DFMT_V8U8) format = D3DFMT_A8L8;
    for (int i = 0; i < FORMAT_DESC_COUNT; i++) {
        if (FormatDescRows[i].Format == format) return &t.Descriptions[i];
    }
    return nullptr;
}

// Block rows of a compressed level: both pitches kept, never more than either side holds.
void CopyBlockRows(uint8_t* destination, int destinationPitch, const uint8_t* source, int sourcePitch, int rows,
                   int rowBytes)
{
    for (int y = 0; y < rows; y++) {
        std::memcpy(destination + static_cast<size_t>(y) * destinationPitch,
                    source + static_cast<size_t>(y) * sourcePitch, rowBytes);
    }
}

// The source piece converted into memory of the texture's format at its top-left corner.
void ConvertPixels(uint8_t* bits, int pitch, D3DFORMAT format, const GRAPH_SHARED_IMAGE* image, const BASEIMAGE* color,
                   const BASEIMAGE* alpha, const uint8_t* colorPixels, int colorPitch, const uint8_t* alphaPixels,
                   const RECT& source, int option, int transparent)
{
    if (IsBlockFormat(format)) {
        int blockBytes = BlockBytes(format);
        const uint8_t* from = colorPixels + static_cast<size_t>(source.top / 4) * colorPitch +
                              static_cast<size_t>(source.left / 4) * blockBytes;
        CopyBlockRows(bits, pitch, from, colorPitch, (source.bottom - source.top + 3) / 4,
                      (source.right - source.left + 3) / 4 * blockBytes);
        return;
    }
    const COLOR_FORMAT_DESC* desc = FormatDescription(format);
    int keyToAlpha = transparent && desc->AlphaWidth != 0 && alphaPixels == nullptr;
    BaseImage_ConvertBlt(bits, pitch, desc, colorPixels, colorPitch, &color->ColorData, alphaPixels,
                         alpha != nullptr ? alpha->Pitch : 0, alpha != nullptr ? &alpha->ColorData : nullptr,
                         POINT{0, 0}, &source, 0, keyToAlpha, image->ColorKey, BaseImageState.DitherMode, 0, option, 0,
                         0);
}

// The column and row past a piece that ends at the image's edge inside a larger texture: filled with
// copies of the image's last ones, so that linear draws sampling across the edge blend with the image
// and not with whatever the texture held.
struct EDGE_MARGIN {
    int Column, Row;
};

EDGE_MARGIN TileMargin(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE* tile, const RECT& destination)
{
    D3DFORMAT format = ImageFormat(image);
    if (LevelCount(image) != 1 || IsBlockFormat(format)) return {0, 0};
    int bytes = FormatDescription(format)->PixelByte;
    int column = (bytes == 2 || bytes == 4) && tile->Width < tile->TextureWidth && destination.right == tile->Width;
    int row = tile->Height < tile->TextureHeight && destination.bottom == tile->Height;
    return {column, row};
}

// Repeats the last column and row of a width x height piece into its margin (and the corner pixel).
void FillMargin(uint8_t* bits, int pitch, int bytes, int width, int height, EDGE_MARGIN margin)
{
    auto pixel = [&](int x, int y) { return bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes; };
    if (margin.Row) std::memcpy(pixel(0, height), pixel(0, height - 1), static_cast<size_t>(width) * bytes);
    if (!margin.Column) return;
    for (int y = 0; y < height; y++) std::memcpy(pixel(width, y), pixel(width - 1, y), bytes);
    if (margin.Row) std::memcpy(pixel(width, height), pixel(width - 1, height - 1), bytes);
}

// What a failed transfer logs: the pool lending nothing (null: no message) and a failed lock.
struct TRANSFER_TEXTS {
    const wchar_t* Borrow;
    const wchar_t* Lock;
};

const TRANSFER_TEXTS ONE_LEVEL_TEXTS = {nullptr, L"テクスチャのロックに失敗しました\n"};
const TRANSFER_TEXTS STORED_LEVEL_TEXTS = {nullptr, L"ミップマップテクスチャのロックに失敗しました\n"};
const TRANSFER_TEXTS STORED_CUBE_BLOCK_TEXTS = {nullptr, L"キューブマップミップマップテクスチャのロックに失敗しました\n"};
const TRANSFER_TEXTS MADE_LEVEL_TEXTS = {L"ミップマップテクスチャ用のメモリサーフェスの取得に失敗しました\n",
                                         L"ミップマップテクスチャのロックに失敗しました\n"};

// The source piece converted into a system-memory surface at its top-left corner, its margin filled.
int ConvertInto(IDirect3DSurface9* system, D3DFORMAT format, const GRAPH_SHARED_IMAGE* image, const BASEIMAGE* color,
                const BASEIMAGE* alpha, const uint8_t* colorPixels, int colorPitch, const uint8_t* alphaPixels,
                const RECT& source, int option, int transparent, int onWorker, const TRANSFER_TEXTS& texts,
                EDGE_MARGIN margin = {0, 0})
{
    D3DLOCKED_RECT locked = {};
    if (Direct3DSurface9_LockRect_ASync(system, &locked, nullptr, 0, onWorker) != S_OK) return Fail(texts.Lock);
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    ConvertPixels(bits, locked.Pitch, format, image, color, alpha, colorPixels, colorPitch, alphaPixels, source, option,
                  transparent);
    if (margin.Column || margin.Row) {
        FillMargin(bits, locked.Pitch, FormatDescription(format)->PixelByte, source.right - source.left,
                   source.bottom - source.top, margin);
    }
    Direct3DSurface9_UnlockRect_ASync(system, onWorker);
    return 0;
}

// A pooled system-memory object; while none is free the window is kept alive
// (on the main thread), until a quit or about a second has passed.
template <typename ACQUIRE>
int WaitForPoolEntry(ACQUIRE acquire, int onWorker)
{
    for (int tries = 0;; tries++) {
        int entry = acquire();
        if (entry >= 0 || tries >= POOL_WAIT_TRIES) return entry;
        if (!onWorker && System_DispatchWindowMessages() < 0) return entry;
        Thread_SleepFor(1);
    }
}

int WaitForPooledSurface(int width, int height, D3DFORMAT format, int onWorker)
{
    return WaitForPoolEntry([&] { return Graphics_D3D9_AcquireSysMemSurface(width, height, format, onWorker); },
                            onWorker);
}

// A piece of a tile: staged at the origin of a pooled surface of its size, then copied to its place.
int UploadStaged(IDirect3DSurface9* destination, const POINT& at, D3DFORMAT format, const GRAPH_SHARED_IMAGE* image,
                 const BASEIMAGE* color, const BASEIMAGE* alpha, const uint8_t* colorPixels, int colorPitch,
                 const uint8_t* alphaPixels, const RECT& source, int option, int transparent, int onWorker,
                 const TRANSFER_TEXTS& texts, EDGE_MARGIN margin = {0, 0})
{
    int width = source.right - source.left + margin.Column;
    int height = source.bottom - source.top + margin.Row;
    int entry = WaitForPooledSurface(width, height, format, onWorker);
    IDirect3DSurface9* system = Graphics_D3D9_SysMemSurface(entry);
    if (system == nullptr) {
        Graphics_D3D9_ReleaseSysMemSurface(entry, onWorker);
        return texts.Borrow != nullptr ? Fail(texts.Borrow) : -1;
    }
    int result = ConvertInto(system, format, image, color, alpha, colorPixels, colorPitch, alphaPixels, source, option,
                             transparent, onWorker, texts, margin);
    RECT all = {0, 0, width, height};
    if (result == 0 && Direct3DDevice9_UpdateSurface_ASync(system, &all, destination, &at, onWorker) != S_OK) {
        result = Fail(L"テクスチャへの転送に失敗しました\n");
    }
    Graphics_D3D9_ReleaseSysMemSurface(entry, onWorker);
    return result;
}

// The pitch and bytes of one stored level (a plain level 0 at the image's own pitch).
int LevelPitch(const BASEIMAGE* color, D3DFORMAT format, int level, int width)
{
    // Blocks lie packed row after row at every level (a compressed image's pitch is 0).
    if (IsBlockFormat(format)) return (width + 3) / 4 * BlockBytes(format);
    if (level == 0) return color->Pitch;
    return width * color->ColorData.PixelByte;
}

size_t LevelBytes(const BASEIMAGE* color, D3DFORMAT format, int level, int width, int height)
{
    if (IsBlockFormat(format)) return static_cast<size_t>(BaseImage_BlockLevelSize(color->ColorData.FormatKind, width, height));
    return static_cast<size_t>(LevelPitch(color, format, level, width)) * height;
}

int Half(int size)
{
    return size / 2 > 0 ? size / 2 : 1;
}

// The bytes of one face with all its stored levels, block levels each from its own size.
size_t FaceBytes(const BASEIMAGE* color, D3DFORMAT format)
{
    if (IsBlockFormat(format)) return static_cast<size_t>(BaseImage_BlockFaceSize(color));
    size_t total = 0;
    int w = color->Width;
    int h = color->Height;
    int levels = color->MipMapCount > 0 ? color->MipMapCount : 1;
    for (int l = 0; l < levels; l++, w = Half(w), h = Half(h)) total += LevelBytes(color, format, l, w, h);
    return total;
}

// Calls send(face, level, pixels, pitch, alpha pixels, piece) for every face and the first levels of the image.
template <typename SEND>
int ForEachFaceAndLevel(const GRAPH_SHARED_IMAGE* image, const BASEIMAGE* color, const BASEIMAGE* alpha,
                        D3DFORMAT format, const RECT& source, int levels, SEND send)
{
    size_t faceBytes = FaceBytes(color, format);
    for (int f = 0; f < FaceCount(image); f++) {
        const uint8_t* pixels = static_cast<const uint8_t*>(color->GraphData) + f * faceBytes;
        const uint8_t* alphaPixels = alpha != nullptr && alpha->GraphData != nullptr
                                         ? static_cast<const uint8_t*>(alpha->GraphData) +
                                               static_cast<size_t>(f) * alpha->Pitch * alpha->Height
                                         : nullptr;
        int w = color->Width;
        int h = color->Height;
        RECT piece = source;
        for (int l = 0; l < levels; l++) {
            if (send(f, l, pixels, LevelPitch(color, format, l, w), l == 0 ? alphaPixels : nullptr, piece) < 0) {
                return -1;
            }
            pixels += LevelBytes(color, format, l, w, h);
            w = Half(w);
            h = Half(h);
            piece = RECT{0, 0, w, h};
        }
    }
    return 0;
}

// A whole tile: every face and level into a pooled system-memory texture of
// the tile's kind, which the device then copies in one go.
int UploadWholeTile(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE* tile, const RECT& source,
                    const BASEIMAGE* color, const BASEIMAGE* alpha, int option, int transparent, int onWorker)
{
    const GRAPH_TEXTURE_D3D9* t = TileTexture(tile);
    D3DFORMAT format = ImageFormat(image);
    int entry = WaitForPoolEntry(
        [&] { return Graphics_D3D9_AcquireSysMemTextureForTile(image, tile, onWorker); }, onWorker);
    IDirect3DBaseTexture9* pooled = Graphics_D3D9_SysMemTexture(entry);
    if (pooled == nullptr) {
        Graphics_D3D9_ReleaseSysMemTexture(entry, onWorker);
        return -1;
    }
    GRAPH_TEXTURE_D3D9 staging = {};
    if (image->Format.CubeMap) {
        staging.Cube = static_cast<IDirect3DCubeTexture9*>(pooled);
    } else {
        staging.Texture = static_cast<IDirect3DTexture9*>(pooled);
    }
    // Stored levels of a cube map's blocks name the cube map when a lock fails; other stored levels do not.
    const TRANSFER_TEXTS& texts = LevelCount(image) == 1 ? ONE_LEVEL_TEXTS
                                  : IsBlockFormat(format) && image->Format.CubeMap ? STORED_CUBE_BLOCK_TEXTS
                                                                                   : STORED_LEVEL_TEXTS;
    int result = ForEachFaceAndLevel(
        image, color, alpha, format, source, LevelCount(image),
        [&](int f, int l, const uint8_t* pixels, int pitch, const uint8_t* alphaPixels, const RECT& piece) {
            IDirect3DSurface9* surface = TileSurface(&staging, f, l, onWorker);
            if (surface == nullptr) return -1;
            int sent = ConvertInto(surface, format, image, color, alpha, pixels, pitch, alphaPixels, piece, option,
                                   transparent, onWorker, texts);
            Direct3D9Object_Release_ASync(surface, onWorker);
            return sent;
        });
    IDirect3DBaseTexture9* target = t->Cube != nullptr ? static_cast<IDirect3DBaseTexture9*>(t->Cube) : t->Texture;
    if (result == 0 && Direct3DDevice9_UpdateTexture_ASync(pooled, target, onWorker) != S_OK) {
        result = Fail(L"テクスチャへの転送に失敗しました\n");
    }
    Graphics_D3D9_ReleaseSysMemTexture(entry, onWorker);
    return result;
}

// A render target drawn through its multisampled surface gets what was written into its texture there
// too: the next resolve would otherwise put the surface's older picture over it.
int CopyIntoMultiSample(GRAPH_TEXTURE_D3D9* t, const RECT& area)
{
    if (t->MultiSample == nullptr) return 0;
    IDirect3DSurface9* surface = TileSurface(t, 0, 0);
    if (surface == nullptr) return -1;
    Graphics_D3D9_EnsureSceneEnded();
    HRESULT result = Direct3DDevice9_StretchRect(surface, &area, t->MultiSample, &area, D3DTEXF_NONE);
    Direct3D9Object_Release(surface);
    return result == S_OK ? 0 : -1;
}

int CopyIntoMultiSampleCall(ASYNC_MAIN_THREAD_CALL* call)
{
    return CopyIntoMultiSample(reinterpret_cast<GRAPH_TEXTURE_D3D9*>(call->Data[0]), AsyncLoad_CallArea(call));
}

// The same, made on the main thread for a loader thread.
int CopyIntoMultiSampleFrom(GRAPH_TEXTURE_D3D9* t, const RECT& area, int onWorker)
{
    if (!onWorker) return CopyIntoMultiSample(t, area);
    return AsyncLoad_RunAreaCallOnMainThread(CopyIntoMultiSampleCall, t, area);
}

// A part of a tile, face by face, each through a pooled surface of the part's size (and its margin).
int UploadPieces(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE* tile, const RECT& source,
                 const RECT& destination, const BASEIMAGE* color, const BASEIMAGE* alpha, int option, int transparent,
                 int onWorker)
{
    GRAPH_TEXTURE_D3D9* t = TileTexture(tile);
    D3DFORMAT format = ImageFormat(image);
    EDGE_MARGIN margin = TileMargin(image, tile, destination);
    POINT at = {destination.left, destination.top};
    return ForEachFaceAndLevel(
        image, color, alpha, format, source, 1,
        [&](int f, int, const uint8_t* pixels, int pitch, const uint8_t* alphaPixels, const RECT& piece) {
            IDirect3DSurface9* surface = TileSurface(t, f, 0, onWorker);
            if (surface == nullptr) return -1;
            int sent = UploadStaged(surface, at, format, image, color, alpha, pixels, pitch, alphaPixels, piece,
                                    option, transparent, onWorker, ONE_LEVEL_TEXTS, margin);
            Direct3D9Object_Release_ASync(surface, onWorker);
            return sent;
        });
}

int PowerOfTwoAtLeast(int size)
{
    int p = 1;
    while (p < size) p *= 2;
    return p;
}

// Levels can be made from level 0 where the halving knows the layout: packed 16- and 32-bit pixels.
bool LevelsCanBeMade(D3DFORMAT format)
{
    const COLOR_FORMAT_DESC* desc = IsBlockFormat(format) ? nullptr : FormatDescription(format);
    return desc != nullptr && desc->ChannelNum == 0 && (desc->ColorBitDepth == 16 || desc->ColorBitDepth == 32);
}

// A texture of more levels than the image holds: level 0 of each face converted into one half of a work
// buffer in the texture's format, each smaller level halved from the one before into the other half, and
// every level sent to its share of the destination (left unfilled, the smaller levels a minified draw
// samples would stay black).
int UploadMadeLevels(const GRAPH_SHARED_IMAGE* image, GRAPH_TEXTURE_D3D9* t, const RECT& source, const RECT& destination,
                     const BASEIMAGE* color, const BASEIMAGE* alpha, int option, int transparent, int onWorker)
{
    D3DFORMAT format = ImageFormat(image);
    BASEIMAGE level = {};
    level.ColorData = *FormatDescription(format);
    level.Width = PowerOfTwoAtLeast(destination.right - destination.left);
    level.Height = PowerOfTwoAtLeast(destination.bottom - destination.top);
    level.Pitch = level.Width * level.ColorData.PixelByte;
    size_t half = static_cast<size_t>(level.Pitch) * level.Height;
    auto* buffer = static_cast<uint8_t*>(Memory_AllocZero(half * 2, HV_HERE));
    if (buffer == nullptr) return Fail(L"テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n");
    uint8_t* halves[2] = {buffer, buffer + half};
    int result = ForEachFaceAndLevel(
        image, color, alpha, format, source, 1,
        [&](int f, int, const uint8_t* pixels, int pitch, const uint8_t* alphaPixels, const RECT& piece) {
            ConvertPixels(halves[0], level.Pitch, format, image, color, alpha, pixels, pitch, alphaPixels, piece, option,
                          transparent);
            int w = level.Width, h = level.Height;
            for (int l = 0; l < LevelCount(image); l++) {
                if (l > 0) {
                    BaseImage_HalveForMip(&level.ColorData, halves[l & 1], level.Pitch, halves[(l - 1) & 1], level.Pitch,
                                          0, 0, 0, 0, w, h);
                    w = Half(w);
                    h = Half(h);
                }
                POINT at = {destination.left >> l, destination.top >> l};
                RECT share = {0, 0, (destination.right >> l) - at.x, (destination.bottom >> l) - at.y};
                if (share.right < 1) share.right = 1;
                if (share.bottom < 1) share.bottom = 1;
                IDirect3DSurface9* surface = TileSurface(t, f, l, onWorker);
                if (surface == nullptr) return -1;
                int sent = UploadStaged(surface, at, format, image, &level, nullptr, halves[l & 1], level.Pitch, nullptr,
                                        share, 0, 0, onWorker, MADE_LEVEL_TEXTS);
                Direct3D9Object_Release_ASync(surface, onWorker);
                if (sent < 0) return -1;
            }
            return 0;
        });
    Memory_Free(buffer);
    return result;
}

// Sends one clipped piece of every face to the tile's texture: a tile covered
// whole (with every level when it has several) through a pooled texture, a
// part of one through a pooled surface of the part's size, a texture of more
// levels than the image holds with the missing levels made; a multisampled
// render target's surface gets the piece too.
int UploadPiece(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE* tile, const RECT& source,
                const RECT& destination, const BASEIMAGE* color, const BASEIMAGE* alpha, int option, int transparent,
                int onWorker)
{
    GRAPH_TEXTURE_D3D9* t = TileTexture(tile);
    D3DFORMAT format = ImageFormat(image);
    if (t == nullptr || (t->Texture == nullptr && t->Cube == nullptr)) return -1;
    // A compressed texture keeps its blocks when a plain image comes; block data cannot be read as pixels.
    // A one-level texture refuses face by face, a texture of levels once.
    if (IsBlockFormat(format) && color->ColorData.FormatKind == 0) {
        const int refusals = LevelCount(image) == 1 ? FaceCount(image) : 1;
        for (int i = 0; i < refusals; i++) {
            Log_AddTextW(L"DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
        }
        return 0;
    }
    if (!IsBlockFormat(format) && color->ColorData.FormatKind != 0) return -1;
    bool whole = destination.left == 0 && destination.top == 0 && destination.right == tile->TextureWidth &&
                 destination.bottom == tile->TextureHeight;
    bool allLevels = LevelCount(image) == 1 || color->MipMapCount >= LevelCount(image);
    int result = 0;
    if (whole && allLevels) {
        result = UploadWholeTile(image, tile, source, color, alpha, option, transparent, onWorker);
    } else if (!allLevels && LevelsCanBeMade(format)) {
        result = UploadMadeLevels(image, t, source, destination, color, alpha, option, transparent, onWorker);
    } else {
        result = UploadPieces(image, tile, source, destination, color, alpha, option, transparent, onWorker);
    }
    if (result < 0) return -1;
    return CopyIntoMultiSampleFrom(t, destination, onWorker);
}

template <typename VISITOR>
void ForEachGraph(VISITOR visit)
{
    const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_GRAPH];
    if (!type.Registered || type.Slots == nullptr) return;
    for (int i = type.LowestUsed; i <= type.HighestUsed && i < type.MaxCount; i++) {
        if (i < 0 || type.Slots[i] == nullptr) continue;
        GRAPH_HANDLE* graph = reinterpret_cast<GRAPH_HANDLE*>(type.Slots[i]);
        if (graph->SharedImage != nullptr) visit(graph);
    }
}

int Graphics_D3D9_ReleaseGraphImageTexture(GRAPH_SHARED_IMAGE* image)
{
    for (int i = 0; i < image->TileCount; i++) ReleaseTileObjects(TileTexture(&image->Tiles[i]));
    return 0;
}

int Graphics_D3D9_CopyBaseImageToGraph(const RECT* source, int destX, int destY, int graph, const BASEIMAGE* color,
                                       const BASEIMAGE* alpha, int option, int transparent, int tileMode, int onWorker)
{
    if (!Direct3DDevice9_IsCreated() || source == nullptr || color == nullptr) return -1;
    // Draws waiting in the batch show the picture they were made with, also when a loader thread
    // gives an existing graph a new one (its flush is made on the main thread).
    Graphics_D3D9_FlushVertexBatch(onWorker);
    int width = source->right - source->left;
    int height = source->bottom - source->top;
    if (width <= 0 || height <= 0) return 0;
    // A block-compressed image is read in whole blocks, to the end of its last ones.
    int blocks = color->ColorData.FormatKind != 0;
    int limitX = blocks ? (color->Width + 3) / 4 * 4 : color->Width;
    int limitY = blocks ? (color->Height + 3) / 4 * 4 : color->Height;
    if (source->left < 0 || source->top < 0 || source->right > limitX || source->bottom > limitY) return -1;
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, onWorker);
    if (record == nullptr || record->SharedImage == nullptr) return -1;
    const GRAPH_SHARED_IMAGE* image = record->SharedImage;
    D3DFORMAT format = ImageFormat(image);
    if (format == D3DFMT_UNKNOWN || (!IsBlockFormat(format) && FormatDescription(format) == nullptr)) return -1;
    int block = IsBlockFormat(format) ? 1 : 0;
    auto upload = [&](const GRAPH_TEXTURE_TILE* tile, const RECT& sourceRect, const RECT& textureRect) {
        return UploadPiece(image, tile, sourceRect, textureRect, color, alpha, option, transparent, onWorker);
    };
    return Graphics_ForEachUploadTile(record, tileMode, source, width, height, destX, destY, block, upload);
}

// DXT sources stay compressed only into the same DXT texture.
int GetBaseImageConvFlagsBody(GRAPH_SHARED_IMAGE* image, int colorKind, int* colorFlag, int alphaKind, int* alphaFlag)
{
    auto mustExpand = [image](int kind) {
        if (kind < 1 || kind > 7) return 0;
        if (image == nullptr || !image->Format.Hardware) return 1;
        static const D3DFORMAT native[8] = {D3DFMT_UNKNOWN, D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3,
                                            D3DFMT_DXT4,    D3DFMT_DXT5, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN};
        return ImageFormat(image) != native[kind] || native[kind] == D3DFMT_UNKNOWN ? 1 : 0;
    };
    if (colorFlag != nullptr) *colorFlag = mustExpand(colorKind);
    if (alphaFlag != nullptr) *alphaFlag = alphaKind < 0 ? 0 : mustExpand(alphaKind);
    return 0;
}

// Every draw tile of a render-target graph filled on the device, pending drawing done first.
int FillTiles(const GRAPH_HANDLE* graph, D3DCOLOR colour)
{
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& piece = graph->DrawInfo[i];
        GRAPH_TEXTURE_D3D9* t = TileTexture(piece.Tile);
        const RECT area = {piece.SrcX, piece.SrcY, piece.SrcX + piece.Width, piece.SrcY + piece.Height};
        IDirect3DSurface9* surface = TileSurface(t, 0, 0);
        if (surface != nullptr) {
            Direct3DDevice9_ColorFill(surface, &area, colour);
            Direct3D9Object_Release(surface);
        }
        // Drawing goes on in the multisampled surface, whose resolve would bring the old picture back.
        if (t != nullptr && t->MultiSample != nullptr) Direct3DDevice9_ColorFill(t->MultiSample, &area, colour);
    }
    return 0;
}

int FillTilesCall(ASYNC_MAIN_THREAD_CALL* call)
{
    return FillTiles(reinterpret_cast<const GRAPH_HANDLE*>(call->Data[0]), static_cast<D3DCOLOR>(call->Data[1]));
}

// -1 without a device, 2 for a graph that is no render target, 0 after filling. A loader thread's fill
// (a movie graph's first picture) is made on the main thread, which alone draws the pending batch.
int Graphics_D3D9_FillGraph(GRAPH_HANDLE* graph, int r, int g, int b, int a, int onWorker)
{
    if (!Direct3DDevice9_IsCreated() || graph == nullptr || graph->SharedImage == nullptr) return -1;
    if (!graph->SharedImage->Format.RenderTarget) return 2;
    auto clamp = [](int v) { return static_cast<DWORD>(v < 0 ? 0 : v > 255 ? 255 : v); };
    const D3DCOLOR colour = D3DCOLOR_ARGB(clamp(a), clamp(r), clamp(g), clamp(b));
    if (!onWorker) return FillTiles(graph, colour);
    ASYNC_MAIN_THREAD_CALL call = {};
    call.Callback = FillTilesCall;
    call.Data[0] = reinterpret_cast<intptr_t>(graph);
    call.Data[1] = static_cast<intptr_t>(colour);
    return AsyncLoad_RunOnMainThread(&call) < 0 ? -1 : 0;
}

const COLOR_FORMAT_DESC* Graphics_D3D9_GetScreenColorFormat()
{
    return FormatDescription(D3D9Backend.BackBufferFormat);
}

// The format the screen's colour depth asks for.
const COLOR_FORMAT_DESC* GetDisplayColorFormatBody()
{
    return FormatDescription(GraphicsState.ScreenColorBitDepth == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8);
}

// A movie's decoded frame surface stretched into the graph's first texture; a movie without one leaves it.
int CopyMovieFrameToGraphBody(MOVIE_HANDLE_RECORD* movie, GRAPH_HANDLE* graph)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    void* decoded = movie != nullptr && movie->IsTheora && movie->Decoder != nullptr ? Theora_GetFrameSurface(movie->Decoder)
                                                                                    : nullptr;
    auto* frame = static_cast<IDirect3DSurface9*>(decoded);
    const GRAPH_SHARED_IMAGE* image = graph != nullptr ? graph->SharedImage : nullptr;
    if (frame == nullptr || image == nullptr || image->TileCount < 1) return 0;
    IDirect3DSurface9* surface = TileSurface(TileTexture(&image->Tiles[0]), 0, 0);
    if (surface == nullptr) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
    const RECT used = {0, 0, image->Tiles[0].Width, image->Tiles[0].Height};
    Direct3DDevice9_StretchRect(frame, &used, surface, &used, D3DTEXF_NONE);
    Direct3D9Object_Release(surface);
    return 0;
}

// Asked in the format a render-target graph made now would get, and with its depth buffer's format too.
int Graphics_D3D9_GetMultiSampleQuality(int samples)
{
    if (!Direct3DDevice9_IsCreated() || samples < 0) return -1;
    if (samples > MULTISAMPLE_COUNT_MAX) samples = MULTISAMPLE_COUNT_MAX;
    int index = Graphics_RenderTargetFormatIndexOfSize(QUALITY_PROBE_SIZE, QUALITY_PROBE_SIZE);
    D3DFORMAT format = index >= 0 && index < STANDARD_COLOR_FORMAT_COUNT ? Graphics_D3D9_FormatOfRole(index)
                                                                         : D3DFMT_UNKNOWN;
    if (format == D3DFMT_UNKNOWN) return -1;
    auto type = static_cast<D3DMULTISAMPLE_TYPE>(samples);
    DWORD quality = QUALITY_PROBE_START;
    if (Direct3D9_FitMultiSampleTypeAndQuality(format, &type, &quality, 1) < 0) return -1;
    return static_cast<int>(quality);
}

// The surface a draw-target lock reads: a render-target graph's multisampled surface, which drawing goes to,
// else the graph's face and level; for the screen the sub back buffer (else the back buffer), not the mask
// screen that drawing goes to while masking. The caller releases it.
IDirect3DSurface9* LockSource(GRAPH_HANDLE* graph, int face, int mipLevel, int tileIndex)
{
    if (graph == nullptr) {
        IDirect3DSurface9* screen = D3D9Backend.SubBackBuffer != nullptr ? D3D9Backend.SubBackBuffer : D3D9Backend.BackBuffer;
        if (screen != nullptr) screen->AddRef();
        return screen;
    }
    const GRAPH_SHARED_IMAGE* image = graph->SharedImage;
    if (image == nullptr || tileIndex < 0 || tileIndex >= image->TileCount) return nullptr;
    if (face < 0 || face >= FaceCount(image) || mipLevel < 0 || mipLevel >= LevelCount(image)) return nullptr;
    GRAPH_TEXTURE_D3D9* t = TileTexture(&image->Tiles[tileIndex]);
    if (t != nullptr && t->MultiSample != nullptr) {
        t->MultiSample->AddRef();
        return t->MultiSample;
    }
    return TileSurface(t, face, mipLevel);
}

int UnlockDrawTargetBody()
{
    if (LockedPoolEntry < 0) return 0;
    IDirect3DSurface9* surface = Graphics_D3D9_SysMemSurface(LockedPoolEntry);
    if (surface != nullptr) Direct3DSurface9_UnlockRect(surface);
    Graphics_D3D9_ReleaseSysMemSurface(LockedPoolEntry, 0);
    LockedPoolEntry = -1;
    return 0;
}

struct READ_BACK_MESSAGES {
    const wchar_t* Target;
    const wchar_t* System;
};

// The rectangle of a surface copied to a pooled system-memory surface and locked there (a
// render target cannot be locked); the pool entry, or -1. The caller unlocks and gives it back.
int ReadBackRect(IDirect3DSurface9* source, const RECT& area, D3DFORMAT format, DWORD lockFlags,
                 const READ_BACK_MESSAGES& messages, D3DLOCKED_RECT* locked)
{
    const UINT width = static_cast<UINT>(area.right - area.left), height = static_cast<UINT>(area.bottom - area.top);
    IDirect3DSurface9* target = nullptr;
    if (Direct3DDevice9_CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr) !=
        S_OK) {
        return Fail(messages.Target);
    }
    int entry = WaitForPooledSurface(static_cast<int>(width), static_cast<int>(height), format, 0);
    IDirect3DSurface9* system = Graphics_D3D9_SysMemSurface(entry);
    if (system == nullptr) {
        Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
        Direct3D9Object_Release(target);
        return Fail(messages.System);
    }
    const RECT whole = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    bool read = Direct3DDevice9_StretchRect(source, &area, target, &whole, D3DTEXF_NONE) == S_OK &&
                Direct3DDevice9_GetRenderTargetData(target, system) == S_OK &&
                Direct3DSurface9_LockRect(system, locked, nullptr, lockFlags) == S_OK;
    Direct3D9Object_Release(target);
    if (read) return entry;
    Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
    return -1;
}

void CopyRows(uint8_t* to, int toPitch, const uint8_t* from, int fromPitch, int rows, size_t rowBytes)
{
    for (int y = 0; y < rows; y++) {
        std::memcpy(to + static_cast<size_t>(y) * toPitch, from + static_cast<size_t>(y) * fromPitch, rowBytes);
    }
}

// The back buffer's rectangle read by locking it (where that was measured faster than a copy) into a
// pooled system-memory surface, which stays locked; the pool entry, or -1.
int LockBackBufferRect(const RECT& area, D3DFORMAT format, int pixelBytes, D3DLOCKED_RECT* locked)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    IDirect3DSurface9* back = D3D9Backend.BackBuffer;
    int entry = WaitForPooledSurface(width, height, format, 0);
    IDirect3DSurface9* system = Graphics_D3D9_SysMemSurface(entry);
    if (system == nullptr || Direct3DSurface9_LockRect(system, locked, nullptr, 0) != S_OK) {
        Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
        return Fail(L"バックバッファロック用システムメモリサーフェスの作成に失敗しました\n");
    }
    D3DLOCKED_RECT from = {};
    if (Direct3DSurface9_LockRect(back, &from, &area, D3DLOCK_READONLY) != S_OK) {
        Direct3DSurface9_UnlockRect(system);
        Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
        return -1;
    }
    CopyRows(static_cast<uint8_t*>(locked->pBits), locked->Pitch, static_cast<const uint8_t*>(from.pBits), from.Pitch,
             height, static_cast<size_t>(width) * pixelBytes);
    Direct3DSurface9_UnlockRect(back);
    return entry;
}

// The pixels read into system memory and described as a view; the lock stays open until the unlock.
int LockDrawTargetBody(const RECT* rect, BASEIMAGE* view, int, GRAPH_HANDLE* graph, int face, int mipLevel,
                       int readOnly, int tileIndex)
{
    if (!Direct3DDevice9_IsCreated() || view == nullptr) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_EnsureSceneEnded();
    UnlockDrawTargetBody();
    IDirect3DSurface9* source = LockSource(graph, face, mipLevel, tileIndex);
    if (source == nullptr) return -1;
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(source, &desc);
    const COLOR_FORMAT_DESC* format = FormatDescription(desc.Format);
    RECT area = rect != nullptr ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    // The rectangle is the graph's: in the tile's texture it lies where the graph's piece there does.
    if (graph != nullptr && rect != nullptr) {
        area = Graphics_GraphRectInTile(graph, &graph->SharedImage->Tiles[tileIndex], area);
    }
    bool inside = area.left >= 0 && area.top >= 0 && area.left < area.right && area.top < area.bottom &&
                  area.right <= static_cast<LONG>(desc.Width) && area.bottom <= static_cast<LONG>(desc.Height);
    D3DLOCKED_RECT locked = {};
    int entry = -1;
    if (format != nullptr && inside && source == D3D9Backend.BackBuffer && D3D9Backend.UseBackBufferLock) {
        entry = LockBackBufferRect(area, desc.Format, format->PixelByte, &locked);
    } else if (format != nullptr && inside) {
        entry = ReadBackRect(source, area, desc.Format, readOnly ? D3DLOCK_READONLY : 0,
                             {L"バックバッファロック用描画可能サーフェスの作成に失敗しました\n",
                              L"バックバッファロック用システムメモリサーフェスの作成に失敗しました\n"},
                             &locked);
    }
    Direct3D9Object_Release(source);
    if (entry < 0) return -1;
    LockedPoolEntry = entry;
    *view = BASEIMAGE{};
    view->ColorData = *format;
    view->Width = area.right - area.left;
    view->Height = area.bottom - area.top;
    view->Pitch = locked.Pitch;
    view->GraphData = locked.pBits;
    return 0;
}

// The graph's pixels gathered tile by tile into one image at the graph's own pitch; the unlock writes them back.
int LockGraphBody(GRAPH_HANDLE* graph, const COLOR_FORMAT_DESC** format, int writeOnly)
{
    if (!Direct3DDevice9_IsCreated() || graph == nullptr || graph->SharedImage == nullptr) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_EnsureSceneEnded();
    const D3DFORMAT textureFormat = ImageFormat(graph->SharedImage);
    const COLOR_FORMAT_DESC* desc = FormatDescription(textureFormat);
    if (desc == nullptr || desc->FormatKind != 0) return -1;
    const int bytes = desc->PixelByte;
    const int pitch = graph->Width * bytes;
    Memory_Free(graph->LockImage);
    graph->LockImage = Memory_Alloc(static_cast<size_t>(pitch) * graph->Height, HV_HERE);
    if (graph->LockImage == nullptr) return Fail(L"ロック用テンポラリイメージ格納用メモリの確保に失敗しました\n");
    graph->LockPitch = pitch;
    uint8_t* image = static_cast<uint8_t*>(graph->LockImage);
    // A graph still drawn into has its newest pixels in the multisample surface.
    if (!writeOnly) Graphics_D3D9_ResolveMultiSample(graph, 0);
    for (int i = 0; !writeOnly && i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& piece = graph->DrawInfo[i];
        const GRAPH_TEXTURE_D3D9* t = TileTexture(piece.Tile);
        IDirect3DSurface9* surface = t != nullptr ? TileSurface(t, 0, 0) : nullptr;
        D3DLOCKED_RECT locked = {};
        const RECT area = {piece.SrcX, piece.SrcY, piece.SrcX + piece.Width, piece.SrcY + piece.Height};
        int entry = surface == nullptr ? -1
                                       : ReadBackRect(surface, area, textureFormat, D3DLOCK_READONLY,
                                                      {L"ロック用描画可能サーフェスの作成に失敗しました\n",
                                                       L"ロック用システムメモリサーフェスの作成に失敗しました\n"},
                                                      &locked);
        if (surface != nullptr) Direct3D9Object_Release(surface);
        if (entry < 0) {
            // The core marks the graph locked only on success, so no unlock would free the image.
            Memory_Free(graph->LockImage);
            graph->LockImage = nullptr;
            return -1;
        }
        CopyRows(image + static_cast<size_t>(piece.DrawY) * pitch + static_cast<size_t>(piece.DrawX) * bytes, pitch,
                 static_cast<const uint8_t*>(locked.pBits), locked.Pitch, piece.Height,
                 static_cast<size_t>(piece.Width) * bytes);
        Direct3DSurface9_UnlockRect(Graphics_D3D9_SysMemSurface(entry));
        Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
    }
    if (format != nullptr) *format = desc;
    return 0;
}

// One draw tile of the lock image sent back into its texture.
int WriteBackTile(const GRAPH_HANDLE* graph, const GRAPH_DRAW_INFO& piece, D3DFORMAT textureFormat, int bytes)
{
    int entry = Graphics_D3D9_AcquireSysMemSurface(piece.Width, piece.Height, textureFormat, 0);
    IDirect3DSurface9* system = Graphics_D3D9_SysMemSurface(entry);
    D3DLOCKED_RECT locked = {};
    if (system == nullptr || Direct3DSurface9_LockRect(system, &locked, nullptr, 0) != S_OK) {
        Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
        return Fail(L"ロック用テンポラリのシステムメモリ配置サーフェスの作成に失敗しました\n");
    }
    const uint8_t* image = static_cast<const uint8_t*>(graph->LockImage);
    CopyRows(static_cast<uint8_t*>(locked.pBits), locked.Pitch,
             image + static_cast<size_t>(piece.DrawY) * graph->LockPitch + static_cast<size_t>(piece.DrawX) * bytes,
             graph->LockPitch, piece.Height, static_cast<size_t>(piece.Width) * bytes);
    Direct3DSurface9_UnlockRect(system);
    GRAPH_TEXTURE_D3D9* t = TileTexture(piece.Tile);
    IDirect3DSurface9* surface = t != nullptr ? TileSurface(t, 0, 0) : nullptr;
    const RECT all = {0, 0, piece.Width, piece.Height};
    const POINT at = {piece.SrcX, piece.SrcY};
    HRESULT result = surface != nullptr ? Direct3DDevice9_UpdateSurface(system, &all, surface, &at) : E_FAIL;
    if (surface != nullptr) Direct3D9Object_Release(surface);
    Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
    if (result != S_OK) return -1;
    return CopyIntoMultiSample(t, RECT{piece.SrcX, piece.SrcY, piece.SrcX + piece.Width, piece.SrcY + piece.Height});
}

// The lock image back into the graph's textures; a failed write keeps the image (freed with the graph).
int UnlockGraphBody(GRAPH_HANDLE* graph)
{
    if (graph == nullptr || graph->LockImage == nullptr) return 0;
    if (!Direct3DDevice9_IsCreated() || graph->SharedImage == nullptr) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_EnsureSceneEnded();
    const D3DFORMAT textureFormat = ImageFormat(graph->SharedImage);
    const COLOR_FORMAT_DESC* desc = FormatDescription(textureFormat);
    if (desc == nullptr) return -1;
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        if (WriteBackTile(graph, graph->DrawInfo[i], textureFormat, desc->PixelByte) < 0) return -1;
    }
    Memory_Free(graph->LockImage);
    graph->LockImage = nullptr;
    return 0;
}

int GetPixelBody(int x, int y)
{
    float rgba[4];
    if (Graphics_ReadLockedPixel(x, y, rgba) < 0) return -1;
    return Graphics_PixelColorCode(rgba);
}

VEC4 GetPixelFBody(VEC4* result, int x, int y)
{
    float rgba[4];
    VEC4 colour = Graphics_ReadLockedPixel(x, y, rgba) < 0 ? VEC4{-1.0f, -1.0f, -1.0f, -1.0f} : VEC4{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (result != nullptr) *result = colour;
    return colour;
}

int Graphics_D3D9_CreateGraphImageTexture(GRAPH_SHARED_IMAGE* image, int onWorker)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    if (!image->Format.Hardware) return 0;
    if (Graphics_D3D9_ImageRoleFormat(image) == D3DFMT_UNKNOWN) {
        return Fail(L"指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
    }
    D3DFORMAT format = ImageFormat(image);
    image->Format.ManagedTexture = 0;
    for (int i = 0; i < image->TileCount; i++) {
        if (CreateTileObjects(image, image->Tiles[i], format, onWorker) < 0) return -1;
    }
    // The draw target's or the depth graph's depth surface made anew is bound in place of the old one.
    if (onWorker || !image->Format.RenderTarget) return 0;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    const GRAPH_HANDLE* target = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    const GRAPH_HANDLE* depth = Graphics_GetGraphRecord(d.DepthBufferGraph, 0);
    if ((target != nullptr && target->SharedImage == image) || (depth != nullptr && depth->SharedImage == image)) {
        Graphics_SetupDrawTargetDepthBuffer();
    }
    return 0;
}

} // namespace

IDirect3DTexture9* Graphics_D3D9_TileTexture(const GRAPH_TEXTURE_TILE* tile)
{
    GRAPH_TEXTURE_D3D9* t = TileTexture(tile);
    return t != nullptr ? t->Texture : nullptr;
}

GRAPH_TEXTURE_D3D9* Graphics_D3D9_TileObjects(const GRAPH_TEXTURE_TILE* tile)
{
    return tile != nullptr ? static_cast<GRAPH_TEXTURE_D3D9*>(tile->PlatformTexture) : nullptr;
}

GRAPH_TEXTURE_D3D9* Graphics_D3D9_FirstTileObjects(const GRAPH_HANDLE* graph)
{
    const GRAPH_SHARED_IMAGE* image = graph != nullptr ? graph->SharedImage : nullptr;
    if (image == nullptr || image->TileCount < 1 || image->Tiles == nullptr) return nullptr;
    return Graphics_D3D9_TileObjects(&image->Tiles[0]);
}

IDirect3DSurface9* Graphics_D3D9_TileSurface(const GRAPH_TEXTURE_D3D9* t, int face, int level)
{
    return Graphics_D3D9_TileSurface_ASync(t, face, level, 0);
}

IDirect3DSurface9* Graphics_D3D9_TileSurface_ASync(const GRAPH_TEXTURE_D3D9* t, int face, int level, int onWorker)
{
    IDirect3DSurface9* surface = nullptr;
    auto cubeFace = static_cast<D3DCUBEMAP_FACES>(face);
    HRESULT result = E_FAIL;
    if (t->Cube != nullptr) {
        result = Direct3DCubeTexture9_GetCubeMapSurface_ASync(t->Cube, cubeFace, level, &surface, onWorker);
    } else if (t->Texture != nullptr && face == 0) {
        result = Direct3DTexture9_GetSurfaceLevel_ASync(t->Texture, level, &surface, onWorker);
    }
    return result == S_OK ? surface : nullptr;
}

const COLOR_FORMAT_DESC* Graphics_D3D9_GetD3DFormatColorFormat(D3DFORMAT format)
{
    return FormatDescription(format);
}

D3DFORMAT Graphics_D3D9_ImageRoleFormat(const GRAPH_SHARED_IMAGE* image)
{
    int index = image->ColorFormatIndex;
    if (index < 0 || index >= STANDARD_COLOR_FORMAT_COUNT) return D3DFMT_UNKNOWN;
    return Graphics_D3D9_FormatOfRole(index);
}

D3DFORMAT Graphics_D3D9_ImageFormat(const GRAPH_SHARED_IMAGE* image)
{
    int named = image->Format.PlatformFormat;
    if (named > 0 && named < EXPLICIT_FORMAT_COUNT) return ExplicitFormats[named];
    return Graphics_D3D9_ImageRoleFormat(image);
}

int Graphics_D3D9_ImageLevelCount(const GRAPH_SHARED_IMAGE* image)
{
    return image->MipLevels > 0 ? image->MipLevels : 1;
}

int Graphics_D3D9_ImageFaceCount(const GRAPH_SHARED_IMAGE* image)
{
    return image->Format.CubeMap ? CUBE_FACES : 1;
}

int Graphics_D3D9_AcquireSysMemTextureForTile(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE* tile,
                                              int onWorker)
{
    return Graphics_D3D9_AcquireSysMemTexture(image->Format.CubeMap, tile->TextureWidth, tile->TextureHeight,
                                              LevelCount(image), ImageFormat(image), onWorker);
}

namespace {

// A load still running would write into the device objects being released: each handle that owns some
// finishes its loads first, while the device is still there.
void FinishLoadsOfDeviceObjects()
{
    const int types[] = {HANDLE_TYPE_GRAPH, HANDLE_TYPE_SHADOWMAP, HANDLE_TYPE_VERTEXBUFFER, HANDLE_TYPE_INDEXBUFFER,
                         HANDLE_TYPE_SHADER};
    for (int type : types) {
        Handle_ForEachBlock(type, [](HANDLE_HEADER* block) { Handle_WaitAsyncLoad(block->Handle); });
    }
}

// A movie shown on the graph is told that its frame went with the texture.
void ReleaseGraphTextures(GRAPH_HANDLE* graph)
{
    GRAPH_SHARED_IMAGE* image = graph->SharedImage;
    Graphics_D3D9_ReleaseGraphImageTexture(image);
    if (image->MovieHandle != -1) Movie_MarkSurfaceLost(image->MovieHandle);
}

} // namespace

IDirect3DSurface9* Graphics_D3D9_GetBackBufferSurface()
{
    return D3D9Backend.BackBuffer;
}

IDirect3DDevice9* Graphics_D3D9_GetDevice()
{
    return Direct3DDevice9_GetDevice();
}

int Graphics_D3D9_ReleaseHandleObjects()
{
    FinishLoadsOfDeviceObjects();
    UnlockDrawTargetBody();
    Graphics_D3D9_ReleaseSysMemObjects();
    MV1_ReleaseAllVertexBuffers();
    Graphics_D3D9_ReleaseModelVertexDeclarations();
    ForEachGraph(ReleaseGraphTextures);
    Graphics_D3D9_ReleaseBufferHandles();
    Graphics_D3D9_ReleaseShaderHandles();
    Graphics_D3D9_ReleaseShadowMaps();
    return 0;
}

int Graphics_D3D9_RecreateResources()
{
    Graphics_D3D9_RecreateSysMemObjects();
    ForEachGraph([](GRAPH_HANDLE* graph) { Graphics_D3D9_CreateGraphImageTexture(graph->SharedImage, 0); });
    Graphics_D3D9_RecreateBufferHandles();
    Graphics_D3D9_RecreateShaderHandles();
    Graphics_D3D9_RecreateShadowMaps();
    MV1_RecreateAllVertexBuffers(0);
    return 0;
}

void Graphics_D3D9_FillTextureBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->CreateGraphImageTexture = Graphics_D3D9_CreateGraphImageTexture;
    b->ReleaseGraphImageTexture = Graphics_D3D9_ReleaseGraphImageTexture;
    b->GetBaseImageConvFlags = GetBaseImageConvFlagsBody;
    b->BltBmpOrBaseImageToGraph3 = Graphics_D3D9_CopyBaseImageToGraph;
    b->FillGraph = Graphics_D3D9_FillGraph;
    b->GetScreenColorFormat = Graphics_D3D9_GetScreenColorFormat;
    b->GetDisplayColorFormat = GetDisplayColorFormatBody;
    b->CopyMovieFrameToGraph = CopyMovieFrameToGraphBody;
    b->GetMultiSampleQuality = Graphics_D3D9_GetMultiSampleQuality;
    b->LockDrawTarget = LockDrawTargetBody;
    b->UnlockDrawTarget = UnlockDrawTargetBody;
    b->GetPixel = GetPixelBody;
    b->GetPixelF = GetPixelFBody;
    b->LockGraph = LockGraphBody;
    b->UnlockGraph = UnlockGraphBody;
    b->ReleaseIdleSysMemTextures = Graphics_D3D9_ExpireSysMemTextures;
    b->ReleaseIdleSysMemSurfaces = Graphics_D3D9_ExpireSysMemSurfaces;
}

} // namespace Harvo
