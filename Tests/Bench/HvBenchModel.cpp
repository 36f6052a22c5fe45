// Throughput of the frame-matrix update of a model instance: a chain of 200
// frames driven by two attached animation sets blended half and half, updated
// once per step through the model core; against a plain loop in the same
// program that interpolates the same keys and does the same 4x4 products
// (two local matrices, their blend with the rest pose, the product with the
// parent) with MAT4.
#include "Harvo.h"
#include "HvChar.h"
#include "HvModelRead.h"
#include "HvWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

const int FrameCount = 200;
const int KeyCount = 61; // one key a time unit over 60 units
// Five passes over the 600 distinct times that both loops step through.
const int Steps = 3000;
const char TAG[8] = {'H', 'v', 'B', 'e', 'n', 'c', 'h', 0};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Key values of set s, frame f, key k: translation then Euler angles.
void KeyValues(int s, int f, int k, float* out)
{
    // g shifts the phase so that tracks differ between frames and sets: frame 10 of set 1 gets 3.7
    // + 1.3 = 5.0.
    float t = static_cast<float>(k), g = static_cast<float>(f) * 0.37f + static_cast<float>(s) * 1.3f;
    out[0] = 1.0f + 0.1f * std::sin(0.3f * t + g);
    out[1] = 0.1f * std::cos(0.2f * t + g);
    out[2] = 0.05f * std::sin(0.5f * t - g);
    out[3] = 0.2f * std::sin(0.21f * t + g);
    out[4] = 0.15f * std::cos(0.17f * t - g);
    out[5] = 0.1f * std::sin(0.13f * t + 2 * g);
}

// The memory comes from the read model's own chain, so the loader doesn't free the arrays one by
// one.
template <typename T> T* Chain(MV1_READ_MODEL* m, size_t count)
{
    return static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * count, &m->MemChain, __FILE__, __LINE__));
}

// The image is only a marker: the model is built entirely from the constants and KeyValues. Any
// other image is refused with -1, and the size is compared first so that memcmp can't read past a
// shorter one.
int Loader(const MV1_LOAD_PARAM* p)
{
    if (p->FileSize != static_cast<int>(sizeof TAG) || std::memcmp(p->FileImage, TAG, sizeof TAG) != 0) return -1;
    MV1_READ_MODEL m;
    MV1_ReadModel_Init(&m);
    m.NameCharCode = CharCodeSettings.CharCode;
    MV1_READ_FRAME* parent = nullptr;
    for (int f = 0; f < FrameCount; f++) {
        // Each new frame becomes the parent of the next, which makes one chain 200 deep. Every
        // world matrix therefore depends on all the frames before it.
        parent = MV1_ReadModel_AddFrame(&m, ("f" + std::to_string(f)).c_str(), parent);
        // This rest translation has to match rest[] in PlainStep, or the two sides blend from
        // different poses.
        parent->Translate = VEC3{1, 0, 0};
    }
    for (int s = 0; s < 2; s++) {
        MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(&m, s == 0 ? "a" : "b");
        set->MaxTime = static_cast<float>(KeyCount - 1);
        for (int f = 0; f < FrameCount; f++) {
            MV1_READ_ANIM* anim = MV1_ReadModel_AddAnim(&m, set);
            anim->TargetFrameIndex = f;
            anim->MaxTime = set->MaxTime;
            // Part 0 stores the translation, v[0] to v[2], and part 1 the angles, v[3] to v[5], as
            // separate key sets. For part 1 and key 2, v + 3 is copied to data + 6.
            for (int part = 0; part < 2; part++) {
                MV1_READ_KEYSET* keys = MV1_ReadModel_AddKeySet(&m, anim);
                keys->Type = MV1_ANIMKEY_TYPE_VECTOR;
                keys->DataType = part == 0 ? MV1_ANIMKEY_DATATYPE_TRANSLATE : MV1_ANIMKEY_DATATYPE_ROTATE;
                keys->Num = KeyCount;
                keys->TotalTime = set->MaxTime;
                keys->KeyTime = Chain<float>(&m, KeyCount);
                float* data = Chain<float>(&m, 3 * KeyCount);
                for (int k = 0; k < KeyCount; k++) {
                    float v[6];
                    KeyValues(s, f, k, v);
                    keys->KeyTime[k] = static_cast<float>(k);
                    std::memcpy(data + 3 * k, v + 3 * part, 3 * sizeof(float));
                }
                keys->KeyData = data;
                m.KeyDataSize += 16 * KeyCount;
            }
        }
    }
    // The conversion reads the arrays in the chain, so it has to come before the read model is
    // terminated. A negative result is passed on to the caller.
    int base = MV1_ReadModel_ConvertToModelBase(p, &m, nullptr, p->FileCallbacks, 0);
    MV1_ReadModel_Terminate(&m);
    return base;
}

