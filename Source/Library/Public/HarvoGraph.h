// Public functions: graph handles (queries, sub-graphs, palettes, depth
// buffers), the graph creation settings, graphs from base images and bitmaps,
// and loading image files into graphs in their narrow, length and UTF-16 forms.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Harvo {

struct BASEIMAGE;
struct COLOR_FORMAT_DESC;
struct TEXTURE_FORMAT_REQUEST;

// ---- Graph textures.
// The graph's pixels for direct access until UnlockGraphPixels (write-only skips reading them first).
// Each output may be null; 0, or -1 for the screen on a hardware back-end, an invalid or locked graph.
int LockGraphPixels(int graph, int* pitch, void** pixels, const COLOR_FORMAT_DESC** format, int writeOnly);
int UnlockGraphPixels(int graph);
// Fills the whole graph (only its own rectangle of a shared image); components are clamped to 0..255.
int FillGraph(int graph, int red, int green, int blue, int alpha);
// Copies (x1, y1)-(x2, y2) of the source graph to (destX, destY) of the destination.
int CopyGraphRectToGraph(int source, int x1, int y1, int x2, int y2, int destX, int destY, int destination);
// Software images with a palette only; the colour is a colour code.
int SetGraphPaletteEntry(int graph, int index, unsigned int color);
// Bits 16, 24 or 32; negative keeps the current depth format.
int SetGraphDepthBuffer(int graph, int useDepthBuffer, int bits);
int CopyGraphDepthBuffer(int destination, int source);
int RevertGraphPalette(int graph);
// 1 when the graph is a multisampled render target, else 0.
int IsGraphMultiSampled(int graph);
// Deletes a graph (a queued load of it is cancelled, a running one waited for); the second argument is ignored.
// Like the deleters of shaders, buffers and shadow maps it deletes a valid handle of any kind.
int DisposeGraph(int graph, int ignored = 0);
// 1 deletes the graph after a device re-creation instead of refilling it.
int SetGraphDiscardOnDeviceLost(int graph, int flag);
// The function run in place of the default graph restore after a device
// re-creation; null brings the default back.
typedef int (*GRAPHICS_RESTORE_HANDLER)();
int SetGraphRestoreHandler(GRAPHICS_RESTORE_HANDLER handler);
// 1 while a restore function is installed (always after start-up), else 0.
int HasGraphRestoreHandler();
// The descriptor of a standard colour-format index (0 to 48), or null.
const COLOR_FORMAT_DESC* GetGraphColorFormatByIndex(int index);
const COLOR_FORMAT_DESC* GetGraphColorFormatByRequest(const TEXTURE_FORMAT_REQUEST* request);

// ---- Queries. Null outputs are skipped; -1 for an invalid graph.
// -2 and -4 answer the screen size.
int QueryGraphSize(int graph, int* width, int* height);
int QueryGraphSizeF(int graph, float* width, float* height);
int QueryGraphTextureSize(int graph, int* width, int* height);
int QueryGraphRectInTexture(int graph, int* x, int* y, int* width, int* height);
int GetGraphMipLevelCount(int graph);
int GetGraphHandleCount();
// Length of the file name the graph was loaded from; -1 when it has none.
int QueryGraphFileNameW(int graph, wchar_t* buffer);
int QueryGraphFileName(int graph, char* buffer);
int QueryGraphPaletteEntry(int graph, int index, int* r, int* g, int* b);
int QueryGraphSavedPaletteEntry(int graph, int index, int* r, int* g, int* b);
// *flag becomes 0 now and 1 when the graph is deleted.
int SetGraphDeletedFlagPointer(int graph, int* flag);
// A graph showing a rectangle of another graph's pixels (clipped to it); the new handle or -1.
int CreateSubGraph(int x, int y, int width, int height, int source);
int CreateSubGraphF(float x, float y, float width, float height, int source);

