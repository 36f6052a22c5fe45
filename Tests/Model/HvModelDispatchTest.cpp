// The model back-end operations as the model core drives them: the bodies of
// the active back-end get every call with its arguments, in the order a load,
// an asynchronous load, the deletions and a device reset make them; without a hardware
// back-end no body runs and every operation reports success.
#include "HvModelTestSupport.h"

#include "HvGraphicsPlatform.h"
#include "HvModelDispatch.h"
#include "HvSystem.h"

#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The recording bodies capture nothing, so they share this log. Record takes no lock, so a test
// with an asynchronous load reads it only after WaitAllAsyncLoads.
std::vector<std::string> Calls;

// Joins the name and the numbers with single spaces: SetupModelBaseVertexBuffer with 5, 1 and 0
// becomes "SetupModelBaseVertexBuffer 5 1 0", and a call without numbers leaves the bare name.
void Record(const char* name, std::initializer_list<int> args)
{
    std::string call = name;
    for (int a : args) call += " " + std::to_string(a);
    Calls.push_back(call);
}

// The entries are positional and must keep the member order of MODEL_BACKEND_BODIES. The comma
// operator logs the call first and then yields 0, which the callers take as success. Pointer
// arguments are neither logged nor dereferenced, so a test may pass null for them.
const MODEL_BACKEND_BODIES Recording = {
    [](MV1_INST_MODEL*) { return Record("SetupModelDrawState", {}), 0; },
    [](MV1_INST_MESH*, int list) { Record("DrawMesh", {list}); },
    [] { return Record("ResetWorldMatrix", {}), 0; },
    [](MV1_BASE_MODEL*) { Record("SetupInstancedDrawLimits", {}); },
    [](int model) { return Record("SetupModelVertexBuffer", {model}), 0; },
    [](int base, int flag, int onWorker) { return Record("SetupModelBaseVertexBuffer", {base, flag, onWorker}), 0; },
    [](int model, int onWorker) { return Record("CreateModelVertexBuffer", {model, onWorker}), 0; },
    [](MV1_BASE_MODEL*) { return Record("TerminateModelBase", {}), 0; },
    [](MV1_BASE_TRIANGLE_LIST*) { return Record("ReleaseTriangleListVertexWork", {}), 0; },
    [](int base) { return Record("ReleaseModelBaseVertexBuffer", {base}), 0; },
    [](int model) { return Record("ReleaseModelVertexBuffer", {model}), 0; },
    [] { return Record("EndModelSystem", {}), 0; },
};

class ModelDispatch : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        // The skip returns before the table is saved, which leaves Saved all null for TearDown to
        // recognise.
        if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D11) GTEST_SKIP() << "no Direct3D 11 device";
        // The first load makes what every load shares (the default textures) before the recording starts.
        int warm = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
        ASSERT_GE(warm, 0);
        ASSERT_EQ(MV1DeleteModelHandle(warm), 0);
        Saved = ModelD3D11Bodies;
        ModelD3D11Bodies = Recording;
        Calls.clear();
    }
    void TearDown() override
    {
        // A null member means SetUp stopped before the swap; copying Saved back then would wipe
        // the real table. The restore comes before the base TearDown so that any back-end call
        // made there reaches the real bodies.
        if (Saved.EndModelSystem != nullptr) ModelD3D11Bodies = Saved;
        SystemFlags.AsyncLoad = 0;
        ModelLibrary::TearDown();
    }
    MODEL_BACKEND_BODIES Saved = {};
};