// ---- The plain loop.

struct PLAIN_KEYS {
    std::vector<float> Values; // per set, frame and key: six floats
};

MAT4 Local(const float* v)
{
    MAT4 m;
    Mat4RotationXYZOut(&m, v[3], v[4], v[5]);
    // The translation goes in the fourth row, which makes this a row-vector matrix: a child's
    // world matrix is local times parent, in that order.
    m.m[3][0] = v[0];
    m.m[3][1] = v[1];
    m.m[3][2] = v[2];
    return m;
}

// The rotation part made orthonormal column by column, from the third column.
void Orthonormalize(MAT4* m)
{
    // Averaging rotations shortens the axes: halfway between 0 and 90 degrees a column has length
    // 0.707. The third column keeps its direction, x is made perpendicular to y and z, and y is
    // rebuilt from the two unit vectors, so it needs no normalizing. The second and third columns
    // must not be parallel or zero. The translation row stays as it is.
    VEC3 y = {m->m[0][1], m->m[1][1], m->m[2][1]};
    VEC3 z = Vec3GetNormalized(VEC3{m->m[0][2], m->m[1][2], m->m[2][2]});
    VEC3 x = Vec3GetNormalized(Vec3Cross(y, z));
    y = Vec3Cross(z, x);
    const VEC3 columns[3] = {x, y, z};
    for (int c = 0; c < 3; c++) {
        m->m[0][c] = columns[c].x;
        m->m[1][c] = columns[c].y;
        m->m[2][c] = columns[c].z;
    }
}

void PlainStep(const PLAIN_KEYS& keys, float time, std::vector<MAT4>& world)
{
    // Keys lie on whole time units, so the integer part of the time is the key index: 59.9 gives k
    // = 59 and w = 0.9. The limit keeps key k + 1 in range, and time 60 becomes k = 59 with w = 1.
    // Negative times aren't handled.
    int k = static_cast<int>(time);
    if (k > KeyCount - 2) k = KeyCount - 2;
    float w = time - static_cast<float>(k);
    const float rest[6] = {1, 0, 0, 0, 0, 0};
    MAT4 restLocal = Local(rest);
    for (int f = 0; f < FrameCount; f++) {
        MAT4 blended = restLocal;
        for (int s = 0; s < 2; s++) {
            // Sets are outermost, then frames, then keys. Set 1, frame 2, key 3 starts at (200 +
            // 2) * 61 * 6 + 18 = 73950, and a[i + 6] is the same component of the next key.
            const float* a = &keys.Values[(static_cast<size_t>(s) * FrameCount + f) * KeyCount * 6 + static_cast<size_t>(k) * 6];
            float v[6];
            for (int i = 0; i < 6; i++) v[i] = a[i] + w * (a[i + 6] - a[i]);
            // Each set adds half its difference from the rest matrix. With a rest value of 1 and
            // set values of 1.2 and 0.9 the sum is 1 + 0.1 - 0.05 = 1.05, their average.
            MAT4 local = Local(v);
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++) blended.m[r][c] += 0.5f * (local.m[r][c] - restLocal.m[r][c]);
        }
        // This has to happen before the parent product, or the shortened axes would be carried
        // down the whole chain.
        Orthonormalize(&blended);
        // Frames run from parent to child, so world[f - 1] already belongs to this step. Frame 0
        // has no parent.
        if (f == 0) world[0] = blended;
        else Mat4MultiplyOut(&world[f], &blended, &world[f - 1]);
    }
}

double PlainRate(const PLAIN_KEYS& keys)
{
    std::vector<MAT4> world(FrameCount);
    auto start = Clock::now();
    for (int i = 0; i < Steps; i++) PlainStep(keys, static_cast<float>(i % 600) * 0.1f, world);
    double seconds = Seconds(start);
    volatile float sink = world[FrameCount - 1].m[3][0];
    (void)sink;
    return Steps / seconds;
}

