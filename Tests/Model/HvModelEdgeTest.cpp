// Edges of the model core: key lookups (of one key, of equal times, of next
// to no step, from any start or hint), quaternion turns, shape keys naming no
// shape, fans of more than 1024 faces, tangents of faces without texture
// extent, handles deleted while a user waits, texture reloads and their BMP
// switch, colour files read through the callbacks, the alpha files asked for
// after them, their stand-ins, one that cannot be had, and an empty one,
// alpha-only textures, texture paths longer than the path buffers, and files
// too large to read.
#include "HvModelTestSupport.h"
#include "HvTestBlockDds.h"
#include "HvTestEntries.h"

#include "HvBaseImage.h"
#include "HvMath.h"
#include "HvModelMatrix.h"
#include "HvSystem.h"

#include <winioctl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ModelEdges : public ModelLibrary {
protected:
    void TearDown() override
    {
        SystemFlags.AsyncLoad = 0;
        ModelLibrary::TearDown();
    }
};

// ---- Key lookup.

struct KeyCase {
    const char* Name;
    uint8_t TimeType;
    std::vector<float> Times; // explicit times, or start and unit time
    int Num;
    float Query;
    int Index;
    float Fraction;
};

// The key in force and the rate toward the next key: 0 at the last key, before the first and where the keys
// stand at one time; a step of next to nothing blends nothing rather than overshooting by the step's inverse.
TEST(KeyLookup, OneKeyOrEqualTimesGiveAKeyAndAFiniteFraction)
{
    const std::vector<KeyCase> cases = {
        {"one key, before it", 1, {5}, 1, 0, 0, 0},
        {"one key, after it", 1, {5}, 1, 9, 0, 0},
        {"equal times", 1, {5, 5}, 2, 5, 1, 0},
        {"equal times, before them", 1, {5, 5}, 2, 1, 0, 0},
        {"far beyond the last key", 1, {0, 10}, 2, 3e38f, 1, 0},
        {"stored times, a quarter of the way", 1, {0, 10}, 2, 2.5f, 0, 0.25f},
        {"evenly spaced, no unit time", 0, {2, 0}, 1, 7, 0, 0},
        {"evenly spaced, beyond the last key", 0, {0, 1}, 3, 1e30f, 2, 0},
        {"evenly spaced, half way to key 2", 0, {0, 2}, 3, 3, 1, 0.5f},
        {"evenly spaced, before the start", 0, {4, 2}, 3, 1, 0, 0},
        {"evenly spaced, a step of next to nothing", 0, {0, 5e-8f}, 3, 1, 0, 0},
        {"evenly spaced, a negative step of next to nothing", 0, {0, -5e-8f}, 3, 1, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<float> times = c.Times;
        MV1_BASE_KEYSET keys = {};
        keys.TimeType = c.TimeType;
        keys.Num = c.Num;
        if (c.TimeType == 1) {
            keys.KeyTime = times.data();
        } else {
            keys.StartTime = times[0];
            keys.UnitTime = times[1];
        }
        float fraction = -1.0f;
        int index = MV1_KeySetFindKey(&keys, c.Query, &fraction);
        EXPECT_EQ(index, c.Index);
        EXPECT_FLOAT_EQ(fraction, c.Fraction);
        int seek = MV1_KeySetSeek(&keys, c.Query, c.Query, 0, 1);
        EXPECT_GE(seek, 0);
        EXPECT_LT(seek, c.Num);
    }
}

// Keys of three stored times and of four even steps: the key at or before the time and the way to the next.
TEST(KeyLookup, TheKeyInForceAndTheWayToTheNextKey)
{
    std::vector<float> times = {0, 10, 20};
    const std::vector<KeyCase> cases = {
        {"on the middle key", 1, times, 3, 10, 1, 0},       {"half way past it", 1, times, 3, 15, 1, 0.5f},
        {"past the last key", 1, times, 3, 25, 2, 0},       {"before the first key", 1, times, 3, -5, 0, 0},
        {"even steps, past the last key", 0, {0, 10}, 4, 35, 3, 0},
        {"even steps, a fifth of the way", 0, {0, 10}, 4, 12, 1, 0.2f},
        {"even steps, before the start", 0, {0, 10}, 4, -3, 0, 0},
        {"even steps from 5", 0, {5, 10}, 4, 20, 1, 0.5f},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<float> t = c.Times;
        MV1_BASE_KEYSET keys = {};
        keys.TimeType = c.TimeType;
        keys.Num = c.Num;
        if (c.TimeType == 1) {
            keys.KeyTime = t.data();
        } else {
            keys.StartTime = t[0];
            keys.UnitTime = t[1];
        }
        float fraction = -1.0f;
        EXPECT_EQ(MV1_KeySetFindKey(&keys, c.Query, &fraction), c.Index);
        EXPECT_NEAR(fraction, c.Fraction, 1e-6f);
    }
}

// From any start index, and from any hint however far off, the seek steps to the last key at or before the
// time, as a walk over all the keys finds it.
TEST(KeyLookup, TheSeekFindsTheKeyFromAnyStartOrHint)
{
    std::vector<float> times = {-4, 0, 1, 1, 3, 8, 8.5f, 20};
    MV1_BASE_KEYSET keys = {};
    keys.TimeType = 1;
    keys.Num = static_cast<int>(times.size());
    keys.KeyTime = times.data();
    for (float time = -6.0f; time <= 22.0f; time += 0.25f) {
        int want = 0;
        for (int k = 0; k < keys.Num; k++) {
            if (times[k] <= time) want = k;
        }
        for (int start = -1; start <= keys.Num; start++) {
            EXPECT_EQ(MV1_KeySetSeek(&keys, time, 0.0f, start, 0), want) << time << " from " << start;
        }
        for (float hint : {-1.0f, 0.0f, 0.5f, 0.99f, 1.0f, 3.0f}) {
            EXPECT_EQ(MV1_KeySetSeek(&keys, time, hint, 0, 1), want) << time << " hint " << hint;
        }
    }
}

// The turn between two quaternions along the shorter way, unnormalised; the first one back where the two are
// equal or opposite.
TEST(KeyLookup, QuaternionsTurnAlongTheShorterWay)
{
    const float s = std::sqrt(0.5f);
    const float s8 = std::sin(MATH_PI / 8), c8 = std::cos(MATH_PI / 8);
    struct SlerpCase {
        const char* Name;
        VEC4 A, B;
        float T;
        VEC4 Want;
    } cases[] = {
        {"equal", {0, 0, 0, 1}, {0, 0, 0, 1}, 0.5f, {0, 0, 0, 1}},
        {"opposite", {0, 0, 0, 1}, {0, 0, 0, -1}, 0.5f, {0, 0, 0, 1}},
        {"at the start", {0, 0, 0, 1}, {0, 0, s, s}, 0.0f, {0, 0, 0, 1}},
        {"at the end", {0, 0, 0, 1}, {0, 0, s, s}, 1.0f, {0, 0, s, s}},
        {"half of a quarter turn", {0, 0, 0, 1}, {0, 0, s, s}, 0.5f, {0, 0, s8, c8}},
        {"through the negated second", {0, 0, 0, 1}, {0, 0, -s, -s}, 0.5f, {0, 0, s8, c8}},
        {"negated second at the end", {0, 0, 0, 1}, {0, 0, -s, -s}, 1.0f, {0, 0, s, s}},
        {"about x", {s, 0, 0, s}, {0, 0, 0, 1}, 0.5f, {s8, 0, 0, c8}},
    };
    for (const SlerpCase& c : cases) {
        SCOPED_TRACE(c.Name);
        VEC4 r = {9, 9, 9, 9};
        MV1_QuaternionSlerp(&c.A, &c.B, c.T, &r);
        EXPECT_NEAR(r.x, c.Want.x, 1e-5f);
        EXPECT_NEAR(r.y, c.Want.y, 1e-5f);
        EXPECT_NEAR(r.z, c.Want.z, 1e-5f);
        EXPECT_NEAR(r.w, c.Want.w, 1e-5f);
    }
}

TEST_F(ModelEdges, AnimationsOfOneKeyOrOfEqualTimesHoldTheKeysValue)
{
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_ReadModel_AddFrame(m, "root", nullptr);
        MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(m, "still");
        AddKeys(m, AddAnim(m, set, 0, 6.0f), MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {3.0f, 3.0f},
                {2, 4, 6, 2, 4, 6});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    int slot = MV1AttachAnimSet(model, 0);
    ASSERT_GE(slot, 0);
    for (float t : {0.0f, 3.0f, 6.0f}) {
        MV1_ApplyAttachedAnimTime(instance, slot, instance->AttachedAnimSlots[slot].Anim, t);
        UpdateFrames(instance);
        MAT4D world = FrameWorld(instance, 0);
        EXPECT_NEAR(world.m[3][0], 2.0, 1e-6) << t;
        EXPECT_NEAR(world.m[3][1], 4.0, 1e-6) << t;
        EXPECT_NEAR(world.m[3][2], 6.0, 1e-6) << t;
    }
}

TEST_F(ModelEdges, ShapeKeysOfNoShapeOfTheFrameAreSkipped)
{
    int model = Load([](MV1_READ_MODEL* m) {
        BuildSkinnedBar(m, BarShape{});
        MV1_READ_ANIM* anim = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "morph"), 0, 4.0f);
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_LINEAR, MV1_ANIMKEY_DATATYPE_SHAPE, {0.0f, 4.0f}, {0.25f, 0.75f})->TargetShapeIndex = 0;
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_LINEAR, MV1_ANIMKEY_DATATYPE_SHAPE, {0.0f, 4.0f}, {1.0f, 1.0f})->TargetShapeIndex = 3;
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    int slot = MV1AttachAnimSet(model, 1);
    ASSERT_GE(slot, 0);
    MV1_ATTACHED_ANIM* anim = instance->AttachedAnimSlots[slot].Anim;
    MV1_ApplyAttachedAnimTime(instance, slot, anim, 2.0f);
    ASSERT_EQ(MV1_EvaluateAttachedAnim(instance, slot, anim), 0);
    const MV1_ANIM_STATE& state = anim->AnimStates[0];
    EXPECT_NEAR(state.ShapeWeights[0], 0.5f, 1e-6f);
    int skipped = 0;
    for (int k = 0; k < state.BaseAnim->KeySetNum; k++) skipped += state.KeyCursors[k].ShapeIndex < 0;
    EXPECT_EQ(skipped, 1);
}