TEST_F(ModelDispatch, LoadsAndDeletionsReachTheBackEndInTheirOrder)
{
    struct Case {
        const char* Name;
        int Async;
    };
    for (const Case& c : {Case{"on the main thread", 0}, Case{"on a loader thread", 1}}) {
        SCOPED_TRACE(c.Name);
        Calls.clear();
        SystemFlags.AsyncLoad = c.Async;
        int handle = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
        // Switched off at once, so that only this one load is asynchronous.
        SystemFlags.AsyncLoad = 0;
        ASSERT_GE(handle, 0);
        // An asynchronous load hands out its handle before it is done; the base and the log are
        // complete only after this wait.
        ASSERT_EQ(WaitAllAsyncLoads(), 0);
        MV1_INST_MODEL* model = Instance(handle);
        ASSERT_NE(model, nullptr);
        const std::string h = std::to_string(handle), b = std::to_string(model->BaseHandle);
        const int lists = model->Base->TriangleListNum;
        ASSERT_GT(lists, 0);
        // The loader-thread flag tells the back-end to hand its device work to the main thread.
        const std::string onWorker = std::to_string(c.Async);
        // The base's buffers come before the model's own. With model 7 on base 6 and a loader
        // thread, the log reads "SetupModelBaseVertexBuffer 6 1 1", then "CreateModelVertexBuffer
        // 7 1".
        std::vector<std::string> expected = {"SetupModelBaseVertexBuffer " + b + " 1 " + onWorker,
                                             "CreateModelVertexBuffer " + h + " " + onWorker};
        EXPECT_EQ(Calls, expected);
        Calls.clear();
        ASSERT_EQ(MV1DeleteModelHandle(handle), 0);
        // This model is the only user of its base, so deleting it takes the base along: the
        // model's buffers go first, then the base's.
        expected = {"ReleaseModelVertexBuffer " + h, "ReleaseModelBaseVertexBuffer " + b, "TerminateModelBase"};
        // One more call follows for each triangle list, so a base of two lists gives five entries
        // in all.
        expected.insert(expected.end(), static_cast<size_t>(lists), "ReleaseTriangleListVertexWork");
        EXPECT_EQ(Calls, expected);
    }
}

TEST_F(ModelDispatch, ADeviceResetReleasesAndRebuildsTheBuffersOfEveryModel)
{
    int first = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(first, 0);
    int second = MV1CopyModel(first);
    ASSERT_GE(second, 0);
    const std::string b = std::to_string(Instance(first)->BaseHandle);
    Calls.clear();
    EXPECT_EQ(MV1_ReleaseAllVertexBuffers(), 0);
    // The copy shares the base, so the base is released once for both models, and here before
    // them, the reverse of a deletion.
    const std::vector<std::string> released = {"ReleaseModelBaseVertexBuffer " + b,
                                               "ReleaseModelVertexBuffer " + std::to_string(first),
                                               "ReleaseModelVertexBuffer " + std::to_string(second)};
    EXPECT_EQ(Calls, released);
    Calls.clear();
    EXPECT_EQ(MV1_RecreateAllVertexBuffers(0), 0);
    // No CreateModelVertexBuffer is expected: setting up the base also covers the buffers of the
    // models that use it.
    EXPECT_EQ(Calls, std::vector<std::string>{"SetupModelBaseVertexBuffer " + b + " 1 0"});
    EXPECT_EQ(MV1DeleteModelHandle(second), 0);
    EXPECT_EQ(MV1DeleteModelHandle(first), 0);
}

TEST_F(ModelDispatch, WithoutAHardwareBackEndNoBodyRunsAndEveryOperationSucceeds)
{
    const int api = GraphicsPlatform.Api;
    // Nothing between here and the restore may leave the test early, or the teardown would run
    // with the wrong platform.
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
    const int results[] = {
        MV1_Platform_SetupModelDrawState(nullptr),
        MV1_Platform_ResetWorldMatrix(),
        MV1_Platform_SetupModelVertexBuffer(1),
        MV1_Platform_SetupModelBaseVertexBuffer(1, 1, 0),
        MV1_Platform_CreateModelVertexBuffer(1, 0),
        MV1_Platform_TerminateModelBase(nullptr),
        MV1_Platform_ReleaseTriangleListVertexWork(nullptr),
        MV1_Platform_ReleaseModelBaseVertexBuffer(1),
        MV1_Platform_ReleaseModelVertexBuffer(1),
        MV1_Platform_EndModelSystem(),
    };
    // These two return nothing, so only the empty log shows that they ran no body.
    MV1_Platform_DrawMesh(nullptr, -1);
    MV1_Platform_SetupInstancedDrawLimits(nullptr);
    GraphicsPlatform.Api = api;
    for (int result : results) EXPECT_EQ(result, 0);
    EXPECT_TRUE(Calls.empty());
    // The same calls on Direct3D 11 reach its bodies.
    MV1_Platform_DrawMesh(nullptr, 3);
    EXPECT_EQ(Calls, std::vector<std::string>{"DrawMesh 3"});
}

} // namespace
