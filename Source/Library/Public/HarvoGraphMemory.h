// Public functions: graphs made from images the application holds in memory
// (image files, BASEIMAGE records and rectangles of them, soft images, Windows
// bitmaps, raw RGB rows) and from its program resources, the same sources
// reloaded into existing graphs, and empty graphs.
#pragma once

#include <windows.h>

#include <cstddef>

namespace Harvo {

struct BASEIMAGE;

// Single forms answer the new graph handle or -1; divided forms 0 or -1 with the cell handles in the array
// (int forms convert the cell sizes to float, F forms truncate them to int). With the asynchronous-load switch on,
// the images, bitmaps and pixels named here must stay unchanged until the load has run; raw RGB rows and program
// resources are loaded at once and may be reused as soon as the call returns.
int MakeGraphFromMemory(const void* image, int size, const void* alphaImage = nullptr, int alphaSize = 0,
                        int textureFlag = 1, int mirror = 0);
int MakeGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int textureFlag, int mirror);
int MakeGraphFromBaseImage(const BASEIMAGE* image, int textureFlag, int mirror);
int MakeGraphFromBaseImageSimple(const BASEIMAGE* image);
// -1 for a rectangle outside the image or a block-compressed image.
int MakeGraphFromBaseImageRect(const BASEIMAGE* image, int x, int y, int width, int height);
int MakeGraphFromSoftImage(int softImage);
int MakeGraphFromSoftImageRect(int softImage, int x, int y, int width, int height);
int MakeBlendGraphFromSoftImage(int softImage);
int MakeGraphFromBmp(const BITMAPINFO* header, const void* pixels, const BITMAPINFO* alphaHeader = nullptr,
                     const void* alphaPixels = nullptr, int textureFlag = 1, int mirror = 0);
// Rows of 24-bit pixels, pitch 0 = width x 3; the alpha rows (same layout) share the pitch.
// With graph -1 a new graph (its handle), else that graph is reloaded (0); -1 on failure.
int MakeGraphFromRgbData(int width, int height, int pitch, const void* rgb, int graph, const void* alpha = nullptr);

int MakeDivGraphsFromMemory(const void* image, int size, int cellCount, int across, int down, int cellWidth,
                            int cellHeight, int* cellGraphs, int textureFlag = 1, int mirror = 0,
                            const void* alphaImage = nullptr, int alphaSize = 0);
int MakeDivGraphsFromMemoryF(const void* image, int size, int cellCount, int across, int down, float cellWidth,
                             float cellHeight, int* cellGraphs, int textureFlag = 1, int mirror = 0,
                             const void* alphaImage = nullptr, int alphaSize = 0);
int MakeDivGraphsFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across, int down,
                                int cellWidth, int cellHeight, int* cellGraphs, int textureFlag, int mirror);
int MakeDivGraphsFromBaseImagePair(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                   int down, int cellWidth, int cellHeight, int* cellGraphs, int textureFlag,
                                   int mirror);
int MakeDivGraphsFromBaseImagesF(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across, int down,
                                 float cellWidth, float cellHeight, int* cellGraphs, int textureFlag, int mirror);
int MakeDivGraphsFromBaseImagePairF(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                    int down, float cellWidth, float cellHeight, int* cellGraphs, int textureFlag,
                                    int mirror);
int MakeDivGraphsFromBaseImage(const BASEIMAGE* image, int cellCount, int across, int down, int cellWidth,
                               int cellHeight, int* cellGraphs, int textureFlag, int mirror);
int MakeDivGraphsFromBaseImageF(const BASEIMAGE* image, int cellCount, int across, int down, float cellWidth,
                                float cellHeight, int* cellGraphs, int textureFlag, int mirror);
int MakeDivGraphsFromBaseImageSimple(const BASEIMAGE* image, int cellCount, int across, int down, int cellWidth,
                                     int cellHeight, int* cellGraphs);
int MakeDivGraphsFromBaseImageSimpleF(const BASEIMAGE* image, int cellCount, int across, int down, float cellWidth,
                                      float cellHeight, int* cellGraphs);
int MakeDivGraphsFromSoftImage(int softImage, int cellCount, int across, int down, int cellWidth, int cellHeight,
                               int* cellGraphs);
