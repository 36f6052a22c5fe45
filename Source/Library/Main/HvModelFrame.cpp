// The frame-matrix update of model instances: the model's own matrix from
// its position, rotation and scale, then every changed frame's matrix from
// the rest pose, the attached animations blended by their rates, or the
// application's override matrices, each composed with its parent; and the
// skin matrices that follow each frame. No state.
// Calls: HvMathMatrix, HvModelAnim, HvModelBase, HvModelMatrix.
#include "HvModelRead.h"

namespace Harvo {

namespace {

// World copies depend on the pose, so both of their bits, full and positions-only, are cleared
// together. The local lists keep their bits, since moving a frame doesn't change them.
const uint8_t WORLD_REFPOLY_BITS = static_cast<uint8_t>(MV1_RefPolyBit(1, 0) | MV1_RefPolyBit(1, 1));

// Clears the world bits of a frame and of its own meshes, so that the next refresh refills those
// lists. The model's own bits are not touched here; MV1_UpdateFrameMatrices clears them.
void MarkWorldRefPolysStale(MV1_INST_FRAME* frame)
{
    frame->RefPolyState &= static_cast<uint8_t>(~WORLD_REFPOLY_BITS);
    MV1_INST_MESH* mesh = frame->FirstMesh;
    for (int i = 0; mesh != nullptr && i < frame->BaseFrame->MeshNum; i++) {
        mesh[i].RefPolyState &= static_cast<uint8_t>(~WORLD_REFPOLY_BITS);
    }
}

// Uses the application's matrix when one is set. Otherwise it multiplies scale, rotation and
// translation in that order, so a vertex is scaled first and moved last.
void UpdateModelMatrix(MV1_INST_MODEL* model)
{
    if (model->UseUserMatrix) {
        Matrix4X4CT_Copy(&model->LocalWorldMatrix, &model->UserMatrix);
        // The application's matrix may hold a scale that is not checked here, so it is marked as
        // scaled.
        model->LocalWorldMatrixScaled = 1;
        return;
    }
    MATRIX4X4CT s, r, t, sr;
    bool unitScale = model->Scale.x == 1.0f && model->Scale.y == 1.0f && model->Scale.z == 1.0f;
    if (unitScale) Matrix4X4CT_Identity(&s);
    else Matrix4X4CT_Scale(&s, model->Scale.x, model->Scale.y, model->Scale.z);
    switch (model->RotateType) {
    case 1:
        Matrix4X4CT_FromQuaternion(&r, &model->RotateQuaternion);
        break;
    case 2:
        Matrix4X4CT_SetFromF(&r, &model->RotateMatrix);
        break;
    case 3: {
        VEC3 z = model->RotateAxisZ, y = model->RotateAxisY;
        // The X axis is the cross product of Y and Z: Y (0,1,0) and Z (0,0,1) give X (1,0,0). The
        // twist is the left factor of the product below, so it turns the model about its own Z
        // before the axes orient it.
        MAT4 axes = Mat4GetFromAxes(Vec3Cross(y, z), y, z, VEC3{0, 0, 0});
        MAT4 roll, rotation;
        Mat4RotationZOut(&roll, model->RotateAxisTwist);
        Mat4MultiplyOut(&rotation, &roll, &axes);
        Matrix4X4CT_FromMat4(&r, &rotation);
        break;
    }
    default:
        Matrix4X4CT_RotationXYZ(&r, model->RotateXYZ.x, model->RotateXYZ.y, model->RotateXYZ.z);
        break;
    }
    Matrix4X4CT_Translate(&t, model->Position.x, model->Position.y, model->Position.z);
    Matrix4X4CT_Mult(&sr, &s, &r);
    Matrix4X4CT_Mult(&model->LocalWorldMatrix, &sr, &t);
    // A rotation given as a matrix can carry a scale of its own, so type 2 counts as scaled even
    // when Scale is exactly 1 on the three axes.
    model->LocalWorldMatrixScaled = (!unitScale || model->RotateType == 2) ? 1 : 0;
}

// Builds the frame from its rest local matrix by the cheapest product LocalKind allows: the
// parent's matrix alone, a translation onto it, or a full multiply.
void RestPose(MV1_INST_FRAME* frame, const MATRIX4X4CT* parent)
{
    const MV1_BASE_FRAME* base = frame->BaseFrame;
    switch (base->LocalKind) {
    case 0: Matrix4X4CT_Copy(&frame->LocalWorldMatrix, parent); break;
    case 1: Matrix4X4CT_MultTranslate(&frame->LocalWorldMatrix, &base->LocalMatrix, parent); break;
    default: Matrix4X4CT_MultF1(&frame->LocalWorldMatrix, &base->LocalMatrix, parent); break;
    }
}

bool OffUnitScale(const VEC3& s)
{
    const float low = 0.9999999f, high = 1.0000001f;
    return s.x < low || s.x > high || s.y < low || s.y > high || s.z < low || s.z > high;
}

bool Drives(const MV1_ATTACH_FRAME_SLOT& slot)
{
    // A slot at rate 0 is left out altogether, so a frame whose animations all stand at 0 falls
    // back to its rest pose.
    return slot.Used && slot.BlendRate != 0.0f && slot.State != nullptr;
}

// The rest local matrix plus the rate-weighted differences of the animations, re-orthonormalised.
void BlendLocal(MATRIX4X4CT_F* out, MV1_ATTACH_FRAME_SLOT* row, int slots, const MV1_BASE_FRAME* base)
{
    Memory_Fill(out, 0, sizeof *out);
    VEC3 scale = {0, 0, 0};
    for (int s = 0; s < slots; s++) {
        if (!Drives(row[s])) continue;
        float w = row[s].BlendRate;
        MV1_ANIM_STATE* state = row[s].State;
        // The scale is blended apart from the matrix as weighted differences from the rest scale.
        // With a rest scale of 1, animations at scale 2 and 1 and rates of 0.5 each, the result is
        // 1 + 0.5 * 1 + 0.5 * 0 = 1.5.
        scale = Vec3Add(scale, Vec3Scale(Vec3Sub(state->Scale, base->Scale), w));
        const MATRIX4X4CT_F* local = MV1_AnimStateLocalMatrix(state, base, true);
        if (w == 1.0f) Matrix4X4CTF_AddDiff(out, local, &base->LocalMatrix);
        else Matrix4X4CTF_AddScaledDiff(out, local, &base->LocalMatrix, w);
    }
    scale = Vec3Add(scale, base->Scale);
    // The rest matrix is added once, whatever the rates sum to. A single animation at rate 0.5
    // therefore ends halfway between the rest pose and its own.
    Matrix4X4CTF_Add(out, &base->LocalMatrix);
    // A weighted sum of rotations is in general no longer a rotation, so the axes are made
    // orthonormal before the blended scale is put back.
    Matrix4X4CTF_Orthonormalize(out);
    // The scale goes onto the columns, acting before the turn as in a frame's own matrix: a blend of equal
    // poses then gives that pose.
    if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) Matrix4X4CTF_ScaleColumns(out, &scale);
}

// The frame's matrix from its attached animations; false when none drives it now.
bool AnimatedPose(MV1_INST_MODEL* model, MV1_INST_FRAME* frame, int frameIndex, const MATRIX4X4CT* parent)
{
    MATRIX4X4CT_F blended;
    // The result points either at the local work matrix or into an animation state, so it is used
    // up here and not kept.
    const MATRIX4X4CT_F* local = MV1_AnimatedLocalMatrix(model, frameIndex, &blended);
    if (local == nullptr) return false;
    Matrix4X4CT_MultF1(&frame->LocalWorldMatrix, local, parent);
    return true;
}

// Picks one source for the frame's matrix, in falling priority: local override, world override,
// base parts, animations, rest pose. The parent's matrix is read as it stands, so a changed parent
// must have been updated before its children.
void UpdateFrame(MV1_INST_MODEL* model, MV1_INST_FRAME* frame, int index)
{
    const MV1_BASE_FRAME* base = frame->BaseFrame;
    bool toModel = base->IgnoreParentTransform || frame->Parent == nullptr;
    const MATRIX4X4CT* parent = toModel ? &model->LocalWorldMatrix : &frame->Parent->LocalWorldMatrix;
    uint8_t parentScaled = toModel ? model->LocalWorldMatrixScaled : frame->Parent->LocalWorldMatrixScaled;
    uint8_t ownScaled = base->LocalScaled;
    if (frame->UseUserLocalMatrix) {
        Matrix4X4CT_Mult(&frame->LocalWorldMatrix, &frame->UserLocalMatrix, parent);
        ownScaled = 1;
    } else if (frame->UseUserWorldMatrix) {
        Matrix4X4CT_Copy(&frame->LocalWorldMatrix, &frame->UserWorldMatrix);
        ownScaled = 1;
        // A world override ignores the parent, so the parent's scale must not be passed on either.
        parentScaled = 0;
    } else if (model->UseFrameBaseParts) {
        VEC3 zero = {0, 0, 0};
        MAT4 composed;
        MV1_ComposeFrameMatrix((base->Flag & 4) ? &base->PreRotate : nullptr, &zero,
                               (base->Flag & 8) ? &base->PostRotate : nullptr, &base->Scale, &base->Translate, nullptr,
                               &composed, base->RotateOrder);
        MATRIX4X4CT_F local;
        Matrix4X4CTF_FromMat4(&local, &composed);
        Matrix4X4CT_MultF1(&frame->LocalWorldMatrix, &local, parent);
    } else if (model->AttachedAnimCount == 0 || !AnimatedPose(model, frame, index, parent)) {
        RestPose(frame, parent);
    } else {
        // AnimatedPose has already written the matrix while the condition above was tested. An
        // animated frame is marked as scaled without looking at its keys.
        ownScaled = 1;
    }
    frame->LocalWorldMatrixScaled = (parentScaled || ownScaled) ? 1 : 0;
    // The MAT4 copy of this matrix is now out of date.
    frame->LocalWorldMatrixMat4Valid = 0;
}

} // namespace

