// Direct3D 9 model drawing: the device state of one model, the mesh draw with
// its main and toon outline passes, each triangle list through the built-in
// shaders when its buffers exist and its shaders bind, else through the CPU
// path, and the body table of the model back-end operations. Owns the module
// state (the identity-world flag and the test hooks).
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9Model,
// HvGraphicsD3D9ShaderConstant, HvGraphicsD3D9StateCache,
// HvGraphicsD3D9Transform, HvGraphicsD3D9UserShader, HvGraphicsWin,
// HvModelD3D9Buffer, HvModelD3D9Material, HvModelD3D9Texture,
// HvModelD3D9Vertex, ../HvGraphicsDraw2D, ../HvGraphicsLight,
// ../HvGraphicsState, ../HvMask, ../HvModelChunk; reads the records of
// ../HvGraphics, ../HvGraphicsShader, ../HvGraphicsTransform, ../HvModel,
// ../HvModelMatrix.
#include "HvModelD3D9.h"

#include "../HvGraphics.h"
#include "../HvGraphicsShader.h"
#include "../HvGraphicsPlatform.h"
#include "../HvMask.h"
#include "../HvModelChunk.h"
#include "../HvModelDispatch.h"
#include "../HvModelMatrix.h"
#include "Public/HarvoGraphics.h"

#include <cmath>
#include <cstring>

