// Attached animations of model instances: attaching an animation set of
// model base data (binding its animations to the instance's frames),
// detaching it, setting its time and seeking the keys, and evaluating every
// animated frame's transform at that time, component by component or as
// matrices. No state.
// Calls: HvModel, HvModelBase, HvModelChange, HvModelMatrix.
#include "HvModelRead.h"

#include "HvMemory.h"
#include "HvString.h"
#include "HvMath.h"

namespace Harvo {

namespace {

// Binds an animation set to the frames of a model instance and turns a playback time into a
// transform per animation state. Attaching claims a slot, allocates one record, pairs frames and
// applies time 0. Setting a time stores it, moves the key cursors and clears the evaluated mark,
// so evaluation relies on a seek having run for that time. Evaluation works by components until
// one rotation pair turns too far, then redoes the whole set as matrices. Results stay in the
// states, while flags on frame and model announce the change. Detaching marks those frames, then
// frees the record and releases the source base.
const int SLOT_GROWTH = 4;

// Where a time falls within a key set: the value is Key blended toward Next by Fraction. Both
// indices can be read even when nothing is to be blended.
struct KEY_POSITION {
    int Key;
    int Next;
    float Fraction;
};

bool IsShapeKey(const MV1_BASE_KEYSET* keySet)
{
    return keySet->DataType == MV1_ANIMKEY_DATATYPE_SHAPE;
}

// The current key, the next one and the fraction between them; equal key times give fraction 0.
KEY_POSITION PositionAt(const MV1_KEYSET_STATE* cursor, float time)
{
    const MV1_BASE_KEYSET* keySet = cursor->KeySet;
    int n = keySet->Num;
    // The cursor is clamped to the key range, so a stale index cannot read outside the keys. With
    // no keys at all this would give -1, which is why the evaluators skip key sets whose Num is
    // not positive.
    int k = cursor->KeyIndex < 0 ? 0 : (cursor->KeyIndex >= n ? n - 1 : cursor->KeyIndex);
    KEY_POSITION p = {k, 0, 0.0f};
    // On the last key there is nothing to blend toward: Next stays 0 and Fraction 0, so the value
    // is exactly the last key. The difference handed out by the Lerp helpers is then still
    // measured against key 0.
    if (k == n - 1) return p;
    p.Next = k + 1;
    float span, offset;
    if (keySet->TimeType == 1) {
        span = keySet->KeyTime[k + 1] - keySet->KeyTime[k];
        offset = time - keySet->KeyTime[k];
    } else {
        span = keySet->UnitTime;
        // Evenly spaced keys have their times computed. With StartTime 1, UnitTime 2 and key 3,
        // the key stands at 7, so time 8 gives offset 1 and fraction 0.5.
        offset = time - (keySet->UnitTime * k + keySet->StartTime);
    }
    float t = span != 0.0f ? offset / span : 0.0f;
    p.Fraction = t > 0.0f ? t : 0.0f; // NaN and negative fractions count as 0
    return p;
}

// Key data is a flat float array; floats is the number of values per key, so it must match the key
// set's type: 1 for linear, 3 for vector, 4 for quaternion and 12 for matrix keys.
const float* KeyValues(const MV1_BASE_KEYSET* keySet, int key, int floats)
{
    return static_cast<const float*>(keySet->KeyData) + static_cast<size_t>(key) * floats;
}

// Hands back the full step between the two keys beside the blended value, because the caller
// judges a turn by the whole step and not by the part covered so far.
float LerpScalar(const MV1_BASE_KEYSET* keySet, const KEY_POSITION& p, float* delta)
{
    float a = *KeyValues(keySet, p.Key, 1), b = *KeyValues(keySet, p.Next, 1);
    *delta = b - a;
    return a + *delta * p.Fraction;
}

VEC3 LerpVector(const MV1_BASE_KEYSET* keySet, const KEY_POSITION& p, VEC3* delta)
{
    const float* a = KeyValues(keySet, p.Key, 3);
    const float* b = KeyValues(keySet, p.Next, 3);
    *delta = VEC3{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return VEC3{a[0] + delta->x * p.Fraction, a[1] + delta->y * p.Fraction, a[2] + delta->z * p.Fraction};
}

VEC4 QuaternionKey(const MV1_BASE_KEYSET* keySet, int key)
{
    const float* q = KeyValues(keySet, key, 4);
    return VEC4{q[0], q[1], q[2], q[3]};
}

// Tells whether a turn between two keys is too wide to blend by angle. Exactly half pi still
// passes, and so does a NaN, since both comparisons fail for it.
bool BeyondHalfPi(float d)
{
    return d < -MATH_HALF_PI || d > MATH_HALF_PI;
}

float* Component(VEC3* v, int c)
{
    return c == 0 ? &v->x : (c == 1 ? &v->y : &v->z);
}

float GetComponent(const VEC3& v, int c)
{
    return c == 0 ? v.x : (c == 1 ? v.y : v.z);
}

// The table holds one row per frame and one column per attach slot. With 4 slots, frame 2 and slot
// 1 are entry 2 * 4 + 1 = 9. The row width is the current slot count, so pointers from here do not
// survive GrowSlots.
MV1_ATTACH_FRAME_SLOT* FrameSlot(MV1_INST_MODEL* model, int frame, int index)
{
    return &model->AttachedAnimFrameTable[static_cast<size_t>(frame) * model->AttachedAnimSlotCount + index];
}

// Works by pointer distance, so the frame must be an element of this model's own Frames array; a
// frame of the source model would give a meaningless index.
int FrameIndexOf(MV1_INST_MODEL* model, const MV1_INST_FRAME* frame)
{
    return static_cast<int>(frame - model->Frames);
}

// A bound frame may run on its own time within the attachment, which then overrides the
// attachment's time. Seeking and both evaluators get their time here, so the key index and the
// fraction belong to the same moment.
float StateTime(MV1_INST_MODEL* model, int index, const MV1_ATTACHED_ANIM* anim, const MV1_ANIM_STATE* state)
{
    if (state->Frame == nullptr) return anim->Time;
    MV1_ATTACH_FRAME_SLOT* slot = FrameSlot(model, FrameIndexOf(model, state->Frame), index);
    return slot->OwnTimeOn ? slot->OwnTime : anim->Time;
}

// Start values: the bound frame's rest transform, else the identity transform.
void StartValues(const MV1_ANIM_STATE* state, VEC3* translate, VEC3* rotate, VEC3* scale, VEC4* quaternion)
{
    if (state->Frame != nullptr) {
        // The rest values are those of the animated model's frame, not of the frame in the source
        // model that the animation was made for.
        const MV1_BASE_FRAME* base = state->Frame->BaseFrame;
        *translate = base->Translate;
        *rotate = base->Rotate;
        *scale = base->Scale;
        *quaternion = base->Quaternion;
        return;
    }
    *translate = VEC3{0, 0, 0};
    *rotate = VEC3{0, 0, 0};
    *scale = VEC3{1, 1, 1};
    *quaternion = VEC4{0, 0, 0, 1};
}

// Gives the length of the state's ShapeWeights array. It must use the same count as
// MV1_AllocAttachedAnim, which sizes that array by the animation's target frame rather than by the
// bound frame.
int ShapeWeightCount(const MV1_ANIM_STATE* state)
{
    const MV1_BASE_FRAME* target = state->BaseAnim->TargetFrame;
    return target != nullptr ? target->ShapeNum : 0;
}

// Stores a blended shape weight and raises the shape flags on frame and model when it moved by at
// least 1e-7. Smaller moves are stored too, but without asking for a refresh.
void ApplyShapeKey(MV1_INST_MODEL* model, MV1_ANIM_STATE* state, MV1_KEYSET_STATE* cursor, float v)
{
    cursor->Value = v;
    int index = cursor->ShapeIndex;
    // ShapeIndex counts the bound frame's shapes, or is -1 for no match, while the weights are
    // sized by the target frame. An index outside the array leaves the value in the cursor alone.
    if (index < 0 || index >= ShapeWeightCount(state)) return;
    float old = state->ShapeWeights[index];
    float change = old > v ? old - v : v - old;
    if (state->Frame != nullptr && change >= 1e-7f) {
        state->Frame->ShapeChanged = 1;
        model->ShapeChanged = 1;
    }
    state->ShapeWeights[index] = v;
}

// Announces that a state's transform changed. States that were not paired with a frame are passed
// over, so callers can run it over a whole set.
void RaiseFrame(MV1_INST_MODEL* model, MV1_ANIM_STATE* state)
{
    if (state->Frame == nullptr) return;
    model->MatrixValid = 0;
    MV1_SetChangeFlags(&state->Frame->MatrixChange);
}

// One state in component mode; false when a rotation key pair asks for matrix mode.
bool EvaluateComponents(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim, MV1_ANIM_STATE* state, bool additive)
{
    float time = StateTime(model, index, anim, state);
    VEC3 translate, rotate, scale;
    VEC4 quaternion;
    // Components without a key of their own keep these start values, so a set that only rotates a
    // frame leaves its rest translation and scale in place.
    StartValues(state, &translate, &rotate, &scale, &quaternion);
    int lastQuaternionType = -1;
    bool matrix = false;
    MATRIX4X4CT_F keyMatrix;
    const MV1_BASE_ANIM* baseAnim = state->BaseAnim;
    for (int i = 0; i < baseAnim->KeySetNum; i++) {
        MV1_KEYSET_STATE* cursor = &state->KeyCursors[i];
        const MV1_BASE_KEYSET* keySet = cursor->KeySet;
        if (keySet->Num <= 0) continue;
        KEY_POSITION p = PositionAt(cursor, time);
        int kind = keySet->DataType;
        switch (keySet->Type) {
        case MV1_ANIMKEY_TYPE_LINEAR: {
            float d;
            float v = LerpScalar(keySet, p, &d);
            float* target = nullptr;
            if (kind >= 1 && kind <= 3) {
                // Giving up here leaves the state's transform unwritten. Shape weights applied by
                // earlier key sets remain, and EvaluateMatrix applies them again with the same
                // values. A pair going from 0 to 3 radians ends here, since 3 exceeds half pi.
                if (BeyondHalfPi(d)) return false;
                target = Component(&rotate, kind - 1);
            } else if (kind >= 6 && kind <= 8) {
                target = Component(&scale, kind - 6);
            } else if (kind >= 11 && kind <= 13) {
                target = Component(&translate, kind - 11);
            } else if (kind == MV1_ANIMKEY_DATATYPE_SHAPE) {
                ApplyShapeKey(model, state, cursor, v);
            }
            // Additive sets put the key's value on top of the start value: a rest translation of 2
            // and a key value of 3 give 5, where an ordinary set gives 3.
            if (target != nullptr) *target = additive ? *target + v : v;
            break;
        }
        case MV1_ANIMKEY_TYPE_VECTOR: {
            VEC3 d;
            VEC3 v = LerpVector(keySet, p, &d);
            VEC3* target = kind == MV1_ANIMKEY_DATATYPE_ROTATE ? &rotate
                           : kind == MV1_ANIMKEY_DATATYPE_SCALE ? &scale
                           : kind == MV1_ANIMKEY_DATATYPE_TRANSLATE ? &translate
                                                                   : nullptr;
            // One wide axis is enough to reject the whole vector, since its three angles are
            // blended together.
            if (kind == MV1_ANIMKEY_DATATYPE_ROTATE && (BeyondHalfPi(d.x) || BeyondHalfPi(d.y) || BeyondHalfPi(d.z)))
                return false;
            if (target != nullptr) *target = additive ? Vec3Add(*target, v) : v;
            break;
        }
        case MV1_ANIMKEY_TYPE_QUATERNION_X:
        case MV1_ANIMKEY_TYPE_QUATERNION_VMD: {
            VEC4 a = QuaternionKey(keySet, p.Key), b = QuaternionKey(keySet, p.Next);
            // Quaternion keys replace the start quaternion in additive sets as well. With several
            // such key sets the last one decides both the value and the type used for the flag
            // below.
            MV1_QuaternionSlerp(&a, &b, p.Fraction, &quaternion);
            lastQuaternionType = keySet->Type;
            break;
        }
        case MV1_ANIMKEY_TYPE_MATRIX4X4C: {
            const float* a = KeyValues(keySet, p.Key, 12);
            const float* b = KeyValues(keySet, p.Next, 12);
            for (int r = 0; r < 4; r++) {
                for (int c = 0; c < 3; c++) {
                    // Keys store four groups of three floats, which are turned into three rows of
                    // four. Float 10 is group 3, entry 1, and lands in m[1][3], the Y translation.
                    keyMatrix.m[c][r] = a[r * 3 + c] + (b[r * 3 + c] - a[r * 3 + c]) * p.Fraction;
                }
            }
            matrix = true;
            break;
        }
        default:
            break;
        }
    }
    state->RotateOrder = baseAnim->RotateOrder;
    // A matrix key outranks the component values gathered in the same pass. They are not written
    // to the state, and Flags tells readers that Matrix is the result.
    if (matrix) {
        state->Matrix = keyMatrix;
        state->Flags = MV1_ANIMVALUE_MATRIX;
        for (int r = 0; r < 3; r++) {
            // The scale is read back as the length of each row's first three entries; a row
            // starting 0, 3, 4 gives 5.
            const float* row = keyMatrix.m[r];
            *Component(&state->Scale, r) = Math_Sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        }
    } else {
        // Only parts that differ from the identity transform get a flag. A flag left clear
        // therefore means no effect, not that the key was missing.
        int flags = 0;
        if (translate.x != 0.0f || translate.y != 0.0f || translate.z != 0.0f) flags |= MV1_ANIMVALUE_TRANSLATE;
        if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) flags |= MV1_ANIMVALUE_SCALE;
        if (rotate.x != 0.0f || rotate.y != 0.0f || rotate.z != 0.0f) flags |= MV1_ANIMVALUE_ROTATE;
        if (quaternion.x != 0.0f || quaternion.y != 0.0f || quaternion.z != 0.0f || quaternion.w != 1.0f) {
            flags |= lastQuaternionType == MV1_ANIMKEY_TYPE_QUATERNION_VMD ? MV1_ANIMVALUE_QUATERNION_VMD
                                                                           : MV1_ANIMVALUE_QUATERNION_X;
            // A quaternion and Euler angles both describe the rotation. Once the quaternion
            // counts, the angles must not be applied as well.
            flags &= ~MV1_ANIMVALUE_ROTATE;
        }
        state->Translate = translate;
        state->Scale = scale;
        state->Rotate = rotate;
        state->Quaternion = quaternion;
        state->Flags = flags;
    }
    RaiseFrame(model, state);
    state->LocalBuilt = 0;
    return true;
}

// Blends only the 3x3 part and leaves the fourth column of out unwritten. EvaluateMatrix fills
// that column with the translation after its matrix products.
void LerpRotationPart(MATRIX4X4CT_F* out, const MATRIX4X4CT_F& a, const MATRIX4X4CT_F& b, float t)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) out->m[r][c] = a.m[r][c] + (b.m[r][c] - a.m[r][c]) * t;
    }
}

