// The frame functions of the model API: walking the frame tree, names and
// searches, the frame's stored, current and world matrices and its box, user
// matrices, the frame draw state with its semi-transparency answer, texture
// transforms, the base visibility and the model's shape switch. No state.
// Calls: HvMathMatrix, HvModel, HvModelApi, HvModelChange, HvModelFrame,
// HvModelMatrix, HvModelRender, Windows/HvGraphicsWin.
#include "HvGraphicsPlatform.h"
#include "HvModel.h"

#include "HvCharName.h"
#include "HvString.h"
#include "HvUseCLib.h"
#include "Public/HarvoModelApi.h"

namespace Harvo {

namespace {

// Answer of the colour getters for a bad handle or frame, since they have no separate error code
// to return.
const FLOAT_COLOR BAD_COLOR = {-1.0f, -1.0f, -1.0f, -1.0f};
// Kept apart from -1, which the searches return for a bad handle, a null name or a parent out of
// range.
const int NOT_FOUND = -2;

// Issues what still waits in the vertex batch and the instanced draw queue, so that draws asked
// for earlier are not held over into the changed state.
void FlushBeforeChange()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// Either both pointers are set or both are null, so callers test Frame alone before they use
// Model.
struct FRAME_REF {
    MV1_INST_MODEL* Model;
    MV1_INST_FRAME* Frame;
};

FRAME_REF FrameOf(int handle, int frame)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    // Valid indices run from 0 to FrameNum - 1. The empty braces zero both pointers, which is the
    // failure answer every caller checks.
    if (model == nullptr || frame < 0 || frame >= model->Base->FrameNum) return FRAME_REF{};
    return FRAME_REF{model, &model->Frames[frame]};
}

const MV1_BASE_FRAME* BaseFrameOf(int handle, int frame)
{
    FRAME_REF f = FrameOf(handle, frame);
    return f.Frame == nullptr ? nullptr : f.Frame->BaseFrame;
}

// The frame after its matrices were brought up to date.
FRAME_REF UpdatedFrame(int handle, int frame)
{
    FRAME_REF f = FrameOf(handle, frame);
    // MatrixValid belongs to the whole model, so the first read after a change pays for the update
    // and later reads of other frames find it done.
    if (f.Frame != nullptr && !f.Model->MatrixValid) MV1_UpdateFrameMatrices(f.Model, 0);
    return f;
}

int IndexOf(const MV1_INST_MODEL* model, const MV1_INST_FRAME* frame)
{
    // Pointer subtraction gives the index only while the frame lies in this model's own Frames
    // array; a frame of another model would give a meaningless number.
    return static_cast<int>(frame - model->Frames);
}

bool NameIs(const MV1_BASE_FRAME* frame, const wchar_t* name)
{
    // A frame without a name matches nothing, not even an empty search name.
    return frame->NameW != nullptr && String_CompareW(frame->NameW, name) == 0;
}

MAT4 Identity()
{
    MAT4 m;
    Mat4IdentityOut(&m);
    return m;
}

MAT4D IdentityD()
{
    MAT4D m;
    Mat4IdentityOutD(&m);
    return m;
}

// The frame's local matrix now, as the frame update would compose it (in float).
void CurrentLocal(MV1_INST_MODEL* model, int index, MATRIX4X4CT_F* out)
{
    const MV1_BASE_FRAME* base = model->Frames[index].BaseFrame;
    // With no animation attached the base matrix is already the answer, and the animation lookup
    // is skipped.
    if (model->AttachedAnimCount == 0) {
        *out = base->LocalMatrix;
        return;
    }
    // Storage lent to the lookup. The result may point into it, so it is copied to out before this
    // function returns.
    MATRIX4X4CT_F work;
    const MATRIX4X4CT_F* animated = MV1_AnimatedLocalMatrix(model, index, &work);
    if (animated != nullptr) {
        *out = *animated;
        return;
    }
    // No animated matrix for this frame: kind 0 gives identity, kind 1 a pure translation, and any
    // other kind the complete stored matrix.
    if (base->LocalKind == 0) {
        Matrix4X4CTF_Identity(out);
    } else if (base->LocalKind == 1) {
        // This matrix type keeps the translation in the fourth column, m[row][3], while MAT4 keeps
        // it in the fourth row, m[3][column].
        Matrix4X4CTF_Translate(out, base->LocalMatrix.m[0][3], base->LocalMatrix.m[1][3], base->LocalMatrix.m[2][3]);
    } else {
        *out = base->LocalMatrix;
    }
}

// Shared by the four user matrix setters. M is the float or double matrix, from the matching
// converter into the stored form, and local picks which of the frame's two user matrices is
// written and switched on.
template <typename M, typename FROM> int SetUserMatrix(int handle, int frame, const M& matrix, bool local, FROM from)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    from(local ? &f.Frame->UserLocalMatrix : &f.Frame->UserWorldMatrix, &matrix);
    (local ? f.Frame->UseUserLocalMatrix : f.Frame->UseUserWorldMatrix) = 1;
    // Nothing is recomputed here. Clearing the flag makes the next UpdatedFrame call refresh the
    // matrices, so several setters in a row cost one update.
    f.Model->MatrixValid = 0;
    MV1_SetChangeFlags(&f.Frame->MatrixChange);
    return 0;
}