int MakeDivGraphsFromSoftImageF(int softImage, int cellCount, int across, int down, float cellWidth,
                                float cellHeight, int* cellGraphs);
int MakeDivGraphsFromBmp(const BITMAPINFO* header, const void* pixels, int cellCount, int across, int down,
                         int cellWidth, int cellHeight, int* cellGraphs, int textureFlag = 1, int mirror = 0,
                         const BITMAPINFO* alphaHeader = nullptr, const void* alphaPixels = nullptr);
int MakeDivGraphsFromBmpF(const BITMAPINFO* header, const void* pixels, int cellCount, int across, int down,
                          float cellWidth, float cellHeight, int* cellGraphs, int textureFlag = 1, int mirror = 0,
                          const BITMAPINFO* alphaHeader = nullptr, const void* alphaPixels = nullptr);
int MakeDivGraphsFromRgbData(int width, int height, int pitch, const void* rgb, int cellCount, int across, int down,
                             int cellWidth, int cellHeight, int* cellGraphs, const void* alpha = nullptr);
int MakeDivGraphsFromRgbDataF(int width, int height, int pitch, const void* rgb, int cellCount, int across, int down,
                              float cellWidth, float cellHeight, int* cellGraphs, const void* alpha = nullptr);

// ---- Graphs from the program's resources: an image by name and type (a pointer value up to 0xFFFF in the
// narrow and UTF-16 forms is an integer identifier; the length forms take text only), or a bitmap resource
// by identifier. -1 when the resource is missing or the creation fails (the handle array is then untouched
// for a missing resource).
int MakeGraphFromResource(const char* name, const char* type);
int MakeGraphFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength);
// Second names of the narrow forms of each family, the same calls.
int MakeGraphFromProgramResource(const char* name, const char* type);
int MakeGraphFromProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength);
int MakeGraphFromResourceW(const wchar_t* name, const wchar_t* type);
int MakeGraphFromBitmapResource(int id);
int MakeDivGraphsFromResource(const char* name, const char* type, int cellCount, int across, int down, int cellWidth,
                              int cellHeight, int* cellGraphs);
int MakeDivGraphsFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                 int cellCount, int across, int down, int cellWidth, int cellHeight, int* cellGraphs);
int MakeDivGraphsFromProgramResource(const char* name, const char* type, int cellCount, int across, int down,
                                     int cellWidth, int cellHeight, int* cellGraphs);
int MakeDivGraphsFromProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                        int cellCount, int across, int down, int cellWidth, int cellHeight,
                                        int* cellGraphs);
int MakeDivGraphsFromResourceW(const wchar_t* name, const wchar_t* type, int cellCount, int across, int down,
                               int cellWidth, int cellHeight, int* cellGraphs);
int MakeDivGraphsFromBitmapResource(int id, int cellCount, int across, int down, int cellWidth, int cellHeight,
                                    int* cellGraphs);
int MakeDivGraphsFFromResource(const char* name, const char* type, int cellCount, int across, int down,
                               float cellWidth, float cellHeight, int* cellGraphs);
int MakeDivGraphsFFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                  int cellCount, int across, int down, float cellWidth, float cellHeight,
                                  int* cellGraphs);
int MakeDivGraphsFFromProgramResource(const char* name, const char* type, int cellCount, int across, int down,
                                      float cellWidth, float cellHeight, int* cellGraphs);
int MakeDivGraphsFFromProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                         int cellCount, int across, int down, float cellWidth, float cellHeight,
                                         int* cellGraphs);
int MakeDivGraphsFFromResourceW(const wchar_t* name, const wchar_t* type, int cellCount, int across, int down,
                                float cellWidth, float cellHeight, int* cellGraphs);
int MakeDivGraphsFFromBitmapResource(int id, int cellCount, int across, int down, float cellWidth, float cellHeight,
                                     int* cellGraphs);

// ---- Empty graphs: the new handle or -1. The no-texture flag is ignored.
int MakeEmptyGraph(int width, int height, int noTextureFlag = 0);
// A graph that can be the draw screen whatever the render-target setting; an alpha target needs a hardware back-end.
int MakeRenderTargetGraph(int width, int height, int alphaFlag = 0);

