// The animation functions of the model API: the animation sets of a model's
// base data (names, counts, times, renaming), the attachments of a model
// (times, blend rates, per-frame overrides, shape switch, local matrices) and
// the key sets with their values by key and at a time. No state; the model
// core evaluates the attachments when the matrices are next needed.
// Calls: HvModel, HvModelAnim, HvModelChange, HvModelFrame, HvModelInstance,
// HvModelMatrix, HvModelString.
#include "HvModelRead.h"

#include "HvCharName.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoModelApi.h"

namespace Harvo {

namespace {

// Returned by the vector and quaternion getters on a bad handle, index or key type. A real key can
// hold the same numbers, so callers cannot tell the two apart by value alone.
const VEC3 BAD_VEC3 = {-1.0f, -1.0f, -1.0f};
const VEC4 BAD_VEC4 = {-1.0f, -1.0f, -1.0f, -1.0f};

MAT4 BadMat4()
{
    MAT4 m;
    for (auto& row : m.m) {
        for (float& v : row) v = -1.0f;
    }
    return m;
}

MAT4 IdentityMat4()
{
    MAT4 m = {};
    for (int i = 0; i < 4; i++) m.m[i][i] = 1.0f;
    return m;
}

// The one range check for set indices. A null model is accepted so that the handle overload can
// pass on the result of its handle check untested.
MV1_BASE_ANIMSET* SetOf(MV1_INST_MODEL* model, int set)
{
    if (model == nullptr || set < 0 || set >= model->Base->AnimSetNum) return nullptr;
    return &model->Base->AnimSet[set];
}

MV1_BASE_ANIMSET* SetOf(int handle, int set)
{
    return SetOf(MV1_CheckModelHandle(handle), set);
}

// Checks handle, set and animation in that order. The animation index counts within its set, not
// across the whole base.
const MV1_BASE_ANIM* AnimOf(int handle, int set, int anim)
{
    const MV1_BASE_ANIMSET* record = SetOf(handle, set);
    if (record == nullptr || anim < 0 || anim >= record->AnimNum) return nullptr;
    return &record->Anim[anim];
}

// ---- Attachments.

struct ATTACHED {
    // Result of an attachment lookup. A null Slot means the lookup failed, and Model is then null
    // too, so Slot has to be tested before anything else is used.
    MV1_INST_MODEL* Model;
    int Index;
    MV1_ATTACH_SLOT* Slot;
};

ATTACHED Attachment(int handle, int attach)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    // AttachedAnimSlotCount is the size of the slot array, not the number in use, so an index in
    // range can still name an empty slot. The Used and Anim tests below reject those, which lets
    // callers read Slot->Anim without a check of their own.
    if (model == nullptr || attach < 0 || attach >= model->AttachedAnimSlotCount) return ATTACHED{};
    MV1_ATTACH_SLOT* slot = &model->AttachedAnimSlots[attach];
    if (!slot->Used || slot->Anim == nullptr) return ATTACHED{};
    return ATTACHED{model, attach, slot};
}

MV1_ATTACH_FRAME_SLOT* FrameSlot(const ATTACHED& a, int frame)
{
    // The table is laid out frame by frame, with one entry per attachment slot in each frame. With
    // 3 slots, frame 2 of attachment 1 is entry 2 * 3 + 1 = 7. Neither index is checked here;
    // callers go through Attachment and ValidFrame or loop within FrameNum. The cast widens the
    // product before it can overflow an int.
    return &a.Model->AttachedAnimFrameTable[static_cast<size_t>(frame) * a.Model->AttachedAnimSlotCount + a.Index];
}

bool ValidFrame(const ATTACHED& a, int frame)
{
    // Slot is tested first, so a failed Attachment result can be passed straight in without its
    // null Model being read.
    return a.Slot != nullptr && frame >= 0 && frame < a.Model->Base->FrameNum;
}

// The frame and, with descendants, the frames of its subtree (they follow it in frame order).
int SubtreeEnd(const ATTACHED& a, int frame, int withDescendants)
{
    // The end is exclusive. Frame 4 with a TotalChildNum of 3 gives 8, so a loop from 4 covers
    // frames 4 to 7; without descendants the end is 5.
    return withDescendants ? frame + 1 + a.Model->Frames[frame].BaseFrame->TotalChildNum : frame + 1;
}

// Flags the model and each frame that has shapes, for changes that alter shape weights. Frames
// without shapes are left alone.
void MarkShapedFrames(MV1_INST_MODEL* model)
{
    model->ShapeChanged = 1;
    for (int i = 0; i < model->Base->FrameNum; i++) {
        if (model->Frames[i].BaseFrame->ShapeNum > 0) model->Frames[i].ShapeChanged = 1;
    }
}

// The local matrix an attachment gives a frame, built on demand; null when it does not drive it.
const MATRIX4X4CT_F* AttachedLocal(const ATTACHED& a, int frame)
{
    // The update has to come before the slot is read, because the attachment state is only current
    // once the model's matrices are valid. A getter can therefore trigger a full matrix update
    // after a setter has cleared MatrixValid.
    if (!a.Model->MatrixValid) MV1_UpdateFrameMatrices(a.Model, 0);
    MV1_ATTACH_FRAME_SLOT* slot = FrameSlot(a, frame);
    if (!slot->Used || slot->State == nullptr) return nullptr;
    return MV1_AnimStateLocalMatrix(slot->State, a.Model->Frames[frame].BaseFrame);
}

// ---- Key sets.

const MV1_BASE_KEYSET* KeySetOf(int handle, int keySet)
{
    // Key sets are numbered across the whole base, not per animation. MV1GetAnimKeySet turns an
    // animation's own n into this number.
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || keySet < 0 || keySet >= model->Base->AnimKeySetNum) return nullptr;
    return &model->Base->AnimKeySet[keySet];
}

