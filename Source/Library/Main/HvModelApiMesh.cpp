// The mesh and shape functions of the model API: counts, lists and boxes of
// meshes, their own draw state and blend overrides, the settings kept in the
// base mesh, the model's draw passes and anisotropy, the semi-transparency
// answer; shape names, searches, weights and the weight applied now. No state.
// Calls: HvModel, HvModelApi, HvModelChange, HvModelFrame, HvModelInstance,
// HvModelRender, Windows/HvGraphicsWin.
#include "HvGraphicsPlatform.h"
#include "HvModel.h"

#include "HvCharName.h"
#include "HvString.h"
#include "Public/HarvoModelApi.h"

namespace Harvo {

namespace {

// Failure values of the getters. A box corner or a colour scale could hold the same numbers, so
// they are a hint and not proof that the handle or index was bad.
const FLOAT_COLOR BAD_COLOR = {-1.0f, -1.0f, -1.0f, -1.0f};
const VEC3 BAD_VEC3 = {-1.0f, -1.0f, -1.0f};
// Lets the name searches tell a name that isn't there (-2) from a bad handle or a null name (-1).
// Callers testing for failure should check for a negative result.
const int NOT_FOUND = -2;

void FlushBeforeChange()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// One lookup gives the model, its own mesh and the base mesh of the same index. The three pointers
// are either all set or all null, so testing any one of them is enough.
struct MESH_REF {
    MV1_INST_MODEL* Model;
    MV1_INST_MESH* Mesh;
    MV1_BASE_MESH* Base;
};

MESH_REF MeshOf(int handle, int mesh)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    // The empty braces set the pointers to null, which is the failure answer the callers test for.
    // The range comes from the base, whose Mesh array the model's Meshes run parallel to.
    if (model == nullptr || mesh < 0 || mesh >= model->Base->MeshNum) return MESH_REF{};
    return MESH_REF{model, &model->Meshes[mesh], &model->Base->Mesh[mesh]};
}

MV1_BASE_MESH* BaseMeshOf(int baseHandle, int mesh)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(baseHandle);
    if (base == nullptr || mesh < 0 || mesh >= base->MeshNum) return nullptr;
    return &base->Mesh[mesh];
}

// Drops the cached answers of a mesh, its frames and its model, when the mesh's was cached.
void DropSemiTrans(MV1_INST_MESH* mesh)
{
    // Leaving early relies on frames and the model holding a valid answer only while their meshes
    // do. Clearing just the mesh's flag elsewhere would break this and leave stale answers further
    // up.
    if (!mesh->SemiTransCacheValid) return;
    mesh->SemiTransCacheValid = 0;
    for (MV1_INST_FRAME* f = mesh->Frame; f != nullptr; f = f->Parent) f->SemiTransCacheValid = 0;
    mesh->Frame->Model->SemiTransCacheValid = 0;
}

// Common body for the draw state setters. T is deduced from both the setter's signature and VALUE,
// so the two types must agree exactly. SEMITRANS tells whether the property can change the
// semi-transparency answer.
template <typename T>
int SetDrawState(int handle, int mesh, bool (*setter)(MV1_DRAW_MATERIAL*, const MV1_CHANGE_INFO*, T), T value,
                 bool semiTrans)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Mesh == nullptr) return -1;
    // The setter receives the change information together with the material, so no flags are
    // raised here. When it returns false, the call ends as a success with no flush and the cached
    // answers kept.
    if (!setter(&m.Mesh->DrawMaterial, &m.Mesh->DrawStateChange, value)) return 0;
    FlushBeforeChange();
    if (semiTrans) DropSemiTrans(m.Mesh);
    return 0;
}

FLOAT_COLOR GetScale(int handle, int mesh, FLOAT_COLOR MV1_DRAW_MATERIAL::*field)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Mesh == nullptr ? BAD_COLOR : m.Mesh->DrawMaterial.*field;
}

