// VMD motion reader: bone, morph and camera keys of a VMD image read into
// one block per kind, grouped by name into nodes whose key lists ascend by
// frame, with the key curves stored ready for evaluation; and the curve and
// rotation helpers the motion code shares; and the search for the motion
// files beside a model, with the options their names carry. Every count is
// checked against the image. No state.
// Calls: HvFile.
#include "HvModelLoader.h"

#include "HvChar.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvUseCLib.h"

#include <cstring>

namespace Harvo {

namespace {

// The text has 25 characters; the array also holds the terminating zero.
const char VMD_HEADER[] = "Vocaloid Motion Data 0002";
// The 25 characters and the zero after them, so an image whose text runs on past "0002" is
// refused.
const size_t HEADER_COMPARE = 26;
// The bone key count sits here. The bytes between the compared text and this offset are never
// looked at.
const size_t BONE_KEYS_AT = 50;
// 15 name bytes, 4 of frame, 12 of position, 16 of rotation and 64 of curve table.
const uint32_t BONE_KEY_BYTES = 111;
// 15 name bytes, 4 of frame and 4 of weight.
const uint32_t MORPH_KEY_BYTES = 23;
// 4 bytes each of frame and distance, 12 each of position and rotation, 24 of curves (six times
// four), 4 of view angle and 1 of perspective.
const uint32_t CAMERA_KEY_BYTES = 61;
const float HALF_PI = 1.5707963f;

// Frees every block read so far before returning, so a reader can leave with return Fail(...) at
// any point and needs no cleanup of its own. The message is itself the format string and must hold
// no percent sign.
bool Fail(VMD_READ_INFO* info, const wchar_t* message)
{
    Log_AddFormatW(message);
    MV1_VMD_TerminateReadData(info);
    return false;
}

// A curve byte as a signed value over 127, times the 3 of the cubic form.
float CurveValue(uint8_t byte)
{
    // For example 127 gives 3, 20 gives about 0.472 and 0 gives 0; bytes from 128 up come out
    // negative, 255 as about -0.024.
    return static_cast<float>(static_cast<int8_t>(byte)) / 127.0f * 3.0f;
}

// Both control points on the diagonal make the curve a straight line, which is flagged so that the
// evaluator can skip its search. The stored order is x1, y1, x2, y2, while MV1_VMD_EvalBezierCurve
// takes both x values first.
void SetCurve(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, int* linear, float* curve)
{
    *linear = x1 == y1 && x2 == y2;
    curve[0] = CurveValue(x1);
    curve[1] = CurveValue(y1);
    curve[2] = CurveValue(x2);
    curve[3] = CurveValue(y2);
}

// The node of a name among the first count of the table (all 15 bytes compared), a new one when none matches.
template <typename NODE> NODE* FindNode(NODE* table, uint32_t* count, const uint8_t* name)
{
    for (uint32_t i = 0; i < *count; i++) {
        // Bytes after a name's terminating zero count too: two names that read alike but differ in
        // their padding get separate nodes.
        if (std::memcmp(table[i].Name, name, 15) == 0) return &table[i];
    }
    // The table never grows or moves. Node pointers therefore stay valid while keys are read, and
    // a node's index can select its entry in the tail array.
    if (*count >= static_cast<uint32_t>(VMD_MAX_NODES)) return nullptr;
    NODE* node = &table[(*count)++];
    // ReadAll allocates the table without zeroing it, so each node is cleared only when it is
    // handed out.
    std::memset(node, 0, sizeof *node);
    // Starts at the top of the range so that the first key's frame replaces it; MaxFrame starts at
    // 0 for the same reason.
    node->MinFrame = 0xFFFFFFFF;
    std::memcpy(node->Name, name, 15);
    return node;
}

// Inserts a key after every key of an equal or lower frame; last is the list's tail, which ascending files
// reach at once.
template <typename SET, typename KEY> void InsertKey(SET* set, KEY* key, KEY** last)
{
    KEY* at = set->FirstKey;
    // With frames 0, 10, 20 each key goes straight to the tail. A 5 arriving after 0, 10 is below
    // the tail, so the walk starts at the head and stops at 10. Keys of equal frame keep their
    // file order.
    if (*last != nullptr && (*last)->Frame <= key->Frame) at = nullptr;
    while (at != nullptr && at->Frame <= key->Frame) at = at->Next;
    // Null here means an empty list or a key not below the tail; a walk from the head always stops
    // at a later key. Next needs no write, as the key comes from a zero-filled block.
    if (at == nullptr) {
        key->Prev = *last;
        if (*last != nullptr) (*last)->Next = key;
        else set->FirstKey = key;
        *last = key;
    } else {
        // The new key goes before a later one, so the tail stays as it is.
        key->Next = at;
        key->Prev = at->Prev;
        if (at->Prev != nullptr) at->Prev->Next = key;
        else set->FirstKey = key;
        at->Prev = key;
    }
    set->KeyCount++;
    if (key->Frame > set->MaxFrame) set->MaxFrame = key->Frame;
    if (key->Frame < set->MinFrame) set->MinFrame = key->Frame;
}

// The file bytes of count keys (null when the image is shorter) and a zero-filled block for them.
template <typename KEY> KEY* KeyBlock(MV1_FILE_CURSOR* in, uint32_t count, uint32_t bytes, const uint8_t** keys)
{
    *keys = MV1_CursorTake(in, static_cast<uint64_t>(count) * bytes);
    // The caller tells the two failures apart by keys: null means the image is too short, set with
    // a null result means the allocation failed. It must therefore test keys first.
    if (*keys == nullptr) return nullptr;
    return static_cast<KEY*>(Memory_AllocZero(sizeof(KEY) * static_cast<uint64_t>(count), HV_HERE));
}

// The record's offsets are name 0, frame 15, position 19, rotation 31 and curve table 47. The name
// is left to FindNode.
void FillBoneKey(VMD_READ_KEY_INFO* key, const uint8_t* f)
{
    key->Frame = Bytes_ReadLE32(f + 15);
    key->Position = MV1_ReadLEVec3(f + 19);
    key->Quaternion = VEC4{Bytes_ReadLEFloat(f + 31), Bytes_ReadLEFloat(f + 35), Bytes_ReadLEFloat(f + 39),
                           Bytes_ReadLEFloat(f + 43)};
    // A zero rotation has no axis; the rest rotation stands in for it.
    const VEC4& q = key->Quaternion;
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) key->Quaternion = VEC4{0, 0, 0, 1};
    const uint8_t* table = f + 47;
    for (int c = 0; c < 4; c++) {
        // Row c holds curve c at columns 0, 4, 8 and 12, as x1, y1, x2, y2. Curve 1, for instance,
        // uses table bytes 16, 20, 24 and 28.
        const uint8_t* row = table + 16 * c;
        SetCurve(row[0], row[4], row[8], row[12], &key->Linear[c], key->Curve[c]);
    }
    // Bytes 2 and 3 of the first row are not among those the curves are taken from, so the pair
    // 99, 15 can mark physics as off without altering a curve.
    key->PhysicsOff = table[2] == 99 && table[3] == 15;
}

// Camera records carry no name, so the frame number comes first.
void FillCameraKey(VMD_READ_CAMERA_KEY_INFO* key, const uint8_t* f)
{
    key->Frame = Bytes_ReadLE32(f);
    key->Distance = Bytes_ReadLEFloat(f + 4);
    key->Position = MV1_ReadLEVec3(f + 8);
    key->Rotation = MV1_ReadLEVec3(f + 20);
    for (int c = 0; c < 6; c++) {
        const uint8_t* g = f + 32 + 4 * c;
        // Here the file keeps both x values before both y values. Swapping the middle two gives
        // SetCurve its order, and the result has the same layout as a bone curve.
        SetCurve(g[0], g[2], g[1], g[3], &key->Linear[c], key->Curve[c]);
    }
    key->ViewAngle = Bytes_ReadLE32(f + 56);
    key->Perspective = f[60];
}

// last has one tail per node, indexed like info->Node, and must be all null on entry.
bool ReadBoneKeys(VMD_READ_INFO* info, MV1_FILE_CURSOR* in, VMD_READ_KEY_INFO** last)
{
    uint32_t count = MV1_CursorU32(in);
    const uint8_t* keys = nullptr;
    if (in->Short) return Fail(info, L"VMD Load Error : ファイルのデータが足りません\n");
    // No keys is a valid section: the block stays null and the cursor stands at the next count. An
    // image that ends before the count is an error instead.
    if (count == 0) return true;
    info->KeyBuffer = KeyBlock<VMD_READ_KEY_INFO>(in, count, BONE_KEY_BYTES, &keys);
    if (keys == nullptr) return Fail(info, L"VMD Load Error : ファイルのデータが足りません\n");
    if (info->KeyBuffer == nullptr) return Fail(info, L"VMD Load Error : アニメーションキーを格納するメモリの確保に失敗しました\n");
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* f = keys + static_cast<size_t>(i) * BONE_KEY_BYTES;
        // A record begins with its name, so the record pointer doubles as the name pointer.
        VMD_READ_NODE_INFO* node = FindNode(info->Node, &info->NodeCount, f);
        if (node == nullptr) return Fail(info, L"VMD Load Error : ボーンの数が多すぎます\n");
        VMD_READ_KEY_INFO* key = &info->KeyBuffer[i];
        FillBoneKey(key, f);
        // Tested before the key is linked, so no frame above the limit reaches a node's MaxFrame.
        if (key->Frame > VMD_MAX_FRAME) return Fail(info, L"VMD Load Error : キーのフレーム番号が大きすぎます\n");
        InsertKey(node, key, &last[node - info->Node]);
    }
    return true;
}

