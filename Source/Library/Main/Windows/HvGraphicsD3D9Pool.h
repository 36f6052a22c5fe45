// Direct3D 9 system-memory pools: offscreen plain surfaces and dynamic
// textures in D3DPOOL_SYSTEMMEM that read-backs and transfers borrow by key
// and give back, so that such objects are not made for every transfer.
// Callers keep an entry index and reach the object through the pool.
#pragma once

#include "HvGraphicsD3D9.h"

namespace Harvo {

constexpr int D3D9_SYSMEM_POOL_ENTRIES = 2048;
// In-use entries of one key beyond which an acquire fails.
constexpr int D3D9_SYSMEM_SAME_KEY_LIMIT = 16;
// A free entry not taken again for this long is released by the expiry.
constexpr int D3D9_SYSMEM_EXPIRY_MS = 2000;

struct D3D9_SYSMEM_SURFACE_ENTRY {
    uint8_t Valid;
    uint8_t InUse;
    int16_t Width;
    int16_t Height;
    int32_t Format;
    uint32_t UseCount;
    int32_t ReleaseTime;
    IDirect3DSurface9* Object;
};

struct D3D9_SYSMEM_TEXTURE_ENTRY {
    uint8_t Valid;
    uint8_t InUse;
    uint8_t Cube;
    uint8_t MipLevels;
    // The edge length of a cube.
    int16_t Width;
    int16_t Height;
    int32_t Format;
    uint32_t UseCount;
    int32_t ReleaseTime;
    IDirect3DBaseTexture9* Object;
};

template <typename ENTRY>
struct D3D9_SYSMEM_POOL {
    int Count;
    ENTRY Entries[D3D9_SYSMEM_POOL_ENTRIES];
};

extern D3D9_SYSMEM_POOL<D3D9_SYSMEM_SURFACE_ENTRY> D3D9SysMemSurfaces;
extern D3D9_SYSMEM_POOL<D3D9_SYSMEM_TEXTURE_ENTRY> D3D9SysMemTextures;

// Entry index 0-2047, or -1 (pool full of entries in use, 16 of the key in use, or no object even after
// freeing the free entries). With the worker flag the call runs on the main thread.
int Graphics_D3D9_AcquireSysMemSurface(int width, int height, D3DFORMAT format, int onWorker);
int Graphics_D3D9_ReleaseSysMemSurface(int index, int onWorker);
// Empties every entry, or every entry not in use when keepInUse is 1; 0.
int Graphics_D3D9_FreeSysMemSurfaces(int keepInUse);
// Empties the free entries given back 2000 ms ago or earlier; -1 off the main thread.
int Graphics_D3D9_ExpireSysMemSurfaces();
// The entry's surface; null for an index that holds none.
IDirect3DSurface9* Graphics_D3D9_SysMemSurface(int index);

int Graphics_D3D9_AcquireSysMemTexture(int cube, int width, int height, int mipLevels, D3DFORMAT format,
                                       int onWorker);
int Graphics_D3D9_ReleaseSysMemTexture(int index, int onWorker);
int Graphics_D3D9_FreeSysMemTextures(int keepInUse);
int Graphics_D3D9_ExpireSysMemTextures();
IDirect3DBaseTexture9* Graphics_D3D9_SysMemTexture(int index);

struct GRAPH_SHARED_IMAGE;
struct GRAPH_TEXTURE_TILE;
// A texture of the tile's kind, size, mip levels and format (HvGraphicsD3D9Texture.cpp).
int Graphics_D3D9_AcquireSysMemTextureForTile(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE* tile,
                                              int onWorker);

// Objects of an entry made from its key; negative on failure.
int Graphics_D3D9_CreateSysMemSurface(D3D9_SYSMEM_SURFACE_ENTRY* entry);
int Graphics_D3D9_CreateSysMemTexture(D3D9_SYSMEM_TEXTURE_ENTRY* entry);

// Around a device re-creation the entries stay and only their objects go and come back.
void Graphics_D3D9_ReleaseSysMemObjects();
void Graphics_D3D9_RecreateSysMemObjects();
// Both pools emptied, textures first.
int Graphics_D3D9_FreeSysMemPools();

} // namespace Harvo