// The key set when the key index is valid and its value type is one of the two given.
const MV1_BASE_KEYSET* KeyOf(int handle, int keySet, int key, int typeA, int typeB)
{
    const MV1_BASE_KEYSET* record = KeySetOf(handle, keySet);
    if (record == nullptr || key < 0 || key >= record->Num) return nullptr;
    // Callers that accept a single type pass it twice. The type test matters because it fixes how
    // many floats each key has, and so how KeyData may be stepped through.
    if (record->Type != typeA && record->Type != typeB) return nullptr;
    return record;
}

const float* KeyFloats(const MV1_BASE_KEYSET* keySet, int key, int floats)
{
    // The floats count is the stride, so it must match the key set's type. Key 2 of a vector set,
    // with 3 floats per key, starts at float 6.
    return static_cast<const float*>(keySet->KeyData) + static_cast<size_t>(key) * floats;
}

// The key in force at a time and the rate toward the next key (0 at the last key).
struct KEY_AT {
    // A null KeySet marks a failed lookup; Key and Rate mean nothing then.
    const MV1_BASE_KEYSET* KeySet;
    int Key;
    float Rate;
};

KEY_AT KeyAtTime(int handle, int keySet, float time, int typeA, int typeB)
{
    const MV1_BASE_KEYSET* record = KeySetOf(handle, keySet);
    // An empty key set is refused before the search, since there would be no key to return.
    if (record == nullptr || record->Num <= 0) return KEY_AT{};
    float rate = 0.0f;
    int key = MV1_KeySetFindKey(record, time, &rate);
    if (record->Type != typeA && record->Type != typeB) return KEY_AT{};
    // There is no next key to blend toward from the last one, so its value is held whatever rate
    // the search gave.
    if (key >= record->Num - 1) rate = 0.0f;
    return KEY_AT{record, key, rate};
}

// Key k's floats blended toward key k + 1 by the rate.
void LerpKey(const KEY_AT& at, int floats, float* out)
{
    // Blends each float on its own. With a = 2, b = 6 and a rate of 0.25 the result is 0.75 * 2 +
    // 0.25 * 6 = 3.
    const float* a = KeyFloats(at.KeySet, at.Key, floats);
    // The last key is copied out here because reading key + 1 would run past the end of KeyData.
    if (at.Key >= at.KeySet->Num - 1) {
        for (int i = 0; i < floats; i++) out[i] = a[i];
        return;
    }
    const float* b = KeyFloats(at.KeySet, at.Key + 1, floats);
    for (int i = 0; i < floats; i++) out[i] = (1.0f - at.Rate) * a[i] + at.Rate * b[i];
}