// Works as ReadBoneKeys does, on the morph table and its own key block; the tails must have been
// cleared since the bones used them.
bool ReadMorphKeys(VMD_READ_INFO* info, MV1_FILE_CURSOR* in, VMD_READ_FACE_KEY_INFO** last)
{
    uint32_t count = MV1_CursorU32(in);
    const uint8_t* keys = nullptr;
    if (in->Short) return Fail(info, L"VMD Load Error : ファイルのデータが足りません\n");
    if (count == 0) return true;
    info->FaceKeyBuffer = KeyBlock<VMD_READ_FACE_KEY_INFO>(in, count, MORPH_KEY_BYTES, &keys);
    if (keys == nullptr) return Fail(info, L"VMD Load Error : ファイルのデータが足りません\n");
    if (info->FaceKeyBuffer == nullptr) return Fail(info, L"VMD Load Error : 表情キーを格納するメモリの確保に失敗しました\n");
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* f = keys + static_cast<size_t>(i) * MORPH_KEY_BYTES;
        VMD_READ_FACE_INFO* node = FindNode(info->FaceNode, &info->FaceNodeCount, f);
        if (node == nullptr) return Fail(info, L"VMD Load Error : 表情の数が多すぎます\n");
        VMD_READ_FACE_KEY_INFO* key = &info->FaceKeyBuffer[i];
        key->Frame = Bytes_ReadLE32(f + 15);
        key->Weight = Bytes_ReadLEFloat(f + 19);
        if (key->Frame > VMD_MAX_FRAME) return Fail(info, L"VMD Load Error : キーのフレーム番号が大きすぎます\n");
        InsertKey(node, key, &last[node - info->FaceNode]);
    }
    return true;
}

