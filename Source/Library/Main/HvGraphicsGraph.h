// Graph handles: the graph record with its texture set, tiles and draw pieces,
// the texture format request and colour-format table, the creation settings
// and setup parameters, creation requests (synchronous and on loader threads),
// copying images into graphs, the image-pair set-up, loading image files and
// the remembered restore source.
#pragma once

#include "HvBaseImage.h"
#include "HvCommon.h"
#include "HvHandle.h"
#include "HvMemImg.h"
#include "HvMovie.h"
#include "HvThread.h"

namespace Harvo {

struct ASYNC_LOAD_REQUEST;

constexpr int GRAPH_HANDLE_MAX = 0x40000;
// Limits of the tiling: sizes per side and tiles per texture set.
constexpr int GRAPH_TILE_SIZES_MAX = 32;
constexpr int GRAPH_TILES_MAX = 256;
// Draw pieces held inside the record itself.
constexpr int GRAPH_DRAW_INFO_INLINE = 4;
constexpr int SOFTWARE_COLOR_FORMAT_16 = 51;
constexpr int SOFTWARE_COLOR_FORMAT_16_ALPHA = 52;
constexpr int SOFTWARE_COLOR_FORMAT_32 = 53;
constexpr int SOFTWARE_COLOR_FORMAT_32_ALPHA = 54;
// A packed block carries a 16-bit length (size + 2): at most this many divided handles.
constexpr int GRAPH_DIV_PACK_MAX = 16383;
constexpr int GRAPH_PATH_BUFFER_BYTES = 2048;
// Room of one back-end texture record per tile (the larger of the two back-ends' records).
constexpr int GRAPH_PLATFORM_TEXTURE_BYTES = 256;

// The lock around the reference counts of texture sets and restore sources
// (graphs are made and deleted on loader threads too).
void Graphics_EnterShareLock();
void Graphics_LeaveShareLock();
// Releases the draw-state uses of a graph that is being deleted (render-target slots, depth buffer).
void Graphics_ReleaseGraphDrawTargetUses(int graph);

// ---------------------------------------------------------------------------
// Texture format request: 19 bytes that decide a texture set's pixel format.
struct TEXTURE_FORMAT_REQUEST {
    uint8_t Hardware;
    uint8_t CubeMap;
    uint8_t AlphaChannel;
    uint8_t RenderTarget;
    uint8_t SoftwareFormat;
    uint8_t ManagedTexture;
    uint8_t ReservedByte;
    uint8_t PlatformFormat;
    uint8_t BlockKind;
    uint8_t MipLevels;
    uint8_t UseColorKey;
    uint8_t FloatChannels;
    uint8_t BitDepth;
    uint8_t ChannelCount;
    uint8_t ChannelBitDepth;
    uint8_t IsBlendGraph;
    uint8_t PaletteTexture;
    uint8_t SampleCount;
    uint8_t SampleQuality;
};

static_assert(sizeof(TEXTURE_FORMAT_REQUEST) == 19, "the back-ends read the request byte by byte");

// ---------------------------------------------------------------------------
// Setup parameters: the creation settings copied at the time of a call.
struct GRAPH_SETUP_PARAM {
    uint32_t ColorKey;
    int ColorBitDepth;
    int ChannelFloat;
    int ChannelCount;
    int ChannelBitDepth;
    int UseColorKey;
    int EmptyGraphAlpha;
    int CubeMap;
    int IsBlendGraph;
    int ManagedTexture;
    int ReservedField;
    int PlatformFormat;
    int RenderTarget;
    int RenderTargetAlpha;
    int RenderTargetFloat;
    int RenderTargetDepthBuffer;
    int RenderTargetMipCount;
    int RenderTargetChannelCount;
    int RenderTargetDepthBitDepth;
    int SampleCount;
    int SampleQuality;
    int MipLevels;
    int UserMaxTextureSize;
    int SpareFlag;
    int NoAlphaFile;
    int NoPaletteTexture;
    int KeepOnDeleteAll;
    int KeepUntilShutdown;
    int WantedHandle;
    int* DivHandles;
    int DivHandleCount;
    void* ExistingTexture;
    // Filled only by the loading filler.
    int NoColorKeyConversion;
    int ColorKeyEdgeFill;
    int ColorKeyFromTopLeft;
};

// The library-wide creation settings, as the setters store them (several negated).
struct GRAPH_CREATE_SETTINGS {
    uint32_t ColorKey;
    int ColorBitDepth;
    int ChannelBitDepth;
    int EmptyGraphAlpha;
    int UseColorKey;
    int CubeMap;
    int IsBlendGraph;
    int NotManagedTexture;
    int PlatformFormat;
    int RenderTarget;
    int RenderTargetAlpha;
    int RenderTargetFloat;
    int NoRenderTargetDepthBuffer;
    int RenderTargetMipCount;
    int RenderTargetChannelCount;
    int RenderTargetDepthBitDepth;
    int SampleCount;
    int SampleQuality;
    int UserMaxTextureSize;
    int NotSpareFlag;
    int NoAlphaFile;
    int NoPaletteTexture;
    int NoAuxFlag;
    int WantedHandle;
    int* DivHandles;
    int DivHandleCount;
    int NoColorKeyConversion;
    int ColorKeyEdgeFill;
    int ColorKeyFromTopLeft;
    int NoRestoreSource;
    int NoDivSizeCheck;
};


// ---------------------------------------------------------------------------
// Graph records.
struct GRAPH_TEXTURE_TILE {
    void* PlatformTexture;
    int X, Y;
    int Width, Height;
    int TextureWidth, TextureHeight;
};

struct GRAPH_SHARED_IMAGE {
    int RefCount;
    int ColorFormatIndex;
    TEXTURE_FORMAT_REQUEST Format;
    uint32_t ColorKey;
    int Width, Height;
    int HasDepthBuffer;
    int DepthFormat;
    int Restored;
    // 1 when the last device re-creation could not make the set's textures again: its graphs fail their draws.
    int TexturesLost;
    void* ExistingTexture;
    int MovieHandle;
    // Software path: SoftwareImage; hardware path: MipLevels, TileCount, Tiles.
    MEMIMG SoftwareImage;
    int MipLevels;
    int TileCount;
    GRAPH_TEXTURE_TILE* Tiles;
};

struct GRAPH_DRAW_VERTEX {
    float x, y, u, v;
};

struct GRAPH_DRAW_INFO {
    int DrawX, DrawY;
    float DrawXF, DrawYF;
    int SrcX, SrcY;
    float SrcXF, SrcYF;
    int Width, Height;
    float WidthF, HeightF;
    GRAPH_DRAW_VERTEX Vertex[4];
    uint8_t DiagonalSide[4];
    GRAPH_TEXTURE_TILE* Tile;
};

struct GRAPH_RESTORE_SOURCE;

struct GRAPH_HANDLE {
    HANDLE_HEADER Header;
    int* DeleteNotify;
    GRAPH_RESTORE_SOURCE* RestoreSource;
    int SourcePosX, SourcePosY;
    float SourcePosXF, SourcePosYF;
    GRAPH_SHARED_IMAGE* SharedImage;
    int UsePosX, UsePosY;
    float UsePosXF, UsePosYF;
    int Width, Height;
    float WidthF, HeightF;
    void* FullColorImage;
    int Locked;
    void* LockImage;
    int LockPitch;
    int KeepOnDeleteAll;
    int KeepUntilShutdown;
    int DiscardOnDeviceLost;
    // Software path: SoftwareImage; hardware path: DrawInfoCount and DrawInfo (grows past four).
    MEMIMG SoftwareImage;
    int DrawInfoCount;
    GRAPH_DRAW_INFO DrawInfo[GRAPH_DRAW_INFO_INLINE];
};

// What a graph is refilled from after device loss; shared by reference count.
struct GRAPH_RESTORE_SOURCE {
    uint8_t Reserved[8];
    wchar_t* FileName;
    BASEIMAGE* RgbBaseImage;
    BASEIMAGE* AlphaBaseImage;
    void* ImageFileData;
    int ImageFileSize;
    void* AlphaFileData;
    int AlphaFileSize;
    int Mirror;
    int LoaderConversion;
    int NoColorKeyConversion;
    int RefCount;
};

// ---------------------------------------------------------------------------
// Creation requests.
struct GRAPH_CREATE_PARAM {
    BASEIMAGE_LOAD_PARAM LoadParam;
    MOVIE_OPEN_PARAM MovieParam;
    GRAPH_SETUP_PARAM SetupParam;
    int NoRestoreSource;
};

struct GRAPH_CREATE_REQUEST {
    GRAPH_CREATE_PARAM CreateParam;
    int RefillExisting;
    int GraphHandle;
    int WholeImageGraph;
    const wchar_t* FileName;
    const void* ImageFileData;
    int ImageFileSize;
    const void* AlphaFileData;
    int AlphaFileSize;
    const BITMAPINFO* BitmapHeader;
    const void* BitmapPixels;
    const BITMAPINFO* AlphaBitmapHeader;
    const void* AlphaBitmapPixels;
    const BASEIMAGE* RgbBaseImage;
    const BASEIMAGE* AlphaBaseImage;
    int CellCount;
    int CellsAcross;
    int CellsDown;
    int FloatCells;
    int CellWidth;
    float CellWidthF;
    int CellHeight;
    float CellHeightF;
    int StepX;
    float StepXF;
    int StepY;
    float StepYF;
    int* CellGraphs;
    int TextureOption;
    int Mirror;
    int MovieOpenOption;
};

// The image pair of one load.
struct GRAPH_LOAD_IMAGES {
    int Loaded;
    int Result;
    BASEIMAGE RgbImage;
    BASEIMAGE AlphaImage;
    BASEIMAGE* Rgb;
    BASEIMAGE* Alpha;
};

// The graph module's state: the creation settings, the built tables and the
// lock under which texture sets and restore sources change hands.
struct GRAPH_MODULE_STATE {
    int Initialized;
    GRAPH_CREATE_SETTINGS Settings;
    int FormatTableBuilt;
    COLOR_FORMAT_DESC FormatTable[STANDARD_COLOR_FORMAT_COUNT];
    int FixedFormatsBuilt;
    COLOR_FORMAT_DESC FixedFormats[5];
    LOCK_RECORD RestoreLock;
    int RestoreLockCreated;
};

extern GRAPH_MODULE_STATE GraphModule;

// ---------------------------------------------------------------------------
// Module start and end (registers the graph handle type; deletes every graph).
int Graphics_InitializeGraphs();
// 1 when a graph survives the deletion of all graphs: kept always, or kept until shut-down while none runs.
int Graphics_IsGraphKeptOnReset(HANDLE_HEADER* block);
// Deletes every graph except those marked to survive (shadow maps are not built yet); 0.
int Graphics_DeleteAllGraphs(void* ignored);
// Deletes every graph marked to be discarded rather than restored after a new device; 0.
int Graphics_DeleteDiscardableGraphs();
int Graphics_TerminateGraphs();
// The creation settings the graphics start-up resets (colour-key use on, colour depth 0).
void Graphics_ResetGraphCreateSettings();

// Graph records, texture sets and draw pieces.
int Graphics_AllocGraphHandle(int wanted, int async);
GRAPH_HANDLE* Graphics_GetGraphRecord(int graph, int noWait);
int Graphics_IsValidGraphHandle(int graph);
int Graphics_SetupGraphImage(GRAPH_SETUP_PARAM* param, int graph, int width, int height, int ignored, int alpha,
                             int palette, int paletteBits, int blockKind, int mipLevels, int onLoader);
void Graphics_InitGraphRecord(HANDLE_HEADER* block);
int Graphics_DeleteGraphRecord(HANDLE_HEADER* block);
void Graphics_DumpGraphRecord(HANDLE_HEADER* block);
int Graphics_GetMipLevelSize(int width, int height, int level, int* outWidth, int* outHeight);
int Graphics_SplitTextureSize(int length, int* sizes, int userMax, int blockCompressed);
int Graphics_BuildGraphDrawInfo(int graph, int floatPositions, int onLoader);
// A draw-piece corner of a graph of the given size on a quadrangle (corners x, y in Z order) drawn as two
// affine halves: the graph's upper-left triangle onto corners 1, 2, 3, its lower-right one onto 4, 3, 2;
// the corner's DiagonalSide says which. The screen point in sx, sy.
void Graphics_MapToAffineHalf(const float* x, const float* y, float width, float height, const GRAPH_DRAW_VERTEX& p,
                              int upperLeft, float* sx, float* sy);
// Deletes a graph through the handle manager (the second argument is ignored); 0 or -1.
int DisposeGraph(int graph, int ignored);

// Texture format request and colour-format table.
int Graphics_BuildTextureFormatRequest(TEXTURE_FORMAT_REQUEST* out, const GRAPH_SETUP_PARAM* param, int width,
                                       int height, int alpha, int palette, int paletteBits, int blockKind,
                                       int mipLevels);
int Graphics_SelectTextureFormatIndex(const TEXTURE_FORMAT_REQUEST* request);
const COLOR_FORMAT_DESC* Graphics_GetColorFormatByIndex(int index);
const COLOR_FORMAT_DESC* Graphics_GetColorFormatByRequest(const TEXTURE_FORMAT_REQUEST* request);
const COLOR_FORMAT_DESC* Graphics_GetPlainTextureColorFormat(int alpha, int colorKey, int bits32, int renderTarget);
const COLOR_FORMAT_DESC* Graphics_GetStandardColorFormat(int number);

// Setup parameters.
void Graphics_FillGraphSetupParams(GRAPH_SETUP_PARAM* param);
void Graphics_FillGraphSetupParamsForLoad(GRAPH_SETUP_PARAM* param);
// The colour-format index a render-target graph of that size without alpha gets from the current creation settings.
int Graphics_RenderTargetFormatIndexOfSize(int width, int height);
void Graphics_InitGraphSetupParams(GRAPH_SETUP_PARAM* param, int bits, int alpha, int colorKey);
void Graphics_InitScreenSetupParams(GRAPH_SETUP_PARAM* param, int bits, int alpha);
void Graphics_InitGraphCreateParam(GRAPH_CREATE_PARAM* param);
// Frees what a setup-parameter copy owns (its divided-handle array).
void Graphics_ReleaseGraphSetupParams(GRAPH_SETUP_PARAM* param);
int Graphics_GetNoRestoreSourceSetting(int* out);
int Graphics_GetDivSizeCheckOff();

// Sub-graphs.
int Graphics_CreateSubGraphHandle(int floatFlag, int xi, float xf, int yi, float yf, int wi, float wf, int hi,
                                  float hf, int source, int onLoader);
int Graphics_SetupSubGraphChecked(int graph, int floatFlag, int xi, float xf, int yi, float yf, int wi, float wf,
                                  int hi, float hf, int source, int onLoader);
int Graphics_SetupSubGraph(int graph, int floatFlag, int xi, float xf, int yi, float yf, int wi, float wf, int hi,
                           float hf, int source, int onLoader);

// Creation requests. The builders take over the snapshot's divided-handle copy.
int Graphics_LoadGraphRequest(GRAPH_CREATE_REQUEST* request, int async, int onLoader);
int Graphics_LoadDivGraphRequest(GRAPH_CREATE_REQUEST* request, int async, int onLoader);
int Graphics_CreateEmptyGraph(const GRAPH_SETUP_PARAM* param, int width, int height, int ignored, int palette,
                              int paletteBits, int async, int onLoader);
int Graphics_SetupEmptyGraph(GRAPH_SETUP_PARAM* param, int graph, int width, int height, int ignored, int palette,
                             int paletteBits, int alpha, int onLoader);
void Graphics_LoadGraphRequestWorker(ASYNC_LOAD_REQUEST* request);
void Graphics_LoadDivGraphRequestWorker(ASYNC_LOAD_REQUEST* request);
void Graphics_CreateEmptyGraphWorker(ASYNC_LOAD_REQUEST* request);
int Graphics_LoadGraphFromFileParam(const GRAPH_CREATE_PARAM* param, int refill, int graph, const wchar_t* fileName,
                                    int textureOption, int mirror, int movieOption, int async, int onLoader);
int Graphics_CreateGraphFromMemoryParam(const GRAPH_CREATE_PARAM* param, int refill, int graph, const void* data,
                                        int size, const void* alphaData, int alphaSize, int textureOption, int mirror,
                                        int async);
int Graphics_CreateGraphFromBmpParam(const GRAPH_CREATE_PARAM* param, int refill, int graph, const BITMAPINFO* header,
                                     const void* pixels, const BITMAPINFO* alphaHeader, const void* alphaPixels,
                                     int textureOption, int mirror, int async);
int Graphics_CreateGraphFromBaseImageParam(const GRAPH_CREATE_PARAM* param, int refill, int graph,
                                           const BASEIMAGE* rgb, const BASEIMAGE* alpha, int textureOption,
                                           int mirror, int async, int onLoader);
int Graphics_LoadDivGraphFromFileParam(const GRAPH_CREATE_PARAM* param, int refill, const wchar_t* fileName,
                                       int cellCount, int across, int down, int floatCells, int cellWidth,
                                       float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                                       int textureOption, int mirror, int stepX, float stepXF, int stepY,
                                       float stepYF, int async, int onLoader);
int Graphics_CreateDivGraphFromMemoryParam(const GRAPH_CREATE_PARAM* param, int refill, const void* data, int size,
                                           int cellCount, int across, int down, int floatCells, int cellWidth,
                                           float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                                           int textureOption, int mirror, const void* alphaData, int alphaSize,
                                           int async, int onLoader);
int Graphics_CreateDivGraphFromBmpParam(const GRAPH_CREATE_PARAM* param, int refill, const BITMAPINFO* header,
                                        const void* pixels, int cellCount, int across, int down, int floatCells,
                                        int cellWidth, float cellWidthF, int cellHeight, float cellHeightF,
                                        int* cellGraphs, int textureOption, int mirror, const BITMAPINFO* alphaHeader,
                                        const void* alphaPixels, int async);
int Graphics_CreateDivGraphFromBaseImageParam(const GRAPH_CREATE_PARAM* param, int refill, const BASEIMAGE* rgb,
                                              const BASEIMAGE* alpha, int cellCount, int across, int down,
                                              int floatCells, int cellWidth, float cellWidthF, int cellHeight,
                                              float cellHeightF, int* cellGraphs, int textureOption, int mirror,
                                              int async);

// Graphs from memory (HvGraphicsGraphMemory.cpp). Raw RGB rows: with graph -1 a new graph, else a reload.
int Graphics_CreateGraphFromRgbData(int width, int height, int pitch, const void* rgb, const void* alpha, int graph);
// Bitmap loads that never queue, for bitmaps the caller frees on return.
int Graphics_MakeGraphFromBitmapSync(const BITMAPINFO* header, const void* pixels);
int Graphics_MakeDivGraphsFromBitmapSync(const BITMAPINFO* header, const void* pixels, int cellCount, int across,
                                         int down, int floatCells, float cellWidth, float cellHeight,
                                         int* cellGraphs);

// Copying images into graphs.
int Graphics_CopyBaseImageToGraph(const RECT* source, int destX, int destY, int graph, const BASEIMAGE* color,
                                  const BASEIMAGE* alpha, int isBlendGraph, int colorKey, int tileMode,
                                  int onLoader);
int Graphics_CopyImagesToGraph(const BASEIMAGE* color, const BASEIMAGE* alpha, int x, int y, int graph, int colorKey,
                               int onLoader);
int Graphics_CopyImagesToGraphRect(const BASEIMAGE* color, const BASEIMAGE* alpha, const RECT* source, int destX,
                                   int destY, int graph, int colorKey, int onLoader);
// A BASEIMAGE view of a Windows bitmap's pixels with the template's format; -1 when the bitmap cannot be read.
int Graphics_BitmapToBaseImageView(const BASEIMAGE* templateImage, HBITMAP bitmap, BASEIMAGE* out);
int Graphics_CopyImagesToGraphAt(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                 int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, const RECT* source,
                                 int destX, int destY, int graph);
int Graphics_RefillGraphFromImages(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                   int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, int x, int y,
                                   int graph);
int Graphics_ClipRectToDrawTile(const GRAPH_DRAW_INFO* piece, int originX, int originY, int width, int height,
                                int destX, int destY, RECT* textureRect, RECT* sourceRect, int block);
int Graphics_ClipRectToTextureTile(const GRAPH_TEXTURE_TILE* tile, int originX, int originY, int width, int height,
                                   int destX, int destY, RECT* textureRect, RECT* sourceRect, int block);
// A rectangle of a graph moved to where the graph lies in the texture of the given tile (a part of a larger
// image lies at an offset there); as it is when no piece of the graph is in that tile.
RECT Graphics_GraphRectInTile(const GRAPH_HANDLE* graph, const GRAPH_TEXTURE_TILE* tile, const RECT& rect);
// The tile walk of an upload into a graph: each texture tile of its image (tileMode 1) or each of its draw pieces
// that the width x height source at (destX, destY) reaches, handed clipped to upload(tile, sourceRect,
// textureRect); 0, or -1 as soon as an upload fails.
template <typename UPLOAD>
int Graphics_ForEachUploadTile(const GRAPH_HANDLE* record, int tileMode, const RECT* source, int width, int height,
                               int destX, int destY, int block, UPLOAD upload)
{
    const GRAPH_SHARED_IMAGE* image = record->SharedImage;
    RECT textureRect, sourceRect;
    if (tileMode == 1) {
        for (int i = 0; i < image->TileCount; i++) {
            const GRAPH_TEXTURE_TILE* tile = &image->Tiles[i];
            if (Graphics_ClipRectToTextureTile(tile, source->left, source->top, width, height, destX, destY,
                                               &textureRect, &sourceRect, block) < 0) {
                continue;
            }
            if (upload(tile, sourceRect, textureRect) < 0) return -1;
        }
        return 0;
    }
    for (int i = 0; i < record->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO* piece = &record->DrawInfo[i];
        if (Graphics_ClipRectToDrawTile(piece, source->left, source->top, width, height, destX, destY, &textureRect,
                                        &sourceRect, block) < 0) {
            continue;
        }
        if (upload(piece->Tile, sourceRect, textureRect) < 0) return -1;
    }
    return 0;
}

// Set-up for an image pair.
int Graphics_SetupGraphFromImages(GRAPH_SETUP_PARAM* param, int recreate, int graph, const BASEIMAGE* color,
                                  const BASEIMAGE* alpha, int textureFlag, int onLoader);
int Graphics_SetupGraphForImage(GRAPH_SETUP_PARAM* param, int graph, const BASEIMAGE* color, const BASEIMAGE* alpha,
                                int textureFlag, int onLoader);
int Graphics_CreateGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int textureFlag,
                                       int onLoader);
