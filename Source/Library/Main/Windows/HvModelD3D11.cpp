// Direct3D 11 model drawing: the device state of one model, the mesh draw
// with its triangle lists (rigid, skinned, free-bone and instanced batches)
// and the toon outline pass, the world and bone matrix senders, and the body
// table of the model back-end operations. Owns the bone-matrix buffer the
// skinning shaders read.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateConst, HvGraphicsWin, HvModelD3D11Buffer,
// HvModelD3D11Material, HvModelD3D11Shader, ../HvGraphicsDraw2D,
// ../HvGraphicsLight, ../HvGraphicsState, ../HvModelChunk, ../HvModelMatrix;
// reads the records of ../HvGraphics, ../HvGraphicsTransform.
#include "HvModelD3D11.h"

#include "../HvGraphics.h"
#include "HvGraphicsD3D11State.h"
#include "../HvGraphicsPlatform.h"
#include "../HvModelChunk.h"
#include "../HvModelDispatch.h"
#include "Public/HarvoGraphics.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// Each bone takes three rows of four floats, so this is also the number of elements in the
// shader's view of the buffer.
const int BONE_ROWS = MV1_TRIANGLE_LIST_USE_BONE_MAX * 3;
const int BONE_RESOURCE_SLOT = 11;
// Offsets into the vertex base constants, counted in floats. At four floats per row, the view
// starts at row 8 and its three rows end at 44, where the world matrix begins at row 11.
const int WORLD_FLOAT = 44;
const int VIEW_FLOAT = 32;

// The bone matrices of the next skinned draw, three rows of four floats each, and their device copy.
struct MODEL_BONE_BUFFER {
    float Rows[BONE_ROWS][4];
    // Set when Rows differs from the device copy; cleared only after a successful upload.
    int Changed;
    ID3D11Buffer* Buffer;
    ID3D11ShaderResourceView* View;
};

MODEL_BONE_BUFFER BoneBuffer;

// Created on the first draw that needs bones. The view is made last, so a non-null view means that
// both objects exist.
bool EnsureBoneBuffer()
{
    if (BoneBuffer.View != nullptr) return true;
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = sizeof BoneBuffer.Rows;
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (D3D11Device_CreateBuffer(&desc, nullptr, &BoneBuffer.Buffer) < 0) return false;
    D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    view.Buffer.FirstElement = 0;
    view.Buffer.NumElements = BONE_ROWS;
    if (D3D11Device_CreateShaderResourceView(BoneBuffer.Buffer, &view, &BoneBuffer.View) < 0) {
        // Releases the buffer that was already created, so the next draw can start again from
        // nothing.
        MV1_D3D11_ReleaseBoneBuffer();
        return false;
    }
    // A new buffer has no defined contents, so an upload is forced even if no bone was stored
    // since the last one.
    BoneBuffer.Changed = 1;
    return true;
}

// Slot 2 fills rows 6 to 8. The slot must be below MV1_TRIANGLE_LIST_USE_BONE_MAX, and the matrix
// reaches the device only with the next Draw that uses bones.
void StoreBone(int slot, const MATRIX4X4CT_F& m)
{
    std::memcpy(BoneBuffer.Rows[slot * 3], m.m, sizeof m.m);
    BoneBuffer.Changed = 1;
}

void SetIdentityView()
{
    float* v = Graphics_D3D11_ConstantFloats(D3D11_CB_VERTEX_BASE) + VIEW_FLOAT;
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::memcpy(v, identity, sizeof identity);
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_BASE);
}

void StoreWorld(const MATRIX4X4CT_F& m)
{
    std::memcpy(Graphics_D3D11_ConstantFloats(D3D11_CB_VERTEX_BASE) + WORLD_FLOAT, m.m, sizeof m.m);
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_BASE);
}

// With double-precision matrices and keepWorld false, the view constants are replaced by identity.
// RestoreView must then follow the draw with the same keepWorld, or later draws would use the
// identity view.
void MV1_D3D11_SetWorldMatrix(const MATRIX4X4CT* matrix, bool keepWorld)
{
    StoreWorld(MV1_DrawMatrix(matrix, !keepWorld));
    if (Matrix4X4CT_IsDouble() && !keepWorld) SetIdentityView();
}