const MATRIX4X4CT_F* MV1_AnimStateLocalMatrix(MV1_ANIM_STATE* state, const MV1_BASE_FRAME* base, bool blended)
{
    // A state keyed with whole matrices needs no building; its matrix is returned directly.
    if (state->Flags & MV1_ANIMVALUE_MATRIX) return &state->Matrix;
    if (!state->LocalBuilt) {
        MV1_BuildLocalMatrix(&state->LocalMatrix, state->Flags, &state->Translate, &state->Scale, state->RotateOrder,
                             (base->Flag & 4) ? &base->PreRotate : nullptr, &state->Rotate,
                             (base->Flag & 8) ? &base->PostRotate : nullptr, &state->Quaternion);
        // A blend counts a keyed scale only when it is off 1 by more than the floats next to 1.
        bool keyed = (state->Flags & MV1_ANIMVALUE_SCALE) != 0;
        // This is decided when the matrix is built. Later calls skip the block while LocalBuilt
        // stays set, whatever they pass for blended.
        state->LocalScaled = keyed && (!blended || OffUnitScale(state->Scale)) ? 1 : 0;
        state->LocalBuilt = 1;
    }
    return &state->LocalMatrix;
}

// Returns null when no slot drives the frame, the state's own matrix when a single animation has
// rate 1, and otherwise work filled with the blend. The caller must keep work alive while it uses
// the result.
const MATRIX4X4CT_F* MV1_AnimatedLocalMatrix(MV1_INST_MODEL* model, int frameIndex, MATRIX4X4CT_F* work)
{
    int slots = model->AttachedAnimSlotCount;
    // The table holds one row of slots per frame: with 2 slots, frame 3 starts at entry 6.
    MV1_ATTACH_FRAME_SLOT* row = model->AttachedAnimFrameTable + static_cast<size_t>(frameIndex) * slots;
    MV1_ATTACH_FRAME_SLOT* only = nullptr;
    int count = 0;
    float total = 0.0f;
    for (int s = 0; s < slots; s++) {
        if (!Drives(row[s])) continue;
        only = &row[s];
        count++;
        total += row[s].BlendRate;
    }
    if (count == 0) return nullptr;
    const MV1_BASE_FRAME* base = model->Frames[frameIndex].BaseFrame;
    if (count == 1 && total == 1.0f) return MV1_AnimStateLocalMatrix(only->State, base);
    BlendLocal(work, row, slots, base);
    return work;
}