// Builds a turn about one axis from a given cosine and sine, which need not lie on the unit
// circle, as RotationFromKeys passes blended ones. For axis 2 the plane is 0 and 1, giving m[0][1]
// = -s and m[1][0] = s.
void AxisRotation(MATRIX4X4CT_F* out, int axis, float c, float s)
{
    Matrix4X4CTF_Identity(out);
    int i = (axis + 1) % 3, j = (axis + 2) % 3; // the plane the axis turns
    out->m[i][i] = c;
    out->m[i][j] = -s;
    out->m[j][i] = s;
    out->m[j][j] = c;
}

// The rotation of the rotation-key pairs of matrix mode.
struct ROTATION_KEYS {
    VEC3 Rotate[2];
    float RotateFraction;
    float Component[3][2];
    float ComponentFraction[3];
    VEC4 Quaternion[2];
    float QuaternionFraction;
    int QuaternionType;
};

// Picks one source for the rotation: a vector pair first, then a quaternion pair, then single
// axes, and the start angles if there are no keys. Mostly the ends are turned into matrices or
// sines and cosines before blending, so the size of the angle step does not matter as it does in
// component mode.
void RotationFromKeys(MATRIX4X4CT_F* out, const ROTATION_KEYS& keys, int order, const VEC3& start)
{
    // Each row lists the axes in the sequence in which their matrices are multiplied below; order
    // 3, for instance, takes axis 1, then 0, then 2.
    static const int Axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    if (keys.RotateFraction > -0.5f) {
        MATRIX4X4CT_F a, b;
        Matrix4X4CTF_RotationByOrder(&a, order, keys.Rotate[0].x, keys.Rotate[0].y, keys.Rotate[0].z);
        Matrix4X4CTF_RotationByOrder(&b, order, keys.Rotate[1].x, keys.Rotate[1].y, keys.Rotate[1].z);
        LerpRotationPart(out, a, b, keys.RotateFraction);
        return;
    }
    if (keys.QuaternionFraction >= -1e-7f) {
        // The two quaternion types differ here: this one blends the matrices of both keys, the
        // other interpolates the quaternions and builds one matrix from the result.
        if (keys.QuaternionType == MV1_ANIMKEY_TYPE_QUATERNION_X) {
            MATRIX4X4CT_F a, b;
            Matrix4X4CTF_FromQuaternion(&a, &keys.Quaternion[0]);
            Matrix4X4CTF_FromQuaternion(&b, &keys.Quaternion[1]);
            LerpRotationPart(out, a, b, keys.QuaternionFraction);
            return;
        }
        VEC4 q;
        MV1_QuaternionSlerp(&keys.Quaternion[0], &keys.Quaternion[1], keys.QuaternionFraction, &q);
        MV1_BuildLocalMatrix(out, MV1_ANIMVALUE_QUATERNION_VMD, nullptr, nullptr, 0, nullptr, nullptr, nullptr, &q);
        return;
    }
    bool anyComponent = false;
    for (float f : keys.ComponentFraction) anyComponent = anyComponent || f > -0.5f;
    if (!anyComponent) {
        bool zero = start.x == 0.0f && start.y == 0.0f && start.z == 0.0f;
        if (zero) Matrix4X4CTF_Identity(out);
        else Matrix4X4CTF_RotationByOrder(out, order, start.x, start.y, start.z);
        return;
    }
    MATRIX4X4CT_F axis[3];
    for (int c = 0; c < 3; c++) {
        float s0, c0;
        // An axis without a key takes its start angle, so one animated axis does not reset the
        // other two.
        Math_SinCosFast(keys.ComponentFraction[c] > -0.5f ? keys.Component[c][0] : GetComponent(start, c), &s0, &c0);
        if (keys.ComponentFraction[c] > -0.5f) {
            float s1, c1;
            Math_SinCosFast(keys.Component[c][1], &s1, &c1);
            float t = keys.ComponentFraction[c];
            // Sine and cosine are blended instead of the angle. Halfway from 0 to half pi both
            // become 0.5, which is the 45 degree direction at length 0.707; the orthonormalizing
            // step in EvaluateMatrix follows for that reason.
            c0 += (c1 - c0) * t;
            s0 += (s1 - s0) * t;
        }
        AxisRotation(&axis[c], c, c0, s0);
    }
    MATRIX4X4CT_F first;
    Matrix4X4CTF_Mult(&first, &axis[Axes[order][0]], &axis[Axes[order][1]]);
    Matrix4X4CTF_Mult(out, &first, &axis[Axes[order][2]]);
}

