// Animation keys of intermediate models: rotation-matrix keys turned into
// unwrapped Euler-angle keys, vector keys split into components where some
// stay constant and merged back where the timing agrees, and every key set
// reduced to the keys interpolation needs; and the merging and sorting of the
// skin bones of new model base data. No state.
// Calls: HvMathMatrix, HvModelMemChain, HvModelReadBuild.
#include "HvModelRead.h"

#include "HvLog.h"
#include "HvMemory.h"
#include "HvMath.h"

namespace Harvo {

namespace {

// Tighter than the tolerance KeyKind gives linear keys. A component whose keys all stay within
// 1e-6 of the first one is off any line between them by at most about 2e-6, so the reduction after
// the split can drop its inner keys.
const float CONSTANT_TOLERANCE = 1e-6f;
const float EVEN_TOLERANCE = 1e-6f;
// The longest run of keys one reduction step may drop: bounds the work of checking each run.
const int REDUCE_RUN_MAX = 1024;
const float START_TOLERANCE = 1.0000000116860974e-07f;

typedef int (*EULER_EXTRACT)(const MAT4*, float*, float*, float*);
// The index into this table is what MatrixKeysToEuler stores as RotateOrder, so the order of the
// entries is part of the data format and can't be changed on its own. An extractor returns -1 for
// a matrix it finds locked in its order.
const EULER_EXTRACT EULER_BY_ORDER[6] = {Mat4ToEulerXYZ, Mat4ToEulerXZY, Mat4ToEulerYZX,
                                         Mat4ToEulerYXZ, Mat4ToEulerZXY, Mat4ToEulerZYX};

// Size is in bytes per key; Tolerance is the largest error a single float component may have when
// its key is dropped.
struct KEY_KIND {
    int Size;
    float Tolerance;
};

// Only types whose keys can be rebuilt by componentwise linear interpolation have a kind. Flat,
// blend and 4x4 matrix keys have a size but no kind, so ReduceKeySet leaves their keys and times
// as they are. On false, *kind is not written.
bool KeyKind(int type, KEY_KIND* kind)
{
    switch (type) {
    case MV1_ANIMKEY_TYPE_QUATERNION_X:
    case MV1_ANIMKEY_TYPE_QUATERNION_VMD:
    case MV1_ANIMKEY_TYPE_MATRIX3X3:
    case MV1_ANIMKEY_TYPE_LINEAR:
        *kind = KEY_KIND{MV1_AnimKeyValueSize(type), 9.999999747378752e-06f};
        return true;
    case MV1_ANIMKEY_TYPE_VECTOR:
        *kind = KEY_KIND{MV1_AnimKeyValueSize(type), 9.999999974752427e-07f};
        return true;
    default:
        return false;
    }
}

// The memory belongs to the model's chain, and nothing here frees it singly. A count of zero still
// asks for one element, so a null result means failure, which the callers test for.
template <typename T> T* ChainArray(MV1_READ_MODEL* model, size_t count)
{
    return static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * (count > 0 ? count : 1), &model->MemChain, HV_HERE));
}

// TimeType 1 reads stored times; otherwise times are computed and KeyTime is ignored. With
// StartTime 2 and UnitTime 0.5, key 3 is at 3.5.
float KeyTimeAt(const MV1_READ_KEYSET* keySet, int i)
{
    return keySet->TimeType == 1 ? keySet->KeyTime[i] : keySet->UnitTime * static_cast<float>(i) + keySet->StartTime;
}

// The index is scaled in bytes, so size must be the byte size of the set's current Type, not a
// count of floats.
const float* KeyValue(const MV1_READ_KEYSET* keySet, int i, int size)
{
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(keySet->KeyData) + static_cast<size_t>(i) * size);
}

// Writes *step only when it finds stored times to be even; for a set with computed times it
// returns true and leaves *step alone, so callers must check TimeType before using it. Each gap is
// compared with the first gap: 0, 2, 4, 6 gives step 2, while 0, 2, 4, 7 fails. Fewer than three
// stored times count as uneven.
bool EvenlySpaced(const MV1_READ_KEYSET* keySet, float* step)
{
    if (keySet->TimeType == 0) return true;
    if (keySet->Num < 3) return false;
    float c = keySet->KeyTime[1] - keySet->KeyTime[0];
    for (int i = 1; i + 1 < keySet->Num; i++) {
        float d = keySet->KeyTime[i + 1] - keySet->KeyTime[i];
        if (d - c > EVEN_TOLERANCE || d - c < -EVEN_TOLERANCE) return false;
    }
    *step = c;
    return true;
}

