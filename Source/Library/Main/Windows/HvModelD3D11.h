// The Direct3D 11 model back-end: the back-end parts of chunks and instance
// triangle lists, and what its files (HvModelD3D11*.cpp: drawing, buffers,
// shaders, material state) give one another.
#pragma once

#include "HvGraphicsD3D11.h"
#include "HvModel.h"

namespace Harvo {

struct MV1_VERTEX_BUFFER_CHUNK_D3D11 {
    ID3D11Buffer* VertexBuffer;
    ID3D11Buffer* IndexBuffer;
};

// In an instance triangle list's back-end area.
struct MV1_INST_TRIANGLE_LIST_D3D11 {
    VEC3* SkinPositions;
    ID3D11Buffer* OwnVertexBuffer;
};

static_assert(sizeof(MV1_INST_TRIANGLE_LIST_D3D11) <= sizeof(MV1_INST_TRIANGLE_LIST::BackEndArea),
              "the back-end area holds the Direct3D 11 part");
static_assert(sizeof(MV1_TRIANGLE_LIST_BASE_PF) <= MV1_TRIANGLE_LIST_BASE_PF_BUFFER_SIZE,
              "the platform buffer holds the base list's part");

inline MV1_VERTEX_BUFFER_CHUNK_D3D11* MV1_D3D11_Chunk(const MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    return static_cast<MV1_VERTEX_BUFFER_CHUNK_D3D11*>(chunk->Platform);
}

inline MV1_INST_TRIANGLE_LIST_D3D11* MV1_D3D11_List(MV1_INST_TRIANGLE_LIST* list)
{
    return reinterpret_cast<MV1_INST_TRIANGLE_LIST_D3D11*>(list->BackEndArea);
}

// One vertex in the Direct3D 11 model layout; null fields are left out (the UV sets fall back).
struct MV1_D3D11_VERTEX_SOURCE {
    const VEC3* Position;
    const VEC3* Normal;
    const uint8_t* Diffuse; // b, g, r, a
    const uint8_t* Specular;
    const float* UV0;
    const float* UV1;
    const VEC3* Tangent;
    const VEC3* Binormal;
    const uint8_t* Bones0; // list-local bone numbers, written times three
    const float* Weights0;
    const uint8_t* Bones1;
    const float* Weights1;
};

// ---- Buffers (HvModelD3D11Buffer.cpp): the back-end operations on buffers, then their helpers.
void MV1_D3D11_SetupInstancedDrawLimits(MV1_BASE_MODEL* base);
int MV1_D3D11_SetupModelVertexBuffer(int model);
int MV1_D3D11_SetupModelBaseVertexBuffer(int base, int value, int onWorker);
int MV1_D3D11_CreateModelVertexBuffer(int model, int onWorker);
int MV1_D3D11_TerminateModelBase(MV1_BASE_MODEL* base);
int MV1_D3D11_ReleaseTriangleListVertexWork(MV1_BASE_TRIANGLE_LIST* list);
int MV1_D3D11_ReleaseModelBaseVertexBuffer(int base);
int MV1_D3D11_ReleaseModelVertexBuffer(int model);
int MV1_D3D11_EndModelSystem();
int MV1_D3D11_VertexStride(int normalMap, int kind);
void MV1_D3D11_PutVertex(uint8_t** cursor, const MV1_D3D11_VERTEX_SOURCE& source);
// The source of a list vertex: mesh vertex, normal record, UV sets and tangents; positions and
// bones are the caller's. False when the list's mesh-vertex or normal index is out of range.
bool MV1_D3D11_ListVertexSource(const MV1_BASE_TRIANGLE_LIST* list, int vertex, MV1_D3D11_VERTEX_SOURCE* source);
int MV1_D3D11_ReserveWorkBuffer(int bytes);
int MV1_D3D11_FreeWorkBuffer();
int MV1_D3D11_TransformFreeBoneVertices(MV1_BASE_FRAME* baseFrame, MV1_BASE_TRIANGLE_LIST* list,
                                        MV1_INST_FRAME* frame, MV1_INST_TRIANGLE_LIST* instanceList);

// ---- Shaders (HvModelD3D11Shader.cpp): 1 when bound, 0 when the list cannot be drawn.
int MV1_D3D11_ShaderSetup(MV1_INST_MESH* mesh, int vertexKind, int outline);

// ---- Material and texture state (HvModelD3D11Material.cpp).
// False when the mesh is wholly transparent and nothing of it is drawn.
bool MV1_D3D11_SetupMeshMaterial(MV1_INST_MESH* mesh);
void MV1_D3D11_SetupMeshTextures(MV1_INST_MESH* mesh);
void MV1_D3D11_SetupOutlineMaterial(MV1_INST_MESH* mesh, float width);
void MV1_D3D11_SetupOutlineTextures(MV1_INST_MESH* mesh);
// Views for the slots, null where the handle names nothing valid (both wait for a pending load);
// the white one makes the built-in textures when they do not exist yet.
ID3D11ShaderResourceView* MV1_D3D11_GetGraphTextureView(int graph);
ID3D11ShaderResourceView* MV1_D3D11_GetShadowMapTextureView(int shadowMap);
ID3D11ShaderResourceView* MV1_D3D11_GetWhiteTextureView();
// The view of the graph a model texture draws with: its own user graph, its own image, the base's
// user graph, then the base's image.
ID3D11ShaderResourceView* MV1_D3D11_GetTextureView(const MV1_INST_TEXTURE* texture);

// ---- Drawing (HvModelD3D11.cpp): the bone-matrix buffer goes with the device objects.
void MV1_D3D11_ReleaseBoneBuffer();

} // namespace Harvo