// ---- Normals around one vertex of many faces, and tangents of faces without texture extent.

bool BuildDisc(MV1_READ_MODEL* m, int segments, bool flatUVs)
{
    std::vector<VEC3> positions = {VEC3{0, 0, 0}};
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < segments; i++) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        positions.push_back(VEC3{std::cos(a), std::sin(a), 0});
        faces.push_back({0, 1 + i, 1 + (i + 1) % segments});
    }
    MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "disc", nullptr), positions, faces);
    if (flatUVs) {
        mesh->UVNum[0] = 1;
        mesh->UVs[0] = ChainArray<VEC4>(m, 1);
        for (int f = 0; f < mesh->FaceNum; f++)
            for (int k = 0; k < 3; k++) mesh->Faces[f].UVIndex[0][k] = 0;
    }
    return true;
}

void ExpectCentreNormalsUp(const MV1_BASE_MODEL* base)
{
    const MV1_BASE_MESH* mesh = &base->Mesh[0];
    int centre = 0;
    for (int v = 0; v < mesh->VertexNum; v++) {
        const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, v);
        if (vertex->PositionIndex != 0) continue;
        centre++;
        const VEC3& n = mesh->Container->Normal[vertex->NormalIndex].Normal;
        EXPECT_NEAR(n.z, 1.0f, 1e-5f);
    }
    EXPECT_GE(centre, 1);
}

