// The model system's tables: the application's loader functions (one entry
// each, at most 128, tried in order for memory images only), the physics name
// filter with its limits and modes, the settings a loader receives, an
// asynchronous load of a missing file, and base data that lasts as long as
// the models made from it.
#include "HvModelTestSupport.h"

#include "HvSystem.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::vector<int> Offered; // the loaders that saw an image, by number
int SeenMaxBones = -1;
MV1_LOAD_SETTINGS Seen; // the settings part of the last load parameter a loader saw

template <int N> int Declining(const MV1_LOAD_PARAM* loadParam)
{
    Offered.push_back(N);
    SeenMaxBones = loadParam->TriangleListMaxBones;
    Seen = *loadParam;
    return -1;
}

template <int... N> std::vector<MV1_MODEL_LOADER> LoaderList(std::integer_sequence<int, N...>)
{
    return {Declining<N>...};
}

// 127 loaders: with the fixture's own, the registry is full.
const std::vector<MV1_MODEL_LOADER> Loaders = LoaderList(std::make_integer_sequence<int, MV1_MAX_LOADER_FUNCTIONS - 1>());

class ModelSystem : public ModelLibrary {
protected:
    void TearDown() override
    {
        for (MV1_MODEL_LOADER loader : Loaders) MV1RemoveModelLoaderFunction(loader);
        MV1ClearLoadPhysicsNameFilter();
        MV1SetLoadPhysicsNameFilterMode(0);
        MV1SetLoadModelTriangleListMaxBones(0);
        SystemFlags.AsyncLoad = 0;
        ModelLibrary::TearDown();
    }
};

// Deleting every model or model base answers as the handle table does: 0 while the model system runs,
// -1 while it is stopped.
TEST_F(ModelSystem, DeletingEverythingAnswersAsTheHandleTableDoes)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GT(model, 0);
    EXPECT_EQ(MV1DeleteAllModels(), 0);
    EXPECT_EQ(MV1GetBaseHandleOfModel(model), -1);
    EXPECT_EQ(MV1DeleteAllModelBases(), 0);
    MV1RemoveModelLoaderFunction(TestModelLoader);
    ASSERT_EQ(MV1_EndModelSystem(), 0);
    EXPECT_EQ(MV1DeleteAllModels(), -1);
    EXPECT_EQ(MV1DeleteAllModelBases(), -1);
    ASSERT_EQ(MV1_StartModelSystem(), 0);
    ASSERT_EQ(MV1AddModelLoaderFunction(TestModelLoader), 0);
}

// Models on one base data each hold it: deleting one unlinks it from the base's list and gives back its
// reference, and the data goes with the last of them. Data no model was made from goes at its first deletion.
TEST_F(ModelSystem, BaseDataLastsAsLongAsTheModelsMadeFromIt)
{
    const int a = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(a, 0);
    const int b = MV1CopyModel(a), c = MV1CopyModel(a);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    const int baseHandle = Instance(a)->BaseHandle;
    MV1_BASE_MODEL* base = BaseOf(a);
    MV1_INST_MODEL *first = Instance(a), *last = Instance(c);
    EXPECT_EQ(base->RefCount, 3);
    EXPECT_EQ(base->InstanceNum, 3);
    ASSERT_EQ(MV1DeleteModelHandle(b), 0);
    ASSERT_EQ(MV1_CheckModelBaseHandle(baseHandle), base);
    EXPECT_EQ(base->RefCount, 2);
    EXPECT_EQ(base->InstanceNum, 2);
    EXPECT_EQ(first->NextModel, last);
    EXPECT_EQ(last->PrevModel, first);
    ASSERT_EQ(MV1DeleteModelHandle(a), 0);
    ASSERT_EQ(MV1_CheckModelBaseHandle(baseHandle), base);
    EXPECT_EQ(base->RefCount, 1);
    EXPECT_EQ(base->InstanceNum, 1);
    EXPECT_EQ(base->FirstInstance, last);
    EXPECT_EQ(base->LastInstance, last);
    EXPECT_EQ(last->PrevModel, nullptr);
    ASSERT_EQ(MV1DeleteModelHandle(c), 0);
    EXPECT_EQ(MV1_CheckModelBaseHandle(baseHandle), nullptr);
    EXPECT_EQ(MV1DeleteModelHandle(c), -1);
    const int unused = MV1_AddModelBaseHandle(0);
    ASSERT_GE(unused, 0);
    MV1_DeleteModelBase(unused);
    EXPECT_EQ(MV1_CheckModelBaseHandle(unused), nullptr);
}