// A 4x3 (translation row last) or 3x3 key as a MAT4 with the constant column and row.
MAT4 KeyMatrix(int type, const float* e)
{
    // Starting from identity supplies what the key does not store: the last column (0, 0, 0, 1)
    // and, for a 3x3 key, a zero translation. In a 4x3 key, floats 9 to 11 land in row 3 as the
    // translation.
    MAT4 m = IdentityMat4();
    int rows = type == MV1_ANIMKEY_TYPE_MATRIX4X4C ? 4 : 3;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < 3; c++) m.m[r][c] = e[r * 3 + c];
    }
    return m;
}

float FloatKey(int handle, int keySet, int key, int type)
{
    const MV1_BASE_KEYSET* record = KeyOf(handle, keySet, key, type, type);
    // -1.0f stands for failure but is also a possible key value; MV1GetKeySetDataType and
    // MV1GetKeySetKeyCount let a caller check beforehand.
    return record == nullptr ? -1.0f : *KeyFloats(record, key, 1);
}

} // namespace

// ---- Animation sets.

int MV1GetAnimSetCount(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->Base->AnimSetNum;
}

int MV1FindAnimSetW(int handle, const wchar_t* name)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || name == nullptr) return -1;
    for (int i = 0; i < model->Base->AnimSetNum; i++) {
        const wchar_t* setName = model->Base->AnimSet[i].NameW;
        // Sets without a wide name are skipped rather than compared. With duplicate names the
        // lowest index wins.
        if (setName != nullptr && String_CompareW(setName, name) == 0) return i;
    }
    return -1;
}

int MV1FindAnimSet(int model, const char* name)
{
    // The search runs inside the callback on the converted name, so narrow and wide callers share
    // the same matching rules.
    return CharCode_CallWithWide(name, [model](const wchar_t* wide) { return MV1FindAnimSetW(model, wide); });
}

int MV1FindAnimSetLen(int model, const char* name, size_t nameLength)
{
    return CharCode_CallWithWideLen(name, nameLength,
                                    [model](const wchar_t* wide) { return MV1FindAnimSetW(model, wide); });
}

const char* MV1GetAnimSetName(int model, int set)
{
    const MV1_BASE_ANIMSET* record = SetOf(model, set);
    return record == nullptr ? nullptr : record->Name;
}

const wchar_t* MV1GetAnimSetNameW(int model, int set)
{
    const MV1_BASE_ANIMSET* record = SetOf(model, set);
    return record == nullptr ? nullptr : record->NameW;
}

float MV1GetAnimSetTotalTime(int model, int set)
{
    // The index is checked against this model's base first; the record is then fetched again
    // through the base handle. Failure of either step gives -1.0f.
    if (SetOf(model, set) == nullptr) return -1.0f;
    const MV1_BASE_ANIMSET* record = MV1_GetAnimSetBase(MV1GetBaseHandleOfModel(model), nullptr, set);
    return record == nullptr ? -1.0f : record->MaxTime;
}

int MV1GetAnimSetLoopFlag(int model, int set)
{
    const MV1_BASE_ANIMSET* record = SetOf(model, set);
    if (record == nullptr) return -1;
    // Any nonzero option word is reported as 1, which keeps -1 free for a bad handle or index.
    return record->OptionWord3 != 0 ? 1 : 0;
}

int MV1GetAnimSetAnimCount(int model, int set)
{
    const MV1_BASE_ANIMSET* record = SetOf(model, set);
    return record == nullptr ? -1 : record->AnimNum;
}

int MV1GetAnimTargetFrame(int model, int set, int anim)
{
    const MV1_BASE_ANIM* record = AnimOf(model, set, anim);
    return record == nullptr ? -1 : record->TargetFrameIndex;
}