// ---- The model core.

double ModelRate(int model, const int* slots)
{
    MV1_INST_MODEL* instance = MV1_GetModelNoWait(model);
    auto start = Clock::now();
    for (int i = 0; i < Steps; i++) {
        float time = static_cast<float>(i % 600) * 0.1f;
        for (int s = 0; s < 2; s++) {
            MV1_ApplyAttachedAnimTime(instance, slots[s], instance->AttachedAnimSlots[slots[s]].Anim, time);
        }
        // The flag is cleared before each update so that the matrices count as out of date and are
        // computed again; otherwise the loop could time skipped work.
        instance->MatrixValid = 0;
        MV1_UpdateFrameMatrices(instance, 0);
    }
    double seconds = Seconds(start);
    // The translation is in the fourth column here, so m[0][3] is the same value that PlainRate
    // reads from m[3][0].
    volatile double sink = instance->Frames[FrameCount - 1].LocalWorldMatrix.mf.m[0][3];
    (void)sink;
    return Steps / seconds;
}

// The vector is taken by value, so the caller's order survives the sort. Three runs give the
// middle one; an even count would give the upper of the two middle values. It must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    if (StartLibrary() < 0) {
        std::printf("the library did not start\n");
        return 1;
    }
    MV1AddModelLoaderFunction(Loader);
    int model = MV1LoadModelFromImage(TAG, static_cast<int>(sizeof TAG));
    if (model < 0) {
        std::printf("the model did not load\n");
        EndLibrary();
        return 1;
    }
    int slots[2] = {MV1AttachAnimSet(model, 0), MV1AttachAnimSet(model, 1)};
    MV1_INST_MODEL* instance = MV1_GetModelNoWait(model);
    for (int f = 0; f < FrameCount; f++) {
        for (int s = 0; s < 2; s++) {
            // The table has one row per frame and one column per attached slot, so both sets must
            // be attached before it is indexed. The rate has to equal the 0.5f in PlainStep.
            instance->AttachedAnimFrameTable[static_cast<size_t>(f) * instance->AttachedAnimSlotCount + slots[s]].BlendRate = 0.5f;
        }
    }
    PLAIN_KEYS keys;
    keys.Values.resize(2 * static_cast<size_t>(FrameCount) * KeyCount * 6);
    for (int s = 0; s < 2; s++)
        for (int f = 0; f < FrameCount; f++)
            for (int k = 0; k < KeyCount; k++)
                KeyValues(s, f, k, &keys.Values[(static_cast<size_t>(s) * FrameCount + f) * KeyCount * 6 + static_cast<size_t>(k) * 6]);
    std::vector<double> core, plain;
    // The two sides alternate, so a slow change in machine speed affects both about equally.
    for (int run = 0; run < 3; run++) {
        core.push_back(ModelRate(model, slots));
        plain.push_back(PlainRate(keys));
    }
    // Both loops end on the same time: their last frames must agree, or one of them skipped work.
    std::vector<MAT4> world(FrameCount);
    // The last step is 2999 % 600 = 599, time 59.9, and the instance still holds its matrices for
    // that time from the last ModelRate call.
    PlainStep(keys, static_cast<float>((Steps - 1) % 600) * 0.1f, world);
    MAT4 last;
    Matrix4X4CT_ToMat4(&last, &instance->Frames[FrameCount - 1].LocalWorldMatrix);
    double gap = 0;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++) gap = std::max(gap, std::fabs(static_cast<double>(last.m[r][c] - world[FrameCount - 1].m[r][c])));
    double c = Median(core), p = Median(plain);
    std::printf("largest difference of the last frame's matrices: %g\n", gap);
    std::printf("model core:  %.0f updates/s of %d frames, two blended sets\n", c, FrameCount);
    std::printf("plain MAT4:  %.0f updates/s of the same products\n", p);
    // A ratio above 1 means the model core did more updates per second than the plain loop.
    std::printf("ratio:       %.2f\n", c / p);
    MV1RemoveModelLoaderFunction(Loader);
    EndLibrary();
    return 0;
}