// ---- Creation settings (copied by each creating call; later changes do not affect it).
int SetColorKeyRGB(int r, int g, int b);
int GetColorKeyRGB(int* r, int* g, int* b);
int SetGraphColorBitDepth(int bits);
int SetCreateGraphColorBitDepth(int bits);
int GetGraphColorBitDepth();
int GetCreateGraphColorBitDepth();
int SetGraphChannelBitDepth(int bits);
int GetGraphChannelBitDepth();
int SetEmptyGraphAlpha(int flag);
int SetCreateEmptyGraphAlpha(int flag);
int GetEmptyGraphAlpha();
int GetCreateEmptyGraphAlpha();
int SetUseColorKey(int flag);
int SetUseTransparentColor(int flag);
int GetUseColorKey();
int GetUseTransparentColor();
int SetCreateCubeMapFlag(int flag);
int GetCreateCubeMapFlag();
int SetCreateBlendGraphFlag(int flag);
int GetCreateBlendGraphFlag();
int SetUnmanagedTextureFlag(int flag);
int GetUnmanagedTextureFlag();
int SetRenderTargetSurfaceFormat(int index);
int GetRenderTargetSurfaceFormat();
int SetCreateRenderTargetFlag(int flag);
int SetDrawableGraphFlag(int flag);
int GetCreateRenderTargetFlag();
int SetRenderTargetAlpha(int flag);
int GetRenderTargetAlpha();
int SetRenderTargetFloat(int flag);
int GetRenderTargetFloat();
int SetRenderTargetDepthBuffer(int flag);
int GetRenderTargetDepthBuffer();
int SetRenderTargetMipLevels(int levels);
int GetRenderTargetMipLevels();
int SetRenderTargetChannelCount(int count);
int GetRenderTargetChannelCount();
int SetRenderTargetDepthBitDepth(int bits);
// 16 when none was set.
int GetRenderTargetDepthBitDepth();
// The count is capped at 16.
int SetRenderTargetMultiSample(int count, int quality);
int SetDrawableGraphMultiSample(int count, int quality);
// 0 restores the device maximum; otherwise the next power of two (at most 2^30).
int SetMaxTextureSize(int size);
int SetGraphSetupSpareFlag(int flag);
int SetUseAlphaImageFile(int flag);
int SetUsePaletteTexture(int flag);
int SetGraphCreateAuxFlag(int flag);
int GetGraphCreateAuxFlag();
int SetWantedGraphHandle(int handle);
int GetWantedGraphHandle();
// Wanted handle values of the next divided graphs (copied); null or 0 clears them.
int SetCreateDivGraphHandle(const int* handles, int count);
int QueryCreateDivGraphHandles(int* buffer);
int SetColorKeyConversion(int flag);
int SetColorKeyEdgeFill(int flag);
int SetColorKeyFromTopLeft(int flag);
int SetKeepGraphRestoreSource(int flag);
int GetKeepGraphRestoreSource();
int SetCheckDivGraphSize(int flag);
// 1 while the check is off.
int GetCheckDivGraphSize();
int SetUseShadersOnD3D9(int flag);
int SetModifiedGraphDrawMode(int value);
int SetForceAlternate3DShaders(int value);
int SetGraphCreateStub(int value);
int QueryGraphCreateStub(int* first, int* second);

// ---- Graphs from images.
int RefillGraphFromBmp(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap, int x, int y,
                       int graph);
int RefillGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int graph, int textureFlag);
// A graph of the image's size and format, without its pixels.
int MakeGraphForBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int textureFlag);
// Cuts an image pair into cellCount graphs of a grid, row by row (mirror 1 numbers the columns from the right);
// floatCells 1 uses the float cell sizes. 0, or -1 with every cell graph deleted again.
int MakeDivGraphsFromBaseImagesSync(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                    int down, int floatCells, int cellWidth, float cellWidthF, int cellHeight,
                                    float cellHeightF, int* cellGraphs, int textureFlag, int mirror);
// Copies a new image of the same layout into existing cell graphs; 0 or -1.
int RefillDivGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across, int down,
                                 int floatCells, int cellWidth, float cellWidthF, int cellHeight, float cellHeightF,
                                 int* cellGraphs, int textureFlag, int mirror);
int RefillDivGraphFromBmp(const BASEIMAGE* templateImage, HBITMAP colorBitmap, HBITMAP alphaBitmap, int cellCount,
                          int across, int down, int cellWidth, int cellHeight, int* cellGraphs, int mirror);