// One state in matrix mode; -1 for a rotation order outside 0-5.
int EvaluateMatrix(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim, MV1_ANIM_STATE* state)
{
    // Maps each rotation order to the one with its axes reversed: order 1 is axes 0, 2, 1 and maps
    // to order 2, which is 1, 2, 0.
    static const int ReverseOrder[6] = {5, 2, 1, 4, 3, 0};
    float time = StateTime(model, index, anim, state);
    VEC3 translate, start, scale;
    VEC4 quaternion;
    StartValues(state, &translate, &start, &scale, &quaternion);
    const MV1_BASE_ANIM* baseAnim = state->BaseAnim;
    int order = baseAnim->RotateOrder;
    // Order indexes the six-entry tables here and in RotationFromKeys, so it is checked before use
    // and before this state is changed.
    if (order < 0 || order > 5) return -1;
    ROTATION_KEYS keys;
    keys.Rotate[0] = keys.Rotate[1] = start;
    keys.RotateFraction = -1.0f;
    for (int c = 0; c < 3; c++) {
        keys.Component[c][0] = keys.Component[c][1] = GetComponent(start, c);
        keys.ComponentFraction[c] = -1.0f;
    }
    keys.Quaternion[0] = keys.Quaternion[1] = quaternion;
    keys.QuaternionFraction = -1.0f;
    keys.QuaternionType = MV1_ANIMKEY_TYPE_QUATERNION_X;
    for (int i = 0; i < baseAnim->KeySetNum; i++) {
        MV1_KEYSET_STATE* cursor = &state->KeyCursors[i];
        const MV1_BASE_KEYSET* keySet = cursor->KeySet;
        if (keySet->Num <= 0) continue;
        KEY_POSITION p = PositionAt(cursor, time);
        int kind = keySet->DataType;
        if (keySet->Type == MV1_ANIMKEY_TYPE_LINEAR) {
            float d;
            float v = LerpScalar(keySet, p, &d);
            if (kind >= 1 && kind <= 3) {
                // Rotation keys are stored as pairs and not blended on the spot, unlike scale and
                // translation, which take the interpolated value directly in place of the start
                // value.
                keys.Component[kind - 1][0] = *KeyValues(keySet, p.Key, 1);
                keys.Component[kind - 1][1] = *KeyValues(keySet, p.Next, 1);
                keys.ComponentFraction[kind - 1] = p.Fraction;
            } else if (kind >= 6 && kind <= 8) {
                *Component(&scale, kind - 6) = v;
            } else if (kind >= 11 && kind <= 13) {
                *Component(&translate, kind - 11) = v;
            } else if (kind == MV1_ANIMKEY_DATATYPE_SHAPE) {
                ApplyShapeKey(model, state, cursor, v);
            }
        } else if (keySet->Type == MV1_ANIMKEY_TYPE_VECTOR) {
            VEC3 d;
            VEC3 v = LerpVector(keySet, p, &d);
            if (kind == MV1_ANIMKEY_DATATYPE_ROTATE) {
                const float* a = KeyValues(keySet, p.Key, 3);
                const float* b = KeyValues(keySet, p.Next, 3);
                keys.Rotate[0] = VEC3{a[0], a[1], a[2]};
                keys.Rotate[1] = VEC3{b[0], b[1], b[2]};
                keys.RotateFraction = p.Fraction;
            } else if (kind == MV1_ANIMKEY_DATATYPE_SCALE) {
                scale = v;
            } else if (kind == MV1_ANIMKEY_DATATYPE_TRANSLATE) {
                translate = v;
            }
        } else if (keySet->Type == MV1_ANIMKEY_TYPE_QUATERNION_X || keySet->Type == MV1_ANIMKEY_TYPE_QUATERNION_VMD) {
            keys.Quaternion[0] = QuaternionKey(keySet, p.Key);
            keys.Quaternion[1] = QuaternionKey(keySet, p.Next);
            keys.QuaternionFraction = p.Fraction;
            keys.QuaternionType = keySet->Type;
        }
    }
    MATRIX4X4CT_F rotation, result;
    RotationFromKeys(&rotation, keys, order, start);
    const MV1_BASE_FRAME* base = state->Frame != nullptr ? state->Frame->BaseFrame : nullptr;
    // Bits 4 and 8 of the base frame's Flag switch on its pre and post rotations. A state without
    // a frame has neither.
    bool pre = base != nullptr && (base->Flag & 4), post = base != nullptr && (base->Flag & 8);
    MATRIX4X4CT_F preMatrix, postMatrix, step;
    if (pre) Matrix4X4CTF_RotationByOrder(&preMatrix, order, base->PreRotate.x, base->PreRotate.y, base->PreRotate.z);
    if (post) {
        // Negated angles in reversed axis order make the inverse of the post rotation; negating
        // alone would not undo a turn about several axes.
        Matrix4X4CTF_RotationByOrder(&postMatrix, ReverseOrder[order], -base->PostRotate.x, -base->PostRotate.y,
                                     -base->PostRotate.z);
    }
    // The sequence is post, keyed rotation, pre. Matrix products do not commute, so the shorter
    // branches keep the same sequence with the absent factor left out.
    if (pre && post) {
        Matrix4X4CTF_Mult(&step, &postMatrix, &rotation);
        Matrix4X4CTF_Mult(&result, &step, &preMatrix);
    } else if (pre) {
        Matrix4X4CTF_Mult(&result, &rotation, &preMatrix);
    } else if (post) {
        Matrix4X4CTF_Mult(&result, &postMatrix, &rotation);
    } else {
        result = rotation;
    }
    // The translation goes in after the products, which would otherwise have altered it, and which
    // leave nothing useful in this column.
    result.m[0][3] = translate.x;
    result.m[1][3] = translate.y;
    result.m[2][3] = translate.z;
    Matrix4X4CTF_Orthonormalize(&result);
    // Scaling has to come after orthonormalizing, which would strip it from the matrix again. A
    // scale of exactly 1 on all axes skips the step.
    if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) Matrix4X4CTF_ScaleColumns(&result, &scale);
    state->Matrix = result;
    state->Scale = scale;
    state->Flags = MV1_ANIMVALUE_MATRIX;
    state->LocalBuilt = 0;
    RaiseFrame(model, state);
    return 0;
}

