// The Direct3D 9 model back-end: the back-end parts of chunks and instance
// triangle lists, the module state its files share, and what its files
// (HvModelD3D9*.cpp: drawing, buffers, material state, texture stages, the
// CPU vertex path and the toon lighting) give one another.
#pragma once

#include "HvGraphicsD3D9State.h"
#include "HvModel.h"

#include <cstring>

namespace Harvo {

struct MV1_VERTEX_BUFFER_CHUNK_D3D9 {
    DWORD FVFCode; // 0 when the chunk's vertices are drawn through a vertex declaration
    IDirect3DVertexBuffer9* VertexBuffer;
    IDirect3DIndexBuffer9* IndexBuffer;
};

// In an instance triangle list's back-end area.
struct MV1_INST_TRIANGLE_LIST_D3D9 {
    IDirect3DVertexBuffer9* OwnVertexBuffer;
};

static_assert(sizeof(MV1_INST_TRIANGLE_LIST_D3D9) <= sizeof(MV1_INST_TRIANGLE_LIST::BackEndArea),
              "the back-end area holds the Direct3D 9 part");

inline MV1_VERTEX_BUFFER_CHUNK_D3D9* MV1_D3D9_Chunk(const MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    return static_cast<MV1_VERTEX_BUFFER_CHUNK_D3D9*>(chunk->Platform);
}

inline MV1_INST_TRIANGLE_LIST_D3D9* MV1_D3D9_List(MV1_INST_TRIANGLE_LIST* list)
{
    return reinterpret_cast<MV1_INST_TRIANGLE_LIST_D3D9*>(list->BackEndArea);
}

// A row-vector matrix as the device takes it (the same layout).
inline D3DMATRIX MV1_D3D9_ToD3DMatrix(const MAT4& m)
{
    static_assert(sizeof(D3DMATRIX) == sizeof(MAT4), "both are sixteen floats");
    D3DMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

// The four indices that choose a built-in model shader variant.
struct MV1_D3D9_SHADER_INDEX {
    int VS;
    int PS;
    int PVS;
    int PPS;
};

struct MV1_D3D9_MODEL_STATE {
    // The device world matrix is the identity (skinned CPU lists are in world space).
    int IdentityWorld;
    // Test hooks: behave as a device without the temporary stage register; refuse the models' own
    // vertex buffers; send every list to the CPU path; the lists drawn by the shader path so far.
    int TempArgOff;
    int RefuseOwnVertexBuffers;
    int ShadersOff;
    int ShaderPathLists;
};

extern MV1_D3D9_MODEL_STATE ModelD3D9State;

// Where the drawing of one mesh stands: the texture stages set up for the shader path (1), the CPU
// path (0) or not yet (-1), the blend record both passes share and the outline width.
struct MV1_D3D9_MESH_DRAW {
    int PathState;
    D3D9_BLEND_INFO Blend;
    int Specular;
    float OutlineWidth;
};

// ---- Buffers (HvModelD3D9Buffer.cpp).
void MV1_D3D9_SetupInstancedDrawLimits(MV1_BASE_MODEL* base);
int MV1_D3D9_SetupModelVertexBuffer(int model);
int MV1_D3D9_SetupModelBaseVertexBuffer(int base, int value, int onWorker);
int MV1_D3D9_CreateModelVertexBuffer(int model, int onWorker);
int MV1_D3D9_TerminateModelBase(MV1_BASE_MODEL* base);
int MV1_D3D9_ReleaseTriangleListVertexWork(MV1_BASE_TRIANGLE_LIST* list);
int MV1_D3D9_ReleaseModelBaseVertexBuffer(int base);
int MV1_D3D9_ReleaseModelVertexBuffer(int model);
int MV1_D3D9_EndModelSystem();
// A device is set up for the model buffers: hardware drawing, a device that is not lost, shader model 2.
bool MV1_D3D9_HardwareCondition();
// The texture-coordinate count of a mesh's chunk vertices: 0, or 2 to 8 (one set counts as two).
int MV1_D3D9_ChunkTexCoords(const MV1_BASE_MESH* mesh);
// Bytes of a device vertex of (kind 0-2, normal map 0-1, texture coordinates).
int MV1_D3D9_VertexStride(int kind, int normalMap, int texCoords);

// ---- Material state and shader indices (HvModelD3D9Material.cpp).
bool MV1_D3D9_SetupMeshMaterial(MV1_D3D9_SHADER_INDEX* index, D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh,
                                int* specular);
void MV1_D3D9_SetupOutlineMaterial(D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh, float width);
void MV1_D3D9_SetupOutlineTextureStages(MV1_BASE_MODEL* base, D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh,
                                        int shaderPath);
// The blend mode a mesh is drawn with: its override, else its material's.
int MV1_D3D9_MeshBlendMode(const MV1_INST_MESH* mesh);

// ---- Textures and texture stages (HvModelD3D9Texture.cpp).
void MV1_D3D9_SetupMeshTextures(MV1_BASE_MODEL* base, D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh, int shaderPath,
                                int specular);
// The device texture of a graph handle, null when the handle names none; the built-in white texture.
IDirect3DBaseTexture9* MV1_D3D9_GraphTexture(int graph);
IDirect3DBaseTexture9* MV1_D3D9_WhiteTexture();
// The device can take the temporary register as a stage argument (and the test hook allows it).
bool MV1_D3D9_TempArgSupported();

// ---- Toon vertex lighting on the CPU (HvModelD3D9Toon.cpp).
void MV1_D3D9_ComputeToonVertexLighting(MV1_BASE_TRIANGLE_LIST* list, bool normalize, const MAT4* matrix);
void MV1_D3D9_ColorDivideByMax(float r, float g, float b, float* outR, float* outG, float* outB);

// Every triangle and outline index of the list names one of its vertices and every vertex a mesh
// vertex; checked once, a list failing it is not drawn.
bool MV1_D3D9_ListIndicesValid(MV1_BASE_TRIANGLE_LIST* list);

// ---- CPU vertex path (HvModelD3D9Vertex.cpp).
// Work vertices: the list's stride in bytes and its flexible vertex format.
int MV1_D3D9_WorkVertexStride(const MV1_BASE_TRIANGLE_LIST* list);
DWORD MV1_D3D9_WorkVertexFVF(const MV1_BASE_TRIANGLE_LIST* list);
bool MV1_D3D9_SetupWorkVertices(MV1_BASE_TRIANGLE_LIST* list);
bool MV1_D3D9_SetupOutlineVertices(MV1_BASE_TRIANGLE_LIST* list);
// Skins a list's work vertices for the instance list's frame (types 1-3); false when the list cannot be.
bool MV1_D3D9_SkinWorkVertices(MV1_INST_MESH* mesh, MV1_BASE_TRIANGLE_LIST* list, MV1_INST_TRIANGLE_LIST* instanceList);
void MV1_D3D9_DrawListCPU(MV1_INST_MESH* mesh, MV1_BASE_TRIANGLE_LIST* list, MV1_INST_TRIANGLE_LIST* instanceList,
                          MV1_D3D9_MESH_DRAW* draw);
void MV1_D3D9_DrawOutlineCPU(MV1_INST_MESH* mesh, MV1_BASE_TRIANGLE_LIST* list, MV1_INST_TRIANGLE_LIST* instanceList,
                             MV1_D3D9_MESH_DRAW* draw);

} // namespace Harvo