int CreateDivGraphFromGraphImage(GRAPH_SETUP_PARAM* param, int recreate, int baseGraph, const BASEIMAGE* color,
                                 const BASEIMAGE* alpha, int cellCount, int across, int down, int floatCells,
                                 int cellWidth, float cellWidthF, int cellHeight, float cellHeightF, int stepX,
                                 float stepXF, int stepY, float stepYF, int* cellGraphs, int textureFlag, int mirror,
                                 int onLoader);
// Copies an image pair into existing cell graphs (one copy when they share a texture set; the sizes are not
// used); -1 for a grid larger than the image, an invalid graph or a failed copy.
int Graphics_CopyImagesToDivGraphs(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                   int down, int floatCells, int cellWidth, float cellWidthF, int cellHeight,
                                   float cellHeightF, int stepX, float stepXF, int stepY, float stepYF,
                                   int* cellGraphs, int mirror, int colorKey, int onLoader);
// Refills existing cell graphs from an image pair, or from bitmaps with the bitmap flag 1; the steps are the cell size.
int Graphics_RefillDivGraphFromImages(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                      int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount,
                                      int across, int down, int cellWidth, int cellHeight, int* cellGraphs, int mirror);
int Graphics_RefillDivGraphFromImagesF(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap,
                                       int bitmapFlag, const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount,
                                       int across, int down, float cellWidth, float cellHeight, int* cellGraphs,
                                       int mirror);