namespace Harvo {

MV1_D3D9_MODEL_STATE ModelD3D9State;

namespace {

const int MATRIX_REGISTER = 94;
const int MODEL_SAMPLERS = 11;

void SetMatrices(const MATRIX4X4CT_F* matrices, int count)
{
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_VERTEX_FLOAT, 0, MATRIX_REGISTER, matrices, count * 3, 0);
}

void SetIdentityView(bool combineView)
{
    if (!Matrix4X4CT_IsDouble() || !combineView) return;
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    Graphics_D3D9_StateCache_SetViewMatrix(identity);
}

void RestoreView(bool combineView)
{
    if (!Matrix4X4CT_IsDouble() || !combineView) return;
    Graphics_D3D9_StateCache_SetViewMatrix(MV1_D3D9_ToD3DMatrix(TransformState.ViewMatrix));
}

// The skin digit of a list: 0 rigid, 1 four bones (also rigid lists of instanced bases), 2 eight bones.
int SkinDigit(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list)
{
    if (list->VertexType == 2) return 2;
    if (list->VertexType == 1 || base->UseInstancedDraw) return 1;
    return 0;
}

// Binds the application's or the built-in shaders and the list's declaration; false sends the list to
// the CPU path.
bool BindShaders(MV1_D3D9_SHADER_INDEX index, const MV1_BASE_TRIANGLE_LIST* list, int outline)
{
    const MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
    if (chunk == nullptr || MV1_D3D9_Chunk(chunk)->VertexBuffer == nullptr || MV1_D3D9_Chunk(chunk)->IndexBuffer == nullptr) {
        return false;
    }
    if (ModelD3D9State.ShadersOff) return false;
    const int bump = index.VS / 160 % 2, skin = index.VS / 320 % 3;
    // The application's shaders take their stages; the built-in ones are asked only for the others.
    if (ModelState.UseUserShader) {
        const SHADER_DRAW_BINDINGS& chosen = ShaderDrawBindings;
        if (chosen.VertexShader > 0) {
            if (Graphics_D3D9_StateCache_SetVertexShaderHandle(chosen.VertexShader) < 0) return false;
            index.VS = -1;
        }
        if (chosen.PixelShader > 0) {
            if (Graphics_D3D9_StateCache_SetPixelShaderHandle(chosen.PixelShader) < 0) return false;
            index.PS = -1;
        }
    }
    // Material types 3-8 have no shading of their own, and the outline shows its colour: both unlit.
    const int type = list->Container->Material->Type;
    const int shaded = !outline && !(type >= 3 && type <= 8) ? 1 : 0;
    if (!Graphics_D3D9_SetupModelShader(index.VS, index.PVS, index.PS, index.PPS, shaded)) return false;
    // A mesh's vertices carry its own texture-coordinate count: a declaration of more would read past them.
    int texCoords = MV1_D3D9_ChunkTexCoords(list->Container);
    if (outline && texCoords > 1) texCoords = 1;
    return Graphics_D3D9_SetModelVertexDeclaration(bump, skin, texCoords) >= 0;
}

// A shaped mesh's list draws from its own vertices; one without them (its creation failed) from the
// CPU path, which has the blended positions.
bool ShapeVerticesReady(const MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* instanceList)
{
    return !mesh->BaseMesh->Shape || MV1_D3D9_List(instanceList)->OwnVertexBuffer != nullptr;
}

void DrawIndexed(int baseVertex, int vertices, int start, int primitives)
{
    Direct3DDevice9_DrawIndexedPrimitive(D3DPT_TRIANGLELIST, baseVertex, 0, static_cast<UINT>(vertices),
                                         static_cast<UINT>(start), static_cast<UINT>(primitives));
    GraphicsState.DrawCallCount++;
}

void DrawInstancedBatch(MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list, int baseVertex, int start, int primitives)
{
    const MV1_INST_MODEL* model = mesh->Frame->Model;
    const MV1_BASE_MODEL* base = model->Base;
    const MATRIX4X4CT_F* source = model->InstancedDrawMatrices;
    int block = base->InstanceMatrixNum;
    int skinBones[MV1_TRIANGLE_LIST_USE_BONE_MAX] = {};
    MV1_ListBatchBones(mesh, list, skinBones);
    int frameAt = base->SkinBoneNum + mesh->Frame->BaseFrame->Index;
    int step = list->MaxInstanceCount > 0 ? list->MaxInstanceCount : 1;
    int perInstance = list->VertexType == 0 ? 1 : list->UseBoneNum;
    MATRIX4X4CT_F matrices[MV1_TRIANGLE_LIST_USE_BONE_MAX];
    for (int remaining = model->InstancedDrawCount; remaining > 0;) {
        int n = remaining < step ? remaining : step;
        if (n * perInstance > MV1_TRIANGLE_LIST_USE_BONE_MAX) n = MV1_TRIANGLE_LIST_USE_BONE_MAX / (perInstance > 0 ? perInstance : 1);
        for (int i = 0; i < n; i++) {
            const MATRIX4X4CT_F* instance = source + static_cast<size_t>(i) * block;
            if (list->VertexType == 0) {
                matrices[i] = instance[frameAt];
                continue;
            }
            for (int k = 0; k < list->UseBoneNum; k++) matrices[i * list->UseBoneNum + k] = instance[skinBones[k]];
        }
        SetMatrices(matrices, n * perInstance);
        DrawIndexed(baseVertex, list->VertexNum * n, start, primitives * n);
        remaining -= n;
        source += static_cast<size_t>(n) * block;
    }
}

// The shader path of one list; false when it cannot be taken.
bool DrawListShader(MV1_INST_MESH* mesh, int index, MV1_D3D9_SHADER_INDEX shaderIndex, MV1_D3D9_MESH_DRAW* draw,
                    int outline, bool combineView)
{
    MV1_BASE_TRIANGLE_LIST* list = &mesh->BaseMesh->TriangleList[index];
    MV1_INST_TRIANGLE_LIST* instanceList = &mesh->FirstTriangleList[index];
    MV1_BASE_MODEL* base = mesh->Frame->Model->Base;
    int skin = SkinDigit(base, list);
    shaderIndex.VS += 320 * skin;
    shaderIndex.PVS += 8 * skin;
    if (!ShapeVerticesReady(mesh, instanceList) || !BindShaders(shaderIndex, list, outline)) return false;
    const MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
    IDirect3DVertexBuffer9* own = MV1_D3D9_List(instanceList)->OwnVertexBuffer;
    Graphics_D3D9_StateCache_SetVertexBuffer(own != nullptr ? own : MV1_D3D9_Chunk(chunk)->VertexBuffer,
                                             static_cast<UINT>(chunk->Stride));
    if (draw->PathState != 1) {
        if (outline) {
            MV1_D3D9_SetupOutlineTextureStages(base, &draw->Blend, mesh, 1);
        } else {
            MV1_D3D9_SetupMeshTextures(base, &draw->Blend, mesh, 1, draw->Specular);
        }
        draw->PathState = 1;
    }
    Graphics_D3D9_StateCache_SetIndexBuffer(MV1_D3D9_Chunk(chunk)->IndexBuffer);
    int baseVertex = own != nullptr ? 0 : list->ChunkVertexStart;
    int start = outline ? list->ChunkOutlineIndexStart : list->ChunkIndexStart;
    int primitives = (outline ? list->ToonOutlineIndexNum : list->IndexNum) / 3;
    ModelD3D9State.ShaderPathLists++;
    if (base->UseInstancedDraw) {
        DrawInstancedBatch(mesh, list, baseVertex, start, primitives);
        return true;
    }
    MATRIX4X4CT_F matrices[MV1_TRIANGLE_LIST_USE_BONE_MAX];
    int count = 1;
    if (list->VertexType == 0) {
        matrices[0] = MV1_DrawMatrix(&mesh->Frame->LocalWorldMatrix, combineView);
    } else {
        count = list->UseBoneNum < MV1_TRIANGLE_LIST_USE_BONE_MAX ? list->UseBoneNum : MV1_TRIANGLE_LIST_USE_BONE_MAX;
        for (int k = 0; k < count; k++) matrices[k] = MV1_DrawMatrix(MV1_ListBoneMatrix(mesh->Frame, list, k), combineView);
    }
    SetMatrices(matrices, count);
    SetIdentityView(combineView);
    DrawIndexed(baseVertex, list->VertexNum, start, primitives);
    RestoreView(combineView);
    return true;
}

void DrawList(MV1_INST_MESH* mesh, int index, const MV1_D3D9_SHADER_INDEX& shaderIndex, MV1_D3D9_MESH_DRAW* draw,
              int outline, bool combineView)
{
    MV1_BASE_TRIANGLE_LIST* list = &mesh->BaseMesh->TriangleList[index];
    MV1_INST_TRIANGLE_LIST* instanceList = &mesh->FirstTriangleList[index];
    if (list->VertexType > 3) return;
    if ((outline && list->ToonOutlineIndexNum == 0) || !MV1_D3D9_ListIndicesValid(list)) return;
    // Free-bone lists are always skinned on the CPU.
    if (list->VertexType != 3 && DrawListShader(mesh, index, shaderIndex, draw, outline, combineView)) return;
    if (outline) {
        MV1_D3D9_DrawOutlineCPU(mesh, list, instanceList, draw);
    } else {
        MV1_D3D9_DrawListCPU(mesh, list, instanceList, draw);
    }
}

bool ShadowMapInUse()
{
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        if (GraphicsDrawState.ShadowMapSlots[slot] > 0) return true;
    }
    return false;
}