// True when the key at j lies on the line from the last kept key to the key after j.
bool Interpolated(const float* last, float lastTime, const float* key, float time, const float* after,
                  float afterTime, int floats, float tolerance)
{
    float span = afterTime - lastTime;
    // Keys are weighed by their times, evenly spaced or not; equal times weigh the last kept key alone.
    float w = span != 0.0f ? (time - lastTime) / span : 0.0f;
    // One component out of tolerance keeps the key. Between 0 at time 0 and 10 at time 10, a key
    // at time 4 has w = 0.4 and must hold 4 within the tolerance.
    for (int c = 0; c < floats; c++) {
        float d = last[c] + w * (after[c] - last[c]) - key[c];
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// The set must have stored times and at least one key, as EvenlySpaced ensures. The time array
// isn't released, but its 4 bytes per key no longer count in KeyDataSize.
void ToEvenTimes(MV1_READ_MODEL* model, MV1_READ_KEYSET* keySet, float step)
{
    model->KeyDataSize -= 4 * keySet->Num;
    float start = keySet->KeyTime[0];
    keySet->TimeType = 0;
    keySet->StartTime = start;
    keySet->UnitTime = step;
}

// A key set is in two lists at once, that of its animation and that of the whole model, and both
// must be mended together with both counts. The set's own links and memory are left untouched, and
// KeyDataSize isn't adjusted here.
void UnlinkKeySet(MV1_READ_MODEL* model, MV1_READ_ANIM* anim, MV1_READ_KEYSET* keySet)
{
    if (keySet->Prev != nullptr) keySet->Prev->Next = keySet->Next;
    else anim->KeySetFirst = keySet->Next;
    if (keySet->Next != nullptr) keySet->Next->Prev = keySet->Prev;
    else anim->KeySetLast = keySet->Prev;
    if (keySet->ModelPrev != nullptr) keySet->ModelPrev->ModelNext = keySet->ModelNext;
    else model->KeySetFirst = keySet->ModelNext;
    if (keySet->ModelNext != nullptr) keySet->ModelNext->ModelPrev = keySet->ModelPrev;
    else model->KeySetLast = keySet->ModelPrev;
    anim->KeySetNum--;
    model->KeySetNum--;
}

// Next is read after the visit, so sets that the visitor links in behind the current one are
// visited too, and sets it unlinks there are skipped. The visitor must not unlink the current set.
template <typename VISIT> void ForEachKeySet(MV1_READ_MODEL* model, VISIT visit)
{
    for (MV1_READ_ANIM* anim = model->AnimFirst; anim != nullptr; anim = anim->Next) {
        for (MV1_READ_KEYSET* keySet = anim->KeySetFirst; keySet != nullptr; keySet = keySet->Next) visit(anim, keySet);
    }
}

// ---- Matrix keys to Euler angles.

void MatrixKeyToMat4(const float* key, MAT4* m)
{
    // Keys hold only the 3x3 part, row by row (row 1, column 2 is key[5]), so the rest of the
    // matrix has to come from the identity.
    Mat4IdentityOut(m);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m->m[r][c] = key[r * 3 + c];
    }
}

void MatrixKeysToEuler(MV1_READ_MODEL* model, MV1_READ_ANIM* anim, MV1_READ_KEYSET* keySet)
{
    int n = keySet->Num;
    VEC3* angles = static_cast<VEC3*>(Memory_Alloc(sizeof(VEC3) * static_cast<size_t>(n > 0 ? n : 1), HV_HERE));
    // Without memory the set stays a matrix set, and the animation's RotateOrder is not touched.
    if (angles == nullptr) return;
    int chosen = 5;
    // One order has to serve all keys, since RotateOrder is stored once per animation. The orders
    // are tried in turn, and the first that extracts every key without lock wins.
    for (int order = 0; order < 6; order++) {
        bool locked = false;
        for (int i = 0; i < n && !locked; i++) {
            MAT4 m;
            MatrixKeyToMat4(KeyValue(keySet, i, 36), &m);
            locked = EULER_BY_ORDER[order](&m, &angles[i].x, &angles[i].y, &angles[i].z) == -1;
        }
        if (!locked) {
            chosen = order;
            break;
        }
        // Every order locked on some key. The trial stopped at that key and left the later angles
        // unset, so the last order is run again over all keys with its result ignored.
        if (order == 5) {
            for (int i = 0; i < n; i++) {
                MAT4 m;
                MatrixKeyToMat4(KeyValue(keySet, i, 36), &m);
                EULER_BY_ORDER[5](&m, &angles[i].x, &angles[i].y, &angles[i].z);
            }
        }
    }
    for (int i = 1; i < n; i++) {
        float* now = &angles[i].x;
        const float* before = &angles[i - 1].x;
        for (int c = 0; c < 3; c++) {
            float d = now[c] - before[c];
            if (d > MATH_HALF_PI) now[c] -= MATH_TWO_PI;
            else if (d < -MATH_HALF_PI) now[c] += MATH_TWO_PI;
        }
    }
    keySet->Type = MV1_ANIMKEY_TYPE_VECTOR;
    keySet->DataType = MV1_ANIMKEY_DATATYPE_ROTATE;
    anim->RotateOrder = chosen;
    // The angles go back into the matrix buffer, which is large enough because a key shrinks from
    // 36 to 12 bytes. Type must change along with the data, because key sizes are derived from it.
    Memory_Copy(keySet->KeyData, angles, sizeof(VEC3) * static_cast<size_t>(n));
    Memory_Free(angles);
    model->KeyDataSize += (12 - 36) * n;
}

// ---- Component split and merge.

bool SplitTarget(int dataType)
{
    return dataType == MV1_ANIMKEY_DATATYPE_ROTATE || dataType == MV1_ANIMKEY_DATATYPE_SCALE ||
           dataType == MV1_ANIMKEY_DATATYPE_TRANSLATE;
}

// Keys are compared with the first key, not with their neighbour, so a slow drift made of tiny
// steps is still seen as change. One constant component is enough to return true.
bool HasConstantComponent(const MV1_READ_KEYSET* keySet)
{
    const VEC3* keys = static_cast<const VEC3*>(keySet->KeyData);
    bool constant[3] = {true, true, true};
    for (int i = 1; i < keySet->Num && (constant[0] || constant[1] || constant[2]); i++) {
        const float* first = &keys[0].x;
        const float* key = &keys[i].x;
        for (int c = 0; c < 3; c++) {
            float d = first[c] - key[c];
            if (d > CONSTANT_TOLERANCE || d < -CONSTANT_TOLERANCE) constant[c] = false;
        }
    }
    return constant[0] || constant[1] || constant[2];
}

void CopyTiming(MV1_READ_KEYSET* to, const MV1_READ_KEYSET* from)
{
    to->TotalTime = from->TotalTime;
    to->Num = from->Num;
    to->TimeType = from->TimeType;
    to->UnitTime = from->UnitTime;
    to->StartTime = from->StartTime;
    to->KeyTime = from->KeyTime;
    to->Type = MV1_ANIMKEY_TYPE_LINEAR;
}

// Turns one vector set into three linear ones: the given set keeps x, and two new sets take y and
// z. Everything that can fail comes first, so on failure the new sets are unlinked and the vector
// set is still whole.
void SplitVectorKeys(MV1_READ_MODEL* model, MV1_READ_ANIM* anim, MV1_READ_KEYSET* keySet)
{
    int n = keySet->Num;
    MV1_READ_KEYSET* added[2] = {MV1_ReadModel_AddKeySet(model, anim), nullptr};
    if (added[0] != nullptr) added[1] = MV1_ReadModel_AddKeySet(model, anim);
    float* times = nullptr;
    float* values = nullptr;
    bool ok = added[1] != nullptr;
    if (ok && keySet->TimeType == 1) ok = (times = ChainArray<float>(model, 2 * static_cast<size_t>(n))) != nullptr;
    if (ok) ok = (values = ChainArray<float>(model, 4 * static_cast<size_t>(n))) != nullptr;
    if (!ok) {
        for (MV1_READ_KEYSET* extra : added) {
            if (extra != nullptr) UnlinkKeySet(model, anim, extra);
        }
        return;
    }
    for (int k = 0; k < 2; k++) {
        CopyTiming(added[k], keySet);
        if (times != nullptr) {
            // Each new set gets its own copy of the times in place of the shared pointer from
            // CopyTiming. One array serves both: n floats for y, then n for z.
            added[k]->KeyTime = times + k * n;
            Memory_Copy(added[k]->KeyTime, keySet->KeyTime, sizeof(float) * static_cast<size_t>(n));
        }
        added[k]->KeyData = values + k * n;
        // Relies on the X, Y and Z targets being numbered directly after their vector target: +2
        // is Y, +3 is Z, and the original set becomes +1 below. It must run before that change, as
        // it reads the vector target from the same field.
        added[k]->DataType = static_cast<uint8_t>(keySet->DataType + 2 + k);
    }
    const VEC3* keys = static_cast<const VEC3*>(keySet->KeyData);
    float* x = static_cast<float*>(keySet->KeyData);
    for (int i = 0; i < n; i++) {
        // x is packed into the very buffer being read, so the whole key is copied out first.
        // Writing x[i] touches bytes 4i to 4i + 3, which belong to keys already read: x[2] lands
        // in bytes 8 to 11, inside key 0.
        VEC3 key = keys[i];
        values[i] = key.y;
        values[n + i] = key.z;
        x[i] = key.x;
    }
    keySet->Type = MV1_ANIMKEY_TYPE_LINEAR;
    keySet->DataType = static_cast<uint8_t>(keySet->DataType + 1);
    model->KeyDataSize += (12 - 4) * n;
    // Thinned at once and separately, since each component may now need different keys. A constant
    // one can shrink to a single key while the others keep theirs.
    MV1_ReadModel_ReduceKeySet(model, keySet, 0);
    MV1_ReadModel_ReduceKeySet(model, added[0], 0);
    MV1_ReadModel_ReduceKeySet(model, added[1], 0);
}

// Searches from the end, so when several sets share a target the last one is used.
MV1_READ_KEYSET* LastWithTarget(MV1_READ_ANIM* anim, int dataType)
{
    for (MV1_READ_KEYSET* keySet = anim->KeySetLast; keySet != nullptr; keySet = keySet->Prev) {
        if (keySet->DataType == dataType) return keySet;
    }
    return nullptr;
}

// Takes exactly three sets. Computed times need equal UnitTime and nearly equal StartTime; stored
// times must match byte for byte. TotalTime is not compared.
bool SameTiming(MV1_READ_KEYSET* const* sets)
{
    for (int k = 1; k < 3; k++) {
        if (sets[k]->Num != sets[0]->Num || sets[k]->TimeType != sets[0]->TimeType) return false;
    }
    if (sets[0]->TimeType == 0) {
        for (int k = 1; k < 3; k++) {
            float d = sets[k]->StartTime - sets[0]->StartTime;
            // Written as a negated range test so that a NaN difference also counts as unequal.
            if (sets[k]->UnitTime != sets[0]->UnitTime || !(d < START_TOLERANCE && d > -START_TOLERANCE)) return false;
        }
        return true;
    }
    if (sets[0]->TimeType != 1) return false;
    for (int k = 1; k < 3; k++) {
        if (Memory_Compare(sets[k]->KeyTime, sets[0]->KeyTime, sizeof(float) * static_cast<size_t>(sets[0]->Num)) != 0)
            return false;
    }
    return true;
}

// Undoes a split that brought no difference in timing, and equally joins component sets that were
// separate from the start. If x shrank to one key while y and z kept ten, Num differs and the
// three stay apart. A missing set, another type or failed memory leaves everything unchanged.
void MergeComponents(MV1_READ_MODEL* model, MV1_READ_ANIM* anim, int firstTarget, int vectorTarget)
{
    MV1_READ_KEYSET* sets[3];
    // Only linear float sets merge: a step or blend set would be interpolated as a vector.
    for (int k = 0; k < 3; k++) {
        sets[k] = LastWithTarget(anim, firstTarget + k);
        if (sets[k] == nullptr || sets[k]->Type != MV1_ANIMKEY_TYPE_LINEAR) return;
    }
    if (!SameTiming(sets)) return;
    int n = sets[0]->Num;
    VEC3* keys = ChainArray<VEC3>(model, static_cast<size_t>(n));
    if (keys == nullptr) return;
    for (int i = 0; i < n; i++) {
        keys[i] = VEC3{static_cast<const float*>(sets[0]->KeyData)[i], static_cast<const float*>(sets[1]->KeyData)[i],
                       static_cast<const float*>(sets[2]->KeyData)[i]};
    }
    // The first set carries on as the vector set with its own timing; only its data, type and
    // target are replaced.
    sets[0]->Type = MV1_ANIMKEY_TYPE_VECTOR;
    sets[0]->DataType = static_cast<uint8_t>(vectorTarget);
    sets[0]->KeyData = keys;
    // If any part was thinned, the merged set counts as thinned. Otherwise the final pass would
    // measure its error against keys already reduced, and the errors could add up.
    sets[0]->Reduced = static_cast<uint8_t>(sets[0]->Reduced | sets[1]->Reduced | sets[2]->Reduced);
    UnlinkKeySet(model, anim, sets[1]);
    UnlinkKeySet(model, anim, sets[2]);
}

// ---- Skin bones.

struct SKIN_WORK {
    MV1_BASE_SKIN_BONE* Kept;
    // NewNumber maps each original bone to its kept number before sorting; duplicates share the
    // number of the first equal bone.
    int* NewNumber;
    int* Order;   // place -> kept number before sorting
    int* PlaceOf; // kept bone before sorting -> place
    // PoolOwner has one entry per pool element, holding the kept number before sorting, or -1
    // where no bone refers to the element.
    int* PoolOwner;
    MV1_SKIN_BONE_USE_FRAME* PoolCopy;
};

// Matrices are compared as bytes, so nearly equal ones, or ones differing only in 0 and -0, stay
// separate bones.
bool SameBone(const MV1_BASE_SKIN_BONE& a, const MV1_BASE_SKIN_BONE& b)
{
    return a.BoneFrame == b.BoneFrame &&
           Memory_Compare(&a.ModelLocalMatrix, &b.ModelLocalMatrix, sizeof(MATRIX4X4CT_F)) == 0;
}

void SetDrivenSkinBones(MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->SkinBoneNum; i++) {
        MV1_BASE_SKIN_BONE* bone = &base->SkinBone[i];
        if (bone->BoneFrame < 0 || bone->BoneFrame >= base->FrameNum) continue;
        MV1_BASE_FRAME* frame = &base->Frame[bone->BoneFrame];
        // A frame stores just its first bone and a count, so bones of the same frame must be
        // adjacent in the array; the sort by BoneFrame provides this. Counts are added to what the
        // frame already holds and so must start at zero.
        if (frame->DrivenSkinBoneNum == 0) frame->DrivenSkinBone = bone;
        frame->DrivenSkinBoneNum++;
    }
}

} // namespace