TEST_F(ModelEdges, AVertexOfMoreThan1024FacesGetsItsNormals)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildDisc(m, 1100, false); });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    ExpectCentreNormalsUp(instance->Base);
    ASSERT_EQ(MV1_RecalcModelBaseNormals(instance->BaseHandle, 0.5f, 0), 0);
    ExpectCentreNormalsUp(instance->Base);
}

TEST_F(ModelEdges, TangentsOfFacesWithoutTextureExtentAreFinite)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildDisc(m, 6, true); });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "made by the conversion" : "made again with the normals");
        const MV1_BASE_FRAME* frame = &instance->Base->Frame[0];
        for (int i = 0; i < frame->NormalNum; i++) {
            const MV1_MESH_NORMAL& n = frame->Normal[i];
            for (float v : {n.Tangent.x, n.Tangent.y, n.Tangent.z, n.Binormal.x, n.Binormal.y, n.Binormal.z}) {
                EXPECT_TRUE(std::isfinite(v));
            }
        }
        ASSERT_EQ(MV1_RecalcModelBaseNormals(instance->BaseHandle, 0.5f, 0), 0);
    }
}

// ---- Handles.

TEST_F(ModelEdges, AUserWaitingForALoadThatFailsGetsAFailure)
{
    const ModelImage* image = Image([](MV1_READ_MODEL* m) {
        BuildSkinnedBar(m, BarShape{40, 8.0f});
        m->MeshFirst->Faces[0].VertexIndex[0] = 100000;
        return true;
    });
    SystemFlags.AsyncLoad = 1;
    int model = MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)));
    SystemFlags.AsyncLoad = 0;
    ASSERT_GE(model, 0);
    // The copy waits for the load, which deletes the handle when it fails.
    EXPECT_EQ(MV1CopyModel(model), -1);
    EXPECT_EQ(WaitAllAsyncLoads(), 0);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODEL), 0);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODELBASE), 0);
}