const char* MV1GetAnimTargetFrameName(int model, int set, int anim)
{
    const MV1_BASE_ANIM* record = AnimOf(model, set, anim);
    // An animation may have no target frame record, which gives null just as a bad index does.
    // MV1GetAnimTargetFrame still returns the stored index in that case.
    return record == nullptr || record->TargetFrame == nullptr ? nullptr : record->TargetFrame->Name;
}

const wchar_t* MV1GetAnimTargetFrameNameW(int model, int set, int anim)
{
    const MV1_BASE_ANIM* record = AnimOf(model, set, anim);
    return record == nullptr || record->TargetFrame == nullptr ? nullptr : record->TargetFrame->NameW;
}

int MV1GetAnimKeySetCount(int model, int set, int anim)
{
    const MV1_BASE_ANIM* record = AnimOf(model, set, anim);
    return record == nullptr ? -1 : record->KeySetNum;
}

int MV1GetAnimKeySet(int handle, int set, int anim, int n)
{
    const MV1_BASE_ANIM* record = AnimOf(handle, set, anim);
    if (record == nullptr || n < 0 || n >= record->KeySetNum) return -1;
    // The pointer difference turns the animation's n-th key set into an index in the base-wide
    // array, the number the key set functions take. If the animation's first key set is entry 10,
    // n = 2 gives 12. AnimOf has already proved the handle valid, so the second check cannot
    // return null.
    return static_cast<int>(&record->KeySet[n] - MV1_CheckModelHandle(handle)->Base->AnimKeySet);
}

// The set's key bytes plus its set, animation and key-set records.
int MV1GetAnimSetDataSize(int handle, const wchar_t* name, int set)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // The index is only range-checked when no name is given; with a name, the lookup below decides
    // whether the set exists.
    if (name == nullptr && (set < 0 || set >= model->Base->AnimSetNum)) return -1;
    const MV1_BASE_ANIMSET* record = MV1_GetAnimSetBase(model->BaseHandle, name, set);
    if (record == nullptr) return -1;
    int keySets = 0;
    // Key sets hang off the animations, so their number has to be summed. Two animations with 3
    // and 2 key sets add one set record, two animation records and five key set records to the key
    // bytes.
    for (int i = 0; i < record->AnimNum; i++) keySets += record->Anim[i].KeySetNum;
    return record->KeyDataSize + MV1_ANIMSET_RECORD_BYTES + MV1_ANIM_RECORD_BYTES * record->AnimNum +
           MV1_KEYSET_RECORD_BYTES * keySets;
}

// Names of a fresh set point into the base's string blocks and are never freed; a rename owns both.
int MV1SetAnimSetNameW(int model, int set, const wchar_t* name)
{
    MV1_BASE_ANIMSET* record = SetOf(model, set);
    if (record == nullptr || name == nullptr) return -1;
    // Only names from an earlier rename are freed. Without this test the first rename would free
    // memory inside the base's string blocks.
    if (record->NameOwnBlock) {
        Memory_Free(record->Name);
        Memory_Free(record->NameW);
    }
    // Both pointers are cleared so that nothing refers to the old blocks should a duplication
    // fail. The ownership flag is set before the copies so the next rename frees whatever was
    // allocated.
    record->Name = nullptr;
    record->NameW = nullptr;
    record->NameOwnBlock = 1;
    // The two copies are separate statements so that the narrow one is still attempted when the
    // wide one fails. Both must succeed for a return of 0.
    bool wide = MV1_DupStringW(name, &record->NameW);
    bool narrow = MV1_DupStringWToA(name, &record->Name);
    return wide && narrow ? 0 : -1;
}

int MV1SetAnimSetName(int model, int set, const char* name)
{
    return CharCode_CallWithWide(name, [model, set](const wchar_t* wide) { return MV1SetAnimSetNameW(model, set, wide); });
}

int MV1SetAnimSetNameLen(int model, int set, const char* name, size_t nameLength)
{
    return CharCode_CallWithWideLen(
        name, nameLength, [model, set](const wchar_t* wide) { return MV1SetAnimSetNameW(model, set, wide); });
}