VEC3D Widen(const VEC3& v)
{
    // The values keep float precision; only the type gets wider.
    return VEC3D{v.x, v.y, v.z};
}

// ---- Draw state.

FLOAT_COLOR GetScale(int handle, int frame, FLOAT_COLOR MV1_DRAW_MATERIAL::*field)
{
    // The member pointer chooses the colour, so one body serves all four scale getters.
    FRAME_REF f = FrameOf(handle, frame);
    return f.Frame == nullptr ? BAD_COLOR : f.Frame->DrawMaterial.*field;
}

// Drops the cached answers of a frame and its ancestors and model, when the frame's was cached.
void DropSemiTrans(FRAME_REF f)
{
    // FrameSemiTrans marks a frame valid only after its children have been answered. A frame that
    // is not valid therefore has no valid ancestor from that walk, and the climb can be skipped.
    if (!f.Frame->SemiTransCacheValid) return;
    // An ancestor's answer includes its descendants, so the whole chain up to the top frame has to
    // be asked again.
    for (MV1_INST_FRAME* p = f.Frame; p != nullptr; p = p->Parent) p->SemiTransCacheValid = 0;
    f.Model->SemiTransCacheValid = 0;
}

// Common path of the draw state setters. The setter writes the value and reports whether anything
// has to follow; semiTrans says whether this kind of value can alter the cached semi-transparency
// answer.
template <typename T>
int SetDrawState(int handle, int frame, bool (*setter)(MV1_DRAW_MATERIAL*, const MV1_CHANGE_INFO*, T), T value,
                 bool semiTrans)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    // A false answer from the setter still counts as success: nothing is flushed and the caches
    // stay.
    if (!setter(&f.Frame->DrawMaterial, &f.Frame->DrawStateChange, value)) return 0;
    FlushBeforeChange();
    if (semiTrans) DropSemiTrans(f);
    return 0;
}

bool FrameSemiTrans(MV1_INST_MODEL* model, MV1_INST_FRAME* frame)
{
    // Must come before the cache test, because a cached answer returns at once and would leave the
    // refresh undone.
    MV1_RefreshDrawState(frame, nullptr);
    if (frame->SemiTransCacheValid) return frame->SemiTrans != 0;
    bool semi = false;
    // Neither loop stops at the first hit. Going on means each child is also refreshed and gets
    // its own cached answer, which DropSemiTrans relies on.
    for (int i = 0; i < frame->BaseFrame->MeshNum; i++) {
        if (MV1_IsMeshSemiTrans(&frame->FirstMesh[i])) semi = true;
    }
    for (int i = 0; i < frame->ChildCount; i++) {
        if (FrameSemiTrans(model, frame->Children[i])) semi = true;
    }
    frame->SemiTrans = semi ? 1 : 0;
    frame->SemiTransCacheValid = 1;
    return semi;
}

// move(x, y) for texture coordinates taken as rows (u, v, 1, 0).
MAT4 TextureMove(float x, float y)
{
    MAT4 m = Identity();
    // The shift sits in the third row because the third component of the coordinate is the 1. For
    // example (0.25, 0.5, 1, 0) moved by (0.1, 0.2) becomes (0.35, 0.7, 1, 0); a shift in the
    // fourth row would be multiplied by 0.
    m.m[2][0] = x;
    m.m[2][1] = y;
    return m;
}

