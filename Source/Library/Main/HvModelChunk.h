// Model vertex buffer chunks as the hardware back-ends share them: the packing
// of a base's triangle lists by vertex layout, the chunk lists' release, the
// instanced-draw copy limits, the shape blending and the drawing helpers
// both back-ends use (HvModelChunk.cpp).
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

// The matrix of a skin-bone number of the frame; one naming no bone of the frame gives the frame's own.
const MATRIX4X4CT* MV1_SkinBoneOrFrame(const MV1_INST_FRAME* frame, int bone);

// The list's vertex positions from its mesh's shape vertices (zero for a mesh vertex out of range).
void MV1_GatherShapePositions(const MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list, VEC3* out);
// When the model is marked: the shape vertices of its dirty frames blended again, and each of their
// shaped lists handed to the back-end's refresh; clears the marks.
void MV1_RefreshModelShapes(MV1_INST_MODEL* model,
                            void (*refreshList)(MV1_INST_MODEL* model, MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* list));
// The same for a model handle (with the model API's check); 0, or -1 for a bad handle.
int MV1_SetupModelShapes(int handle,
                         void (*refreshList)(MV1_INST_MODEL* model, MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* list));
// The models of a base whose load is not pending.
template <typename VISIT> void MV1_ForEachReadyModel(MV1_BASE_MODEL* base, VISIT visit)
{
    for (MV1_INST_MODEL* model = base->FirstInstance; model != nullptr; model = model->NextModel) {
        if (model->Header.PendingLoads == 0) visit(model);
    }
}
// Frees a base's chunks (their device part through the callback) and its models' own buffers; 0, or -1.
int MV1_ReleaseModelBaseChunks(int handle, void (*releasePlatform)(MV1_VERTEX_BUFFER_CHUNK* chunk));
// Frees the device storage each triangle list of a model owns, through the callback; 0, or -1 for a bad handle.
int MV1_ReleaseModelLists(int handle, void (*releaseList)(MV1_INST_TRIANGLE_LIST* list));

// ---- What the hardware back-ends' drawing shares.
// A frame or bone matrix for the device: as stored in single precision, narrowed in double, or with the
// view combined in double first, so that large coordinates cancel before the narrowing.
MATRIX4X4CT_F MV1_DrawMatrix(const MATRIX4X4CT* m, bool combineView);
// The matrix of a list's used bone k; a bone number naming no skin bone of the frame gives the frame's own.
const MATRIX4X4CT* MV1_ListBoneMatrix(const MV1_INST_FRAME* frame, const MV1_BASE_TRIANGLE_LIST* list, int k);
// Where each used bone of a skinned list sits in the model's skin-bone matrices (and in every block of
// an instanced batch); a bone outside them gives 0.
void MV1_ListBatchBones(const MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list, int* out);
// The toon outline width in world units, widened so that it covers at least its dot width on screen.
float MV1_OutlineWorldWidth(const MV1_INST_MESH* mesh);
// The mesh draws a toon outline pass.
bool MV1_OutlinePassOn(const MV1_INST_MESH* mesh);
// The graph a model texture draws with; the model texture of an index, null for one out of range.
int MV1_TextureGraphHandle(const MV1_INST_TEXTURE* texture);
// The graph a model texture draws with as a sphere map: an own image that failed gives way to the
// base's; failed is set when the base's image failed too, so that a built-in texture stands in.
int MV1_SphereMapGraphHandle(const MV1_INST_TEXTURE* texture, bool* failed);
const MV1_INST_TEXTURE* MV1_MeshTexture(const MV1_INST_MESH* mesh, int index);

} // namespace Harvo