// ---- Attachments.

int MV1GetAttachedAnimSetIndex(int model, int attach)
{
    ATTACHED a = Attachment(model, attach);
    return a.Slot == nullptr ? -1 : a.Slot->AnimSetIndex;
}

float MV1GetAttachedAnimTime(int model, int attach)
{
    ATTACHED a = Attachment(model, attach);
    return a.Slot == nullptr ? -1.0f : a.Slot->Anim->Time;
}

float MV1GetAttachedAnimTotalTime(int model, int attach)
{
    ATTACHED a = Attachment(model, attach);
    return a.Slot == nullptr ? -1.0f : a.Slot->Anim->AnimSet->MaxTime;
}

float MV1GetAttachedAnimFrameTime(int model, int attach, int frame)
{
    ATTACHED a = Attachment(model, attach);
    if (!ValidFrame(a, frame)) return -1.0f;
    const MV1_ATTACH_FRAME_SLOT* slot = FrameSlot(a, frame);
    // A frame with its own time ignores the attachment's time, so the two can differ until the
    // override is removed with a negative time.
    return slot->OwnTimeOn ? slot->OwnTime : a.Slot->Anim->Time;
}

float MV1GetAttachedAnimBlend(int model, int attach)
{
    ATTACHED a = Attachment(model, attach);
    // Frame 0 stands for the whole attachment. MV1SetAttachedAnimBlend gives all frames one rate,
    // but after a per-frame change this reports only what frame 0 holds. A model without frames
    // gives -1.0f.
    if (!ValidFrame(a, 0)) return -1.0f;
    return FrameSlot(a, 0)->BlendRate;
}

float MV1GetAttachedAnimFrameBlend(int model, int attach, int frame)
{
    ATTACHED a = Attachment(model, attach);
    return ValidFrame(a, frame) ? FrameSlot(a, frame)->BlendRate : -1.0f;
}

int MV1GetAttachedAnimShapeFlag(int model, int attach)
{
    ATTACHED a = Attachment(model, attach);
    if (a.Slot == nullptr) return -1;
    // The slot stores the switch inverted, as shapes off, so it is flipped back for the caller.
    return a.Slot->ShapesOff ? 0 : 1;
}

int MV1GetAttachedAnimTargetFrameCount(int model, int attach)
{
    ATTACHED a = Attachment(model, attach);
    return a.Slot == nullptr ? -1 : a.Slot->BoundFrameNum;
}

int MV1GetAttachedAnimTargetFrame(int model, int attach, int n)
{
    ATTACHED a = Attachment(model, attach);
    if (a.Slot == nullptr || n < 0 || n >= a.Slot->BoundFrameNum) return -1;
    for (int f = 0; f < a.Model->Base->FrameNum; f++) {
        // Because of the short circuit, n only counts down on frames the attachment drives. If
        // those are frames 1, 4 and 6 and n is 1, frame 1 lowers it to 0 and frame 4 is returned.
        if (FrameSlot(a, f)->Used && n-- == 0) return f;
    }
    return -1;
}

int MV1GetAttachedAnimFrameAnim(int model, int attach, int frame)
{
    ATTACHED a = Attachment(model, attach);
    if (!ValidFrame(a, frame)) return -1;
    const MV1_ATTACH_FRAME_SLOT* slot = FrameSlot(a, frame);
    if (!slot->Used || slot->State == nullptr) return -1;
    // The distance from the set's first animation is the index within the set, which
    // MV1GetAnimTargetFrame and its neighbours accept together with the set index.
    return static_cast<int>(slot->State->BaseAnim - a.Slot->Anim->AnimSet->Anim);
}

MAT4 MV1GetAttachedAnimFrameLocalMatrix(int model, int attach, int frame)
{
    ATTACHED a = Attachment(model, attach);
    // Two outcomes are kept apart: a bad handle, attachment or frame gives a matrix filled with
    // -1, while a valid frame that the attachment does not drive gives identity.
    if (!ValidFrame(a, frame)) return BadMat4();
    const MATRIX4X4CT_F* local = AttachedLocal(a, frame);
    if (local == nullptr) return IdentityMat4();
    MAT4 out;
    Matrix4X4CTF_ToMat4(&out, local);
    return out;
}