// ---- Loading image files (with the asynchronous-load switch on the handle returns at once).
int ReadGraphFromFile(const char* fileName, int noTextureFlag = 0);
int ReadGraphFromFileLen(const char* fileName, size_t fileNameLength, int noTextureFlag = 0);
int ReadGraphFromFileW(const wchar_t* fileName, int noTextureFlag = 0);
int ReadMirroredGraphFromFile(const char* fileName, int noTextureFlag = 0);
int ReadMirroredGraphFromFileLen(const char* fileName, size_t fileNameLength, int noTextureFlag = 0);
int ReadMirroredGraphFromFileW(const wchar_t* fileName, int noTextureFlag = 0);
int ReadMovieGraphFromFile(const char* fileName, int movieFlag = 0);
int ReadMovieGraphFromFileLen(const char* fileName, size_t fileNameLength, int movieFlag = 0);
int ReadMovieGraphFromFileW(const wchar_t* fileName, int movieFlag = 0);
int ReadBlendGraphFromFile(const char* fileName);
int ReadBlendGraphFromFileLen(const char* fileName, size_t fileNameLength);
int ReadBlendGraphFromFileW(const wchar_t* fileName);
int ReloadGraphFromFile(const char* fileName, int graph, int mirror = 0);
int ReloadGraphFromFileLen(const char* fileName, size_t fileNameLength, int graph, int mirror = 0);
int ReloadGraphFromFileW(const wchar_t* fileName, int graph, int mirror = 0);
int ReloadMirroredGraphFromFile(const char* fileName, int graph);
// Loads the file, draws it at (x, y) and deletes the graph; 0, or -1 when the file does not load.
int RenderImageFile(int x, int y, const char* fileName, int transparent);
int RenderImageFileLen(int x, int y, const char* fileName, size_t fileNameLength, int transparent);
int RenderImageFileW(int x, int y, const wchar_t* fileName, int transparent);
int ReloadMirroredGraphFromFileLen(const char* fileName, size_t fileNameLength, int graph);
int ReloadMirroredGraphFromFileW(const wchar_t* fileName, int graph);
int ReadDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                          int* cellGraphs, int noTextureFlag = 0, int strideX = 0, int strideY = 0);
int ReadDivGraphsFromFileLen(const char* fileName, size_t fileNameLength, int cellCount, int across, int down,
                             int sizeX, int sizeY, int* cellGraphs, int noTextureFlag = 0, int strideX = 0,
                             int strideY = 0);
int ReadDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX, float sizeY,
                           int* cellGraphs, int noTextureFlag = 0, float strideX = 0.0f, float strideY = 0.0f);
int ReadDivGraphsFromFileFLen(const char* fileName, size_t fileNameLength, int cellCount, int across, int down,
                              float sizeX, float sizeY, int* cellGraphs, int noTextureFlag = 0,
                              float strideX = 0.0f, float strideY = 0.0f);
int ReadMirroredDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                                  int* cellGraphs, int noTextureFlag = 0, int strideX = 0, int strideY = 0);
int ReadMirroredDivGraphsFromFileLen(const char* fileName, size_t fileNameLength, int cellCount, int across,
                                     int down, int sizeX, int sizeY, int* cellGraphs, int noTextureFlag = 0,
                                     int strideX = 0, int strideY = 0);
int ReadMirroredDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX,
                                   float sizeY, int* cellGraphs, int noTextureFlag = 0, float strideX = 0.0f,
                                   float strideY = 0.0f);
int ReadMirroredDivGraphsFromFileFLen(const char* fileName, size_t fileNameLength, int cellCount, int across,
                                      int down, float sizeX, float sizeY, int* cellGraphs, int noTextureFlag = 0,
                                      float strideX = 0.0f, float strideY = 0.0f);
int ReloadDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                            int* cellGraphs, int mirror = 0);
int ReloadDivGraphsFromFileLen(const char* fileName, size_t fileNameLength, int cellCount, int across, int down,
                               int sizeX, int sizeY, int* cellGraphs, int mirror = 0);
int ReloadDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX, float sizeY,
                             int* cellGraphs, int mirror = 0);
int ReloadDivGraphsFromFileFLen(const char* fileName, size_t fileNameLength, int cellCount, int across, int down,
                                float sizeX, float sizeY, int* cellGraphs, int mirror = 0);
int ReloadMirroredDivGraphsFromFile(const char* fileName, int cellCount, int across, int down, int sizeX, int sizeY,
                                    int* cellGraphs);
int ReloadMirroredDivGraphsFromFileLen(const char* fileName, size_t fileNameLength, int cellCount, int across,
                                       int down, int sizeX, int sizeY, int* cellGraphs);
int ReloadMirroredDivGraphsFromFileF(const char* fileName, int cellCount, int across, int down, float sizeX,
                                     float sizeY, int* cellGraphs);
int ReloadMirroredDivGraphsFromFileFLen(const char* fileName, size_t fileNameLength, int cellCount, int across,
                                        int down, float sizeX, float sizeY, int* cellGraphs);

} // namespace Harvo