// Serves the blend mode and the blend parameter, which sit in the mesh itself and not in its
// DrawMaterial. So it does the comparison, the flush, the store and the flags on its own.
int SetBlendOverride(int handle, int mesh, int MV1_INST_MESH::*field, int value)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Mesh == nullptr) return -1;
    if (m.Mesh->*field == value) return 0;
    // Comes before the store so that draws already queued keep the old blend setting.
    FlushBeforeChange();
    m.Mesh->*field = value;
    DropSemiTrans(m.Mesh);
    MV1_SetChangeFlags(&m.Mesh->DrawStateChange);
    return 0;
}

// ---- Shapes.

const MV1_BASE_SHAPE* BaseShapeOf(int baseHandle, int shape)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(baseHandle);
    if (base == nullptr || shape < 0 || shape >= base->ShapeNum) return nullptr;
    return &base->Shape[shape];
}

// Pairs a model's shape with its model, because the weight of a shape depends on the animations
// attached to the model. Both pointers are null when the handle or index is bad.
struct SHAPE_REF {
    MV1_INST_MODEL* Model;
    MV1_INST_SHAPE* Shape;
};

SHAPE_REF ShapeOf(int handle, int shape)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || shape < 0 || shape >= model->Base->ShapeNum) return SHAPE_REF{};
    return SHAPE_REF{model, &model->Shapes[shape]};
}

} // namespace

// Works out the weight a shape has now. Type 1 uses the set weight alone, type 0 adds the attached
// animations to it, and any other type gives 0. The sum is not limited, so it can exceed 1 or fall
// below 0.
float MV1_ShapeRate(const MV1_INST_MODEL* model, const MV1_INST_SHAPE* shape)
{
    if (shape->ApplyType == 1) return shape->Weight;
    if (shape->ApplyType != 0) return 0.0f;
    const MV1_INST_FRAME* frame = shape->Frame;
    // The position of the shape among the shapes of its own frame, not of the model, since
    // ShapeWeights holds one value per shape of a frame.
    int k = static_cast<int>(shape - frame->FirstShape);
    // The table has one row per frame and one column per animation slot. With 4 slots, frame 2
    // starts at entry 8 and its slot 1 is entry 9. The cast makes the multiplication run in
    // size_t.
    size_t row = static_cast<size_t>(frame - model->Frames) * model->AttachedAnimSlotCount;
    float weight = shape->Weight;
    for (int i = 0; i < model->AttachedAnimSlotCount; i++) {
        const MV1_ATTACH_SLOT& attach = model->AttachedAnimSlots[i];
        const MV1_ATTACH_FRAME_SLOT& slot = model->AttachedAnimFrameTable[row + i];
        // An attachment counts only if its slot is in use, its shapes are not switched off, and it
        // has a state for this very frame. An animation that doesn't touch the frame therefore
        // adds nothing.
        if (!attach.Used || attach.ShapesOff || !slot.Used || slot.State == nullptr) continue;
        if (slot.State->ShapeWeights == nullptr) continue;
        // With a set weight of 0.25 and one animation at blend rate 0.5 whose shape value is 0.8,
        // the result is 0.25 + 0.5 * 0.8 = 0.65.
        weight += slot.BlendRate * slot.State->ShapeWeights[k];
    }
    return weight;
}

// ---- Counts, lists and boxes.

int MV1GetMeshCount(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->Base->MeshNum;
}

int MV1GetMeshMaterial(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Base == nullptr || m.Base->Material == nullptr) return -1;
    // The distance between the mesh's material pointer and the start of the base's material array
    // is the material index that the material functions take.
    return static_cast<int>(m.Base->Material - m.Model->Base->Material);
}

int MV1GetMeshTriangleListCount(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Base == nullptr ? -1 : m.Base->TriangleListNum;
}