// Flags the model and each frame that has shapes, since attaching or detaching a set can alter the
// shape blend without any single weight moving.
void MarkShapesForRefresh(MV1_INST_MODEL* model)
{
    model->ShapeChanged = 1;
    for (int i = 0; i < model->Base->FrameNum; i++) {
        if (model->Frames[i].BaseFrame->ShapeNum > 0) model->Frames[i].ShapeChanged = 1;
    }
}

// Grows the slot block by four slots per row, keeping the old one when that fails.
bool GrowSlots(MV1_INST_MODEL* model)
{
    int old = model->AttachedAnimSlotCount, grown = old + SLOT_GROWTH, frames = model->Base->FrameNum;
    // Slots and frame table share one allocation, the table directly behind the slots. Freeing
    // AttachedAnimSlots therefore frees both, and the table pointer must not be freed on its own.
    size_t bytes = sizeof(MV1_ATTACH_SLOT) * grown + sizeof(MV1_ATTACH_FRAME_SLOT) * grown * static_cast<size_t>(frames);
    MV1_ATTACH_SLOT* slots = static_cast<MV1_ATTACH_SLOT*>(Memory_AllocZero(bytes, HV_HERE));
    if (slots == nullptr) return false;
    MV1_ATTACH_FRAME_SLOT* table = reinterpret_cast<MV1_ATTACH_FRAME_SLOT*>(slots + grown);
    if (old > 0) {
        Memory_Copy(slots, model->AttachedAnimSlots, sizeof(MV1_ATTACH_SLOT) * old);
        // Rows get wider, so each one is copied to its new place: growing from 4 to 8 slots moves
        // the row of frame 2 from entry 8 to entry 16. The added columns stay zero from the
        // allocation.
        for (int f = 0; f < frames; f++) {
            Memory_Copy(table + static_cast<size_t>(f) * grown, model->AttachedAnimFrameTable + static_cast<size_t>(f) * old,
                        sizeof(MV1_ATTACH_FRAME_SLOT) * old);
        }
    }
    Memory_Free(model->AttachedAnimSlots);
    model->AttachedAnimSlots = slots;
    model->AttachedAnimFrameTable = table;
    model->AttachedAnimSlotCount = grown;
    return true;
}