// There is one camera and thus one list, so a single local tail replaces the name lookup and the
// tail array.
bool ReadCameraKeys(VMD_READ_INFO* info, MV1_FILE_CURSOR* in)
{
    uint32_t count = MV1_CursorU32(in);
    const uint8_t* keys = nullptr;
    if (in->Short) return Fail(info, L"VMD Load Error : ファイルのデータが足りません\n");
    if (count == 0) return true;
    // Allocated only when there are keys, so a null Camera tells later code that the motion has
    // none.
    info->Camera = static_cast<VMD_READ_CAMERA_INFO*>(Memory_AllocZero(sizeof(VMD_READ_CAMERA_INFO), HV_HERE));
    if (info->Camera == nullptr) return Fail(info, L"VMD Load Error : カメラキーセット情報格納用のメモリの確保に失敗しました\n");
    // FindNode does not set up this node, so its starting minimum is set here.
    info->Camera->MinFrame = 0xFFFFFFFF;
    info->CameraKeyBuffer = KeyBlock<VMD_READ_CAMERA_KEY_INFO>(in, count, CAMERA_KEY_BYTES, &keys);
    if (keys == nullptr) return Fail(info, L"VMD Load Error : ファイルのデータが足りません\n");
    if (info->CameraKeyBuffer == nullptr) return Fail(info, L"VMD Load Error : カメラアニメーションキーを格納するメモリの確保に失敗しました\n");
    VMD_READ_CAMERA_KEY_INFO* last = nullptr;
    for (uint32_t i = 0; i < count; i++) {
        VMD_READ_CAMERA_KEY_INFO* key = &info->CameraKeyBuffer[i];
        FillCameraKey(key, keys + static_cast<size_t>(i) * CAMERA_KEY_BYTES);
        if (key->Frame > VMD_MAX_FRAME) return Fail(info, L"VMD Load Error : キーのフレーム番号が大きすぎます\n");
        InsertKey(info->Camera, key, &last);
    }
    return true;
}