// Bytes of one key's value, without its time. Types not listed give 0.
int MV1_AnimKeyValueSize(int type)
{
    switch (type) {
    case MV1_ANIMKEY_TYPE_QUATERNION_X:
    case MV1_ANIMKEY_TYPE_QUATERNION_VMD: return 16;
    case MV1_ANIMKEY_TYPE_VECTOR: return 12;
    case MV1_ANIMKEY_TYPE_MATRIX4X4C: return 48;
    case MV1_ANIMKEY_TYPE_MATRIX3X3: return 36;
    case MV1_ANIMKEY_TYPE_FLAT:
    case MV1_ANIMKEY_TYPE_LINEAR:
    case MV1_ANIMKEY_TYPE_BLEND: return 4;
    default: return 0;
    }
}

// Greedy thinning: a key is dropped as long as the line from the last kept key to the next one
// still passes close to every key dropped in between. The result goes to a new block, so the old
// data stays valid if the reduction is rejected. testOnly isn't free of effects: a set that
// shrinks to one key is still replaced, and evenly spaced stored times still become computed ones.
void MV1_ReadModel_ReduceKeySet(MV1_READ_MODEL* model, MV1_READ_KEYSET* keySet, int testOnly)
{
    int n = keySet->Num;
    float step = 0.0f;
    bool even = EvenlySpaced(keySet, &step);
    // A reduced set is not thinned again, but the times of its kept keys may still be evenly spaced.
    if (keySet->Reduced) {
        if (even && keySet->TimeType == 1) ToEvenTimes(model, keySet, step);
        return;
    }
    KEY_KIND kind;
    if (n <= 0 || !KeyKind(keySet->Type, &kind)) return;
    int floats = kind.Size / 4;
    // Sized for the case that every key is kept: n values first, then n times. The block stays in
    // the model's chain even when the result isn't used.
    uint8_t* block = static_cast<uint8_t*>(
        MV1_MemChainAlloc(static_cast<size_t>(n) * (kind.Size + 4), &model->MemChain, HV_HERE));
    if (block == nullptr) return;
    float* keptTimes = reinterpret_cast<float*>(block + static_cast<size_t>(n) * kind.Size);
    int kept = 0;
    const float* last = nullptr;
    float lastTime = 0.0f;
    int lastIndex = 0;
    // Every key dropped since the last kept one must lie on the new line, not just the newest: a slow curve
    // would otherwise drift from its keys far beyond the tolerance.
    auto dropsStayClose = [&](int j) {
        // With the last kept key at 0, key 1025 is kept whatever its value, and a new run starts
        // there.
        if (j - lastIndex > REDUCE_RUN_MAX) return false;
        const float* after = KeyValue(keySet, j + 1, kind.Size);
        float afterTime = KeyTimeAt(keySet, j + 1);
        for (int i = lastIndex + 1; i <= j; i++) {
            if (!Interpolated(last, lastTime, KeyValue(keySet, i, kind.Size), KeyTimeAt(keySet, i), after, afterTime,
                              floats, kind.Tolerance))
                return false;
        }
        return true;
    };
    for (int j = 0; j < n; j++) {
        const float* key = KeyValue(keySet, j, kind.Size);
        float time = KeyTimeAt(keySet, j);
        // The first and last keys are not offered for dropping here: the first starts the line,
        // and the last has no key after it.
        if (j > 0 && j < n - 1 && dropsStayClose(j)) continue;
        // The last key goes only when nothing but the first was kept and both are identical in
        // bytes. Five equal keys thus become one, but if the last differs at all, two remain.
        if (j > 0 && j == n - 1 && kept == 1 && Memory_Compare(key, last, static_cast<size_t>(kind.Size)) == 0) continue;
        uint8_t* to = block + static_cast<size_t>(kept) * kind.Size;
        Memory_Copy(to, key, static_cast<size_t>(kind.Size));
        keptTimes[kept++] = time;
        last = reinterpret_cast<const float*>(to);
        lastTime = time;
        lastIndex = j;
    }
    // Kept keys need stored times, 4 bytes each. An uneven set already pays for them, so any
    // dropped key is a gain; an even set must save more than the times cost. For ten evenly spaced
    // linear keys, four kept cost 32 bytes against 40 and are accepted, while five cost 40 and are
    // refused.
    bool worthwhile = kept == 1 || (kept < n && (!even || kept * (kind.Size + 4) < kind.Size * n));
    if (worthwhile && (!testOnly || kept == 1)) {
        model->KeyDataSize -= kind.Size * n + (keySet->TimeType == 1 ? 4 * n : 0);
        model->KeyDataSize += kept * (kind.Size + 4);
        keySet->KeyData = block;
        keySet->KeyTime = keptTimes;
        keySet->Num = kept;
        keySet->TimeType = 1;
        keySet->Reduced = 1;
        // A single key needs no stored time, so the 4 bytes counted for it come off again, and its
        // unit time spans the whole TotalTime. A set that had just one key to begin with takes
        // this path too.
        if (kept == 1) {
            model->KeyDataSize -= 4;
            keySet->TimeType = 0;
            keySet->StartTime = 0.0f;
            keySet->UnitTime = keySet->TotalTime;
        }
        return;
    }
    if (even && keySet->TimeType == 1) ToEvenTimes(model, keySet, step);
}