int MV1GetMeshTriangleList(int handle, int mesh, int n)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Base == nullptr || n < 0 || n >= m.Base->TriangleListNum) return -1;
    // Turns N, which counts within this mesh, into an index into the triangle lists of the whole
    // base. If the mesh's lists begin at 10, N = 2 gives 12.
    return static_cast<int>(&m.Base->TriangleList[n] - m.Model->Base->TriangleList);
}

int MV1GetMeshTriangleCount(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Base == nullptr) return -1;
    int count = 0;
    // Three indices make a triangle, so lists of 36 and 12 indices count as 12 + 4 = 16.
    for (int i = 0; i < m.Base->TriangleListNum; i++) count += m.Base->TriangleList[i].IndexNum / 3;
    return count;
}

int MV1GetMeshVertexCount(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Base == nullptr) return -1;
    int count = 0;
    for (int i = 0; i < m.Base->TriangleListNum; i++) count += m.Base->TriangleList[i].VertexNum;
    return count;
}

VEC3 MV1GetMeshBoundsMax(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Base == nullptr ? BAD_VEC3 : m.Base->BoundsMax;
}

VEC3 MV1GetMeshBoundsMin(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Base == nullptr ? BAD_VEC3 : m.Base->BoundsMin;
}

// ---- The mesh's own draw state and blend overrides.

int MV1GetMeshVisibility(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    // The model's own visibility flag for the mesh. The base mesh has a separate one, read by
    // MV1GetMeshBaseVisibility, and setting either leaves the other unchanged.
    return m.Mesh == nullptr ? -1 : m.Mesh->DrawMaterial.Visible;
}

float MV1GetMeshOpacity(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Mesh == nullptr ? -1.0f : m.Mesh->DrawMaterial.Opacity;
}

FLOAT_COLOR MV1GetMeshDiffuseScale(int m, int i) { return GetScale(m, i, &MV1_DRAW_MATERIAL::DiffuseScale); }
FLOAT_COLOR MV1GetMeshAmbientScale(int m, int i) { return GetScale(m, i, &MV1_DRAW_MATERIAL::AmbientScale); }
FLOAT_COLOR MV1GetMeshSpecularScale(int m, int i) { return GetScale(m, i, &MV1_DRAW_MATERIAL::SpecularScale); }
FLOAT_COLOR MV1GetMeshEmissiveScale(int m, int i) { return GetScale(m, i, &MV1_DRAW_MATERIAL::EmissiveScale); }

int MV1GetMeshDrawBlendMode(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Mesh == nullptr ? -1 : m.Mesh->DrawBlendMode;
}

int MV1GetMeshDrawBlendParam(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Mesh == nullptr ? -1 : m.Mesh->DrawBlendParam;
}

// The cast makes VALUE the type the setter takes; with a plain int the template could not deduce
// T.
int MV1SetMeshVisibility(int m, int i, int flag) { return SetDrawState(m, i, MV1_DrawState_SetVisible, static_cast<uint8_t>(flag), false); }
int MV1SetMeshAmbientScale(int m, int i, FLOAT_COLOR c) { return SetDrawState(m, i, MV1_DrawState_SetAmbientScale, c, false); }
int MV1SetMeshSpecularScale(int m, int i, FLOAT_COLOR c) { return SetDrawState(m, i, MV1_DrawState_SetSpecularScale, c, false); }
int MV1SetMeshEmissiveScale(int m, int i, FLOAT_COLOR c) { return SetDrawState(m, i, MV1_DrawState_SetEmissiveScale, c, false); }
// Diffuse scale and opacity pass true, so the cached semi-transparency of the mesh, its frames and
// its model is dropped. Visibility and the other scales leave it in place.
int MV1SetMeshDiffuseScale(int m, int i, FLOAT_COLOR c) { return SetDrawState(m, i, MV1_DrawState_SetDiffuseScale, c, true); }
int MV1SetMeshOpacity(int m, int i, float o) { return SetDrawState(m, i, MV1_DrawState_SetOpacity, o, true); }
int MV1SetMeshDrawBlendMode(int m, int i, int v) { return SetBlendOverride(m, i, &MV1_INST_MESH::DrawBlendMode, v); }
int MV1SetMeshDrawBlendParam(int m, int i, int v) { return SetBlendOverride(m, i, &MV1_INST_MESH::DrawBlendParam, v); }