// The sections are read in the order they have in the image, since each reader leaves the cursor
// where the next one starts.
bool ReadAll(VMD_READ_INFO* info, MV1_FILE_CURSOR* in, void** tails)
{
    info->Node = static_cast<VMD_READ_NODE_INFO*>(Memory_Alloc(sizeof(VMD_READ_NODE_INFO) * VMD_MAX_NODES, HV_HERE));
    if (info->Node == nullptr) return Fail(info, L"VMD Load Error : ノード情報格納用のメモリの確保に失敗しました\n");
    if (!ReadBoneKeys(info, in, reinterpret_cast<VMD_READ_KEY_INFO**>(tails))) return false;
    info->FaceNode = static_cast<VMD_READ_FACE_INFO*>(Memory_Alloc(sizeof(VMD_READ_FACE_INFO) * VMD_MAX_NODES, HV_HERE));
    if (info->FaceNode == nullptr) return Fail(info, L"VMD Load Error : 表情キーセット情報格納用のメモリの確保に失敗しました\n");
    // Both tables share one tail array. Without this clearing, morph node i would begin with the
    // last key of bone node i and link keys of different types.
    std::memset(tails, 0, sizeof(void*) * VMD_MAX_NODES);
    if (!ReadMorphKeys(info, in, reinterpret_cast<VMD_READ_FACE_KEY_INFO**>(tails))) return false;
    if (!ReadCameraKeys(info, in)) return false;
    // The motion's length is the highest frame over all bones, morphs and the camera.
    for (uint32_t i = 0; i < info->NodeCount; i++) {
        if (info->Node[i].MaxFrame > info->MaxFrame) info->MaxFrame = info->Node[i].MaxFrame;
    }
    for (uint32_t i = 0; i < info->FaceNodeCount; i++) {
        if (info->FaceNode[i].MaxFrame > info->MaxFrame) info->MaxFrame = info->FaceNode[i].MaxFrame;
    }
    if (info->Camera != nullptr && info->Camera->MaxFrame > info->MaxFrame) info->MaxFrame = info->Camera->MaxFrame;
    return true;
}

} // namespace

