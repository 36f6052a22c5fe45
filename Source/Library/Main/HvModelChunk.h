// Model vertex buffer chunks as the hardware back-ends share them: the packing
// of a base's triangle lists by vertex layout, the chunk lists' release and
// the instanced-draw copy limits (HvModelChunk.cpp).
#pragma once

#include "HvModel.h"

namespace Harvo {

// What differs between the back-ends: the size of their part of a chunk, the vertex kind of
// free-bone lists (-1: no chunk), the texture-coordinate count of a mesh's vertices, and where
// chunks are allocated from.
struct MV1_CHUNK_RULES {
    size_t PlatformSize;
    int FreeBoneKind;
    int (*TexCoordCount)(const MV1_BASE_MESH* mesh);
    const char* File;
    int Line;
};

// The chunk-list index of (vertex kind 0-2, normal-map flag, texture-coordinate count 0-8).
int MV1_ChunkKey(int kind, int normalMap, int texCoords);
// 0 rigid, 1 four bones, 2 eight bones; -1 when the list goes into no chunk.
int MV1_ChunkVertexKind(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, int freeBoneKind);
int MV1_ChunkKeyOfList(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, const MV1_CHUNK_RULES& rules);
// Packs every list into the chunks of its key; 0, or -1 (no chunks left) when an allocation fails.
int MV1_PackChunks(MV1_BASE_MODEL* base, int value, const MV1_CHUNK_RULES& rules);
// Unlinks and frees one chunk; the lists that referred to it lose their chunk.
void MV1_UnlinkChunk(MV1_BASE_MODEL* base, int key, MV1_VERTEX_BUFFER_CHUNK* chunk);
// Frees every chunk (with its images), releasing the back-end's part through the callback when given.
void MV1_FreeChunks(MV1_BASE_MODEL* base, void (*releasePlatform)(MV1_VERTEX_BUFFER_CHUNK* chunk));
void MV1_SetupInstancedDrawLimitsCommon(MV1_BASE_MODEL* base);

} // namespace Harvo