// With coordinates as rows, a takes effect first and b second, so products read from left to
// right.
MAT4 Times(const MAT4& a, const MAT4& b)
{
    MAT4 out;
    Mat4MultiplyOut(&out, &a, &b);
    return out;
}

} // namespace

// ---- The frame tree.

int MV1GetFrameCount(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->Base->FrameNum;
}

int MV1GetParentFrame(int handle, int frame)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    // -2 marks a top frame, which has no parent; -1 is left for a bad handle or index.
    return f.Frame->Parent == nullptr ? -2 : IndexOf(f.Model, f.Frame->Parent);
}

int MV1GetFrameChildCount(int handle, int frame)
{
    // Frame -1 stands for the model itself, whose children are the top frames. It is handled
    // before FrameOf, which would refuse it.
    if (frame == -1) {
        MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
        return model == nullptr ? -1 : model->TopFrameCount;
    }
    FRAME_REF f = FrameOf(handle, frame);
    return f.Frame == nullptr ? -1 : f.Frame->ChildCount;
}

int MV1GetChildFrame(int handle, int frame, int n)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // The result is an index into the model's frames, not a position among the siblings, so it can
    // be passed straight back to the other functions.
    if (frame == -1) return n >= 0 && n < model->TopFrameCount ? IndexOf(model, model->TopFrames[n]) : -1;
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr || n < 0 || n >= f.Frame->ChildCount) return -1;
    return IndexOf(model, f.Frame->Children[n]);
}

int MV1GetFrameMeshCount(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    return base == nullptr ? -1 : base->MeshNum;
}

int MV1GetMeshOfFrame(int handle, int frame, int n)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    const MV1_BASE_FRAME* base = f.Frame->BaseFrame;
    if (n < 0 || n >= base->MeshNum) return -1;
    // Turns the frame's n-th mesh into a model-wide mesh index. If the frame's meshes start at 5
    // in the model's mesh array, n = 2 gives 7.
    return static_cast<int>(base->Mesh - f.Model->Base->Mesh) + n;
}

int MV1GetFrameTriangleCount(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    return base == nullptr ? -1 : base->TriangleNum;
}

int MV1GetFrameVertexCount(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    return base == nullptr ? -1 : base->VertexNum;
}

const char* MV1GetNameOfFrame(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    // The text belongs to the base model, so the caller must not free or change it. Null means a
    // bad frame or a frame without a name.
    return base == nullptr ? nullptr : base->Name;
}

const wchar_t* MV1GetNameOfFrameW(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    return base == nullptr ? nullptr : base->NameW;
}

int MV1CopyFrameName(int handle, int frame, char* buffer)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    if (base == nullptr || base->Name == nullptr) return -1;
    // A null buffer only asks for the length. No buffer size is passed, so the caller must provide
    // room for the name and its terminator.
    if (buffer != nullptr) String_Copy(buffer, base->Name);
    return static_cast<int>(String_Length(base->Name));
}

int MV1CopyFrameNameW(int handle, int frame, wchar_t* buffer)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    if (base == nullptr || base->NameW == nullptr) return -1;
    if (buffer != nullptr) String_CopyW(buffer, base->NameW);
    return static_cast<int>(String_LengthW(base->NameW));
}

int MV1FindFrameW(int handle, const wchar_t* name)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || name == nullptr) return -1;
    // When several frames share a name, the lowest index wins.
    for (int i = 0; i < model->Base->FrameNum; i++) {
        if (NameIs(&model->Base->Frame[i], name)) return i;
    }
    return NOT_FOUND;
}

int MV1FindFrame(int model, const char* name)
{
    // Comparison is done on wide names only; the narrow name is converted and the wide search's
    // result is handed back.
    return CharCode_CallWithWide(name, [model](const wchar_t* wide) { return MV1FindFrameW(model, wide); });
}

int MV1FindFrameLen(int model, const char* name, size_t nameLength)
{
    return CharCode_CallWithWideLen(name, nameLength, [model](const wchar_t* wide) { return MV1FindFrameW(model, wide); });
}