TEST_F(ModelSystem, LoadersAreKeptOnceEachInOrderUpToTheLimit)
{
    ASSERT_EQ(ModelState.Loaders.Num, 1);
    EXPECT_EQ(MV1AddModelLoaderFunction(Loaders[0]), 0);
    EXPECT_EQ(MV1AddModelLoaderFunction(Loaders[0]), 0);
    EXPECT_EQ(ModelState.Loaders.Num, 2);
    for (MV1_MODEL_LOADER loader : Loaders) ASSERT_EQ(MV1AddModelLoaderFunction(loader), 0);
    EXPECT_EQ(ModelState.Loaders.Num, MV1_MAX_LOADER_FUNCTIONS);
    // A full table refuses every loader, one it already holds too.
    EXPECT_EQ(MV1AddModelLoaderFunction(Declining<1000>), -1);
    EXPECT_EQ(MV1AddModelLoaderFunction(Loaders[5]), -1);
    // Removing one keeps the others in their order.
    EXPECT_EQ(MV1RemoveModelLoaderFunction(Loaders[1]), 0);
    EXPECT_EQ(MV1RemoveModelLoaderFunction(Loaders[1]), 0);
    EXPECT_EQ(ModelState.Loaders.Num, MV1_MAX_LOADER_FUNCTIONS - 1);
    for (size_t i = 3; i < Loaders.size(); i++) MV1RemoveModelLoaderFunction(Loaders[i]);
    Offered.clear();
    const char junk[] = "no model";
    EXPECT_EQ(MV1LoadModelFromImage(junk, sizeof junk), -1);
    EXPECT_EQ(Offered, (std::vector<int>{0, 2}));
    // A loader that takes the image ends the search; the later ones never see it.
    Offered.clear();
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    EXPECT_GE(model, 0);
    EXPECT_TRUE(Offered.empty());
    // Files are not offered to loaders.
    EXPECT_EQ(MV1LoadModelFromFileW(L"HvModelMissing.x"), -1);
    EXPECT_TRUE(Offered.empty());
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODEL), 1);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

TEST_F(ModelSystem, LoadersReceiveTheSettingsOfTheCall)
{
    ASSERT_EQ(MV1AddModelLoaderFunction(Loaders[0]), 0);
    const char junk[] = "no model";
    for (std::pair<int, int> setting : {std::pair<int, int>{0, 54}, {12, 12}, {54, 54}}) {
        ASSERT_EQ(MV1SetLoadModelTriangleListMaxBones(setting.first), 0);
        SeenMaxBones = -1;
        EXPECT_EQ(MV1LoadModelFromImage(junk, sizeof junk), -1);
        EXPECT_EQ(SeenMaxBones, setting.second) << setting.first;
    }
}

struct SeenCase {
    const char* Name;
    std::function<void()> Set;
    std::function<bool(const MV1_LOAD_SETTINGS&)> Check;
};

// Each case's check holds on the settings a load receives right after its setter ran; refused values keep the
// value before them.
TEST_F(ModelSystem, LoadersReceiveEverySettingAsTheSettersLeftIt)
{
    ASSERT_EQ(MV1AddModelLoaderFunction(Loaders[0]), 0);
    const SeenCase cases[] = {
        {"physics mode", [] { MV1SetLoadModelUsePhysicsMode(2); }, [](auto& s) { return s.PhysicsMode == 2; }},
        {"world gravity", [] { MV1SetLoadModelPhysicsWorldGravity(0.0f); },
         [](auto& s) { return s.PhysicsGravitySet == 1 && s.PhysicsGravity == 0.0f; }},
        {"precision 9", [] { MV1SetLoadModelPhysicsPrecision(9); }, [](auto& s) { return s.PhysicsPrecision == 5; }},
        {"precision -1 refused", [] { MV1SetLoadModelPhysicsPrecision(-1); },
         [](auto& s) { return s.PhysicsPrecision == 5; }},
        {"double rate", [] { MV1SetLoadModelVmdBakeDoubleRate(1); }, [](auto& s) { return s.VmdBakeDoubleRate == 1; }},
        {"double rate 2 refused", [] { MV1SetLoadModelVmdBakeDoubleRate(2); }, [](auto& s) { return s.VmdBakeDoubleRate == 1; }},
        {"IK off", [] { MV1SetLoadModelIKOff(1); }, [](auto& s) { return s.IKOff == 1; }},
        {"no textures", [] { MV1SetLoadModelTextureLoad(0); }, [](auto& s) { return s.NoTextureLoad == 1; }},
        {"textures", [] { MV1SetLoadModelTextureLoad(3); }, [](auto& s) { return s.NoTextureLoad == 0; }},
        {"bake gravity 7", [] { MV1SetLoadModelAnimBakeGravity(7, VEC3{1, -2, 3}); },
         [](auto& s) { return s.AnimBakeGravity[7].y == -2.0f && s.AnimBakeGravity[6].y == 0.0f; }},
        {"motion path", [] { MV1SetLoadModelAnimFilePath("C:\\motions\\dance.vmd"); },
         [](auto& s) {
             return s.AnimFilePathSet == 1 && std::wstring(s.AnimFileStem) == L"dance" &&
                    std::wstring(s.AnimFileDirectory) == L"C:\\motions";
         }},
        {"motion path off", [] { MV1SetLoadModelAnimFilePathW(nullptr); },
         [](auto& s) { return s.AnimFilePathSet == 0 && std::wstring(s.AnimFileStem) == L"dance"; }},
    };
    const char junk[] = "no model";
    for (const SeenCase& c : cases) {
        c.Set();
        std::memset(&Seen, 0x55, sizeof Seen);
        EXPECT_EQ(MV1LoadModelFromImage(junk, sizeof junk), -1);
        EXPECT_TRUE(c.Check(Seen)) << c.Name;
    }
    // Later tests load with the values an application starts with (the built-in gravity is -122.5).
    MV1SetLoadModelUsePhysicsMode(0);
    MV1SetLoadModelPhysicsWorldGravity(-122.5f);
    MV1SetLoadModelPhysicsPrecision(0);
    MV1SetLoadModelVmdBakeDoubleRate(0);
    MV1SetLoadModelIKOff(0);
    MV1SetLoadModelAnimBakeGravity(7, VEC3{0, 0, 0});
}