const MV1_BASE_SHAPE* ShapeByIndex(const MV1_BASE_FRAME* frame, int index)
{
    return index >= 0 && index < frame->ShapeNum ? &frame->Shape[index] : nullptr;
}

// Returns the first shape with this name, or -1 when the name is null or unmatched; unnamed shapes
// are skipped.
int ShapeByName(const MV1_BASE_FRAME* frame, const wchar_t* name)
{
    for (int i = 0; name != nullptr && i < frame->ShapeNum; i++) {
        if (frame->Shape[i].NameW != nullptr && String_CompareW(frame->Shape[i].NameW, name) == 0) return i;
    }
    return -1;
}

// A frame of the animated model together with the source frame whose animation it takes over.
struct FRAME_PAIR {
    MV1_INST_FRAME* Model;
    MV1_INST_FRAME* Source;
};

// What stays fixed during one attach, passed along the frame walk. Set belongs to Source's base,
// and SetPosition is its row in that base's target frame table. ByName selects matching by name
// over matching by position, for frames and shapes alike.
struct ATTACH_BINDING {
    MV1_INST_MODEL* Model;
    MV1_INST_MODEL* Source;
    const MV1_BASE_ANIMSET* Set;
    int SetPosition;
    MV1_ATTACHED_ANIM* Anim;
    MV1_ATTACH_SLOT* Slot;
    int Index;
    bool ByName;
};