int MV1IsMeshSemiTrans(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Mesh == nullptr) return -1;
    return MV1_IsMeshSemiTrans(m.Mesh) ? 1 : 0;
}

// ---- Settings of the base mesh, shared by every model of the base.

int MV1GetMeshBackCulling(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Base == nullptr ? -1 : m.Base->BackCulling;
}

// Takes a model handle but writes the base mesh, so other models of the same base are affected
// too. No change flags are raised.
int MV1SetMeshBackCulling(int handle, int mesh, int mode)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Base == nullptr) return -1;
    if (m.Base->BackCulling == mode) return 0;
    FlushBeforeChange();
    m.Base->BackCulling = static_cast<uint8_t>(mode);
    return 0;
}

int MV1GetMeshBaseVisibility(int handle, int mesh)
{
    MESH_REF m = MeshOf(handle, mesh);
    return m.Base == nullptr ? -1 : m.Base->Visible;
}

int MV1SetMeshBaseVisibility(int handle, int mesh, int flag)
{
    MESH_REF m = MeshOf(handle, mesh);
    if (m.Base == nullptr) return -1;
    // Reduced to 0 or 1 before the comparison, so a flag of 5 on a visible mesh is no change.
    uint8_t visible = flag != 0 ? 1 : 0;
    if (m.Base->Visible == visible) return 0;
    FlushBeforeChange();
    m.Base->Visible = visible;
    return 0;
}

int MV1GetBaseMeshShapeFlag(int base, int mesh)
{
    const MV1_BASE_MESH* m = BaseMeshOf(base, mesh);
    return m == nullptr ? -1 : m->Shape;
}

int MV1GetBaseMeshUseVertexDiffuseColor(int base, int mesh)
{
    const MV1_BASE_MESH* m = BaseMeshOf(base, mesh);
    return m == nullptr ? -1 : m->UseVertexDiffuse;
}

int MV1GetBaseMeshUseVertexSpecularColor(int base, int mesh)
{
    const MV1_BASE_MESH* m = BaseMeshOf(base, mesh);
    return m == nullptr ? -1 : m->UseVertexSpecularColor;
}

int MV1GetMeshShapeFlag(int model, int mesh) { return MV1GetBaseMeshShapeFlag(MV1GetBaseHandleOfModel(model), mesh); }
int MV1GetMeshUseVertexDiffuseColor(int model, int mesh) { return MV1GetBaseMeshUseVertexDiffuseColor(MV1GetBaseHandleOfModel(model), mesh); }
int MV1GetMeshUseVertexSpecularColor(int model, int mesh) { return MV1GetBaseMeshUseVertexSpecularColor(MV1GetBaseHandleOfModel(model), mesh); }

// Vertex diffuse colours decide semi-transparency, so every model's instance of the mesh decides again.
int MV1SetBaseMeshUseVertexDiffuseColor(int baseHandle, int mesh, int flag)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(baseHandle);
    MV1_BASE_MESH* m = BaseMeshOf(baseHandle, mesh);
    // A non-null mesh also proves that BASE is not null, because BaseMeshOf looked up the same
    // handle; BASE is used below without another test.
    if (m == nullptr) return -1;
    if (m->UseVertexDiffuse == flag) return 0;
    FlushBeforeChange();
    m->UseVertexDiffuse = flag;
    // The flag is shared, so each model in the base's list has its mesh marked. Models without a
    // mesh array have nothing cached and are skipped.
    for (MV1_INST_MODEL* model = base->FirstInstance; model != nullptr; model = model->NextModel) {
        if (model->Meshes == nullptr) continue;
        DropSemiTrans(&model->Meshes[mesh]);
        MV1_SetChangeFlags(&model->Meshes[mesh].DrawStateChange);
    }
    return 0;
}