// The descendants follow their frame in frame order.
int MV1FindChildFrameW(int handle, int parent, const wchar_t* name)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || name == nullptr || parent < -1 || parent >= model->Base->FrameNum) return -1;
    // From the model itself only the top frames are compared, not what lies below them. With a
    // real parent the search covers its whole subtree.
    if (parent == -1) {
        for (int i = 0; i < model->TopFrameCount; i++) {
            if (NameIs(model->TopFrames[i]->BaseFrame, name)) return IndexOf(model, model->TopFrames[i]);
        }
        return NOT_FOUND;
    }
    // Parent 3 with TotalChildNum 4 gives end 8, so frames 4 to 7 are compared. The parent itself
    // is left out.
    int end = parent + 1 + model->Base->Frame[parent].TotalChildNum;
    for (int i = parent + 1; i < end && i < model->Base->FrameNum; i++) {
        if (NameIs(&model->Base->Frame[i], name)) return i;
    }
    return NOT_FOUND;
}

int MV1FindChildFrame(int model, int parent, const char* name)
{
    return CharCode_CallWithWide(name,
                                 [model, parent](const wchar_t* wide) { return MV1FindChildFrameW(model, parent, wide); });
}

int MV1FindChildFrameLen(int model, int parent, const char* name, size_t nameLength)
{
    return CharCode_CallWithWideLen(
        name, nameLength, [model, parent](const wchar_t* wide) { return MV1FindChildFrameW(model, parent, wide); });
}

// ---- Frame matrices and boxes.

MAT4 MV1GetFrameInitialLocalMatrix(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    if (f.Frame == nullptr) return Identity();
    MAT4 out;
    // Read from the base frame, so neither animation nor a user matrix shows in it.
    Matrix4X4CTF_ToMat4(&out, &f.Frame->BaseFrame->LocalMatrix);
    return out;
}

MAT4D MV1GetFrameInitialLocalMatrixD(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    if (f.Frame == nullptr) return IdentityD();
    MAT4D out;
    Matrix4X4CTF_ToMat4D(&out, &f.Frame->BaseFrame->LocalMatrix);
    return out;
}

MAT4 MV1GetFrameCurrentLocalMatrix(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    if (f.Frame == nullptr) return Identity();
    MAT4 out;
    // A user matrix takes precedence over animation and over the base matrix.
    if (f.Frame->UseUserLocalMatrix) {
        Matrix4X4CT_ToMat4(&out, &f.Frame->UserLocalMatrix);
        return out;
    }
    MATRIX4X4CT_F local;
    CurrentLocal(f.Model, frame, &local);
    Matrix4X4CTF_ToMat4(&out, &local);
    return out;
}

MAT4D MV1GetFrameCurrentLocalMatrixD(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    if (f.Frame == nullptr) return IdentityD();
    MAT4D out;
    if (f.Frame->UseUserLocalMatrix) {
        Matrix4X4CT_ToMat4D(&out, &f.Frame->UserLocalMatrix);
        return out;
    }
    // Without a user matrix the value comes from float storage, so the double result is no more
    // precise than the float one.
    MATRIX4X4CT_F local;
    CurrentLocal(f.Model, frame, &local);
    Matrix4X4CTF_ToMat4D(&out, &local);
    return out;
}

MAT4 MV1GetFrameToWorldMatrix(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    if (f.Frame == nullptr) return Identity();
    MAT4 out;
    Matrix4X4CT_ToMat4(&out, &f.Frame->LocalWorldMatrix);
    return out;
}

MAT4D MV1GetFrameToWorldMatrixD(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    if (f.Frame == nullptr) return IdentityD();
    MAT4D out;
    Matrix4X4CT_ToMat4D(&out, &f.Frame->LocalWorldMatrix);
    return out;
}

VEC3D MV1GetFrameOriginD(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    // A bad frame gives the same answer as a frame placed at the world origin.
    if (f.Frame == nullptr) return VEC3D{0, 0, 0};
    MAT4D world;
    Matrix4X4CT_ToMat4D(&world, &f.Frame->LocalWorldMatrix);
    // The fourth row of the converted matrix is the translation, which is where the frame's own
    // origin lands in the world.
    return VEC3D{world.m[3][0], world.m[3][1], world.m[3][2]};
}