void MV1_D3D11_SetBoneMatrices(const MV1_INST_FRAME* frame, const MV1_BASE_TRIANGLE_LIST* list, bool keepWorld)
{
    // Slots follow the list's own bone order, not the frame numbers of the model, and the count is
    // limited to what the buffer holds.
    for (int k = 0; k < list->UseBoneNum && k < MV1_TRIANGLE_LIST_USE_BONE_MAX; k++) {
        StoreBone(k, MV1_DrawMatrix(MV1_ListBoneMatrix(frame, list, k), !keepWorld));
    }
    if (Matrix4X4CT_IsDouble() && !keepWorld) SetIdentityView();
}

void RestoreView(bool keepWorld)
{
    if (Matrix4X4CT_IsDouble() && !keepWorld) Graphics_D3D11_StateCache_SetViewMatrix(TransformState.ViewMatrix.m);
}

// A fresh copy of the rows each draw: rewriting the buffer in place would wait for the draws still reading it.
void UploadBones()
{
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // If mapping fails, Changed stays set and the next skinned draw tries again.
    if (D3D11DeviceContext_Map(BoneBuffer.Buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0 || mapped.pData == nullptr) {
        return;
    }
    // Discarding leaves the old contents undefined, so all rows are copied and not just the
    // changed ones.
    std::memcpy(mapped.pData, BoneBuffer.Rows, sizeof BoneBuffer.Rows);
    D3D11DeviceContext_Unmap(BoneBuffer.Buffer, 0);
    BoneBuffer.Changed = 0;
}

// Bones are uploaded and bound first, then the cached state is committed, and only then is the
// draw issued; state set after the commit would miss this draw.
void Draw(int count, int start, int baseVertex, bool bones)
{
    if (bones && EnsureBoneBuffer()) {
        if (BoneBuffer.Changed) UploadBones();
        Graphics_D3D11_StateCache_SetShaderResources(BONE_RESOURCE_SLOT, 1, &BoneBuffer.View);
    }
    Graphics_D3D11_StateCache_CommitForDraw();
    D3D11DeviceContext_DrawIndexed(static_cast<UINT>(count), static_cast<UINT>(start), baseVertex);
    GraphicsState.DrawCallCount++;
}

// The queued instances of an instanced base, at most MaxInstanceCount per call.
void DrawInstanced(const MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list, int count, int start, int baseVertex)
{
    const MV1_INST_MODEL* model = mesh->Frame->Model;
    const MV1_BASE_MODEL* base = model->Base;
    const MATRIX4X4CT_F* source = model->InstancedDrawMatrices;
    int block = base->InstanceMatrixNum;
    int skinBones[MV1_TRIANGLE_LIST_USE_BONE_MAX] = {};
    MV1_ListBatchBones(mesh, list, skinBones);
    // The matrices of one instance are its skin bones followed by one per frame. With 4 skin
    // bones, frame 2 is found at index 6.
    int frameAt = base->SkinBoneNum + mesh->Frame->BaseFrame->Index;
    // A step of at least 1 guarantees that the loop below ends.
    int step = list->MaxInstanceCount > 0 ? list->MaxInstanceCount : 1;
    for (int remaining = model->InstancedDrawCount; remaining > 0;) {
        // With 25 instances queued and a step of 10, the draws take 10, 10 and 5.
        int n = remaining < step ? remaining : step;
        for (int i = 0; i < n; i++) {
            const MATRIX4X4CT_F* instance = source + static_cast<size_t>(i) * block;
            if (list->VertexType == 0) {
                // A rigid list needs a single matrix per instance, so instance i uses bone slot i.
                StoreBone(i, instance[frameAt]);
                continue;
            }
            // Each instance has its own run of slots: with 4 bones per list, bone 1 of instance 2
            // goes to slot 2 * 4 + 1 = 9.
            for (int k = 0; k < list->UseBoneNum; k++) StoreBone(i * list->UseBoneNum + k, instance[skinBones[k]]);
        }
        // One ordinary indexed draw covers the batch by taking n times as many indices, so the
        // index range must hold the list's triangles repeated for each instance.
        Draw(count * n, start, baseVertex, true);
        remaining -= n;
        source += static_cast<size_t>(n) * block;
    }
}

void DrawList(MV1_INST_MESH* mesh, int index, int outline, bool keepWorld)
{
    MV1_BASE_TRIANGLE_LIST* list = &mesh->BaseMesh->TriangleList[index];
    MV1_INST_TRIANGLE_LIST* instanceList = &mesh->FirstTriangleList[index];
    MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
    int count = outline ? list->ToonOutlineIndexNum : list->IndexNum;
    if (chunk == nullptr || count == 0) return;
    const MV1_BASE_MODEL* base = mesh->Frame->Model->Base;
    // A rigid list of an instanced model needs shader kind 1, because DrawInstanced delivers its
    // frame matrices through the bone buffer and not as the world matrix.
    int shaderKind = list->VertexType == 0 && base->UseInstancedDraw ? 1 : list->VertexType;
    if (!MV1_D3D11_ShaderSetup(mesh, shaderKind, outline)) return;
    ID3D11Buffer* own = MV1_D3D11_List(instanceList)->OwnVertexBuffer;
    Graphics_D3D11_StateCache_SetIndexBuffer(MV1_D3D11_Chunk(chunk)->IndexBuffer, DXGI_FORMAT_R16_UINT);
    Graphics_D3D11_StateCache_SetVertexBuffer(own != nullptr ? own : MV1_D3D11_Chunk(chunk)->VertexBuffer,
                                              static_cast<UINT>(chunk->Stride));
    // An instance's own vertex buffer is read from its beginning, while the shared one holds
    // several lists and needs an offset. The indices come from the chunk in both cases.
    int baseVertex = own != nullptr ? 0 : list->ChunkVertexStart;
    int start = outline ? list->ChunkOutlineIndexStart : list->ChunkIndexStart;
    MV1_INST_FRAME* frame = mesh->Frame;
    // Free-bone lists are tested first, so they never reach DrawInstanced, even in an instanced
    // model. They are drawn with an identity world matrix and without the bone buffer.
    if (list->VertexType == 3) {
        MATRIX4X4CT_F identity;
        Matrix4X4CTF_Identity(&identity);
        StoreWorld(identity);
        MV1_D3D11_TransformFreeBoneVertices(frame->BaseFrame, list, frame, instanceList);
        Draw(count, start, baseVertex, false);
    } else if (base->UseInstancedDraw) {
        DrawInstanced(mesh, list, count, start, baseVertex);
    } else if (list->VertexType == 0) {
        MV1_D3D11_SetWorldMatrix(&frame->LocalWorldMatrix, keepWorld);
        Draw(count, start, baseVertex, false);
        RestoreView(keepWorld);
    } else {
        MV1_D3D11_SetBoneMatrices(frame, list, keepWorld);
        Draw(count, start, baseVertex, true);
        RestoreView(keepWorld);
    }
}

int MV1_D3D11_SetupModelDrawState(MV1_INST_MODEL* model)
{
    // Draws still waiting were queued under the old state, so they must go out before it changes.
    FlushPendingDraws();
    Graphics_UpdateEnabledLights();
    Graphics_D3D11_StateCache_SetDepthEnable(model->ZBufferEnable);
    Graphics_D3D11_StateCache_SetDepthWriteEnable(model->ZWriteEnable);
    Graphics_D3D11_StateCache_SetDepthFunc(model->ZCompareFunc);
    Graphics_D3D11_StateCache_SetDepthBias(model->ZBias);
    Graphics_ReapplyFogEnable();
    for (int sampler = 0; sampler < 3; sampler++) Graphics_D3D11_StateCache_SetMaxAnisotropy(model->MaxAnisotropy, sampler);
    Graphics_D3D11_StateCache_SetFillMode(model->WireFrame ? 2 : 3);
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (!t.Matrices3DApplied && Graphics_HardwarePathUsable()) Graphics_BeginDraw3D(0);
    // Model drawing overwrites the world constants, so both marks are cleared to have ordinary 3D
    // drawing apply its matrices again.
    t.WorldApplied = 0;
    t.Matrices3DApplied = 0;
    // Ordinary drawing chooses its sampling, alpha test and shaders again after the model.
    D3D11_STATE_CACHE& s = D3D11State;
    s.TextureFilterMode = 3;
    s.Draw.AlphaTestMode = -1;
    s.Draw.AlphaTestRef = 0;
    s.Draw.SettingsChanged = 1;
    s.Draw.ShaderReselect = 1;
    Graphics_D3D11_StateCache_SetPremultipliedAlpha(model->UsePremultipliedAlpha);
    return 0;
}

// Draws the filled triangles first and then, if wanted, the outline with its own material and
// textures. A negative triangleList selects all lists of the mesh.
void MV1_D3D11_DrawMesh(MV1_INST_MESH* mesh, int triangleList)
{
    if (!Graphics_Platform_IsDeviceCreated()) return;
    bool keepWorld = Matrix4X4CT_IsDouble() && GraphicsDrawState.ShadowMapSlotCount > 0;
    Graphics_D3D11_StateCache_SetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    if (!MV1_D3D11_SetupMeshMaterial(mesh)) return;
    MV1_D3D11_SetupMeshTextures(mesh);
    MV1_BASE_MESH* base = mesh->BaseMesh;
    // Cleared once for the whole call, before the first pass and not between the passes.
    for (int i = 0; i < base->TriangleListNum; i++) MV1_ListPlatform(&base->TriangleList[i])->SkinFreeBoneVertexValid = 0;
    auto selected = [triangleList](int i) { return triangleList < 0 || triangleList == i; };
    // This switch suppresses only the filled pass; the outline below may still be drawn.
    if (!mesh->Frame->Model->ShaderSwitches[0]) {
        for (int i = 0; i < base->TriangleListNum; i++) {
            if (selected(i)) DrawList(mesh, i, 0, keepWorld);
        }
    }
    if (!MV1_OutlinePassOn(mesh)) return;
    MV1_D3D11_SetupOutlineMaterial(mesh, MV1_OutlineWorldWidth(mesh));
    MV1_D3D11_SetupOutlineTextures(mesh);
    for (int i = 0; i < base->TriangleListNum; i++) {
        if (selected(i)) DrawList(mesh, i, 1, keepWorld);
    }
}

// Puts back the world matrix of ordinary drawing, which StoreWorld has overwritten in the
// constants.
int MV1_D3D11_ResetWorldMatrix()
{
    return Graphics_D3D11_StateCache_SetWorldMatrix(TransformState.WorldMatrix.m);
}

} // namespace

