// Model drawing: whole models (alone, or gathered into the instanced batch of
// their base), frames, meshes and triangle lists, with the draw-state refresh
// and the semi-transparency order the back-ends draw in. State: the pending
// batch model, the mesh sort buffer and the semi-transparency filter in
// ModelState.
// Calls: HvGraphicsConvert, HvGraphicsDraw2D, HvGraphicsGraph, HvGraphicsState,
// HvMask, HvModel, HvModelApiTexture, HvModelChange, HvModelFrame,
// HvModelInstance, HvModelMatrix, HvMoviePlay, Windows/HvGraphicsWin,
// Windows/HvModelWin; reads the records of HvGraphicsTransform.
#include "HvModel.h"

#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvMask.h"
#include "HvMemory.h"
#include "HvModelDispatch.h"
#include "HvMovie.h"
#include "Public/HarvoGraphics.h"

namespace Harvo {

namespace {

const int SORT_LISTS = 3;

FLOAT_COLOR Times(const FLOAT_COLOR& a, const FLOAT_COLOR& b)
{
    return FLOAT_COLOR{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

void CopyScales(MV1_DRAW_MATERIAL* out, const MV1_DRAW_MATERIAL& from)
{
    out->DiffuseScale = from.DiffuseScale;
    out->AmbientScale = from.AmbientScale;
    out->SpecularScale = from.SpecularScale;
    out->EmissiveScale = from.EmissiveScale;
}

// The draw state of one element under its source's: visible only when both are, opacity multiplied.
// Scales of a state whose flag is off count as one whatever they hold, so they are never multiplied in.
void Combine(MV1_DRAW_MATERIAL* out, const MV1_DRAW_MATERIAL& source, const MV1_DRAW_MATERIAL& own)
{
    if (source.UseColorScale) {
        if (own.UseColorScale) {
            out->DiffuseScale = Times(own.DiffuseScale, source.DiffuseScale);
            out->AmbientScale = Times(own.AmbientScale, source.AmbientScale);
            out->SpecularScale = Times(own.SpecularScale, source.SpecularScale);
            out->EmissiveScale = Times(own.EmissiveScale, source.EmissiveScale);
        } else {
            CopyScales(out, source);
        }
        out->UseColorScale = 1;
    } else {
        if (own.UseColorScale) CopyScales(out, own);
        out->UseColorScale = own.UseColorScale;
    }
    out->Opacity = own.Opacity * source.Opacity;
    out->Visible = static_cast<uint8_t>(own.Visible && source.Visible);
}

bool FrameChanged(const MV1_INST_FRAME* frame)
{
    return MV1_ChangeFlagIsSet(&frame->DrawStateChange);
}

bool MeshChanged(const MV1_INST_MESH* mesh)
{
    return MV1_ChangeFlagIsSet(&mesh->DrawStateChange);
}

void CombineMesh(MV1_INST_MESH* mesh)
{
    Combine(&mesh->DrawMaterialResult, mesh->Frame->DrawMaterialResult, mesh->DrawMaterial);
    mesh->SemiTransCacheValid = 0;
}

void CombineFrame(MV1_INST_FRAME* frame)
{
    const MV1_DRAW_MATERIAL& parent = frame->Parent != nullptr ? frame->Parent->DrawMaterialResult : frame->Model->DrawMaterial;
    Combine(&frame->DrawMaterialResult, parent, frame->DrawMaterial);
    frame->SemiTransCacheValid = 0;
    for (int m = 0; m < frame->BaseFrame->MeshNum; m++) CombineMesh(&frame->FirstMesh[m]);
}

// Siblings still to visit: the children of Parent from Next on, or with no parent the model's root
// frames from frame index Next on.
struct PENDING_FRAMES {
    MV1_INST_FRAME* Parent;
    int Next;
};

// The next frame of a pending set, or null when the set is done.
MV1_INST_FRAME* TakeNext(MV1_INST_MODEL* model, PENDING_FRAMES* pending)
{
    if (pending->Parent != nullptr) {
        return pending->Next < pending->Parent->ChildCount ? pending->Parent->Children[pending->Next++] : nullptr;
    }
    while (pending->Next < model->Base->FrameNum) {
        MV1_INST_FRAME* frame = &model->Frames[pending->Next++];
        if (frame->Parent == nullptr) return frame;
    }
    return nullptr;
}

// The current states of the frames below the highest changed ancestor of a changed frame, or of the
// whole tree when the model's own state changed, parents before children. The stack holds one set of
// siblings per level, so however many children a frame has, each is visited.
void RefreshFrames(MV1_INST_FRAME* frame)
{
    const int STACK = 1024;
    MV1_INST_MODEL* model = frame->Model;
    PENDING_FRAMES stack[STACK];
    int top = 0;
    if (model->DrawStateFlags[0] & 1) {
        Memory_Fill(model->DrawStateFlags, 0, static_cast<size_t>(model->DrawStateFlagsSize));
        stack[top++] = PENDING_FRAMES{nullptr, 0};
    } else {
        while (frame->Parent != nullptr && FrameChanged(frame->Parent)) frame = frame->Parent;
        MV1_ClearChangeFlags(&frame->DrawStateChange);
        CombineFrame(frame);
        stack[top++] = PENDING_FRAMES{frame, 0};
    }
    while (top > 0) {
        MV1_INST_FRAME* at = TakeNext(model, &stack[top - 1]);
        if (at == nullptr) {
            top--;
            continue;
        }
        CombineFrame(at);
        if (at->ChildCount > 0 && top < STACK) stack[top++] = PENDING_FRAMES{at, 0};
    }
}

bool IsVisible(const MV1_INST_MODEL* model)
{
    return model->DrawMaterial.Visible != 0;
}

void RefreshMovieTextures(MV1_INST_MODEL* model)
{
    for (int i = 0; i < model->Base->TextureNum; i++) {
        const MV1_INST_TEXTURE& texture = model->Textures[i];
        if (!texture.UseUserGraphHandle) continue;
        GRAPH_HANDLE* graph = Graphics_GetGraphRecord(texture.UserGraphHandle, 0);
        if (graph != nullptr && graph->SharedImage != nullptr && graph->SharedImage->MovieHandle > 0) {
            Movie_RefreshCurrentFrame(graph->SharedImage->MovieHandle, 0);
        }
    }
}

// The box corners in the frame's world space, in the order the frustum test takes them.
bool FrameOutsideView(const MV1_INST_FRAME* frame)
{
    const MV1_BASE_FRAME* base = frame->BaseFrame;
    const VEC3& a = base->BoundsMin;
    const VEC3& b = base->BoundsMax;
    const VEC3 corners[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                             {a.x, b.y, b.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}};
    VEC3 world[8];
    for (int i = 0; i < 8; i++) Matrix4X4CT_TransformVector(&world[i], &corners[i], &frame->LocalWorldMatrix);
    return Graphics_TestBoxAgainstFrustum(world) == 1;
}

bool ViewTested(const MV1_INST_FRAME* frame, bool instanced)
{
    return !instanced && !GraphicsDrawState.ShadowMapDrawing && !frame->BaseFrame->IsSkinMesh &&
           frame->BaseFrame->BoundsValid;
}

struct SORT_LISTS_VIEW {
    MV1_INST_MESH** List[SORT_LISTS];
    int Count[SORT_LISTS];
};

SORT_LISTS_VIEW SortLists()
{
    SORT_LISTS_VIEW view = {};
    MV1_INST_MESH** buffer = reinterpret_cast<MV1_INST_MESH**>(ModelState.DrawMeshBuffer);
    for (int i = 0; i < SORT_LISTS; i++) view.List[i] = buffer + static_cast<size_t>(i) * ModelState.DrawMeshBufferCount;
    return view;
}

// Files a visible mesh into the opaque list, or one of the two semi-transparent lists.
void FileMesh(SORT_LISTS_VIEW* lists, MV1_INST_MESH* mesh, bool materialOrder)
{
    if (materialOrder) {
        MV1_INST_MESH** list = lists->List[0];
        int at = lists->Count[0]++;
        int index = static_cast<int>(mesh->BaseMesh->Material - mesh->Frame->Model->Base->Material);
        while (at > 0 && list[at - 1]->BaseMesh->Material - mesh->Frame->Model->Base->Material > index) {
            list[at] = list[at - 1];
            at--;
        }
        list[at] = mesh;
        return;
    }
    int which = !MV1_IsMeshSemiTransRecord(mesh) ? 0 : mesh->BaseMesh->SemiTrans ? 2 : 1;
    lists->List[which][lists->Count[which]++] = mesh;
}

void FileFrameMeshes(SORT_LISTS_VIEW* lists, MV1_INST_FRAME* frame, bool materialOrder)
{
    for (int m = 0; m < frame->BaseFrame->MeshNum; m++) {
        MV1_INST_MESH* mesh = &frame->FirstMesh[m];
        MV1_RefreshDrawState(nullptr, mesh);
        if (mesh->DrawMaterialResult.Visible) FileMesh(lists, mesh, materialOrder);
    }
}

void DrawLists(const SORT_LISTS_VIEW& lists)
{
    int filter = ModelState.SemiTransDrawFilter;
    for (int which = 0; which < SORT_LISTS; which++) {
        // 0 draws both groups, 1 the semi-transparent ones, 2 the others; any other mode neither.
        bool wanted = filter == 0 || (which == 0 ? filter == 2 : filter == 1);
        if (!wanted) continue;
        for (int i = 0; i < lists.Count[which]; i++) MV1_Platform_DrawMesh(lists.List[which][i], -1);
    }
}

// The set-up the frame, mesh and list draws share; false when the model cannot be drawn.
MV1_INST_MODEL* BeginPartDraw(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return nullptr;
    MV1_FlushInstancedDraw();
    RefreshMovieTextures(model);
    if (!model->MatrixValid) MV1_UpdateFrameMatrices(model, 0);
    return model;
}

void BeginVertexSetup(MV1_INST_MODEL* model)
{
    if (model->Base->ShapeMeshNum != 0) MV1_Platform_SetupModelVertexBuffer(model->Header.Handle);
}

int RenderMeshLists(MV1_INST_MODEL* model, MV1_INST_MESH* mesh, int list)
{
    Graphics_FlushBatch();
    Graphics_BeginDraw3D(1);
    BeginVertexSetup(model);
    MV1_BeginModelRender(model);
    MV1_Platform_DrawMesh(mesh, list);
    MV1_EndModelRender();
    return 0;
}

} // namespace

void MV1_RefreshDrawState(MV1_INST_FRAME* frame, MV1_INST_MESH* mesh)
{
    if (frame == nullptr && mesh != nullptr) frame = mesh->Frame;
    if (frame != nullptr && FrameChanged(frame)) {
        RefreshFrames(frame);
    } else if (mesh != nullptr && MeshChanged(mesh)) {
        CombineMesh(mesh);
        *mesh->DrawStateChange.Flags &= ~mesh->DrawStateChange.Mask->FirstBit;
    }
}

// Opaque only with alpha blending at 255, opaque colours, full opacity and an opaque first texture.
bool MV1_IsMeshSemiTransRecord(MV1_INST_MESH* mesh)
{
    if (mesh->SemiTransCacheValid) return mesh->SemiTrans != 0;
    const MV1_INST_MATERIAL* material = mesh->Material;
    const MV1_BASE_MESH* base = mesh->BaseMesh;
    const MV1_DRAW_MATERIAL& state = mesh->DrawMaterialResult;
    int mode = mesh->DrawBlendMode != -1 ? mesh->DrawBlendMode : material->BlendMode;
    int param = mesh->DrawBlendParam != -1 ? mesh->DrawBlendParam : material->BlendParam;
    bool opaqueColour = base->UseVertexDiffuse
                            ? base->NotOneDiffuseAlpha == 0
                            : material->Diffuse.a == 1.0f && (!state.UseColorScale || state.DiffuseScale.a == 1.0f);
    const MV1_INST_MODEL* model = mesh->Frame->Model;
    int texture = material->DiffuseLayerNum > 0 ? material->DiffuseLayer[0].Texture : -1;
    bool opaqueTexture = texture < 0 || texture >= model->Base->TextureNum ||
                         !MV1_TextureSemiTrans(&model->Textures[texture]);
    bool opaque = mode == 1 && param == 255 && opaqueColour && state.Opacity == 1.0f && opaqueTexture;
    mesh->SemiTrans = opaque ? 0 : 1;
    mesh->SemiTransCacheValid = 1;
    return !opaque;
}

bool MV1_IsMeshSemiTrans(MV1_INST_MESH* mesh)
{
    MV1_RefreshDrawState(nullptr, mesh);
    return MV1_IsMeshSemiTransRecord(mesh);
}

int MV1_BeginModelRender(MV1_INST_MODEL* model)
{
    int* saved = ModelState.SavedColorOffset;
    QueryDrawColorOffset(&saved[0], &saved[1], &saved[2]);
    return MV1_Platform_SetupModelDrawState(model);
}

int MV1_EndModelRender()
{
    int result = MV1_Platform_ResetWorldMatrix();
    const int* saved = ModelState.SavedColorOffset;
    SetDrawColorOffset(saved[0], saved[1], saved[2]);
    return result;
}

int MV1_ReserveDrawMeshBuffer(int count)
{
    if (ModelState.DrawMeshBufferCount >= count) return 0;
    Memory_Free(ModelState.DrawMeshBuffer);
    ModelState.DrawMeshBufferCount = 0;
    ModelState.DrawMeshBuffer =
        static_cast<void**>(Memory_Alloc(sizeof(void*) * SORT_LISTS * static_cast<size_t>(count > 0 ? count : 1), HV_HERE));
    if (ModelState.DrawMeshBuffer == nullptr) return -1;
    ModelState.DrawMeshBufferCount = count;
    return 0;
}

int MV1_RenderModelNow(MV1_INST_MODEL* model)
{
    if (!ModelState.Started) return -1;
    // Another model's batch first: drawing it later, from inside this draw, would reuse the sort lists.
    if (ModelState.PendingBatchModel != model) MV1_FlushInstancedDraw();
    MV1_BASE_MODEL* base = model->Base;
    if (!base->BoundsValid && !base->UseInstancedDraw) {
        VEC3 max, min;
        MV1GetModelBounds(model->Header.Handle, &max, &min, 0);
    }
    RefreshMovieTextures(model);
    if (MV1_ReserveDrawMeshBuffer(base->MeshNum) < 0) return -1;
    SORT_LISTS_VIEW lists = SortLists();
    BeginVertexSetup(model);
    MV1_BeginModelRender(model);
    bool instanced = base->UseInstancedDraw != 0;
    for (int f = 0; f < base->FrameNum; f++) {
        MV1_INST_FRAME* frame = &model->Frames[f];
        if (frame->BaseFrame->MeshNum == 0) continue;
        MV1_RefreshDrawState(frame, nullptr);
        if (!frame->DrawMaterialResult.Visible) continue;
        if (ViewTested(frame, instanced) && FrameOutsideView(frame)) continue;
        FileFrameMeshes(&lists, frame, base->MaterialNumberOrderFlag != 0);
    }
    DrawLists(lists);
    MV1_EndModelRender();
    model->InstancedDrawCount = 0;
    return 0;
}

int MV1_FlushInstancedDraw()
{
    MV1_INST_MODEL* model = ModelState.PendingBatchModel;
    if (model == nullptr) return 0;
    ModelState.PendingBatchModel = nullptr;
    return MV1_RenderModelNow(model);
}

// 0 drawn, queued or invisible (a failed draw is -1); -1 for a bad handle.
int MV1RenderModel(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (!IsVisible(model)) return 0;
    Graphics_Platform_FlushVertexBatch(0);
    if (!model->MatrixValid) MV1_UpdateFrameMatrices(model, 0);
    MV1_BASE_MODEL* base = model->Base;
    if (base->UseInstancedDraw) {
        if (ModelState.PendingBatchModel != nullptr && ModelState.PendingBatchModel != model) MV1_FlushInstancedDraw();
        if (model->InstancedDrawCount >= base->InstancedBatchMax) {
            ModelState.PendingBatchModel = nullptr;
            MV1_RenderModelNow(model);
        }
        MATRIX4X4CT_F* out =
            model->InstancedDrawMatrices + static_cast<size_t>(model->InstancedDrawCount) * base->InstanceMatrixNum;
        for (int i = 0; i < base->SkinBoneNum; i++) Matrix4X4CT_GetAsF(out++, &model->SkinBoneMatrices[i]);
        for (int i = 0; i < base->FrameNum; i++) Matrix4X4CT_GetAsF(out++, &model->Frames[i].LocalWorldMatrix);
        model->InstancedDrawCount++;
        ModelState.PendingBatchModel = model;
        // The next 2D or 3D draw sets its matrices again, which draws the batch first: what is drawn after the
        // model lands over it.
        GraphicsDrawState.Projection2DApplied = 0;
        TransformState.Matrices3DApplied = 0;
        return 0;
    }
    if (!MaskState.Active) return MV1_RenderModelNow(model) < 0 ? -1 : 0;
    RECT area = Mask_DrawAreaRect();
    RECT begin = area;
    Mask_BeginMaskedDraw(&begin);
    int result = MV1_RenderModelNow(model);
    if (MaskState.Active) {
        RECT end = area;
        Mask_EndMaskedDraw(&end);
    }
    return result < 0 ? -1 : 0;
}

int MV1RenderFrame(int handle, int frameIndex)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (!IsVisible(model)) return 0;
    MV1_BASE_MODEL* base = model->Base;
    if (frameIndex < 0 || frameIndex >= base->FrameNum || base->Frame[frameIndex].MeshNum == 0) return -1;
    model = BeginPartDraw(handle);
    MV1_INST_FRAME* frame = &model->Frames[frameIndex];
    MV1_RefreshDrawState(frame, nullptr);
    if (!frame->DrawMaterialResult.Visible) return 0;
    if (!GraphicsDrawState.ShadowMapDrawing && !frame->BaseFrame->IsSkinMesh && frame->BaseFrame->BoundsValid &&
        FrameOutsideView(frame)) {
        return -1;
    }
    if (MV1_ReserveDrawMeshBuffer(base->MeshNum) < 0) return -1;
    SORT_LISTS_VIEW lists = SortLists();
    FileFrameMeshes(&lists, frame, false);
    Graphics_FlushBatch();
    Graphics_BeginDraw3D(1);
    BeginVertexSetup(model);
    MV1_BeginModelRender(model);
    DrawLists(lists);
    MV1_EndModelRender();
    return 0;
}

int MV1RenderMesh(int handle, int meshIndex)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (!IsVisible(model)) return 0;
    if (meshIndex < 0 || meshIndex >= model->Base->MeshNum) return -1;
    BeginPartDraw(handle);
    MV1_INST_MESH* mesh = &model->Meshes[meshIndex];
    MV1_RefreshDrawState(nullptr, mesh);
    if (!mesh->DrawMaterialResult.Visible) return 0;
    return RenderMeshLists(model, mesh, -1);
}

int MV1RenderTriangleList(int handle, int listIndex)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (!IsVisible(model)) return 0;
    if (listIndex < 0 || listIndex >= model->Base->TriangleListNum) return -1;
    BeginPartDraw(handle);
    MV1_INST_TRIANGLE_LIST* list = &model->TriangleLists[listIndex];
    MV1_INST_MESH* mesh = list->Mesh;
    MV1_RefreshDrawState(nullptr, mesh);
    if (!mesh->DrawMaterialResult.Visible) return 0;
    int position = static_cast<int>(list->BaseTriangleList - mesh->BaseMesh->TriangleList);
    return RenderMeshLists(model, mesh, position);
}

int MV1SetSemiTransDrawFilter(int filter)
{
    if (filter < 0 || filter > 2) return -1;
    FlushPendingDraws();
    ModelState.SemiTransDrawFilter = filter;
    return 0;
}

} // namespace Harvo