VEC3 MV1GetFrameOrigin(int handle, int frame)
{
    FRAME_REF f = UpdatedFrame(handle, frame);
    if (f.Frame == nullptr) return VEC3{0, 0, 0};
    MAT4 world;
    Matrix4X4CT_ToMat4(&world, &f.Frame->LocalWorldMatrix);
    return VEC3{world.m[3][0], world.m[3][1], world.m[3][2]};
}

VEC3 MV1GetFrameBoundsMax(int handle, int frame)
{
    // The box is stored with the base frame, so no matrix update is needed, and animation or user
    // matrices do not move it.
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    return base == nullptr ? VEC3{0, 0, 0} : base->BoundsMax;
}

VEC3 MV1GetFrameBoundsMin(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    return base == nullptr ? VEC3{0, 0, 0} : base->BoundsMin;
}

VEC3 MV1GetFrameBoundsCenter(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    if (base == nullptr) return VEC3{0, 0, 0};
    // Midpoint of the box: a maximum of (4, 2, 0) and a minimum of (0, -2, 0) give (2, 0, 0).
    return Vec3Scale(Vec3Add(base->BoundsMax, base->BoundsMin), 0.5f);
}

VEC3D MV1GetFrameBoundsMaxD(int handle, int frame) { return Widen(MV1GetFrameBoundsMax(handle, frame)); }
VEC3D MV1GetFrameBoundsMinD(int handle, int frame) { return Widen(MV1GetFrameBoundsMin(handle, frame)); }
VEC3D MV1GetFrameBoundsCenterD(int handle, int frame) { return Widen(MV1GetFrameBoundsCenter(handle, frame)); }

int MV1SetFrameUserLocalMatrix(int model, int frame, MAT4 matrix)
{
    return SetUserMatrix(model, frame, matrix, true, Matrix4X4CT_FromMat4);
}

int MV1SetFrameUserLocalMatrixD(int model, int frame, MAT4D matrix)
{
    return SetUserMatrix(model, frame, matrix, true, Matrix4X4CT_FromMat4D);
}

int MV1SetFrameUserWorldMatrix(int model, int frame, MAT4 matrix)
{
    return SetUserMatrix(model, frame, matrix, false, Matrix4X4CT_FromMat4);
}

int MV1SetFrameUserWorldMatrixD(int model, int frame, MAT4D matrix)
{
    return SetUserMatrix(model, frame, matrix, false, Matrix4X4CT_FromMat4D);
}

// ---- Frame draw state.

FLOAT_COLOR MV1GetFrameDiffuseScale(int m, int f) { return GetScale(m, f, &MV1_DRAW_MATERIAL::DiffuseScale); }
FLOAT_COLOR MV1GetFrameAmbientScale(int m, int f) { return GetScale(m, f, &MV1_DRAW_MATERIAL::AmbientScale); }
FLOAT_COLOR MV1GetFrameSpecularScale(int m, int f) { return GetScale(m, f, &MV1_DRAW_MATERIAL::SpecularScale); }
FLOAT_COLOR MV1GetFrameEmissiveScale(int m, int f) { return GetScale(m, f, &MV1_DRAW_MATERIAL::EmissiveScale); }

float MV1GetFrameOpacity(int handle, int frame)
{
    FRAME_REF f = FrameOf(handle, frame);
    return f.Frame == nullptr ? -1.0f : f.Frame->DrawMaterial.Opacity;
}

int MV1IsFrameVisible(int handle, int frame)
{
    FRAME_REF f = FrameOf(handle, frame);
    // Tells the frame's own setting only; a hidden parent is not taken into account.
    return f.Frame == nullptr ? -1 : f.Frame->DrawMaterial.Visible;
}

int MV1GetFrameBaseVisibility(int handle, int frame)
{
    const MV1_BASE_FRAME* base = BaseFrameOf(handle, frame);
    return base == nullptr ? -1 : (base->Flag & 1);
}

int MV1IsFrameSemiTrans(int handle, int frame)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    return FrameSemiTrans(f.Model, f.Frame) ? 1 : 0;
}