VEC3 MV1GetAttachedAnimFrameLocalPosition(int model, int attach, int frame)
{
    ATTACHED a = Attachment(model, attach);
    if (!ValidFrame(a, frame)) return BAD_VEC3;
    const MATRIX4X4CT_F* local = AttachedLocal(a, frame);
    if (local == nullptr) return VEC3{0.0f, 0.0f, 0.0f};
    // The internal matrix keeps the translation in its fourth column, unlike MAT4 keys, which hold
    // it in the last row. A frame that is not driven gives the zero vector, matching the identity
    // matrix above.
    return VEC3{local->m[0][3], local->m[1][3], local->m[2][3]};
}

// Every call marks the attachment out of date, also with the time it already has.
int MV1SetAttachedAnimTime(int model, int attach, float time)
{
    ATTACHED a = Attachment(model, attach);
    if (a.Slot == nullptr) return -1;
    // The flags are cleared from the inside out: this attachment, the model's animation as a
    // whole, then the frame matrices. MatrixValid is the one AttachedLocal tests, so without it a
    // later read would return the old pose.
    a.Slot->Anim->Evaluated = 0;
    a.Model->AnimEvaluated = 0;
    a.Model->MatrixValid = 0;
    return MV1_ApplyAttachedAnimTime(a.Model, attach, a.Slot->Anim, time);
}

// A frame's own time re-seeks the keys and marks the attachment out of date so the next matrix
// update evaluates it at the new time.
int MV1SetAttachedAnimFrameTime(int model, int attach, int frame, float time, int withDescendants)
{
    ATTACHED a = Attachment(model, attach);
    if (!ValidFrame(a, frame)) return -1;
    bool changed = false;
    int end = SubtreeEnd(a, frame, withDescendants);
    for (int f = frame; f < end; f++) {
        MV1_ATTACH_FRAME_SLOT* slot = FrameSlot(a, f);
        // A negative time removes the override, so the frame follows the attachment's time again.
        // OwnTime keeps its old number but is not read while OwnTimeOn is 0.
        if (time < 0.0f) {
            // The flag is read before it is cleared, and an earlier change in the subtree is kept,
            // so one affected frame is enough to make the whole call count as a change.
            changed = changed || slot->OwnTimeOn;
            slot->OwnTimeOn = 0;
        } else if (!slot->OwnTimeOn || !(slot->OwnTime == time)) {
            slot->OwnTimeOn = 1;
            slot->OwnTime = time;
            changed = true;
        }
    }
    // With no frame altered, the key search and the next evaluation are both spared.
    if (!changed) return 0;
    MV1_SeekAttachedAnimKeys(a.Model, attach, a.Slot->Anim, 1);
    a.Slot->Anim->Evaluated = 0;
    a.Model->AnimEvaluated = 0;
    a.Model->MatrixValid = 0;
    return 0;
}

int MV1SetAttachedAnimBlend(int model, int attach, float rate)
{
    ATTACHED a = Attachment(model, attach);
    if (a.Slot == nullptr) return -1;
    // Overwrites the rate of each frame, including rates set one by one through
    // MV1SetAttachedAnimFrameBlend. The rate is stored as given, without clamping.
    for (int f = 0; f < a.Model->Base->FrameNum; f++) FrameSlot(a, f)->BlendRate = rate;
    // A new rate affects all frames at once, so the whole flag block is filled instead of raising
    // a change link per frame. Shapes are weighted too, hence the marking below.
    Memory_Fill(a.Model->MatrixFlags, 0xFF, static_cast<size_t>(a.Model->MatrixFlagsSize));
    a.Model->MatrixValid = 0;
    MarkShapedFrames(a.Model);
    return 0;
}