// Returns 0, or -1 after logging a message. The info is overwritten without freeing anything, so
// it must not still own blocks from an earlier read. On success the caller releases it with
// MV1_VMD_TerminateReadData.
int MV1_VMD_ReadData(VMD_READ_INFO* info, const void* image, int size)
{
    std::memset(info, 0, sizeof *info);
    const uint8_t* data = static_cast<const uint8_t*>(image);
    // The size test comes first and guarantees that the 26 compared bytes exist.
    if (data == nullptr || size < static_cast<int>(BONE_KEYS_AT) || std::memcmp(data, VMD_HEADER, HEADER_COMPARE) != 0) {
        Log_AddFormatW(L"VMD Load Error : 対応していない VMD バージョンです\n");
        return -1;
    }
    MV1_FILE_CURSOR in = {data, static_cast<size_t>(size), BONE_KEYS_AT, false};
    // The tail of every node's list while its keys are read.
    void** tails = static_cast<void**>(Memory_AllocZero(sizeof(void*) * VMD_MAX_NODES, HV_HERE));
    if (tails == nullptr) {
        Log_AddFormatW(L"VMD Load Error : ノード情報格納用のメモリの確保に失敗しました\n");
        return -1;
    }
    bool ok = ReadAll(info, &in, tails);
    // The tails serve only while lists are being built; on failure Fail has already released the
    // info's own blocks.
    Memory_Free(tails);
    return ok ? 0 : -1;
}

// The nodes and keys point into one another across these blocks, so they are released together,
// and a key pointer taken from a list is dead afterwards. Also runs on a partly filled info, whose
// remaining pointers are null.
int MV1_VMD_TerminateReadData(VMD_READ_INFO* info)
{
    void** blocks[6] = {reinterpret_cast<void**>(&info->Node), reinterpret_cast<void**>(&info->FaceNode),
                        reinterpret_cast<void**>(&info->KeyBuffer), reinterpret_cast<void**>(&info->FaceKeyBuffer),
                        reinterpret_cast<void**>(&info->CameraKeyBuffer), reinterpret_cast<void**>(&info->Camera)};
    for (void** block : blocks) {
        Memory_Free(*block);
        *block = nullptr;
    }
    return 0;
}

// The curve runs from (0, 0) to (1, 1). The control values arrive already multiplied by 3, as
// CurveValue makes them, so the cubic's factor 3 does not appear here.
void MV1_VMD_EvalBezierCurve(const int* linear, const float* t, float* result, const float* x1, const float* x2,
                             const float* y1, const float* y2)
{
    if (*linear != 0) {
        *result = *t;
        return;
    }
    // A damped fixed-point search for the curve parameter whose x is t: half the error each step.
    float s = *t, u = 1.0f - s;
    for (int i = 0; i < 32; i++) {
        u = 1.0f - s;
        // With t = 0.5 and both x values 3, the first x is 0.875 and the error 0.375, so s moves
        // from 0.5 to 0.3125. The search ends within 0.0001 of t or after 32 steps.
        float e = u * u * s * *x1 + u * s * s * *x2 + s * s * s - *t;
        if (e > -0.0001f && e < 0.0001f) break;
        s -= e * 0.5f;
    }
    // When the steps run out, s has changed since u was last computed.
    u = 1.0f - s;
    *result = u * u * s * *y1 + u * s * s * *y2 + s * s * s;
}

// Holds only for a rotation plus a translation in row 3; scale or shear would give a wrong
// inverse. The source is copied first, so result may be the same matrix.
void MV1_VMD_InvertRigidMatrix(const MAT4* source, MAT4* result)
{
    const MAT4 m = *source;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) result->m[r][c] = m.m[c][r];
        result->m[r][3] = 0.0f;
    }
    for (int c = 0; c < 3; c++) {
        // The negated translation turned by the inverse rotation: each term is its dot product
        // with a row of the source. Without rotation, (1, 2, 3) becomes (-1, -2, -3).
        result->m[3][c] = -(m.m[3][0] * m.m[c][0] + m.m[3][1] * m.m[c][1] + m.m[3][2] * m.m[c][2]);
    }
    result->m[3][3] = 1.0f;
}

void MV1_VMD_NormalizeQuaternion(VEC4* result, const VEC4* source)
{
    VEC4 q = *source;
    float length = Math_Sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion cannot be scaled to length 1, so it becomes the identity instead of a
    // division by zero.
    if (length == 0.0f) {
        *result = VEC4{0, 0, 0, 1};
        return;
    }
    *result = VEC4{q.x / length, q.y / length, q.z / length, q.w / length};
}