// Diffuse scale and opacity pass true and so drop the cached semi-transparency answers; the other
// setters leave them alone.
int MV1SetFrameDiffuseScale(int m, int f, FLOAT_COLOR c) { return SetDrawState(m, f, MV1_DrawState_SetDiffuseScale, c, true); }
int MV1SetFrameAmbientScale(int m, int f, FLOAT_COLOR c) { return SetDrawState(m, f, MV1_DrawState_SetAmbientScale, c, false); }
int MV1SetFrameSpecularScale(int m, int f, FLOAT_COLOR c) { return SetDrawState(m, f, MV1_DrawState_SetSpecularScale, c, false); }
int MV1SetFrameEmissiveScale(int m, int f, FLOAT_COLOR c) { return SetDrawState(m, f, MV1_DrawState_SetEmissiveScale, c, false); }
int MV1SetFrameOpacity(int m, int f, float o) { return SetDrawState(m, f, MV1_DrawState_SetOpacity, o, true); }

int MV1SetFrameVisibility(int model, int frame, int flag)
{
    return SetDrawState(model, frame, MV1_DrawState_SetVisible, static_cast<uint8_t>(flag), false);
}

// The base bit: models made afterwards start with it.
int MV1SetFrameBaseVisibility(int handle, int frame, int flag)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    MV1_BASE_FRAME* base = f.Frame->BaseFrame;
    // Both sides are reduced to yes or no first, so any nonzero flag equals a set bit and causes
    // no flush.
    if ((flag != 0) == ((base->Flag & 1) != 0)) return 0;
    FlushBeforeChange();
    // Only bit 0 changes; the other bits of Flag are kept. The Visible setting of existing model
    // frames is not touched here.
    base->Flag = flag != 0 ? (base->Flag | 1) : (base->Flag & ~1);
    return 0;
}

// Builds rotation, then translation, then scaling, leaving out each part that has no effect.
// Scaling comes last and so multiplies the translation too: u = 0.25 with translateX 0.5 and
// scaleX 2 becomes (0.25 + 0.5) * 2 = 1.5.
int MV1SetFrameTextureTransform(int handle, int frame, float translateX, float translateY, float scaleX, float scaleY,
                                float centerX, float centerY, float rotation)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    MAT4 t = Identity();
    bool use = false;
    if (rotation != 0.0f) {
        MAT4 turn;
        Mat4RotationZOut(&turn, rotation);
        // Moves the centre to the origin, turns, and moves it back, so the centre point stays put.
        // The centre matters only here; scaling works from the origin.
        t = Times(Times(TextureMove(-centerX, -centerY), turn), TextureMove(centerX, centerY));
        use = true;
    }
    if (translateX != 0.0f || translateY != 0.0f) {
        t = Times(t, TextureMove(translateX, translateY));
        use = true;
    }
    if (scaleX != 1.0f || scaleY != 1.0f) {
        MAT4 scale;
        Mat4ScalingOut(&scale, scaleX, scaleY, 1.0f);
        t = Times(t, scale);
        use = true;
    }
    // The flush is also needed when a transform is being switched off. It is skipped only if none
    // was in use and none is now.
    if (use || f.Frame->UseTextureTransform) FlushBeforeChange();
    f.Frame->UseTextureTransform = use ? 1 : 0;
    // Stored even when switched off, in which case it is the identity.
    f.Frame->TextureTransform = t;
    return 0;
}

int MV1SetFrameTextureTransformMatrix(int handle, int frame, MAT4 matrix)
{
    FRAME_REF f = FrameOf(handle, frame);
    if (f.Frame == nullptr) return -1;
    FlushBeforeChange();
    // A given matrix is always put to use, even an identity; calling MV1SetFrameTextureTransform
    // with neutral values switches it off.
    f.Frame->UseTextureTransform = 1;
    f.Frame->TextureTransform = matrix;
    return 0;
}

// Every frame with shapes is recomputed, with or without them.
int MV1SetModelUseShapes(int handle, int flag)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // The model stores the opposite of the flag, as exactly 0 or 1, so the comparison below
    // recognises a repeated setting even if flag is, say, 7 instead of 1.
    uint8_t off = flag == 0 ? 1 : 0;
    if (model->ShapeDisabled == off) return 0;
    FlushBeforeChange();
    model->ShapeDisabled = off;
    model->ShapeChanged = 1;
    for (int i = 0; i < model->Base->FrameNum; i++) {
        // Frames without shapes look the same either way and are not marked.
        if (model->Frames[i].BaseFrame->ShapeNum > 0) model->Frames[i].ShapeChanged = 1;
    }
    return 0;
}

} // namespace Harvo