int MV1SetAttachedAnimFrameBlend(int model, int attach, int frame, float rate, int withDescendants)
{
    ATTACHED a = Attachment(model, attach);
    if (!ValidFrame(a, frame)) return -1;
    if (Memory_Compare(&FrameSlot(a, frame)->BlendRate, &rate, sizeof rate) == 0) return 0;
    int end = SubtreeEnd(a, frame, withDescendants);
    for (int f = frame; f < end; f++) FrameSlot(a, f)->BlendRate = rate;
    a.Model->MatrixValid = 0;
    MV1_SetChangeFlags(&a.Model->Frames[frame].MatrixChange);
    return 0;
}

int MV1SetAttachedAnimShapeFlag(int model, int attach, int flag)
{
    ATTACHED a = Attachment(model, attach);
    if (a.Slot == nullptr) return -1;
    // Any nonzero flag means on, so 1 and 5 store the same value and switching between them is not
    // a change.
    uint8_t off = flag == 0 ? 1 : 0;
    if (a.Slot->ShapesOff == off) return 0;
    a.Slot->ShapesOff = off;
    // Only shapes depend on this switch, so the matrices stay valid and no matrix flag is touched.
    MarkShapedFrames(a.Model);
    return 0;
}

// ---- Key sets.

int MV1GetKeySetCount(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->Base->AnimKeySetNum;
}

int MV1GetKeySetDataType(int model, int keySet)
{
    const MV1_BASE_KEYSET* record = KeySetOf(model, keySet);
    // Type is the field KeyOf and KeyAtTime test; it decides the float count per key and so which
    // value getter works on the set. MV1GetKeySetTargetType reports the separate DataType field.
    return record == nullptr ? -1 : record->Type;
}

int MV1GetKeySetTargetType(int model, int keySet)
{
    const MV1_BASE_KEYSET* record = KeySetOf(model, keySet);
    return record == nullptr ? -1 : record->DataType;
}

int MV1GetKeySetTimeType(int model, int keySet)
{
    const MV1_BASE_KEYSET* record = KeySetOf(model, keySet);
    return record == nullptr ? -1 : record->TimeType;
}

int MV1GetKeySetKeyCount(int model, int keySet)
{
    const MV1_BASE_KEYSET* record = KeySetOf(model, keySet);
    return record == nullptr ? -1 : record->Num;
}

float MV1GetAnimKeyTime(int model, int keySet, int key)
{
    const MV1_BASE_KEYSET* record = KeySetOf(model, keySet);
    if (record == nullptr || key < 0 || key >= record->Num) return -1.0f;
    // Only time type 1 has a stored time per key; the others are evenly spaced and computed. With
    // a StartTime of 10 and a UnitTime of 0.5, key 4 is at 12.
    return record->TimeType == 1 ? record->KeyTime[key] : record->StartTime + record->UnitTime * key;
}

int MV1GetAnimKeyIndexAtTime(int model, int keySet, float time)
{
    const MV1_BASE_KEYSET* record = KeySetOf(model, keySet);
    if (record == nullptr || record->Num <= 0) return -1;
    // The search needs somewhere to write the rate, but only the key index is wanted here.
    float rate;
    return MV1_KeySetFindKey(record, time, &rate);
}

float MV1GetAnimKeyValueFloat(int model, int keySet, int key)
{
    // Stepped and linear floats have separate getters, and each refuses the other's type with
    // -1.0f.
    return FloatKey(model, keySet, key, MV1_ANIMKEY_TYPE_FLAT);
}

float MV1GetAnimKeyValueFloatLinear(int model, int keySet, int key)
{
    return FloatKey(model, keySet, key, MV1_ANIMKEY_TYPE_LINEAR);
}

// Stepped keys never blend: the value of the key in force.
float MV1GetAnimKeyValueFloatAtTime(int model, int keySet, float time)
{
    KEY_AT at = KeyAtTime(model, keySet, time, MV1_ANIMKEY_TYPE_FLAT, MV1_ANIMKEY_TYPE_FLAT);
    return at.KeySet == nullptr ? -1.0f : *KeyFloats(at.KeySet, at.Key, 1);
}