// The order of the passes matters. Matrix sets become vectors first so that they can be split; the
// testing passes settle single-key sets and even times without thinning the rest; merging comes
// before the final thinning, which would give the components different keys and stop SameTiming
// from matching.
int MV1_ReadModel_ConvertAnimKeys(MV1_READ_MODEL* model)
{
    ForEachKeySet(model, [model](MV1_READ_ANIM* anim, MV1_READ_KEYSET* keySet) {
        if (keySet->DataType == MV1_ANIMKEY_DATATYPE_MATRIX3X3 && keySet->Type == MV1_ANIMKEY_TYPE_MATRIX3X3) {
            MatrixKeysToEuler(model, anim, keySet);
        }
    });
    ForEachKeySet(model, [model](MV1_READ_ANIM*, MV1_READ_KEYSET* keySet) { MV1_ReadModel_ReduceKeySet(model, keySet, 1); });
    if (!model->NoKeySplit) {
        ForEachKeySet(model, [model](MV1_READ_ANIM* anim, MV1_READ_KEYSET* keySet) {
            if (anim->AnimSet != nullptr && anim->AnimSet->KeySplitDisable) return;
            // Sets added by a split may turn up later in this same walk; being linear, they are
            // skipped here.
            if (keySet->Type != MV1_ANIMKEY_TYPE_VECTOR || keySet->Num < 2 || !SplitTarget(keySet->DataType)) return;
            if (HasConstantComponent(keySet)) SplitVectorKeys(model, anim, keySet);
        });
    }
    ForEachKeySet(model, [model](MV1_READ_ANIM*, MV1_READ_KEYSET* keySet) { MV1_ReadModel_ReduceKeySet(model, keySet, 1); });
    for (MV1_READ_ANIM* anim = model->AnimFirst; anim != nullptr; anim = anim->Next) {
        MergeComponents(model, anim, MV1_ANIMKEY_DATATYPE_TRANSLATE_X, MV1_ANIMKEY_DATATYPE_TRANSLATE);
        MergeComponents(model, anim, MV1_ANIMKEY_DATATYPE_SCALE_X, MV1_ANIMKEY_DATATYPE_SCALE);
        MergeComponents(model, anim, MV1_ANIMKEY_DATATYPE_ROTATE_X, MV1_ANIMKEY_DATATYPE_ROTATE);
    }
    ForEachKeySet(model, [model](MV1_READ_ANIM*, MV1_READ_KEYSET* keySet) { MV1_ReadModel_ReduceKeySet(model, keySet, 0); });
    return 0;
}