// ---- Texture reloads.

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

TEST_F(ModelEdges, AReloadReplacesTheGraphAndTakesTheNewSemiTransparency)
{
    std::vector<uint8_t> opaque = SmallBmp(24, 0);
    int model = MV1LoadModelFromImage(Image(BuildTexturedQuad), static_cast<int>(sizeof(ModelImage)), ReadTextureFile,
                                      ReleaseTextureFile, &opaque);
    ASSERT_GE(model, 0);
    MV1_BASE_MODEL* base = Instance(model)->Base;
    MV1_BASE_TEXTURE* texture = &base->Texture[0];
    ASSERT_EQ(texture->SemiTransFlag, 0);
    // The application's own switch, which the texture loads must leave as it is.
    const int global = 1;
    BaseImage_SetBmp32AlphaCheck(global);
    ASSERT_TRUE(WriteFile("HvModelReloadHalf.bmp", SmallBmp(32, 128)));
    ASSERT_TRUE(WriteFile("HvModelReloadClear.bmp", SmallBmp(32, 0)));
    struct Case {
        const wchar_t* Path;
        int ZeroAlphaOpaque;
        int SemiTrans;
    };
    // A 32-bit BMP whose fourth bytes are all zero is opaque only when the load asks for it, clear otherwise.
    for (const Case& c : {Case{L"HvModelReloadHalf.bmp", 0, 1}, Case{L"HvModelReloadClear.bmp", 1, 0},
                          Case{L"HvModelReloadClear.bmp", 0, 1}, Case{L"HvModelReloadHalf.bmp", 1, 1}}) {
        SCOPED_TRACE(c.ZeroAlphaOpaque);
        int graphs = GetGraphHandleCount();
        int old = texture->GraphHandle;
        ASSERT_EQ(MV1_LoadModelBaseTextureImages(base, texture, c.Path, nullptr, 0, 0, 0, c.ZeroAlphaOpaque, 0), 0);
        EXPECT_EQ(texture->SemiTransFlag, c.SemiTrans);
        EXPECT_GT(texture->GraphHandle, 0);
        // The replaced graph goes: the count of graphs stays.
        if (texture->GraphHandle != old) {
            EXPECT_LT(QueryGraphSize(old, nullptr, nullptr), 0);
        }
        EXPECT_EQ(GetGraphHandleCount(), graphs);
        // The BMP switch applied to this load only.
        EXPECT_EQ(BaseImageState.Bmp32AlphaCheck, global);
        EXPECT_EQ(BaseImage_GetBmp32AlphaCheck(), global);
    }
    BaseImage_SetBmp32AlphaCheck(0);
    std::remove("HvModelReloadHalf.bmp");
    std::remove("HvModelReloadClear.bmp");
}

// Files the load's file callbacks serve by name; a name not in the map cannot be read.
using NamedFiles = std::map<std::string, std::vector<uint8_t>>;