float MV1GetAnimKeyValueFloatLinearAtTime(int model, int keySet, float time)
{
    KEY_AT at = KeyAtTime(model, keySet, time, MV1_ANIMKEY_TYPE_LINEAR, MV1_ANIMKEY_TYPE_LINEAR);
    if (at.KeySet == nullptr) return -1.0f;
    float v;
    LerpKey(at, 1, &v);
    return v;
}

MAT4 MV1GetAnimKeyValueMatrix(int model, int keySet, int key)
{
    const MV1_BASE_KEYSET* record = KeyOf(model, keySet, key, MV1_ANIMKEY_TYPE_MATRIX4X4C, MV1_ANIMKEY_TYPE_MATRIX3X3);
    if (record == nullptr) return BadMat4();
    // The stride depends on the type found: 12 floats for a 4x3 key, 9 for a 3x3 one. A fixed
    // stride would misread every key after the first in the other kind.
    return KeyMatrix(record->Type, KeyFloats(record, key, record->Type == MV1_ANIMKEY_TYPE_MATRIX4X4C ? 12 : 9));
}

MAT4 MV1GetAnimKeyValueMatrixAtTime(int model, int keySet, float time)
{
    KEY_AT at = KeyAtTime(model, keySet, time, MV1_ANIMKEY_TYPE_MATRIX4X4C, MV1_ANIMKEY_TYPE_MATRIX3X3);
    if (at.KeySet == nullptr) return BadMat4();
    // Sized for the larger layout. A 3x3 key fills only the first 9 floats, and KeyMatrix reads no
    // more than that for its type. The elements are blended one by one, so a matrix between two
    // rotations is not itself an exact rotation.
    float e[12];
    LerpKey(at, at.KeySet->Type == MV1_ANIMKEY_TYPE_MATRIX4X4C ? 12 : 9, e);
    return KeyMatrix(at.KeySet->Type, e);
}

VEC4 MV1GetAnimKeyValueQuaternion(int model, int keySet, int key)
{
    const MV1_BASE_KEYSET* record =
        KeyOf(model, keySet, key, MV1_ANIMKEY_TYPE_QUATERNION_X, MV1_ANIMKEY_TYPE_QUATERNION_VMD);
    if (record == nullptr) return BAD_VEC4;
    const float* q = KeyFloats(record, key, 4);
    return VEC4{q[0], q[1], q[2], q[3]};
}

VEC4 MV1GetAnimKeyValueQuaternionAtTime(int model, int keySet, float time)
{
    KEY_AT at = KeyAtTime(model, keySet, time, MV1_ANIMKEY_TYPE_QUATERNION_X, MV1_ANIMKEY_TYPE_QUATERNION_VMD);
    if (at.KeySet == nullptr) return BAD_VEC4;
    const float* a = KeyFloats(at.KeySet, at.Key, 4);
    VEC4 first = {a[0], a[1], a[2], a[3]};
    // The last key has no successor to interpolate with, so its value is returned unchanged and
    // nothing past the key data is read.
    if (at.Key >= at.KeySet->Num - 1) return first;
    const float* b = KeyFloats(at.KeySet, at.Key + 1, 4);
    VEC4 second = {b[0], b[1], b[2], b[3]}, out;
    // Quaternions go through the spherical interpolation instead of LerpKey, since blending the
    // four components separately would not keep unit length.
    MV1_QuaternionSlerp(&first, &second, at.Rate, &out);
    return out;
}

VEC3 MV1GetAnimKeyValueVector(int model, int keySet, int key)
{
    const MV1_BASE_KEYSET* record = KeyOf(model, keySet, key, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_TYPE_VECTOR);
    if (record == nullptr) return BAD_VEC3;
    const float* v = KeyFloats(record, key, 3);
    return VEC3{v[0], v[1], v[2]};
}

VEC3 MV1GetAnimKeyValueVectorAtTime(int model, int keySet, float time)
{
    KEY_AT at = KeyAtTime(model, keySet, time, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_TYPE_VECTOR);
    // A wrong key type, an empty set and a bad index all end here with the same failure value.
    if (at.KeySet == nullptr) return BAD_VEC3;
    float v[3];
    LerpKey(at, 3, v);
    return VEC3{v[0], v[1], v[2]};
}

} // namespace Harvo