void ClearBlendRecord(D3D9_BLEND_INFO* blend)
{
    std::memset(blend, 0, sizeof *blend);
    for (D3D9_TEXTURE_STAGE_INFO& stage : blend->TextureStageInfo) {
        stage = D3D9_TEXTURE_STAGE_INFO{0, D3D9_KEEP, D3D9_KEEP, D3D9_KEEP, D3D9_KEEP, D3D9_KEEP, D3D9_KEEP, D3D9_KEEP, D3D9_KEEP};
    }
}

int MV1_D3D9_SetupModelDrawState(MV1_INST_MODEL* model)
{
    bool userConstants = ModelState.UseUserShader && GraphicsState.Caps.ApplicationShadersAvailable;
    Graphics_D3D9_ShaderConstants_SetUseMask(&D3D9Constants, userConstants ? 13 : 5);
    Mask_OpenPendingDraw();
    FlushPendingDraws();
    Graphics_UpdateEnabledLights();
    ModelD3D9State.IdentityWorld = 0;
    Graphics_D3D9_EnsureSceneBegun();
    // Any flag but 0 tests depth, as on Direct3D 11 and for ordinary 3D drawing.
    bool depth = model->ZBufferEnable != 0;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, depth ? D3DZB_TRUE : D3DZB_FALSE);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZWRITEENABLE, model->ZWriteEnable ? TRUE : FALSE);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZFUNC, static_cast<DWORD>(model->ZCompareFunc));
    float bias = static_cast<float>(model->ZBias) / 16777215.0f;
    DWORD biasBits;
    std::memcpy(&biasBits, &bias, sizeof biasBits);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_DEPTHBIAS, biasBits);
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    Graphics_ReapplyFogEnable();
    DWORD most = D3D9Backend.Caps.MaxAnisotropy > 0 ? D3D9Backend.Caps.MaxAnisotropy : 1;
    DWORD anisotropy = model->MaxAnisotropy < 1 ? 1 : static_cast<DWORD>(model->MaxAnisotropy);
    if (anisotropy > most) anisotropy = most;
    for (DWORD sampler = 0; sampler < 3; sampler++) {
        Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, anisotropy);
    }
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_FILLMODE, model->WireFrame ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (!t.Matrices3DApplied && Graphics_HardwarePathUsable()) Graphics_BeginDraw3D(0);
    t.WorldApplied = 0;
    t.Matrices3DApplied = 0;
    // The next ordinary draw prepares its own geometry, blend and texture state again.
    Graphics_D3D9_InvalidatePrepare();
    D3D9State.Draw.BlendDirty = 1;
    D3D9State.Draw.TextureDirty = 1;
    const float premultiplied[4] = {model->UsePremultipliedAlpha ? 1.0f : 0.0f, GraphicsDrawState.ColorOffset[0] / 255.0f,
                                    GraphicsDrawState.ColorOffset[1] / 255.0f, GraphicsDrawState.ColorOffset[2] / 255.0f};
    Graphics_D3D9_SetBackendConstants(D3D9_CONSTANT_PIXEL_FLOAT, COLOR_OFFSET_REGISTER, premultiplied, 1);
    return 0;
}