TEST_F(ModelSystem, FilterNamesKeepTheirLimits)
{
    const std::wstring units62(62, L'a'), units63(63, L'a');
    EXPECT_EQ(MV1AddLoadPhysicsNameFilterW(units62.c_str()), 0);
    EXPECT_EQ(MV1AddLoadPhysicsNameFilterW(units63.c_str()), -1);
    // 32 kana take 64 bytes in code page 932.
    const std::wstring kana(32, L'\u30a2');
    EXPECT_EQ(MV1AddLoadPhysicsNameFilterW(kana.c_str()), -1);
    EXPECT_EQ(MV1AddLoadPhysicsNameFilterW(kana.substr(0, 31).c_str()), 0);
    EXPECT_EQ(ModelState.NameFilter.Num, 2);
    EXPECT_EQ(MV1ClearLoadPhysicsNameFilter(), 0);
    for (int i = 0; i < MV1_MAX_PHYSICS_FILTER_NAMES; i++) {
        ASSERT_EQ(MV1AddLoadPhysicsNameFilterW((L"n" + std::to_wstring(i)).c_str()), 0);
    }
    EXPECT_EQ(MV1AddLoadPhysicsNameFilterW(L"one more"), -1);
}

TEST_F(ModelSystem, TheFilterModeDecidesWhichBodiesAreLeftOut)
{
    ASSERT_EQ(MV1AddLoadPhysicsNameFilter("hair"), 0);
    struct Case {
        int Mode;
        int Flag;
        const char* Body;
        int LeftOut;
    };
    const Case cases[] = {
        {0, 0, "long_hair_2", 1}, {0, 0, "arm", 0}, {0, 1, "arm", 1},
        {1, 1, "long_hair_2", 1}, {1, 1, "arm", 0}, {1, 0, "long_hair_2", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(MV1SetLoadPhysicsNameFilterMode(c.Mode), 0);
        const std::wstring wide(c.Body, c.Body + std::strlen(c.Body));
        EXPECT_EQ(MV1_MatchPhysicsNameFilter(c.Body, c.Flag), c.LeftOut) << c.Mode << c.Flag << c.Body;
        EXPECT_EQ(MV1_MatchPhysicsNameFilterW(wide.c_str(), c.Flag), c.LeftOut) << c.Mode << c.Flag << c.Body;
    }
}

TEST_F(ModelSystem, AnAsynchronousLoadOfAMissingFileLeavesAHandleThatThenFails)
{
    SystemFlags.AsyncLoad = 1;
    int model = MV1LoadModelFromFileW(L"HvModelMissing.x");
    SystemFlags.AsyncLoad = 0;
    ASSERT_GE(model, 0);
    EXPECT_EQ(WaitAllAsyncLoads(), 0);
    EXPECT_EQ(MV1GetModelBounds(model, nullptr, nullptr), -1);
    EXPECT_EQ(MV1DeleteModelHandle(model), -1);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODEL), 0);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODELBASE), 0);
}

} // namespace