// Unlike the diffuse flag, this one drops no cached answers and raises no flags; the pending draws
// are flushed and the value is stored.
int MV1SetBaseMeshUseVertexSpecularColor(int baseHandle, int mesh, int flag)
{
    MV1_BASE_MESH* m = BaseMeshOf(baseHandle, mesh);
    if (m == nullptr) return -1;
    if (m->UseVertexSpecularColor == flag) return 0;
    FlushBeforeChange();
    m->UseVertexSpecularColor = flag;
    return 0;
}

int MV1SetMeshUseVertexDiffuseColor(int model, int mesh, int flag)
{
    return MV1SetBaseMeshUseVertexDiffuseColor(MV1GetBaseHandleOfModel(model), mesh, flag);
}

int MV1SetMeshUseVertexSpecularColor(int model, int mesh, int flag)
{
    return MV1SetBaseMeshUseVertexSpecularColor(MV1GetBaseHandleOfModel(model), mesh, flag);
}

int MV1SetModelUseVertexDiffuseColor(int handle, int flag)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // The single results are not looked at: the handle has been checked and i stays in range. The
    // flags belong to the base meshes, so other models of the base change as well.
    for (int i = 0; i < model->Base->MeshNum; i++) MV1SetMeshUseVertexDiffuseColor(handle, i, flag);
    return 0;
}

int MV1SetModelUseVertexSpecularColor(int handle, int flag)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    for (int i = 0; i < model->Base->MeshNum; i++) MV1SetMeshUseVertexSpecularColor(handle, i, flag);
    return 0;
}

// ---- Model-wide draw passes and anisotropy.

int MV1GetMeshCategoryVisibility(int handle, int category)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || category < 0 || category > 2) return -1;
    // The switch stores the opposite of what is asked: 0 means the category is drawn, and anything
    // else that it is off.
    return model->ShaderSwitches[category] == 0 ? 1 : 0;
}

int MV1SetMeshCategoryVisibility(int handle, int category, int flag)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || category < 0 || category > 2) return -1;
    // Inverted to match the stored switch: a flag of 1 becomes off = 0, and a flag of 0 becomes
    // off = 1.
    int off = flag == 0 ? 1 : 0;
    if (model->ShaderSwitches[category] == off) return 0;
    FlushBeforeChange();
    model->ShaderSwitches[category] = off;
    return 0;
}

int MV1SetMaxAnisotropy(int handle, int maxAnisotropy)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (model->MaxAnisotropy == maxAnisotropy) return 0;
    FlushBeforeChange();
    model->MaxAnisotropy = maxAnisotropy;
    return 0;
}

// ---- Shapes.

int MV1GetBaseShapeCount(int handle)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    return base == nullptr ? -1 : base->ShapeNum;
}

const char* MV1GetBaseShapeName(int base, int shape)
{
    const MV1_BASE_SHAPE* s = BaseShapeOf(base, shape);
    return s == nullptr ? nullptr : s->Name;
}

const wchar_t* MV1GetBaseShapeNameW(int base, int shape)
{
    const MV1_BASE_SHAPE* s = BaseShapeOf(base, shape);
    return s == nullptr ? nullptr : s->NameW;
}

int MV1GetBaseShapeTargetMeshCount(int base, int shape)
{
    const MV1_BASE_SHAPE* s = BaseShapeOf(base, shape);
    return s == nullptr ? -1 : s->MeshNum;
}