void MV1_D3D9_DrawMesh(MV1_INST_MESH* mesh, int triangleList)
{
    if (!Graphics_Platform_IsDeviceCreated()) return;
    bool combineView = Matrix4X4CT_IsDouble() && !ShadowMapInUse();
    MV1_D3D9_SHADER_INDEX base = {};
    Graphics_D3D9_SetupModelShaderBaseIndex(&base);
    MV1_D3D9_MESH_DRAW draw = {};
    draw.PathState = -1;
    ClearBlendRecord(&draw.Blend);
    if (!MV1_D3D9_SetupMeshMaterial(&base, &draw.Blend, mesh, &draw.Specular)) return;
    MV1_BASE_MESH* baseMesh = mesh->BaseMesh;
    auto selected = [triangleList](int i) { return triangleList < 0 || triangleList == i; };
    if (!mesh->Frame->Model->ShaderSwitches[0]) {
        for (int i = 0; i < baseMesh->TriangleListNum; i++) {
            if (selected(i)) DrawList(mesh, i, base, &draw, 0, combineView);
        }
    }
    if (!MV1_OutlinePassOn(mesh)) return;
    draw.OutlineWidth = MV1_OutlineWorldWidth(mesh);
    int fog = GraphicsDrawState.FogEnable && GraphicsDrawState.FogMode >= 0 && GraphicsDrawState.FogMode <= 3
                  ? GraphicsDrawState.FogMode
                  : 0;
    MV1_D3D9_SHADER_INDEX outline = {7680 + 40 * fog, 0, 0, 0};
    MV1_D3D9_SetupOutlineMaterial(&draw.Blend, mesh, draw.OutlineWidth);
    draw.PathState = -1;
    for (int i = 0; i < baseMesh->TriangleListNum; i++) {
        if (selected(i)) DrawList(mesh, i, outline, &draw, 1, combineView);
    }
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_LIGHTING, LightingState.LightingOff ? FALSE : TRUE);
}

// Puts the ordinary drawing's sampling filters back on the samplers the model textures used.
int MV1_D3D9_ResetWorldMatrix()
{
    int mode = D3D9State.Draw.SamplingMode;
    if (mode < 0 || mode > 2 || !Direct3DDevice9_IsCreated()) return 0;
    for (DWORD i = 0; i < MODEL_SAMPLERS; i++) Graphics_D3D9_StateCache_SetSamplingFilters(i, mode);
    return 0;
}

} // namespace

#define HV_MODEL_D3D9_BODY(ret, name, params, args, neutral) MV1_D3D9_##name,
MODEL_BACKEND_BODIES ModelD3D9Bodies = {HV_MODEL_DISPATCH(HV_MODEL_D3D9_BODY)};
#undef HV_MODEL_D3D9_BODY

} // namespace Harvo