// Connects one frame pair: finds the set's animation for the source frame, points its state at the
// model's frame and resolves the shape each shape key drives.
void BindPair(ATTACH_BINDING& b, MV1_INST_FRAME* frame, MV1_INST_FRAME* source)
{
    const MV1_BASE_MODEL* sourceBase = b.Source->Base;
    int sourceIndex = source->BaseFrame->Index;
    // The table has one row per set and one column per source frame. With 10 frames, set 2 and
    // frame 3 are entry 23. A null entry means the set does not animate that frame.
    MV1_BASE_ANIM* baseAnim = sourceBase->AnimTargetFrameTable[static_cast<size_t>(b.SetPosition) * sourceBase->FrameNum + sourceIndex];
    if (baseAnim == nullptr) return;
    // States run parallel to the set's animations, so the animation's position in the set is also
    // its state's index.
    MV1_ANIM_STATE* state = &b.Anim->AnimStates[baseAnim - b.Set->Anim];
    MV1_ATTACH_FRAME_SLOT* slot = FrameSlot(b.Model, FrameIndexOf(b.Model, frame), b.Index);
    slot->Used = 1;
    slot->State = state;
    state->Frame = frame;
    b.Slot->BoundFrameNum++;
    for (int i = 0; i < baseAnim->KeySetNum; i++) {
        const MV1_BASE_KEYSET* keySet = &baseAnim->KeySet[i];
        if (!IsShapeKey(keySet)) continue;
        // Shape order can differ between models, so by name the source shape's name is looked up
        // in the bound frame, while otherwise the index is kept if it exists there. Failing both,
        // -1 makes ApplyShapeKey leave the weights alone.
        int shape = -1;
        if (b.ByName) {
            const MV1_BASE_SHAPE* sourceShape = ShapeByIndex(source->BaseFrame, keySet->TargetShapeIndex);
            if (sourceShape != nullptr) shape = ShapeByName(frame->BaseFrame, sourceShape->NameW);
        } else if (ShapeByIndex(frame->BaseFrame, keySet->TargetShapeIndex) != nullptr) {
            shape = keySet->TargetShapeIndex;
        }
        state->KeyCursors[i].ShapeIndex = shape;
    }
}

// Searches one list of siblings, not the whole model; the first match wins, and a null name
// matches nothing.
MV1_INST_FRAME* FrameByName(MV1_INST_FRAME* const* frames, int count, const wchar_t* name)
{
    for (int i = 0; name != nullptr && i < count; i++) {
        if (frames[i]->BaseFrame->NameW != nullptr && String_CompareW(frames[i]->BaseFrame->NameW, name) == 0) return frames[i];
    }
    return nullptr;
}

// Pairs the model's frames with the source's, roots first, through paired frames only.
bool BindFrames(ATTACH_BINDING& b)
{
    // Each model frame hangs in one child list and is pushed at most once, so a stack of FrameNum
    // entries suffices; the extra one keeps the allocation from being empty.
    int capacity = b.Model->Base->FrameNum + 1;
    FRAME_PAIR* stack = static_cast<FRAME_PAIR*>(Memory_Alloc(sizeof(FRAME_PAIR) * capacity, HV_HERE));
    if (stack == nullptr) return false;
    int depth = 0;
    auto pairChildren = [&](MV1_INST_FRAME* const* frames, int count, MV1_INST_FRAME* const* sources, int sourceCount) {
        for (int i = 0; i < count && depth < capacity; i++) {
            // By name, candidates are the children of the already paired parent; by position, the
            // i-th child goes with the i-th. An unpaired frame is not pushed, so its whole subtree
            // stays unbound even if names further down would match.
            MV1_INST_FRAME* source = b.ByName ? FrameByName(sources, sourceCount, frames[i]->BaseFrame->NameW)
                                              : (i < sourceCount ? sources[i] : nullptr);
            if (source != nullptr) stack[depth++] = FRAME_PAIR{frames[i], source};
        }
    };
    pairChildren(b.Model->TopFrames, b.Model->TopFrameCount, b.Source->TopFrames, b.Source->TopFrameCount);
    while (depth > 0) {
        FRAME_PAIR pair = stack[--depth];
        BindPair(b, pair.Model, pair.Source);
        pairChildren(pair.Model->Children, pair.Model->ChildCount, pair.Source->Children, pair.Source->ChildCount);
    }
    Memory_Free(stack);
    return true;
}

} // namespace

// ---- Records.

MV1_ATTACHED_ANIM* MV1_AllocAttachedAnim(MV1_BASE_ANIMSET* set)
{
    // Everything lives in one block: the record, its states, then for each animation its cursors
    // followed by its shape weights. This sum must count exactly what the second loop hands out,
    // and one Memory_Free releases it all.
    size_t bytes = sizeof(MV1_ATTACHED_ANIM) + sizeof(MV1_ANIM_STATE) * set->AnimNum;
    for (int i = 0; i < set->AnimNum; i++) {
        const MV1_BASE_ANIM* anim = &set->Anim[i];
        int shapes = anim->TargetFrame != nullptr ? anim->TargetFrame->ShapeNum : 0;
        bytes += sizeof(MV1_KEYSET_STATE) * anim->KeySetNum + sizeof(float) * shapes;
    }
    uint8_t* block = static_cast<uint8_t*>(Memory_AllocZero(bytes, HV_HERE));
    if (block == nullptr) return nullptr;
    MV1_ATTACHED_ANIM* record = reinterpret_cast<MV1_ATTACHED_ANIM*>(block);
    record->AnimSet = set;
    record->AnimStates = reinterpret_cast<MV1_ANIM_STATE*>(record + 1);
    uint8_t* cursor = reinterpret_cast<uint8_t*>(record->AnimStates + set->AnimNum);
    for (int i = 0; i < set->AnimNum; i++) {
        MV1_BASE_ANIM* anim = &set->Anim[i];
        MV1_ANIM_STATE* state = &record->AnimStates[i];
        // The block is zeroed, so Frame starts as null and the weights as 0. A state that BindPair
        // does not reach remains unbound.
        state->BaseAnim = anim;
        state->KeyCursors = reinterpret_cast<MV1_KEYSET_STATE*>(cursor);
        cursor += sizeof(MV1_KEYSET_STATE) * anim->KeySetNum;
        for (int k = 0; k < anim->KeySetNum; k++) {
            state->KeyCursors[k].KeySet = &anim->KeySet[k];
            // Zero would be a real shape, so the unbound mark has to be set explicitly.
            state->KeyCursors[k].ShapeIndex = -1;
        }
        state->ShapeWeights = reinterpret_cast<float*>(cursor);
        cursor += sizeof(float) * (anim->TargetFrame != nullptr ? anim->TargetFrame->ShapeNum : 0);
    }
    return record;
}