// Also cleans up after a half-finished EnsureBoneBuffer, so each object is tested on its own.
// Clearing the pointers lets the next skinned draw create them again.
void MV1_D3D11_ReleaseBoneBuffer()
{
    // The cache must not keep the view: a later one may come at the same address.
    if (BoneBuffer.View != nullptr && D3D11_IsDeviceCreated() && D3D11State.Resources[BONE_RESOURCE_SLOT] == BoneBuffer.View) {
        ID3D11ShaderResourceView* none = nullptr;
        Graphics_D3D11_StateCache_SetShaderResources(BONE_RESOURCE_SLOT, 1, &none);
    }
    if (BoneBuffer.View != nullptr) D3D11ShaderResourceView_Release(BoneBuffer.View);
    if (BoneBuffer.Buffer != nullptr) D3D11Buffer_Release(BoneBuffer.Buffer);
    BoneBuffer.View = nullptr;
    BoneBuffer.Buffer = nullptr;
}

#define HV_MODEL_D3D11_BODY(ret, name, params, args, neutral) MV1_D3D11_##name,
// The operation list expands to one function name per entry, so the table order always follows
// that list, and an operation without an MV1_D3D11_ function does not compile.
MODEL_BACKEND_BODIES ModelD3D11Bodies = {HV_MODEL_DISPATCH(HV_MODEL_D3D11_BODY)};
#undef HV_MODEL_D3D11_BODY

} // namespace Harvo
