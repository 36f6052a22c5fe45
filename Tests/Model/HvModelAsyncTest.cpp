// Models loaded on the asynchronous loader's threads: many at once, some
// deleted while they load, users that wait for a load, and the library ended
// while loads run; none leaves a handle or a memory block behind.
#include "HvModelTestSupport.h"

#include "HvModel.h"
#include "HvSystem.h"

using namespace Harvo;
using namespace HarvoTest;

namespace {

class AsyncModelLoads : public ModelLibrary {
protected:
    void TearDown() override
    {
        SystemFlags.AsyncLoad = 0;
        ModelLibrary::TearDown();
    }
};

int BarVertices(int segments)
{
    return 8 * (segments + 1) + 8;
}

TEST_F(AsyncModelLoads, LoadsFromEightThreadsWithDeletesMeanwhileLeaveNothingBehind)
{
    int warm = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(warm, 0);
    EXPECT_EQ(MV1DeleteModelHandle(warm), 0);
    const int blocks = Memory_GetAllocCount();
    ASSERT_EQ(SetAsyncLoadThreadCount(8), 0);
    struct Load {
        int Handle;
        int Segments;
        bool Kept;
    };
    std::vector<Load> loads;
    SystemFlags.AsyncLoad = 1;
    for (int i = 0; i < 32; i++) {
        BarShape bar;
        bar.Segments = 1 + i % 6;
        const ModelImage* image = Image([bar](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, bar); });
        int handle = MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)));
        ASSERT_GE(handle, 0);
        bool kept = i % 3 != 2;
        if (!kept) {
            EXPECT_EQ(MV1DeleteModelHandle(handle), 0);
        }
        loads.push_back(Load{handle, bar.Segments, kept});
    }
    SystemFlags.AsyncLoad = 0;
    // A user of a model that is still loading waits for it.
    int copy = MV1CopyModel(loads[0].Handle);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Instance(copy)->Base, Instance(loads[0].Handle)->Base);
    EXPECT_EQ(WaitAllAsyncLoads(), 0);
    for (const Load& load : loads) {
        if (!load.Kept) {
            EXPECT_EQ(Instance(load.Handle), nullptr);
            continue;
        }
        MV1_INST_MODEL* instance = Instance(load.Handle);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->Base->FrameNum, 2);
        EXPECT_EQ(instance->Base->Mesh[0].VertexNum, BarVertices(load.Segments));
        EXPECT_EQ(MV1DeleteModelHandle(load.Handle), 0);
    }
    EXPECT_EQ(MV1DeleteModelHandle(copy), 0);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODEL), 0);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODELBASE), 0);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// A load that failed leaves its handle to the loader thread, which deletes it a moment later: until then the
// model API treats both handles as gone, not as the half-made model and base they hold.
TEST_F(AsyncModelLoads, AFailedLoadsHandlesAreGoneBeforeTheirDeletion)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(model, 0);
    int base = MV1GetBaseHandleOfModel(model);
    ASSERT_GE(base, 0);
    ASSERT_GT(MV1GetFrameCount(model), 0);
    for (int handle : {model, base}) {
        HANDLE_HEADER* block = Handle_IsValid(handle);
        ASSERT_NE(block, nullptr);
        block->LoadResult = -1;
    }
    EXPECT_EQ(MV1GetFrameCount(model), -1);
    EXPECT_EQ(MV1GetBaseHandleOfModel(model), -1);
    EXPECT_EQ(MV1_CheckModelBaseHandle(base), nullptr);
    for (int handle : {model, base}) Handle_IsValid(handle)->LoadResult = 0;
    EXPECT_GT(MV1GetFrameCount(model), 0);
    MV1DeleteModelHandle(model);
}

TEST(AsyncModelShutdown, EndingTheLibraryWhileModelsLoadLeavesNoBlock)
{
    std::deque<ModelRecipe> recipes;
    std::vector<ModelImage> images(16);
    UseWindowModeInBackground();
    // A first start and end settles what stays with the process.
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(EndLibrary(), 0);
    const int blocks = Memory_GetAllocCount();
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(MV1AddModelLoaderFunction(TestModelLoader), 0);
    ASSERT_EQ(SetAsyncLoadThreadCount(8), 0);
    SystemFlags.AsyncLoad = 1;
    for (size_t i = 0; i < images.size(); i++) {
        BarShape bar;
        bar.Segments = 20 + static_cast<int>(i);
        recipes.push_back([bar](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, bar); });
        memcpy(images[i].Tag, "HvModel", 8);
        images[i].Recipe = &recipes.back();
        EXPECT_GE(MV1LoadModelFromImage(&images[i], static_cast<int>(sizeof(ModelImage))), 0);
    }
    SystemFlags.AsyncLoad = 0;
    EXPECT_EQ(EndLibrary(), 0);
    MV1RemoveModelLoaderFunction(TestModelLoader);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

} // namespace