// A non-negative index decides alone and the name is ignored; the name search runs only for a
// negative index. Returns null for a bad handle, an index past the end or a name not found.
MV1_BASE_ANIMSET* MV1_GetAnimSetBase(int base, const wchar_t* name, int index)
{
    MV1_BASE_MODEL* record = MV1_CheckModelBaseHandle(base);
    if (record == nullptr) return nullptr;
    if (index >= 0) return index < record->AnimSetNum ? &record->AnimSet[index] : nullptr;
    for (int i = 0; name != nullptr && i < record->AnimSetNum; i++) {
        if (record->AnimSet[i].NameW != nullptr && String_CompareW(record->AnimSet[i].NameW, name) == 0)
            return &record->AnimSet[i];
    }
    return nullptr;
}

// ---- Attaching and detaching.

int MV1AttachAnimSet(int model, int animSetIndex, int sourceModel, int nameCheck)
{
    // A sourceModel of -1 attaches one of the model's own sets. The result is the slot index,
    // which callers use to address the attachment afterwards.
    MV1_INST_MODEL* record = MV1_CheckModelHandle(model);
    if (record == nullptr) return -1;
    MV1_INST_MODEL* source = sourceModel == -1 ? record : MV1_CheckModelHandle(sourceModel);
    if (source == nullptr || animSetIndex < 0 || animSetIndex >= source->Base->AnimSetNum) return -1;
    MV1_BASE_ANIMSET* set = MV1_GetAnimSetBase(source->BaseHandle, nullptr, animSetIndex);
    if (set == nullptr) return -1;
    // Growing happens only when all slots are taken, and before any slot pointer is fetched, since
    // it replaces the block.
    if (record->AttachedAnimCount >= record->AttachedAnimSlotCount && !GrowSlots(record)) return -1;
    int index = 0;
    while (index < record->AttachedAnimSlotCount && record->AttachedAnimSlots[index].Used) index++;
    if (index == record->AttachedAnimSlotCount) return -1;
    MV1_ATTACHED_ANIM* anim = MV1_AllocAttachedAnim(set);
    if (anim == nullptr) return -1;
    MV1_ATTACH_SLOT* slot = &record->AttachedAnimSlots[index];
    *slot = MV1_ATTACH_SLOT{1, 0, source->BaseHandle, animSetIndex, 0, anim};
    // Clears this slot's column in every row, which also drops any own time left by an earlier
    // attachment in the same slot.
    for (int f = 0; f < record->Base->FrameNum; f++) *FrameSlot(record, f, index) = MV1_ATTACH_FRAME_SLOT{0, 1.0f, 0, 0.0f, nullptr};
    // Matching by name needs a separate source; a model's own set pairs each frame with itself by
    // position.
    ATTACH_BINDING binding = {record, source, set, animSetIndex, anim, slot, index, nameCheck != 0 && sourceModel != -1};
    // Binding fails only when its stack cannot be allocated, before any frame is bound. Freeing
    // the record and emptying the slot is thus a full rollback, and the source base has not been
    // counted yet.
    if (!BindFrames(binding)) {
        Memory_Free(anim);
        *slot = MV1_ATTACH_SLOT{};
        return -1;
    }
    // The attachment reads the source base's sets and keys: it holds the base until it is detached, so
    // that deleting the source model does not free them under it.
    source->Base->RefCount++;
    MarkShapesForRefresh(record);
    record->AttachedAnimCount++;
    record->AnimEvaluated = 0;
    record->MatrixValid = 0;
    // This comes last because the seek reads the frame slots and state bindings made above.
    MV1_ApplyAttachedAnimTime(record, index, anim, 0.0f);
    return index;
}

// Empties a slot without moving the others, so the indices of remaining attachments stay valid. An
// empty slot within range also returns 0; only an index out of range gives -1.
int MV1_DetachAnimSlot(MV1_INST_MODEL* model, int index)
{
    if (index < 0 || index >= model->AttachedAnimSlotCount) return -1;
    MV1_ATTACH_SLOT* slot = &model->AttachedAnimSlots[index];
    if (slot->Used) {
        MV1_ATTACHED_ANIM* anim = slot->Anim;
        // The bound frames must be marked first: the states that know them lie in the block freed
        // next, and the set belongs to the base released after it.
        for (int i = 0; i < anim->AnimSet->AnimNum; i++) RaiseFrame(model, &anim->AnimStates[i]);
        Memory_Free(anim);
        MV1_DeleteModelBase(slot->SourceBaseHandle);
        *slot = MV1_ATTACH_SLOT{};
        for (int f = 0; f < model->Base->FrameNum; f++) {
            MV1_ATTACH_FRAME_SLOT* frameSlot = FrameSlot(model, f, index);
            frameSlot->State = nullptr;
            frameSlot->Used = 0;
        }
        MarkShapesForRefresh(model);
        model->AttachedAnimCount--;
    }
    model->AnimEvaluated = 0;
    model->MatrixValid = 0;
    return 0;
}

int MV1DetachAnimSet(int model, int attachIndex)
{
    MV1_INST_MODEL* record = MV1_CheckModelHandle(model);
    if (record == nullptr) return -1;
    return MV1_DetachAnimSlot(record, attachIndex);
}