void MV1_EvaluateAllAttachedAnims(MV1_INST_MODEL* model)
{
    for (int s = 0; s < model->AttachedAnimSlotCount; s++) {
        MV1_ATTACH_SLOT* slot = &model->AttachedAnimSlots[s];
        if (slot->Used && slot->Anim != nullptr && !slot->Anim->Evaluated) MV1_EvaluateAttachedAnim(model, s, slot->Anim);
    }
    model->AnimEvaluated = 1;
}

// Brings the matrices up to date in a fixed order: animation values, the model's matrix, then the
// changed frames by index. Does nothing while MatrixValid is set.
void MV1_UpdateFrameMatrices(MV1_INST_MODEL* model, uint8_t physicsSkip)
{
    if (model->MatrixValid) return;
    model->RefPolyState &= static_cast<uint8_t>(~WORLD_REFPOLY_BITS);
    if (!model->AnimEvaluated) MV1_EvaluateAllAttachedAnims(model);
    if (model->MatrixFlags[0] & 1) UpdateModelMatrix(model);
    const MV1_BASE_MODEL* base = model->Base;
    for (int i = 0; i < base->FrameNum; i++) {
        MV1_INST_FRAME* frame = &model->Frames[i];
        // A skipped physics frame keeps the matrix it has, and its children are composed with that
        // one.
        if (physicsSkip && model->PhysicsFrameLock && frame->BaseFrame->PhysicsRigidBody != nullptr) continue;
        if (!MV1_ChangeFlagIsSet(&frame->MatrixChange)) continue;
        MarkWorldRefPolysStale(frame);
        UpdateFrame(model, frame, i);
        MV1_RefreshFrameDependants(model, frame);
    }
    // The flags are cleared after the loop because the model's bit and the frames' change tests
    // are read from the pending state until then.
    Memory_Fill(model->MatrixFlags, 0, static_cast<size_t>(model->MatrixFlagsSize));
    model->MatrixValid = 1;
}