// Loading bodies and restore sources.
int Graphics_LoadGraphFromRequest(GRAPH_CREATE_REQUEST* request, int onLoader);
int Graphics_CreateMovieGraph(GRAPH_CREATE_PARAM* param, int graph, const wchar_t* fileName, const void* data,
                              int size, int textureFlag, int movieOption, int unused, int onLoader);
int Graphics_LoadDivGraphFromRequest(GRAPH_CREATE_REQUEST* request, int onLoader);

// Movies on graphs (HvGraphicsMovie.cpp).
// The movie's frame callback: puts the current frame into the graph named by value.
void Graphics_UpdateGraphFromMovieFrame(MOVIE_HANDLE_RECORD* movie, intptr_t value);
// Before a draw: brings the movie a graph shows up to the frame due now.
void Graphics_RefreshGraphMovie(const GRAPH_HANDLE* graph);
// A linear volume 0 to 255 on the 0 to 10000 scale of movie volumes.
int Graphics_LinearToMovieVolume(int volume);
void Graphics_GetRequestImages(const GRAPH_CREATE_REQUEST* request, GRAPH_LOAD_IMAGES* images);
void Graphics_ReleaseRequestImages(const GRAPH_CREATE_REQUEST* request, GRAPH_LOAD_IMAGES* images);
int Graphics_SetRestoreSource(int noRestore, int graph, const wchar_t* fileName, const BASEIMAGE* templateImage,
                              HBITMAP colorBitmap, HBITMAP alphaBitmap, const void* data, int size,
                              const void* alphaData, int alphaSize, const BASEIMAGE* rgb, const BASEIMAGE* alpha,
                              int mirror, int loaderConversion, int noColorKeyConversion, int shareWith,
                              int onLoader);