// Angles are in radians and combine as a turn about x, then y, then z. An x of pi alone gives (1,
// 0, 0, 0). MV1_VMD_QuaternionToEuler undoes the same order.
void MV1_VMD_EulerToQuaternion(VEC4* result, const VEC3* angles)
{
    float sx, cx, sy, cy, sz, cz;
    Math_SinCos(angles->x * 0.5f, &sx, &cx);
    Math_SinCos(angles->y * 0.5f, &sy, &cy);
    Math_SinCos(angles->z * 0.5f, &sz, &cz);
    result->x = sx * cy * cz - cx * sy * sz;
    result->y = cx * sy * cz + sx * cy * sz;
    result->z = cx * cy * sz - sx * sy * cz;
    result->w = cx * cy * cz + sx * sy * sz;
}

void MV1_VMD_QuaternionToEuler(VEC3* result, const VEC4* source)
{
    const VEC4 q = *source;
    // Rounding can carry the sine a little past 1; the arc sine takes only -1 to 1.
    float d = 2.0f * (q.w * q.y - q.x * q.z);
    d = d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
    result->y = Math_Asin(d);
    if (result->y > -HALF_PI && result->y < HALF_PI) {
        result->x = Math_Atan2(2.0f * (q.y * q.z + q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        result->z = Math_Atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        return;
    }
    // With y at a quarter turn, x and z turn about the same axis and only their combination is
    // known. z is set to 0 and x takes it all: x - z at the upper end, x + z at the lower, where
    // the arc tangent yields the negated sum.
    result->z = 0.0f;
    float x = Math_Atan2(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    result->x = result->y <= -HALF_PI ? -x : x;
}


namespace {

const int MOTION_NAME_UNITS = 1024;
// One below the int maximum, so that the size, and the size plus the extra byte allocated, both
// fit an int.
const int64_t MAX_MOTION_BYTES = 0x7FFFFFFE;

// The options of a found motion file's name, from after the model name and the number to the first '.'.
void ReadMotionOptions(const wchar_t* p, MV1_VMD_MOTION_OPTIONS* o)
{
    auto end = [](wchar_t c) { return c == 0 || c == L'.'; };
    while (!end(*p)) {
        wchar_t c = *p++;
        if (c == L'L') {
            o->LoopMotionFlag = 1;
        } else if (c == L'N') {
            // Stops before the '.' is consumed, which would let the loop run on into the
            // extension.
            if (end(*p)) break;
            if (*p++ == L'P') o->DisablePhysicsFlag = 1;
        } else if (c == L'G' && *p >= L'0' && *p <= L'9') {
            int number = 0;
            bool tooLarge = false;
            for (; *p >= L'0' && *p <= L'9'; p++) {
                number = number * 10 + (*p - L'0');
                // Held at 256 once reached, so a long run of digits cannot overflow. "G012" gives
                // 12; "G300" gives -1, the same as no number.
                tooLarge = tooLarge || number >= 256;
                if (tooLarge) number = 256;
            }
            o->GravityNo = tooLarge ? -1 : number;
        } else if (c == L'G') {
            o->GravityEnable = 1;
            // The base is turned into a magnitude in the caller's own variable, so that M always
            // means negative and P positive. With a base of -9.8, "GXMYP" sets x to -9.8 and y to
            // 9.8 and leaves z alone.
            if (*o->BaseGravity < 0.0f) *o->BaseGravity = -*o->BaseGravity;
            while (*p == L'X' || *p == L'Y' || *p == L'Z') {
                int axis = *p++ - L'X';
                if (*p == L'M' || *p == L'P') o->Gravity[axis] = *p++ == L'M' ? -*o->BaseGravity : *o->BaseGravity;
            }
        }
    }
}

// Uses the first match only. For name "model" and number 7 the pattern ends in model007*.vmd, and
// a found model007LNP.vmd yields the options "LNP".
int ReadMotionFromDirectory(void** image, int* size, int number, const wchar_t* name, int nameLength,
                            const wchar_t* directory, MV1_VMD_MOTION_OPTIONS* o)
{
    wchar_t StringW[MOTION_NAME_UNITS];
    String_FormatBoundedW(StringW, MOTION_NAME_UNITS, L"%s\\%s%03d*.vmd", directory, name, number);
    FILE_FIND_INFO_W FindData;
    uintptr_t find = File_SourceFindFirst(StringW, &FindData);
    if (find == static_cast<uintptr_t>(-1)) return 0;
    size_t length = 0;
    while (FindData.Name[length] != 0) length++;
    // The 3 is the digit count of %03d, so this position holds for numbers 0 to 999 and needs
    // nameLength to be the length of name.
    size_t optionsAt = static_cast<size_t>(nameLength) + 3;
    // Done before the file is opened: the options may have changed even when the load then returns
    // 0.
    if (optionsAt < length) ReadMotionOptions(FindData.Name + optionsAt, o);
    String_FormatBoundedW(StringW, MOTION_NAME_UNITS, L"%s\\%s", directory, FindData.Name);
    File_SourceFindClose(find);
    uintptr_t stream = File_SourceOpen(StringW, 0, 1, 0);
    if (stream == 0) return 0;
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t bytes = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    // The extra byte keeps the request above zero for an empty file, which loads successfully with
    // size 0. A negative position or an oversized file takes the failure path.
    void* data = bytes >= 0 && bytes <= MAX_MOTION_BYTES ? Memory_Alloc(static_cast<size_t>(bytes) + 1, HV_HERE) : nullptr;
    bool ok = data != nullptr && File_SourceRead(data, 1, static_cast<size_t>(bytes), stream) == static_cast<size_t>(bytes);
    File_SourceClose(stream);
    if (!ok) {
        Memory_Free(data);
        return 0;
    }
    *image = data;
    *size = static_cast<int>(bytes);
    return 1;
}

// A callback cannot search by pattern, so exact names are tried: model007L.vmd first, then
// model007.vmd. The loop option is thus the only one it can find.
int ReadMotionFromCallback(void** image, int* size, int number, const MV1_FILE_CALLBACKS* callbacks,
                           const wchar_t* name, MV1_VMD_MOTION_OPTIONS* o)
{
    if (callbacks == nullptr || callbacks->FileReadFunc == nullptr) return 0;
    const wchar_t* forms[2] = {L"%s%03dL.vmd", L"%s%03d.vmd"};
    for (int i = 0; i < 2; i++) {
        wchar_t StringW[MOTION_NAME_UNITS];
        char StringA[MOTION_NAME_UNITS * 2];
        String_FormatBoundedW(StringW, MOTION_NAME_UNITS, forms[i], name, number);
        CharCode_ConvertString(StringW, -1, CharCode_GetWCharCode(), StringA, sizeof StringA, CharCode_GetCharCode());
        if (callbacks->FileReadFunc(StringA, image, size, callbacks->FileUserData) == -1) continue;
        o->LoopMotionFlag = i == 0;
        return 1;
    }
    return 0;
}

} // namespace

// Returns 1 when a motion was loaded, else 0. A given directory decides the source alone: the
// callbacks are not tried if its search fails. BaseGravity is the caller's input and is not reset
// here.
int MV1_VMD_LoadMotionFile(void** VmdData, int* FileSize, int number, const MV1_FILE_CALLBACKS* callbacks,
                           const wchar_t* name, int nameLength, const wchar_t* directory, MV1_VMD_MOTION_OPTIONS* options)
{
    options->LoopMotionFlag = 0;
    options->DisablePhysicsFlag = 0;
    options->GravityNo = -1;
    options->GravityEnable = 0;
    options->Gravity[0] = options->Gravity[1] = options->Gravity[2] = 0.0f;
    *VmdData = nullptr;
    *FileSize = 0;
    if (name == nullptr) return 0;
    if (directory != nullptr) {
        return ReadMotionFromDirectory(VmdData, FileSize, number, name, nameLength, directory, options);
    }
    return ReadMotionFromCallback(VmdData, FileSize, number, callbacks, name, options);
}

} // namespace Harvo