void MV1_RefreshFrameDependants(MV1_INST_MODEL* model, MV1_INST_FRAME* frame)
{
    const MV1_BASE_FRAME* baseFrame = frame->BaseFrame;
    if (baseFrame->DrivenSkinBoneNum == 0) return;
    MV1_BASE_MODEL* base = model->Base;
    // The bone's position in the base table is also its position in the instance's matrix table. A
    // frame whose first bone is number 5 and that drives 2 bones refreshes matrices 5 and 6.
    int first = static_cast<int>(baseFrame->DrivenSkinBone - base->SkinBone);
    for (int k = 0; k < baseFrame->DrivenSkinBoneNum; k++) {
        const MV1_BASE_SKIN_BONE* bone = &base->SkinBone[first + k];
        MATRIX4X4CT* out = &model->SkinBoneMatrices[first + k];
        if (bone->ModelLocalMatrixIsTranslateOnly) Matrix4X4CT_MultTranslate(out, &bone->ModelLocalMatrix, &frame->LocalWorldMatrix);
        else Matrix4X4CT_MultF1(out, &bone->ModelLocalMatrix, &frame->LocalWorldMatrix);
        for (int u = 0; u < bone->UseFrameNum; u++) {
            int user = bone->UseFrame[u].FrameIndex;
            // Frames skinned by this bone get new world vertices even if their own matrix did not
            // change, so their lists go stale too.
            if (user >= 0 && user < base->FrameNum) MarkWorldRefPolysStale(&model->Frames[user]);
        }
    }
}

} // namespace Harvo