int Graphics_SetRestoreSourceDefault(int graph, const wchar_t* fileName, const BASEIMAGE* templateImage,
                                     HBITMAP colorBitmap, HBITMAP alphaBitmap, const void* data, int size,
                                     const void* alphaData, int alphaSize, const BASEIMAGE* rgb,
                                     const BASEIMAGE* alpha, int mirror, int loaderConversion,
                                     int noColorKeyConversion, int shareWith, int onLoader);
// Short form: shares another graph's source (or clears this graph's when shareWith is -1).
int Graphics_ShareRestoreSource(int graph, int shareWith, int onLoader);
// Lowers a source's count under the restore lock; frees it at 0.
void Graphics_ReleaseRestoreSource(GRAPH_RESTORE_SOURCE* source);

// Single and divided general loads (the W forms do the work).
int Graphics_ReadGraphFileW(const wchar_t* fileName, int textureOption, int mirror, int movieOption);
int Graphics_ReadGraphFile(const char* fileName, int textureOption, int mirror, int movieOption);
int Graphics_ReadGraphFileLen(const char* fileName, size_t length, int textureOption, int mirror, int movieOption);
int Graphics_ReadDivGraphFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                              int* cellGraphs, int textureOption, int mirror, int strideX, int strideY);
int Graphics_ReadDivGraphFileLen(const char* fileName, size_t length, int cellCount, int across, int down, int sizeX,
                                 int sizeY, int* cellGraphs, int textureOption, int mirror, int strideX, int strideY);
int Graphics_ReadDivGraphFileF(const char* fileName, int cellCount, int across, int down, float sizeX, float sizeY,
                               int* cellGraphs, int textureOption, int mirror, float strideX, float strideY);
int Graphics_ReadDivGraphFileFLen(const char* fileName, size_t length, int cellCount, int across, int down,
                                  float sizeX, float sizeY, int* cellGraphs, int textureOption, int mirror,
                                  float strideX, float strideY);
int Graphics_ReadDivGraphFileW(const wchar_t* fileName, int cellCount, int across, int down, int floatCells,
                               int cellWidth, float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                               int textureOption, int mirror, int stepX, float stepXF, int stepY, float stepYF);
int Graphics_ReloadDivGraphFileW(const wchar_t* fileName, int cellCount, int across, int down, int floatCells,
                                 int cellWidth, float cellWidthF, int cellHeight, float cellHeightF, int* cellGraphs,
                                 int mirror);

} // namespace Harvo