// Returns 1 on success, also when there are no bones, and 0 when the work memory can't be had,
// with the model unchanged. Bones are first numbered without duplicates, then sorted by frame, and
// only then written back, with every pointer into the bone and pool arrays set anew.
int MV1_OptimizeSkinBones(MV1_BASE_MODEL* base)
{
    int n = base->SkinBoneNum, pool = base->SkinBoneUseFrameNum;
    if (n == 0) return 1;
    size_t bytes = sizeof(MV1_BASE_SKIN_BONE) * n + sizeof(int) * (3 * static_cast<size_t>(n) + pool) +
                   sizeof(MV1_SKIN_BONE_USE_FRAME) * static_cast<size_t>(pool) + 16;
    uint8_t* block = static_cast<uint8_t*>(Memory_AllocZero(bytes, HV_HERE));
    if (block == nullptr) {
        Log_AddFormatW(L"Model Optimize Error : スキニングメッシュ情報最適化処理で使用するテンポラリバッファの確保に失敗しました\n");
        return 0;
    }
    SKIN_WORK w;
    w.Kept = reinterpret_cast<MV1_BASE_SKIN_BONE*>(block);
    w.NewNumber = reinterpret_cast<int*>(w.Kept + n);
    w.Order = w.NewNumber + n;
    w.PlaceOf = w.Order + n;
    w.PoolOwner = w.PlaceOf + n;
    w.PoolCopy = reinterpret_cast<MV1_SKIN_BONE_USE_FRAME*>(w.PoolOwner + pool);
    for (int i = 0; i < pool; i++) w.PoolOwner[i] = -1;
    Memory_Copy(w.PoolCopy, base->SkinBoneUseFrame, sizeof(MV1_SKIN_BONE_USE_FRAME) * static_cast<size_t>(pool));
    bool changed = false;
    int kept = 0;
    // Borrows PlaceOf as a flag array, which relies on the block being allocated zeroed. The flags
    // are done with before line-up of the places overwrites them.
    int* duplicate = w.PlaceOf; // zero until the places are laid out
    for (int k = 0; k < n; k++) {
        const MV1_BASE_SKIN_BONE& bone = base->SkinBone[k];
        int match = -1;
        for (int j = 0; j < k && match < 0; j++) {
            // Flagged duplicates can be passed over, because the first equal bone comes earlier
            // and would already have matched. Bones A, B, A get the numbers 0, 1, 0, and two are
            // kept.
            if (!duplicate[j] && SameBone(base->SkinBone[j], bone)) match = w.NewNumber[j];
        }
        if (match >= 0) {
            w.NewNumber[k] = match;
            duplicate[k] = 1;
            changed = true;
            continue;
        }
        w.Kept[kept] = bone;
        w.Kept[kept].UseFrameNum = 0;
        w.NewNumber[k] = kept++;
    }
    for (int k = 0; k < n; k++) {
        const MV1_BASE_SKIN_BONE& bone = base->SkinBone[k];
        // A kept bone collects the use entries of all its duplicates, which is why its count was
        // cleared when it was copied.
        w.Kept[w.NewNumber[k]].UseFrameNum += bone.UseFrameNum;
        for (int u = 0; u < bone.UseFrameNum; u++) {
            ptrdiff_t entry = &bone.UseFrame[u] - base->SkinBoneUseFrame;
            if (entry >= 0 && entry < pool) w.PoolOwner[entry] = w.NewNumber[k];
        }
    }
    // Order now maps each place to its kept number; the exchange sort moves both together.
    for (int p = 0; p < kept; p++) w.Order[p] = p;
    // For bone frames 7, 3, 5 this gives 3, 5, 7 with Order 1, 2, 0. Inverted below, PlaceOf
    // becomes 2, 0, 1, so the bone first numbered 0 is found at place 2.
    for (int p = 0; p < kept; p++) {
        for (int q = p + 1; q < kept; q++) {
            if (w.Kept[q].BoneFrame >= w.Kept[p].BoneFrame) continue;
            MV1_BASE_SKIN_BONE bone = w.Kept[p];
            w.Kept[p] = w.Kept[q];
            w.Kept[q] = bone;
            int order = w.Order[p];
            w.Order[p] = w.Order[q];
            w.Order[q] = order;
            changed = true;
        }
    }
    if (changed) {
        for (int p = 0; p < kept; p++) w.PlaceOf[w.Order[p]] = p;
        base->SkinBoneNum = kept;
        Memory_Copy(base->SkinBone, w.Kept, sizeof(MV1_BASE_SKIN_BONE) * static_cast<size_t>(kept));
        int cursor = 0;
        for (int p = 0; p < kept; p++) {
            MV1_BASE_SKIN_BONE* bone = &base->SkinBone[p];
            // Lays the bones' ranges end to end in the pool: counts of 2 and 3 start at 0 and 2.
            // The count is then reset because the next loop uses it as the fill position.
            bone->UseFrame = base->SkinBoneUseFrame + cursor;
            cursor += bone->UseFrameNum;
            bone->UseFrameNum = 0;
        }
        for (int i = 0; i < pool; i++) {
            if (w.PoolOwner[i] < 0) continue;
            MV1_BASE_SKIN_BONE* bone = &base->SkinBone[w.PlaceOf[w.PoolOwner[i]]];
            // Read from the copy, since the pool itself is being overwritten in the new order.
            const MV1_SKIN_BONE_USE_FRAME& entry = w.PoolCopy[i];
            bone->UseFrame[bone->UseFrameNum++] = entry;
            if (entry.FrameIndex >= 0 && entry.FrameIndex < base->FrameNum) {
                MV1_BASE_FRAME* frame = &base->Frame[entry.FrameIndex];
                if (entry.IndexInFrame >= 0 && entry.IndexInFrame < frame->SkinBoneNum) {
                    // Frames point straight into the bone array, whose elements have moved, so
                    // each frame's slot is redirected to the bone's new place.
                    frame->SkinBone[entry.IndexInFrame] = bone;
                }
            }
        }
    }
    // Runs even when nothing moved, because the frames' driven ranges still have to be filled in.
    SetDrivenSkinBones(base);
    Memory_Free(block);
    return 1;
}

} // namespace Harvo
