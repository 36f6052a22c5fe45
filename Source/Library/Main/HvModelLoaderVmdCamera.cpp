// VMD camera keys as an animation of a camera frame (one key per whole frame,
// the VMD curves applied here so playback blends neighbours linearly), and a
// VMD file loaded alone as a model whose only content is its camera
// animation. No state.
// Calls: HvModelLoaderBake, HvModelLoaderVMD, HvModelMemChain,
// HvModelReadBuild, HvModelReadConvert.
#include "HvModelLoader.h"

#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"

namespace Harvo {

namespace {

const int CAMERA_VALUE_TYPE = 20; // a plain value of the camera, not a frame transform
const int CAMERA_KEY_BYTES = 56;  // 12 + 12 + 4 + 4 + 4 value bytes and five times

// One row per key set. The three texts are the messages for failing to add the set, its times and
// its values.
struct CAMERA_SET {
    int Type;
    int DataType;
    int ValueBytes;
    const wchar_t* Added;
    const wchar_t* Times;
    const wchar_t* Values;
};

// The row order is fixed by CAMERA_KEYS::Put: position, rotation, distance, view angle,
// perspective. ValueBytes must match the type Put writes there. Perspective is a switch, so its
// type is flat and it is not blended.
const CAMERA_SET CAMERA_SETS[5] = {
    {MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, 12, L" アニメーションカメラ座標キーセットの追加に失敗しました\n",
     L" カメラ座標アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n",
     L" カメラ座標アニメーションキーを格納するメモリ領域の確保に失敗しました\n"},
    {MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_ROTATE, 12, L" アニメーションカメラ回転キーセットの追加に失敗しました\n",
     L"カメラ回転アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n",
     L" カメラ回転アニメーションキーを格納するメモリ領域の確保に失敗しました\n"},
    {MV1_ANIMKEY_TYPE_LINEAR, CAMERA_VALUE_TYPE, 4, L" アニメーションカメラ距離キーセットの追加に失敗しました\n",
     L"カメラ距離アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n",
     L" カメラ距離アニメーションキーを格納するメモリ領域の確保に失敗しました\n"},
    {MV1_ANIMKEY_TYPE_LINEAR, CAMERA_VALUE_TYPE, 4, L" アニメーションカメラ距離キーセットの追加に失敗しました\n",
     L"カメラ視野角アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n",
     L" カメラ視野角アニメーションキーを格納するメモリ領域の確保に失敗しました\n"},
    {MV1_ANIMKEY_TYPE_FLAT, CAMERA_VALUE_TYPE, 4, L" アニメーションカメラ距離キーセットの追加に失敗しました\n",
     L"カメラ射影アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n",
     L" カメラ射影アニメーションキーを格納するメモリ領域の確保に失敗しました\n"},
};

// Each text starts with the blank after the colon, except the key-time messages other than the position's.
int Fail(const wchar_t* text)
{
    Log_AddFormatW(L"VMD Load Error :%s", text);
    return -1;
}

// Passes the stored x1, y1, x2, y2 in the evaluator's order x1, x2, y1, y2. Curves 0 to 2 belong
// to the position's axes, 3 to the rotation, 4 to the distance and 5 to the view angle.
float Eased(const VMD_READ_CAMERA_KEY_INFO* key, int curve, float rate)
{
    float out = rate;
    const float* c = key->Curve[curve];
    MV1_VMD_EvalBezierCurve(&key->Linear[curve], &rate, &out, &c[0], &c[2], &c[1], &c[3]);
    return out;
}

float Blend(float from, float to, float rate)
{
    return from + (to - from) * rate;
}

// The five key sets' arrays, written one key at a time.
struct CAMERA_KEYS {
    MV1_READ_KEYSET* Set[5];
    uint32_t Next;
    uint32_t Num;
    void Put(float time, VEC3 position, VEC3 rotation, float distance, float viewAngle, float projection)
    {
        // The arrays hold Num entries; a key beyond them is dropped.
        if (Next >= Num) return;
        // The same time goes into all five sets, each of which has its own time array.
        for (MV1_READ_KEYSET* s : Set) s->KeyTime[Next] = time;
        static_cast<VEC3*>(Set[0]->KeyData)[Next] = position;
        static_cast<VEC3*>(Set[1]->KeyData)[Next] = rotation;
        static_cast<float*>(Set[2]->KeyData)[Next] = distance;
        static_cast<float*>(Set[3]->KeyData)[Next] = viewAngle;
        static_cast<float*>(Set[4]->KeyData)[Next] = projection;
        Next++;
    }
    void PutStored(const VMD_READ_CAMERA_KEY_INFO* k)
    {
        Put(static_cast<float>(k->Frame), k->Position, k->Rotation, k->Distance, static_cast<float>(k->ViewAngle),
            static_cast<float>(k->Perspective));
    }
};

} // namespace

// Returns 0 also when there is no camera, leaving the model untouched, and -1 after a logged
// failure. What was added before a failure stays in the model, for its owner to release.
int MV1_VMD_SetupCameraAnimation(const VMD_READ_INFO* info, MV1_READ_MODEL* model, const wchar_t* frameName,
                                 MV1_READ_ANIMSET* set)
{
    const VMD_READ_CAMERA_INFO* camera = info->Camera;
    if (camera == nullptr || camera->FirstKey == nullptr) return 0;
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrameW(model, frameName, nullptr);
    if (frame == nullptr) return Fail(L" カメラ用フレームオブジェクトの追加に失敗しました\n");
    MV1_READ_ANIM* anim = MV1_ReadModel_AddAnim(model, set);
    if (anim == nullptr) return Fail(L" カメラ用アニメーションの追加に失敗しました\n");
    anim->TargetFrameIndex = frame->Index;
    anim->MaxTime = static_cast<float>(camera->MaxFrame);
    CAMERA_KEYS keys = {};
    // Both ends count: frames 10 to 40 make 31 keys.
    keys.Num = camera->MaxFrame - camera->MinFrame + 1;
    // A span over the whole 32-bit range would wrap to 0. The upper bound, 38347922 keys, keeps
    // the byte total added to KeyDataSize within an int.
    if (camera->MaxFrame < camera->MinFrame || keys.Num == 0 || keys.Num > 0x7FFFFFFFu / CAMERA_KEY_BYTES) {
        return Fail(L" カメラ用アニメーションの追加に失敗しました\n");
    }
    for (int s = 0; s < 5; s++) {
        MV1_READ_KEYSET* k = MV1_ReadModel_AddKeySet(model, anim);
        if (k == nullptr) return Fail(CAMERA_SETS[s].Added);
        k->Type = CAMERA_SETS[s].Type;
        k->DataType = CAMERA_SETS[s].DataType;
        k->TimeType = 1; // one explicit time per key
        k->TotalTime = static_cast<float>(camera->MaxFrame);
        k->Num = static_cast<int>(keys.Num);
        keys.Set[s] = k;
    }
    // The arrays come from the model's memory chain, so the failure returns free nothing
    // themselves.
    for (int s = 0; s < 5; s++) {
        MV1_READ_KEYSET* k = keys.Set[s];
        k->KeyTime = static_cast<float*>(MV1_MemChainAlloc(sizeof(float) * keys.Num, &model->MemChain, HV_HERE));
        if (k->KeyTime == nullptr) return Fail(CAMERA_SETS[s].Times);
        k->KeyData = MV1_MemChainAlloc(static_cast<size_t>(CAMERA_SETS[s].ValueBytes) * keys.Num, &model->MemChain, HV_HERE);
        if (k->KeyData == nullptr) return Fail(CAMERA_SETS[s].Values);
    }
    model->KeyDataSize += static_cast<int>(keys.Num) * CAMERA_KEY_BYTES;
    const VMD_READ_CAMERA_KEY_INFO* first = camera->FirstKey;
    // The loop below writes between pairs of keys and would write nothing for a lone key.
    if (first->Next == nullptr) {
        keys.PutStored(first);
        return 0;
    }
    for (const VMD_READ_CAMERA_KEY_INFO* prev = first; prev->Next != nullptr; prev = prev->Next) {
        const VMD_READ_CAMERA_KEY_INFO* next = prev->Next;
        // The end frame is left to the next segment, so no frame is written twice. Keys at 0, 10,
        // 10, 20 give 0 to 9, nothing for the equal pair (hence no division by zero), then 10 to
        // 19 from the second key at 10, and finally 20: 21 keys, as counted.
        for (uint32_t f = prev->Frame; f < next->Frame; f++) {
            float rate = static_cast<float>(f - prev->Frame) / static_cast<float>(next->Frame - prev->Frame);
            // The easing comes from the later key of the pair: its curves describe the way towards
            // it. Between keys at 10 and 30, frame 15 has a rate of 0.25 before easing.
            VEC3 position = {Blend(prev->Position.x, next->Position.x, Eased(next, 0, rate)),
                             Blend(prev->Position.y, next->Position.y, Eased(next, 1, rate)),
                             Blend(prev->Position.z, next->Position.z, Eased(next, 2, rate))};
            // The three angles share one curve, so it is evaluated once.
            float turn = Eased(next, 3, rate);
            VEC3 rotation = {Blend(prev->Rotation.x, next->Rotation.x, turn), Blend(prev->Rotation.y, next->Rotation.y, turn),
                             Blend(prev->Rotation.z, next->Rotation.z, turn)};
            float distance = Blend(prev->Distance, next->Distance, Eased(next, 4, rate));
            // The angles are unsigned, so the difference is read back as signed for a narrowing
            // view: 45 to 30 gives -15 rather than a huge number.
            float angle = static_cast<float>(prev->ViewAngle) +
                          static_cast<float>(static_cast<int32_t>(next->ViewAngle - prev->ViewAngle)) * Eased(next, 5, rate);
            // The earlier key's perspective holds until the next key's frame.
            keys.Put(static_cast<float>(f), position, rotation, distance, angle, static_cast<float>(prev->Perspective));
        }
        // The last key starts no segment, so it is stored directly.
        if (next->Next == nullptr) keys.PutStored(next);
    }
    return 0;
}

// Copies the file names, bakes the motion into a temporary read model and converts that into the
// real one. Returns the model handle, or -1 if a step fails.
int MV1_LoadVmdAsModel(const MV1_LOAD_PARAM* loadParam, int async)
{
    // An image too short for the header is the reader's to refuse, with its message: this is the last loader.
    MV1_READ_MODEL read;
    MV1_ReadModel_Init(&read);
    int handle = -1;
    read.NameCharCode = CHAR_CODE_CP932; // so that the narrow set name "Anim000" is read at all
    read.NoKeySplit = 1;
    read.TranslucentDoubleSided = 1;
    // The steps run in this order and the first failure skips the rest, leaving handle at -1.
    if (MV1_ReadModel_CopyFileNames(&read, loadParam) == 0 &&
        MV1_PMD_BakeVmdMotion(0, &read, loadParam->FileImage, loadParam->FileSize, "Anim000", 0, 0, nullptr, 0, nullptr,
                              nullptr, loadParam->VmdBakeDoubleRate == 1) == 0) {
        handle = MV1_ReadModel_ConvertToModelBase(loadParam, &read, loadParam->Directory, loadParam->FileCallbacks, async);
    }
    // Reached on success and failure alike, as the read model is only an intermediate.
    MV1_ReadModel_Terminate(&read);
    return handle < 0 ? -1 : handle;
}

} // namespace Harvo