// ---- Reloads into existing graphs of the image's size (cells: the grid's cells): 0 (queued with the
// asynchronous switch on) or -1; the graphs are never deleted.
int ReloadGraphFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int graph, int textureFlag, int mirror);
int ReloadGraphFromBaseImagePair(const BASEIMAGE* color, const BASEIMAGE* alpha, int graph, int textureFlag,
                                 int mirror);
int ReloadGraphFromBaseImageWithFlags(const BASEIMAGE* image, int graph, int textureFlag, int mirror);
int ReloadGraphFromBaseImage(const BASEIMAGE* image, int graph);
int ReloadGraphFromBaseImageRect(const BASEIMAGE* image, int x, int y, int width, int height, int graph);
int ReloadGraphFromSoftImage(int softImage, int graph);
int ReloadGraphFromSoftImageRect(int softImage, int x, int y, int width, int height, int graph);
int ReloadGraphFromMemory(const void* image, int size, int graph, const void* alphaImage = nullptr,
                          int alphaSize = 0, int textureFlag = 1, int mirror = 0);
int ReloadGraphFromBmp(const BITMAPINFO* header, const void* pixels, int graph,
                       const BITMAPINFO* alphaHeader = nullptr, const void* alphaPixels = nullptr,
                       int textureFlag = 1, int mirror = 0);
int ReloadDivGraphsFromBaseImagesF(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                   int down, float sizeX, float sizeY, int* cellGraphs, int textureFlag, int mirror);
int ReloadDivGraphsFromBaseImages(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                  int down, int sizeX, int sizeY, int* cellGraphs, int textureFlag, int mirror);
int ReloadDivGraphsFromBaseImagePairF(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                      int down, float sizeX, float sizeY, int* cellGraphs, int textureFlag,
                                      int mirror);
int ReloadDivGraphsFromBaseImagePair(const BASEIMAGE* color, const BASEIMAGE* alpha, int cellCount, int across,
                                     int down, int sizeX, int sizeY, int* cellGraphs, int textureFlag, int mirror);
int ReloadDivGraphsFromBaseImageWithFlagsF(const BASEIMAGE* image, int cellCount, int across, int down, float sizeX,
                                           float sizeY, int* cellGraphs, int textureFlag, int mirror);
int ReloadDivGraphsFromBaseImageWithFlags(const BASEIMAGE* image, int cellCount, int across, int down, int sizeX,
                                          int sizeY, int* cellGraphs, int textureFlag, int mirror);
int ReloadDivGraphsFromBaseImageF(const BASEIMAGE* image, int cellCount, int across, int down, float sizeX,
                                  float sizeY, int* cellGraphs);
int ReloadDivGraphsFromBaseImage(const BASEIMAGE* image, int cellCount, int across, int down, int sizeX, int sizeY,
                                 int* cellGraphs);
int ReloadDivGraphsFromSoftImageF(int softImage, int cellCount, int across, int down, float sizeX, float sizeY,
                                  int* cellGraphs);
int ReloadDivGraphsFromSoftImage(int softImage, int cellCount, int across, int down, int sizeX, int sizeY,
                                 int* cellGraphs);
int ReloadDivGraphsFromMemoryF(const void* image, int size, int cellCount, int across, int down, float sizeX,
                               float sizeY, int* cellGraphs, int textureFlag = 1, int mirror = 0,
                               const void* alphaImage = nullptr, int alphaSize = 0);
int ReloadDivGraphsFromMemory(const void* image, int size, int cellCount, int across, int down, int sizeX, int sizeY,
                              int* cellGraphs, int textureFlag = 1, int mirror = 0, const void* alphaImage = nullptr,
                              int alphaSize = 0);
int ReloadDivGraphsFromBmpF(const BITMAPINFO* header, const void* pixels, int cellCount, int across, int down,
                            float sizeX, float sizeY, int* cellGraphs, int textureFlag = 1, int mirror = 0,
                            const BITMAPINFO* alphaHeader = nullptr, const void* alphaPixels = nullptr);
int ReloadDivGraphsFromBmp(const BITMAPINFO* header, const void* pixels, int cellCount, int across, int down,
                           int sizeX, int sizeY, int* cellGraphs, int textureFlag = 1, int mirror = 0,
                           const BITMAPINFO* alphaHeader = nullptr, const void* alphaPixels = nullptr);
// Refills every graph that remembers its source (as after a new device); 0.
int RestoreAllGraphs();

} // namespace Harvo