int MV1GetBaseShapeTargetMesh(int baseHandle, int shape, int n)
{
    const MV1_BASE_SHAPE* s = BaseShapeOf(baseHandle, shape);
    if (s == nullptr || n < 0 || n >= s->MeshNum || s->Mesh[n].TargetMesh == nullptr) return -1;
    // The base is looked up again without a null test, which holds because BaseShapeOf has just
    // accepted the same handle. The pointer difference is the index of the mesh in the base.
    return static_cast<int>(s->Mesh[n].TargetMesh - MV1_CheckModelBaseHandle(baseHandle)->Mesh);
}

int MV1GetShapeCount(int model) { return MV1GetBaseShapeCount(MV1GetBaseHandleOfModel(model)); }
const char* MV1GetShapeName(int model, int shape) { return MV1GetBaseShapeName(MV1GetBaseHandleOfModel(model), shape); }
const wchar_t* MV1GetShapeNameW(int model, int shape) { return MV1GetBaseShapeNameW(MV1GetBaseHandleOfModel(model), shape); }
int MV1GetShapeTargetMeshCount(int model, int shape) { return MV1GetBaseShapeTargetMeshCount(MV1GetBaseHandleOfModel(model), shape); }
int MV1GetShapeTargetMesh(int model, int shape, int n) { return MV1GetBaseShapeTargetMesh(MV1GetBaseHandleOfModel(model), shape, n); }

int MV1FindBaseShapeW(int handle, const wchar_t* name)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    if (base == nullptr || name == nullptr) return -1;
    for (int i = 0; i < base->ShapeNum; i++) {
        // Shapes without a wide name are passed over instead of being compared. If two shapes
        // share a name, the one with the lower index is returned.
        if (base->Shape[i].NameW != nullptr && String_CompareW(base->Shape[i].NameW, name) == 0) return i;
    }
    return NOT_FOUND;
}

int MV1FindShapeW(int model, const wchar_t* name)
{
    return MV1FindBaseShapeW(MV1GetBaseHandleOfModel(model), name);
}

int MV1FindShape(int model, const char* name)
{
    // The search exists only for wide names, so the narrow name is converted and the lambda runs
    // on the converted text.
    return CharCode_CallWithWide(name, [model](const wchar_t* wide) { return MV1FindShapeW(model, wide); });
}

int MV1FindShapeLen(int model, const char* name, size_t nameLength)
{
    return CharCode_CallWithWideLen(name, nameLength, [model](const wchar_t* wide) { return MV1FindShapeW(model, wide); });
}

// The weight as it was last stored, without the attached animations; MV1GetShapeAppliedWeight
// gives the combined value.
float MV1GetShapeWeight(int handle, int shape)
{
    SHAPE_REF s = ShapeOf(handle, shape);
    return s.Shape == nullptr ? -1.0f : s.Shape->Weight;
}

float MV1GetShapeAppliedWeight(int handle, int shape)
{
    SHAPE_REF s = ShapeOf(handle, shape);
    if (s.Shape == nullptr) return -1.0f;
    // Only an added weight reads the attached animations, whose values the matrix update refreshes.
    if (s.Shape->ApplyType == 0 && !s.Model->MatrixValid) MV1_UpdateFrameMatrices(s.Model, 0);
    return MV1_ShapeRate(s.Model, s.Shape);
}

int MV1SetShapeWeight(int handle, int shape, float weight, int applyType)
{
    SHAPE_REF s = ShapeOf(handle, shape);
    if (s.Shape == nullptr) return -1;
    float change = s.Shape->Weight - weight;
    // A call that changes the weight by less than 1e-7 under the same apply type does nothing. The
    // comparison is with the stored weight, so many tiny steps are not lost: once they add up to
    // more than the limit, the weight is stored.
    if (s.Shape->ApplyType == applyType && change < 1e-7f && change > -1e-7f) return 0;
    s.Shape->ApplyType = applyType;
    s.Shape->Weight = weight;
    // Both marks are needed: the model's says that some shape changed, and the frame's says where.
    s.Shape->Frame->ShapeChanged = 1;
    s.Model->ShapeChanged = 1;
    return 0;
}

} // namespace Harvo