int ReadNamedFile(const char* path, void** image, int* size, void* user)
{
    const char* name = std::strrchr(path, '\\');
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr && (name == nullptr || slash > name)) name = slash;
    const NamedFiles* files = static_cast<const NamedFiles*>(user);
    auto found = files->find(name != nullptr ? name + 1 : path);
    if (found == files->end()) return -1;
    *image = const_cast<uint8_t*>(found->second.data());
    *size = static_cast<int>(found->second.size());
    return 0;
}

// A texture naming only an alpha file keeps no colour path in the base, with its images loaded or off, so that
// a save names no empty colour file; the alpha path stays as the model gave it.
TEST_F(ModelEdges, AnAlphaOnlyTextureKeepsNoColourPath)
{
    const std::vector<uint8_t> mask = MakeBmp(2, 2, 24, [](int, int) { return 0x808080u; });
    const ModelImage* image = Image([](MV1_READ_MODEL* m) {
        if (!BuildTexturedQuad(m)) return false;
        MV1_READ_TEXTURE* t = MV1_ReadModel_AddTexture(m, "mask", nullptr, "mask.bmp", 0, 0, false, false, false, false);
        if (t == nullptr) return false;
        m->MaterialFirst->DiffuseTextures[1] = t;
        m->MaterialFirst->DiffuseTextureNum = 2;
        return true;
    });
    for (int images : {0, 1}) {
        SCOPED_TRACE(images ? "images loaded" : "images off");
        NamedFiles files = {{"paint.bmp", mask}, {"mask.bmp", mask}};
        MV1SetLoadModelTextureLoad(images);
        int model =
            MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)), ReadNamedFile, ReleaseTextureFile, &files);
        MV1SetLoadModelTextureLoad(1);
        ASSERT_GE(model, 0);
        ASSERT_EQ(BaseOf(model)->TextureNum, 2);
        const MV1_BASE_TEXTURE& t = BaseOf(model)->Texture[1];
        EXPECT_EQ(t.ColorFilePathW, nullptr);
        EXPECT_EQ(t.ColorFilePath, nullptr);
        ASSERT_NE(t.AlphaFilePathW, nullptr);
        EXPECT_STREQ(t.AlphaFilePathW, L"mask.bmp");
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// A colour file the callbacks cannot give is looked for once more with the extension "bin" in place of "bmp",
// and the white image stands in when that fails too; a file they give, even an empty one, is what the texture
// is made of, so an empty file fails the load.
TEST_F(ModelEdges, ColourFilesComeFromTheCallbacksOrTheirBinTwinOrTheWhiteImage)
{
    const std::vector<uint8_t> red = MakeBmp(2, 2, 24, [](int, int) { return 0xff0000u; });
    const std::vector<uint8_t> green = MakeBmp(2, 2, 24, [](int, int) { return 0x00ff00u; });
    const struct {
        const char* Name;
        NamedFiles Files;
        bool Loads;
        int DefaultTexture;
        int Colour[3];
    } cases[] = {
        {"the file", {{"paint.bmp", red}}, true, 0, {255, 0, 0}},
        {"its bin twin", {{"paint.bin", green}}, true, 0, {0, 255, 0}},
        {"neither", {}, true, 1, {255, 255, 255}},
        {"an empty file", {{"paint.bmp", {}}, {"paint.bin", green}}, false, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        NamedFiles files = c.Files;
        int model = -1;
        std::wstring log = CaptureLog([&] {
            model = MV1LoadModelFromImage(Image(BuildTexturedQuad), static_cast<int>(sizeof(ModelImage)), ReadNamedFile,
                                          ReleaseTextureFile, &files);
        });
        EXPECT_EQ(log.find(L"Memory Alloc Error"), std::wstring::npos);
        if (!c.Loads) {
            EXPECT_EQ(model, -1);
            continue;
        }
        ASSERT_GE(model, 0);
        EXPECT_EQ(BaseOf(model)->Texture[0].DefaultTextureFlag, c.DefaultTexture);
        std::vector<int> colours = GraphColours(MV1GetTextureGraphHandle(model, 0));
        ASSERT_GE(colours.size(), 3u);
        for (int k = 0; k < 3; k++) EXPECT_EQ(colours[k], c.Colour[k]) << k;
        MV1DeleteModelHandle(model);
    }
}

// The files a texture asks for, in order: its colour file (then its "bin" twin for a missing BMP), and its
// named alpha file or else the colour name with "_a" before the last dot after the last backslash or colon;
// without an alpha image, block-compressed colour is semi-transparent but for DXT1's.
struct AskedFiles {
    NamedFiles Files;
    std::vector<std::string> Asked;
};

int ReadAskedFile(const char* path, void** image, int* size, void* user)
{
    AskedFiles* files = static_cast<AskedFiles*>(user);
    files->Asked.push_back(path);
    auto found = files->Files.find(path);
    if (found == files->Files.end()) return -1;
    *image = found->second.data();
    *size = static_cast<int>(found->second.size());
    return 0;
}

TEST_F(ModelEdges, TheFilesATextureAsksForAndTheSemiTransparencyTheyGive)
{
    const std::vector<uint8_t> red = MakeBmp(2, 2, 24, [](int, int) { return 0xff0000u; });
    const std::vector<uint8_t> dxt1 = MakeBlockDds(1, 8, 8, false), dxt5 = MakeBlockDds(5, 8, 8, false);
    const struct {
        const char* Name;
        const wchar_t* Colour;
        const wchar_t* Alpha;
        NamedFiles Files;
        int NoImages;
        std::vector<std::string> Asked;
        int DefaultTexture;
        int SemiTrans;
        bool HasAlpha;
    } cases[] = {
        {"dots in the name", L"tex\\a.b.png", nullptr, {}, 0, {"tex\\a.b.png", "tex\\a.b_a.png"}, 1, 0, false},
        {"a dot in the folder only", L"tex.d\\name", nullptr, {{"tex.d\\name", red}}, 0,
         {"tex.d\\name", "tex.d\\name_a"}, 0, 0, false},
        {"a forward slash", L"dir.x/name", nullptr, {{"dir.x/name", red}}, 0, {"dir.x/name", "dir_a.x/name"}, 0, 0,
         false},
        {"a drive", L"c.d:name", nullptr, {{"c.d:name", red}}, 0, {"c.d:name", "c.d:name_a"}, 0, 0, false},
        {"a BMP read as bin", L"skin.BMP", nullptr, {{"skin.bin", red}}, 0, {"skin.BMP", "skin.bin", "skin_a.BMP"},
         0, 0, false},
        {"a derived alpha file", L"c.bmp", nullptr, {{"c.bmp", red}, {"c_a.bmp", red}}, 0, {"c.bmp", "c_a.bmp"}, 0,
         1, true},
        {"a named alpha file missing", L"c.bmp", L"m.bmp", {{"c.bmp", red}, {"m_a.bmp", red}}, 0, {"c.bmp", "m.bmp"},
         0, 1, true},
        {"no texture images", L"c.bmp", L"m.bmp", {{"c.bmp", red}, {"m.bmp", red}}, 1, {}, 0, 0, false},
        {"a DXT1 file", L"c.dds", nullptr, {{"c.dds", dxt1}}, 0, {"c.dds", "c_a.dds"}, 0, 0, false},
        {"a DXT5 file", L"c.dds", nullptr, {{"c.dds", dxt5}}, 0, {"c.dds", "c_a.dds"}, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AskedFiles files = {c.Files, {}};
        const MV1_FILE_CALLBACKS callbacks = {ReadAskedFile, nullptr, &files};
        void* colour = nullptr;
        void* alpha = nullptr;
        int colourSize = 0, alphaSize = 0, graph = 0, semiTrans = -1, defaultTexture = -1;
        ASSERT_EQ(MV1_LoadTextureFiles(&colour, &colourSize, &alpha, &alphaSize, &graph, &semiTrans, &defaultTexture,
                                       nullptr, nullptr, nullptr, nullptr, c.Colour, c.Alpha, nullptr, 0, 0.1f, 0, 0,
                                       &callbacks, 0, 1, c.NoImages, 0),
                  0);
        EXPECT_EQ(files.Asked, c.Asked);
        EXPECT_EQ(defaultTexture, c.DefaultTexture);
        EXPECT_EQ(semiTrans, c.SemiTrans);
        EXPECT_EQ(alpha != nullptr, c.HasAlpha);
        if (c.NoImages) EXPECT_EQ(graph, 0);
        else EXPECT_GT(graph, 0);
        Memory_Free(colour);
        Memory_Free(alpha);
        if (graph > 0) DisposeGraph(graph, 0);
    }
}

// A white stand-in that cannot be had, for a missing colour file or a missing named alpha file, fails the
// load with nothing left behind, and its log line ends as every other line of the loader does.
TEST_F(ModelEdges, AStandInThatCannotBeHadFailsTheLoadWithAWholeLogLine)
{
    const std::vector<uint8_t> red = MakeBmp(2, 2, 24, [](int, int) { return 0xff0000u; });
    ASSERT_NE(red.size(), 84u);
    const std::wstring present = TempPath(L"hv_edge_standin_colour.bmp");
    WriteAll(present, red.data(), red.size());
    const std::wstring missing = TempPath(L"hv_edge_standin_missing.png");
    const struct {
        const char* Name;
        const std::wstring* Colour;
        const std::wstring* Alpha;
    } cases[] = {{"colour file missing", &missing, nullptr}, {"alpha file missing", &present, &missing}};
    const int graphs = GetGraphHandleCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        void* colour = nullptr;
        void* alpha = nullptr;
        int colourSize = -1, alphaSize = -1, graph = 0, semiTrans = -1, defaultTexture = -1, result = 0;
        std::wstring log = CaptureLog([&] {
            Memory_FailAllocationsOfSize(84);
            result = MV1_LoadTextureFiles(&colour, &colourSize, &alpha, &alphaSize, &graph, &semiTrans,
                                          &defaultTexture, nullptr, nullptr, nullptr, nullptr, c.Colour->c_str(),
                                          c.Alpha != nullptr ? c.Alpha->c_str() : nullptr, nullptr, 0, 0.1f, 0, 0,
                                          nullptr, 0, 1, 0, 0);
            Memory_FailAllocationsOfSize(0);
        });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(graph, -1);
        EXPECT_EQ(colour, nullptr);
        EXPECT_EQ(alpha, nullptr);
        EXPECT_EQ(GetGraphHandleCount(), graphs);
        EXPECT_NE(log.find(L"Load Texture Error : エラー回避用テクスチャを格納する領域の確保に失敗しました\n"),
                  std::wstring::npos)
            << log;
    }
    DeleteFileW(present.c_str());
}

TEST_F(ModelEdges, TexturePathsLongerThanThePathBuffersAreCutNotFollowed)
{
    static const std::string longName = "textures\\" + std::string(3000, 'x') + ".bmp";
    std::vector<uint8_t> bmp = SmallBmp(24, 0);
    const ModelImage* image = Image([](MV1_READ_MODEL* m) {
        MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "long");
        MV1_READ_TEXTURE* texture =
            MV1_ReadModel_AddTexture(m, "long", longName.c_str(), longName.c_str(), 0, 0, false, false, false, false);
        material->DiffuseTextureNum = 1;
        material->DiffuseTextures[0] = texture;
        MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "quad", nullptr),
                                      {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{1, 1, 0}}, {{0, 1, 2}});
        mesh->MaterialNum = 1;
        mesh->Materials[0] = material;
        return true;
    });
    int model = MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)), ReadTextureFile, ReleaseTextureFile, &bmp);
    ASSERT_GE(model, 0);
    const MV1_BASE_TEXTURE& texture = Instance(model)->Base->Texture[0];
    // The file is not found: the texture takes the stand-in image, and what it keeps of the path fits its buffers.
    EXPECT_GT(texture.GraphHandle, 0);
    if (texture.ColorFilePathW != nullptr) {
        EXPECT_LT(std::wcslen(texture.ColorFilePathW), 1024u);
    }
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

TEST_F(ModelEdges, FilesOf2GiBOrMoreAreRefused)
{
    const wchar_t* path = L"HvModelHuge.bin";
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no file to write";
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 0x80000000LL;
    bool made = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    if (!made) {
        DeleteFileW(path);
        GTEST_SKIP() << "no room for a 2 GiB file";
    }
    int blocks = Memory_GetAllocCount();
    void* image = nullptr;
    int bytes = 0;
    EXPECT_EQ(MV1_LoadWholeFileW(path, &image, &bytes), -1);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    DeleteFileW(path);
}

} // namespace