// ---- Evaluation.

int MV1_EvaluateAttachedAnim(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim)
{
    if (anim->Evaluated) return 0;
    const MV1_BASE_ANIMSET* set = anim->AnimSet;
    // KeySplitDisable sends the set straight to matrix mode without trying components.
    bool matrixMode = set->KeySplitDisable != 0;
    for (int i = 0; i < set->AnimNum && !matrixMode; i++) {
        // One rejected state ends the loop and sends the whole set to matrix mode, including
        // states that had already succeeded, so one set does not end up with both forms mixed.
        matrixMode = !EvaluateComponents(model, index, anim, &anim->AnimStates[i], set->OptionWord1 == 1);
    }
    if (matrixMode) {
        for (int i = 0; i < set->AnimNum; i++) {
            if (EvaluateMatrix(model, index, anim, &anim->AnimStates[i]) < 0) return -1;
        }
    }
    anim->Evaluated = 1;
    return 0;
}

// Limits the time to 0 through the set's MaxTime: with a MaxTime of 30, both 30 and 45 give 30.
// Frames running on their own time are not touched by this limit.
int MV1_ApplyAttachedAnimTime(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim, float time)
{
    float total = anim->AnimSet->MaxTime;
    // A NaN is stored as it comes; the key seek takes it without an index from it.
    if (time > total) {
        time = total;
    } else if (time < 0.0f) {
        time = 0.0f;
    }
    // The time has to be stored before the seek, which reads it back through StateTime.
    anim->Time = time;
    MV1_SeekAttachedAnimKeys(model, index, anim, 1);
    anim->Evaluated = 0;
    model->AnimEvaluated = 0;
    return 0;
}

// ---- Key lookup.

int MV1_KeySetSeek(const MV1_BASE_KEYSET* keySet, float time, float hint, int start, uint8_t useHint)
{
    int n = keySet->Num;
    if (n <= 1) return 0;
    if (keySet->TimeType == 1) {
        if (useHint) {
            // The hint is a share of the whole duration. For keys at 0, 10, 20, 30 and time 25, a
            // hint of 0.83 guesses key 3; its time 30 is too late, so the walk steps back to key
            // 2.
            float guess = n * hint; // compared before the conversion, so no overflow and no NaN index
            start = guess >= 1.0f ? (guess < n ? static_cast<int>(guess) : n - 1) : 0;
        }
        int i = start < 0 ? 0 : (start >= n ? n - 1 : start);
        const float* times = keySet->KeyTime;
        if (times[i] > time) {
            while (i > 0 && times[i] > time) i--;
        } else {
            while (i < n - 1 && time >= times[i + 1]) i++;
        }
        return i;
    }
    // A step this close to zero cannot be divided by, so the first key is taken.
    if (keySet->UnitTime > -1e-7f && keySet->UnitTime < 1e-7f) return 0;
    float steps = (time - keySet->StartTime) / keySet->UnitTime;
    // Written as a negation so that a NaN also ends at key 0. Anything past the end is caught
    // before the conversion to int: start 1, step 2 and time 8 give 3.5 and thus key 3.
    if (!(steps >= 1.0f)) return 0;
    return steps >= n ? n - 1 : static_cast<int>(steps);
}

// Looks up a key and its fraction directly, without a cursor. Explicit key times need at least one
// key. For keys at 0, 10, 30 and time 15 it returns key 1 and fraction 5 / 20 = 0.25.
int MV1_KeySetFindKey(const MV1_BASE_KEYSET* keySet, float time, float* fraction)
{
    int n = keySet->Num;
    bool explicitTimes = keySet->TimeType == 1;
    float first = explicitTimes ? keySet->KeyTime[0] : keySet->StartTime;
    float hint = 0.0f;
    if (explicitTimes) {
        float span = keySet->KeyTime[n - 1] - first;
        // The hint is measured over this key set's own first and last key, which fits better than
        // the whole set's duration when the keys cover only part of it.
        hint = span != 0.0f ? (time - first) / span : 0.0f;
    }
    int index = MV1_KeySetSeek(keySet, time, hint, 0, 1);
    // Evenly spaced keys of next to no step all stand at the start: the first is in force, unblended, since a
    // rate over that step would carry the value far past its neighbour.
    bool noStep = !explicitTimes && keySet->UnitTime > -1e-7f && keySet->UnitTime < 1e-7f;
    float t = 0.0f;
    // Before the first key and on the last one the fraction stays 0, so the end values hold
    // instead of being extrapolated.
    if (index < n - 1 && !(time < first) && !noStep) {
        float span = explicitTimes ? keySet->KeyTime[index + 1] - keySet->KeyTime[index] : keySet->UnitTime;
        float offset = explicitTimes ? time - keySet->KeyTime[index]
                                     : time - index * keySet->UnitTime - keySet->StartTime;
        if (span != 0.0f) t = offset / span;
    }
    *fraction = t;
    return index;
}

// Moves each cursor to the key for its state's time and stores only the index; the fraction is
// worked out during evaluation. It does not clear the evaluated mark, which
// MV1_ApplyAttachedAnimTime does itself.
int MV1_SeekAttachedAnimKeys(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim, uint8_t useHint)
{
    float total = anim->AnimSet->MaxTime;
    for (int i = 0; i < anim->AnimSet->AnimNum; i++) {
        MV1_ANIM_STATE* state = &anim->AnimStates[i];
        float time = StateTime(model, index, anim, state);
        float hint = total != 0.0f ? time / total : 0.0f;
        for (int k = 0; k < state->BaseAnim->KeySetNum; k++) {
            MV1_KEYSET_STATE* cursor = &state->KeyCursors[k];
            // Without the hint, the search for explicit key times starts from the cursor's
            // previous key, which takes few steps when time advances a little.
            cursor->KeyIndex = MV1_KeySetSeek(cursor->KeySet, time, hint, cursor->KeyIndex, useHint);
        }
    }
    return 0;
}

} // namespace Harvo
