// Model instances: the making of an instance of model base data in one
// zero-filled block (frames, meshes, shapes, lists, materials, textures,
// physics records, the two change spaces, skin matrices and shape data),
// further instances of the same base, and the bounding boxes a base keeps
// from the pose of the first instance that asks. No state.
// Calls: HvMathMatrix, HvModel, HvModelBase, HvModelBaseTexture, HvModelFrame,
// HvModelMatrix, HvModelPhysicsModel, Windows/HvModelWin.
#include "HvModel.h"

#include "HvMemory.h"
#include "HvModelDispatch.h"

namespace Harvo {

namespace {

// Boxes start inside out from this value, so the first point within plus or minus 1e8 replaces
// both corners.
const float BOUNDS_START = 1e8f;
// Bytes per position record for vertex types 0, 1 and 2. Type 3 has no entry because its stride
// varies by list.
const int POSITION_SIZES[3] = {32, 48, 64};

// Byte offsets of every array of an instance's block.
struct INSTANCE_LAYOUT {
    // Offsets count from the aligned start of the block, not from the raw allocation.
    size_t Frames, FramePointers, Meshes, Shapes, TriangleLists, Materials, Textures, Bodies, Joints;
    size_t DrawState, Matrix, SkinBoneMatrices, InstancedDrawMatrices, SkinBoneMatrixRefs, ShapeVertices;
    // Indexed by vertex type, 0 to 3.
    size_t ShapePositions[4];
    // Leaves out the 16 spare bytes that MV1MakeModel adds for alignment.
    size_t Total;
    int DrawStateBytes, MatrixBytes;
};

// Hands out the current offset and moves the cursor past the bytes. It adds no padding, so
// alignment depends on the order of the calls and on Align16 between them.
size_t Take(size_t* cursor, size_t bytes)
{
    size_t at = *cursor;
    *cursor += bytes;
    return at;
}

// Rounds up to a multiple of 16: 33 becomes 48, while 32 stays 32.
size_t Align16(size_t value)
{
    return (value + 15) & ~static_cast<size_t>(15);
}

// Ten vertices of type 1 need 480 bytes. From type 3 on, the list's own stride counts.
// PlanInstance sizes the regions from base totals, and SetupMeshes moves through them by this
// amount.
int ShapeListPositionBytes(const MV1_BASE_TRIANGLE_LIST* list)
{
    if (list->VertexType < 3) return list->VertexNum * POSITION_SIZES[list->VertexType];
    return list->VertexNum * list->PosUnitSize;
}

// Fixes the place of each array before anything is allocated. PointArrays must read the same
// offsets, so a new array needs a field, a Take here and a pointer there.
void PlanInstance(const MV1_BASE_MODEL* base, INSTANCE_LAYOUT* l)
{
    // Room for one bit per frame and mesh in 32-bit words, with at least one word. 70 bits give
    // 102 / 32 = 3 words, or 12 bytes; an exact 64 also gives 3.
    l->DrawStateBytes = (base->FrameNum + base->MeshNum + 32) / 32 * 4;
    l->MatrixBytes = (base->FrameNum + 32) / 32 * 4;
    size_t shapeVertices = 0;
    for (int i = 0; i < base->MeshNum; i++) {
        // Two vectors per vertex for each mesh with shapes, the same step SetupMeshes uses when it
        // shares them out.
        if (base->Mesh[i].Shape) shapeVertices += static_cast<size_t>(base->Mesh[i].VertexNum) * 2;
    }
    size_t c = 0;
    l->Frames = Take(&c, sizeof(MV1_INST_FRAME) * base->FrameNum);
    l->FramePointers = Take(&c, sizeof(MV1_INST_FRAME*) * base->FrameNum);
    l->Meshes = Take(&c, sizeof(MV1_INST_MESH) * base->MeshNum);
    l->Shapes = Take(&c, sizeof(MV1_INST_SHAPE) * base->ShapeNum);
    l->TriangleLists = Take(&c, sizeof(MV1_INST_TRIANGLE_LIST) * base->TriangleListNum);
    l->Materials = Take(&c, sizeof(MV1_INST_MATERIAL) * base->MaterialNum);
    l->Textures = Take(&c, sizeof(MV1_INST_TEXTURE) * base->TextureNum);
    l->Bodies = Take(&c, sizeof(MV1_INST_PHYSICS_BODY) * base->PhysicsRigidBodyNum);
    l->Joints = Take(&c, sizeof(MV1_INST_PHYSICS_JOINT) * base->PhysicsJointNum);
    l->DrawState = Take(&c, static_cast<size_t>(l->DrawStateBytes));
    l->Matrix = Take(&c, static_cast<size_t>(l->MatrixBytes));
    // The byte counts before this can end anywhere, so the matrices are moved to a 16-byte
    // boundary.
    c = Align16(c);
    l->SkinBoneMatrices = Take(&c, sizeof(MATRIX4X4CT) * base->SkinBoneNum);
    // One matrix for each pairing of batch entry and instance matrix. The cast to size_t keeps the
    // product out of int range limits.
    l->InstancedDrawMatrices =
        Take(&c, sizeof(MATRIX4X4CT_F) * static_cast<size_t>(base->InstancedBatchMax) * base->InstanceMatrixNum);
    l->SkinBoneMatrixRefs = Take(&c, sizeof(MATRIX4X4CT*) * base->FrameUseSkinBoneNum);
    l->ShapeVertices = Take(&c, sizeof(VEC3) * shapeVertices);
    // Record sizes 32, 48 and 64 are multiples of 16, so aligning once here keeps all four
    // position regions aligned.
    c = Align16(c);
    for (int t = 0; t < 3; t++) {
        l->ShapePositions[t] = Take(&c, static_cast<size_t>(base->ShapeTriangleListVertexNum[t]) * POSITION_SIZES[t]);
    }
    l->ShapePositions[3] = Take(&c, static_cast<size_t>(base->ShapeTriangleListPositionSize3));
    l->Total = c;
}

// No constructor runs on what this points to. The zero fill of the block is the starting state of
// every record.
template <typename T> T* At(uint8_t* block, size_t offset)
{
    return reinterpret_cast<T*>(block + offset);
}

// Clears the whole state first, so fields not set below are zero, then sets each colour factor and
// the opacity to 1.
void DefaultDrawMaterial(MV1_DRAW_MATERIAL* state, uint8_t visible)
{
    *state = MV1_DRAW_MATERIAL{};
    state->Visible = visible;
    FLOAT_COLOR one = {1, 1, 1, 1};
    state->DiffuseScale = one;
    state->AmbientScale = one;
    state->SpecularScale = one;
    state->EmissiveScale = one;
    state->Opacity = 1.0f;
}

// The mask stays in the base and is shared by its instances, while the flag word belongs to this
// instance. A WordIndex of 2 selects the third word of the space.
void LinkChange(MV1_CHANGE_INFO* info, MV1_CHANGE_MASK* mask, uint32_t* space)
{
    info->Mask = mask;
    info->Flags = space + mask->WordIndex;
}

// Copies just the parameter part that both material types share, so the instance holds its own
// values and still points at the base material.
void CopyMaterial(MV1_INST_MATERIAL* m, MV1_BASE_MATERIAL* b)
{
    *static_cast<MV1_MATERIAL_PARAMS*>(m) = *b;
    m->BaseMaterial = b;
}

// Must run after SetupRecords, because it reads BaseTriangleList from the instance's lists. Shape
// vertices and position bytes are dealt out in mesh order.
void SetupMeshes(MV1_INST_MODEL* model, uint8_t* block, const INSTANCE_LAYOUT& l)
{
    MV1_BASE_MODEL* base = model->Base;
    VEC3* shapeVertices = model->ShapeVertices;
    // Bytes already given away in each vertex type's region.
    size_t positionUsed[4] = {};
    for (int i = 0; i < base->MeshNum; i++) {
        MV1_BASE_MESH* b = &base->Mesh[i];
        MV1_INST_MESH* m = &model->Meshes[i];
        m->Frame = &model->Frames[b->Container->Index];
        m->BaseMesh = b;
        // The difference of two base pointers is an index, and instance arrays keep the base's
        // order, so the same index finds the instance's record.
        m->Material = &model->Materials[b->Material - base->Material];
        LinkChange(&m->DrawStateChange, &b->ChangeInfo, model->DrawStateFlags);
        DefaultDrawMaterial(&m->DrawMaterial, b->Visible);
        m->DrawBlendMode = -1;
        m->DrawBlendParam = -1;
        // FirstTriangleList stays null from the zero fill, and the mesh takes no shape vertices.
        if (b->TriangleListNum == 0) continue;
        m->FirstTriangleList = &model->TriangleLists[b->TriangleList - base->TriangleList];
        if (!b->Shape) continue;
        m->ShapeVertices = shapeVertices;
        shapeVertices += static_cast<size_t>(b->VertexNum) * 2;
        for (int k = 0; k < b->TriangleListNum; k++) {
            MV1_INST_TRIANGLE_LIST* list = &m->FirstTriangleList[k];
            int type = list->BaseTriangleList->VertexType;
            // There is no region for types above 3, so such a list keeps a null OwnPositions.
            if (type > 3) continue;
            // Lists of one type lie end to end. Two type 1 lists of 10 and 5 vertices start at
            // bytes 0 and 480 of their region, which leaves 720 used.
            list->OwnPositions = block + l.ShapePositions[type] + positionUsed[type];
            positionUsed[type] += static_cast<size_t>(ShapeListPositionBytes(list->BaseTriangleList));
            MV1_SetupInstTriangleListPositions(list);
        }
    }
}

// Works in two passes: the first links frames and counts children, the second cuts the child
// tables out of one pointer array. The counts must be complete before any table can be placed.
void SetupFrames(MV1_INST_MODEL* model, int handle)
{
    MV1_BASE_MODEL* base = model->Base;
    MAT4 identity;
    Mat4IdentityOut(&identity);
    for (int i = 0; i < base->FrameNum; i++) {
        MV1_BASE_FRAME* b = &base->Frame[i];
        MV1_INST_FRAME* f = &model->Frames[i];
        f->Model = model;
        f->ModelHandle = handle;
        f->BaseFrame = b;
        f->Parent = b->Parent != nullptr ? &model->Frames[b->Parent->Index] : nullptr;
        f->FirstChild = b->FirstChild != nullptr ? &model->Frames[b->FirstChild->Index] : nullptr;
        f->PrevSibling = b->Prev != nullptr ? &model->Frames[b->Prev->Index] : nullptr;
        f->NextSibling = b->Next != nullptr ? &model->Frames[b->Next->Index] : nullptr;
        f->InitialLocalMatrix = identity;
        LinkChange(&f->MatrixChange, &b->ChangeMatrixInfo, model->MatrixFlags);
        LinkChange(&f->DrawStateChange, &b->ChangeDrawMaterialInfo, model->DrawStateFlags);
        // Only the lowest bit of the base flag decides the starting visibility.
        DefaultDrawMaterial(&f->DrawMaterial, static_cast<uint8_t>(b->Flag & 1));
        if (b->MeshNum != 0) f->FirstMesh = &model->Meshes[b->Mesh - base->Mesh];
        if (b->ShapeNum != 0) f->FirstShape = &model->Shapes[b->Shape - base->Shape];
        // The count before the increment becomes the index, so a parent's third child gets 2. This
        // relies on both counters starting at zero.
        f->SiblingIndex = f->Parent != nullptr ? f->Parent->ChildCount++ : model->TopFrameCount++;
        if (b->SkinBoneNum != 0) {
            // The frame's part of the reference table sits at the same offset as in the base
            // table.
            f->SkinBoneMatrixRefs = &model->SkinBoneMatrixRefs[b->SkinBone - base->FrameUseSkinBone];
            for (int k = 0; k < b->SkinBoneNum; k++) {
                // References point into one matrix array for the whole instance, so frames that
                // use the same bone share its matrix.
                f->SkinBoneMatrixRefs[k] = &model->SkinBoneMatrices[b->SkinBone[k] - base->SkinBone];
            }
        }
        f->ShapeChanged = 1;
    }
    // Parents come first, so each child table is taken before its children enter it.
    MV1_INST_FRAME** next = model->TopFrames + model->TopFrameCount;
    // Each frame is either a top frame or a child of one parent, so FrameNum slots are enough.
    // With two top frames, the first having three children, slots 0 and 1 hold the top frames and
    // 2 to 4 the children.
    for (int i = 0; i < base->FrameNum; i++) {
        MV1_INST_FRAME* f = &model->Frames[i];
        if (f->Parent != nullptr) f->Parent->Children[f->SiblingIndex] = f;
        else model->TopFrames[f->SiblingIndex] = f;
        if (f->ChildCount == 0) continue;
        f->Children = next;
        next += f->ChildCount;
    }
}

// Takes only the addresses of frames and meshes, so it can run before those records are filled.
void SetupRecords(MV1_INST_MODEL* model)
{
    MV1_BASE_MODEL* base = model->Base;
    for (int i = 0; i < base->TextureNum; i++) MV1_InitModelTexture(&model->Textures[i], &base->Texture[i]);
    for (int i = 0; i < base->MaterialNum; i++) CopyMaterial(&model->Materials[i], &base->Material[i]);
    for (int i = 0; i < base->PhysicsRigidBodyNum; i++) {
        MV1_BASE_RIGIDBODY* body = &base->PhysicsRigidBody[i];
        model->PhysicsBodies[i].BaseRigidBody = body;
        // A body without a target frame keeps a null Frame.
        if (body->TargetFrame != nullptr) model->PhysicsBodies[i].Frame = &model->Frames[body->TargetFrame->Index];
    }
    for (int i = 0; i < base->PhysicsJointNum; i++) model->PhysicsJoints[i].BaseJoint = &base->PhysicsJoint[i];
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* b = &base->TriangleList[i];
        MV1_INST_TRIANGLE_LIST* list = &model->TriangleLists[i];
        list->Mesh = &model->Meshes[b->Container - base->Mesh];
        list->BaseTriangleList = b;
        list->BackEndData = list->BackEndArea;
    }
    for (int i = 0; i < base->ShapeNum; i++) {
        MV1_BASE_SHAPE* b = &base->Shape[i];
        model->Shapes[i].Frame = &model->Frames[b->Container->Index];
        model->Shapes[i].BaseShape = b;
    }
}

// An array with a count of zero still gets a non-null pointer, to where the next one starts. Test
// the base's count, not the pointer.
void PointArrays(MV1_INST_MODEL* model, uint8_t* block, const INSTANCE_LAYOUT& l)
{
    model->Frames = At<MV1_INST_FRAME>(block, l.Frames);
    model->TopFrames = At<MV1_INST_FRAME*>(block, l.FramePointers);
    model->Meshes = At<MV1_INST_MESH>(block, l.Meshes);
    model->Shapes = At<MV1_INST_SHAPE>(block, l.Shapes);
    model->TriangleLists = At<MV1_INST_TRIANGLE_LIST>(block, l.TriangleLists);
    model->Materials = At<MV1_INST_MATERIAL>(block, l.Materials);
    model->Textures = At<MV1_INST_TEXTURE>(block, l.Textures);
    model->PhysicsBodies = At<MV1_INST_PHYSICS_BODY>(block, l.Bodies);
    model->PhysicsJoints = At<MV1_INST_PHYSICS_JOINT>(block, l.Joints);
    model->DrawStateFlags = At<uint32_t>(block, l.DrawState);
    model->MatrixFlags = At<uint32_t>(block, l.Matrix);
    model->SkinBoneMatrices = At<MATRIX4X4CT>(block, l.SkinBoneMatrices);
    model->InstancedDrawMatrices = At<MATRIX4X4CT_F>(block, l.InstancedDrawMatrices);
    model->SkinBoneMatrixRefs = At<MATRIX4X4CT*>(block, l.SkinBoneMatrixRefs);
    model->ShapeVertices = At<VEC3>(block, l.ShapeVertices);
    for (int t = 0; t < 4; t++) model->ShapePositions[t] = block + l.ShapePositions[t];
}

// Needs PointArrays first, since it writes through both flag pointers.
void SetInstanceDefaults(MV1_INST_MODEL* model, const INSTANCE_LAYOUT& l)
{
    model->AnimEvaluated = 1;
    model->ShapeChanged = 1;
    model->PhysicsGravity = model->Base->PhysicsGravity;
    model->ShaderSwitches[0] = 0;
    model->ShaderSwitches[1] = 0;
    model->ShaderSwitches[2] = 1;
    model->ZBufferEnable = 1;
    model->ZWriteEnable = 1;
    model->ZCompareFunc = 4;
    model->ZBias = 0;
    model->MaxAnisotropy = 16;
    model->WireFrame = 0;
    model->Scale = VEC3{1, 1, 1};
    DefaultDrawMaterial(&model->DrawMaterial, 1);
    model->DrawStateFlagsSize = l.DrawStateBytes;
    model->MatrixFlagsSize = l.MatrixBytes;
    // Every bit starts set, spare ones included, so each frame and mesh begins marked as changed
    // in both spaces.
    Memory_Fill(model->DrawStateFlags, 0xff, static_cast<size_t>(l.DrawStateBytes));
    Memory_Fill(model->MatrixFlags, 0xff, static_cast<size_t>(l.MatrixBytes));
}

// Appends to the end of the base's doubly linked list. An empty list gets the model as both first
// and last.
void LinkToBase(MV1_INST_MODEL* model, MV1_BASE_MODEL* base)
{
    model->PrevModel = base->LastInstance;
    model->NextModel = nullptr;
    if (base->LastInstance != nullptr) base->LastInstance->NextModel = model;
    else base->FirstInstance = model;
    base->LastInstance = model;
    base->InstanceNum++;
}

// Compares each component by itself, so the corner need not be a point that was passed in.
void GrowMax(VEC3* max, const VEC3& p)
{
    if (p.x > max->x) max->x = p.x;
    if (p.y > max->y) max->y = p.y;
    if (p.z > max->z) max->z = p.z;
}

void GrowMin(VEC3* min, const VEC3& p)
{
    if (p.x < min->x) min->x = p.x;
    if (p.y < min->y) min->y = p.y;
    if (p.z < min->z) min->z = p.z;
}

void Grow(VEC3* max, VEC3* min, const VEC3& p)
{
    GrowMax(max, p);
    GrowMin(min, p);
}

// The maximum starts below the minimum. A box that no point reaches stays that way, and callers
// can fold it in without effect.
void ResetBox(VEC3* max, VEC3* min)
{
    *max = VEC3{-BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
    *min = VEC3{BOUNDS_START, BOUNDS_START, BOUNDS_START};
}

// The type must be 0 to 3; MeshBounds drops others first. The result refers into the record itself
// and is valid only as long as that memory.
const VEC3& RecordPosition(const uint8_t* record, int type)
{
    static const int POSITION_AT[4] = {0, 16, 48, 0};
    return *reinterpret_cast<const VEC3*>(record + POSITION_AT[type]);
}

// A skin bone of the frame by its number, or null when the number is outside the frame's table.
const MATRIX4X4CT* FrameSkinBone(const MV1_INST_FRAME* frame, int bone)
{
    // A frame with no bones has a count of zero, so its null table is never read.
    if (bone < 0 || bone >= frame->BaseFrame->SkinBoneNum) return nullptr;
    return frame->SkinBoneMatrixRefs[bone];
}

// A missing bone is left out and the remaining weights are not scaled up to make good for it.
void AddBone(MATRIX4X4CT* blend, const MATRIX4X4CT* bone, float weight)
{
    if (bone != nullptr && weight != 0.0f) Matrix4X4CT_AddScaled(blend, bone, weight);
}

// The world position of one position record under the frame's skin or own matrix. Bone numbers come from
// the file: one outside the list's or the frame's table adds nothing.
VEC3 WorldPosition(const MV1_INST_FRAME* frame, const MV1_BASE_TRIANGLE_LIST* list, const uint8_t* record,
                   const MATRIX4X4CT* const* listBones, int listBoneCount)
{
    const VEC3& p = RecordPosition(record, list->VertexType);
    VEC3 w;
    // Type 0 has no weights and follows the frame's own matrix.
    if (list->VertexType == 0) {
        Matrix4X4CT_TransformVector(&w, &p, &frame->LocalWorldMatrix);
        return w;
    }
    MATRIX4X4CT blend;
    // AddBone accumulates, so the sum has to begin at zero.
    Memory_Fill(&blend, 0, sizeof blend);
    if (list->VertexType == 3) {
        // A list with no pairs has none in its records either: its stride ends before them.
        if (list->MaxBoneNum < 1) return VEC3{0, 0, 0};
        const MV1_SKINBONE_BLEND* pairs = reinterpret_cast<const MV1_SKINBONE_BLEND*>(record + 32);
        // A first weight of exactly 1 needs no blending, and any later pairs are ignored.
        if (pairs[0].BoneWeight == 1.0f) {
            const MATRIX4X4CT* first = FrameSkinBone(frame, pairs[0].BoneIndex);
            if (first != nullptr) Matrix4X4CT_Copy(&blend, first);
        } else {
            // An index of -1 ends the pairs early. With MaxBoneNum 4 and indices 2, 5, -1, only
            // two bones are added.
            for (int k = 0; k < list->MaxBoneNum && pairs[k].BoneIndex != -1; k++) {
                AddBone(&blend, FrameSkinBone(frame, pairs[k].BoneIndex), pairs[k].BoneWeight);
            }
        }
    } else {
        int weights = list->VertexType == 1 ? 4 : 8;
        const float* weight = reinterpret_cast<const float*>(record);
        for (int k = 0; k < weights; k++) {
            // Slots 0 to 3 sit at bytes 44 to 47 in both types. Type 2 keeps slots 4 to 7 at bytes
            // 60 to 63, right after its position at 48.
            uint8_t slot = k < 4 ? record[44 + k] : record[60 + k - 4];
            // A slot is an index into the list's bones, not the frame's. If UseBone begins 7, 2,
            // slot 1 means the frame's bone 2.
            AddBone(&blend, slot < listBoneCount ? listBones[slot] : nullptr, weight[k]);
        }
    }
    Matrix4X4CT_TransformVector(&w, &p, &blend);
    return w;
}

// Grows two boxes in different spaces: the base's from posed world positions, the mesh's from the
// stored positions. Only the mesh box is reset here, as the base box gathers over all meshes.
void MeshBounds(MV1_INST_FRAME* frame, MV1_BASE_MESH* mesh, MV1_BASE_MODEL* base)
{
    ResetBox(&mesh->BoundsMax, &mesh->BoundsMin);
    for (int k = 0; k < mesh->TriangleListNum; k++) {
        const MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[k];
        if (list->VertexType > 3) continue;
        const MATRIX4X4CT* listBones[MV1_TRIANGLE_LIST_USE_BONE_MAX] = {};
        // Type 3 records name the frame's bones directly, so they need no list table.
        int listBoneCount = list->VertexType == 3 ? 0 : list->UseBoneNum;
        if (listBoneCount > MV1_TRIANGLE_LIST_USE_BONE_MAX) listBoneCount = MV1_TRIANGLE_LIST_USE_BONE_MAX;
        // Resolved once per list instead of once per vertex. A number outside the frame's table
        // leaves a null entry, which AddBone skips.
        for (int b = 0; b < listBoneCount; b++) listBones[b] = FrameSkinBone(frame, list->UseBone[b]);
        const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
        for (int v = 0; v < list->VertexNum; v++) {
            const uint8_t* record = records + static_cast<size_t>(v) * list->PosUnitSize;
            Grow(&base->BoundsMax, &base->BoundsMin, WorldPosition(frame, list, record, listBones, listBoneCount));
            Grow(&mesh->BoundsMax, &mesh->BoundsMin, RecordPosition(record, list->VertexType));
        }
    }
}

// Writes its results into the shared base, though the pose comes from this one model.
void ComputeBounds(MV1_INST_MODEL* model)
{
    MV1_BASE_MODEL* base = model->Base;
    // WorldPosition reads frame and bone matrices, so they must be up to date first.
    MV1_UpdateFrameMatrices(model, 0);
    ResetBox(&base->BoundsMax, &base->BoundsMin);
    for (int i = 0; i < base->FrameNum; i++) {
        MV1_BASE_FRAME* frame = model->Frames[i].BaseFrame;
        // Without meshes nothing would grow the box, so it is set to zero instead of being left
        // inside out.
        if (frame->MeshNum == 0) {
            frame->BoundsMax = VEC3{0, 0, 0};
            frame->BoundsMin = VEC3{0, 0, 0};
            continue;
        }
        ResetBox(&frame->BoundsMax, &frame->BoundsMin);
        for (int m = 0; m < frame->MeshNum; m++) {
            MV1_BASE_MESH* mesh = &frame->Mesh[m];
            MeshBounds(&model->Frames[i], mesh, base);
            // Max by max and min by min: a mesh without positions keeps its empty box out of the frame's.
            GrowMax(&frame->BoundsMax, mesh->BoundsMax);
            GrowMin(&frame->BoundsMin, mesh->BoundsMin);
        }
        frame->BoundsValid = 1;
    }
    // Set last; from then on MV1GetModelBounds returns the stored box without computing it again.
    base->BoundsValid = 1;
}

} // namespace

// Fills an existing, still empty model handle from a base. Returns 0, or -1 for a bad handle, a
// model already made or a failed allocation. All failing returns come before the base is touched,
// so its instance list and RefCount change only for a model that gets made.
int MV1MakeModel(int model, int base, int async)
{
    MV1_BASE_MODEL* baseRecord = MV1_CheckModelBaseHandle(base);
    if (baseRecord == nullptr) return -1;
    MV1_INST_MODEL* record = async ? MV1_GetModelNoWait(model) : MV1_CheckModelHandle(model);
    // A set Base marks a model that is already made; making it again would replace its block and
    // link it twice.
    if (record == nullptr || record->Base != nullptr) return -1;
    INSTANCE_LAYOUT layout;
    PlanInstance(baseRecord, &layout);
    // The spare 16 bytes leave room to move the start up to a boundary. Zero fill matters: the
    // setup steps count up from it and leave unused pointers null.
    void* raw = Memory_AllocZero(layout.Total + 16, HV_HERE);
    if (raw == nullptr) return -1;
    uint8_t* block = MV1_AlignPositions(raw);
    // Keeps the raw address, since the aligned one may differ from what the allocator returned.
    record->DataBlock = raw;
    record->Base = baseRecord;
    record->BaseHandle = base;
    PointArrays(record, block, layout);
    LinkToBase(record, baseRecord);
    SetInstanceDefaults(record, layout);
    SetupRecords(record);
    SetupMeshes(record, block, layout);
    SetupFrames(record, model);
    baseRecord->RefCount++;
    MV1_UpdateFrameMatrices(record, 0);
    // Called with no outputs just to have the base's box computed from the starting pose. For
    // later instances of the base the box is already there.
    MV1GetModelBounds(model, nullptr, nullptr, async);
    MV1_Platform_CreateModelVertexBuffer(model, async);
    if (baseRecord->PhysicsRigidBodyNum != 0) MV1_Physics_SetupModel(record);
    return 0;
}

// Makes a fresh instance of the same base with default state. Pose, materials and draw settings
// changed on the source are not carried over. Returns the new handle or -1.
int MV1CopyModel(int model)
{
    MV1_INST_MODEL* record = MV1_CheckModelHandle(model);
    if (record == nullptr) return -1;
    int copy = MV1_AddModelHandle(0);
    if (copy < 0) return -1;
    if (MV1MakeModel(copy, record->BaseHandle, 0) == 0) return copy;
    // The new handle is given back when making fails, so it is not left behind empty.
    MV1_DeleteModel(copy);
    return -1;
}

int MV1GetBaseHandleOfModel(int model)
{
    MV1_INST_MODEL* record = MV1_CheckModelHandle(model);
    if (record == nullptr || record->Base == nullptr) return -1;
    return record->BaseHandle;
}

// The box belongs to the base, so all its instances report the same one whatever their current
// pose. Either output may be null.
int MV1GetModelBounds(int model, VEC3* max, VEC3* min, int async)
{
    MV1_INST_MODEL* record = async ? MV1_GetModelNoWait(model) : MV1_CheckModelHandle(model);
    if (record == nullptr || record->Base == nullptr) return -1;
    if (!record->Base->BoundsValid) ComputeBounds(record);
    if (max != nullptr) *max = record->Base->BoundsMax;
    if (min != nullptr) *min = record->Base->BoundsMin;
    return 0;
}

} // namespace Harvo
