// Caller misuse of the Live2D functions with the stand-in core: every function
// that takes a model handle is given a deleted model, a live handle of another
// kind, -1, 0 and a forged handle, and every list index -1, the list's count
// and huge values, against one small loaded model. Each call gives the
// function's failure value (-1, -1.0f or null) and leaves no block behind.
// Handles closed together are refused the same way, and a start-up while
// started leaves the models alone.
#include "../File/HvArchiveWriter.h"
#include "HvTestHandles.h"
#include "HvHandle.h"
#include "HvLive2DCubism4.h"
#include "HvLive2DTestDraw.h"
#include "HvMemory.h"
#include "HvTestGraphs.h"
#include "HvTestLive2D.h"

#include <climits>
#include <functional>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Well past the end of a short list but far from the integer limits, so a plain range check is
// tried apart from INT_MAX and INT_MIN, where arithmetic on the index could overflow.
const int HUGE_INDEX = 1000000;

// Results of every kind as one number: ints as they are, floats exactly when integral, pointers as addresses.
double AsNumber(int value)
{
    // A double holds every 32-bit int exactly, so the rows can be compared with EXPECT_EQ without
    // a tolerance.
    return value;
}

double AsNumber(float value)
{
    // Widening a float to double loses nothing, so a returned -1.0f equals the -1 in a row's
    // Failure.
    return value;
}

double AsNumber(const char* text)
{
    // Only null counts as failure. An empty string becomes 1 like other text, which the physics,
    // pose and user data rows need: the fixture's setting names no such files, yet those getters
    // must not give null for a live model.
    return text == nullptr ? 0.0 : 1.0;
}

// One function under test with all its arguments fixed except the model handle, so the same row
// can be run on live, closed and invalid handles.
struct MODEL_ROW {
    const char* Name;
    // Returns double whatever the function returns; the AsNumber overload is picked by the type of
    // the wrapped call.
    std::function<double(int model)> Call;
    // -1 for ints and floats, 0 (null) for strings.
    double Failure;
};

// The call expression must name the handle m, the lambda's parameter. Capture is by value because
// the rows outlive the locals of ModelRows; the copied pointers stay valid since they point to
// string literals.
#define HV_ROW(name, call, failure) {name, [=](int m) { return AsNumber(call); }, failure}

// Fixture with one loaded model, one handle that was valid and then closed, a graph as a handle of
// another kind, and a render target. The model's lists are kept to one or two entries, so the
// index test can state their counts by hand.
class Live2DMisuse : public StartedLibrary {
protected:
    void SetUp() override
    {
        // The core must be named before the base SetUp starts the library; the assertion after it
        // checks that Live2D did start.
        Live2DSetCoreLibraryFileW(StandInCorePath(L"HvLive2DStandIn").c_str());
        StartedLibrary::SetUp();
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // with the handles not yet made still at -1.
        ASSERT_EQ(Live2DSystem.Started, 1);
        TEST_MOC moc;
        // Name, minimum, maximum and default. With a range of 0 to 1 no real parameter value can
        // be mistaken for the failure value -1.
        moc.Parameters = {{"ParamMove", 0, 1, 0}, {"ParamEye", 0, 1, 1}};
        // The quad spans the middle half of the canvas, so the point 32, 32 used by the hit rows,
        // the centre of the 64 x 64 target, falls inside it.
        moc.Drawables = {TestMocQuad("Body", 0.25f, 0.25f, 0.75f, 0.75f, 0)};
        Scratch.Write(L"model.moc", WriteTestMoc(moc));
        WriteSolidPng(Scratch.Join(L"white.png"), 255, 255, 255, 255);
        // Each list the rows read needs an entry here. The two fade times must be given as well: a
        // motion without them answers -1, the same as a refused call, and the checks on the live
        // model would then fail.
        Scratch.Write(L"model.model3.json",
                      Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"model.moc\",\"Textures\":[\"white.png\"],"
                            "\"Expressions\":[{\"Name\":\"down\",\"File\":\"down.exp3.json\"}],"
                            "\"Motions\":{\"Move\":[{\"File\":\"move.motion3.json\",\"Sound\":\"move.wav\","
                            "\"FadeInTime\":0.5,\"FadeOutTime\":0.25}]}},"
                            "\"Groups\":[{\"Target\":\"Parameter\",\"Name\":\"EyeBlink\",\"Ids\":[\"ParamEye\"]},"
                            "{\"Target\":\"Parameter\",\"Name\":\"LipSync\",\"Ids\":[\"ParamMove\"]}],"
                            "\"HitAreas\":[{\"Name\":\"Area\",\"Id\":\"Body\"}]}"));
        // One curve that takes ParamMove from 0 to 1 in a straight line over one second. The
        // counts in Meta describe that curve and have to change with its segments.
        Scratch.Write(L"move.motion3.json",
                      Bytes("{\"Version\":3,\"Meta\":{\"Duration\":1,\"Fps\":30,\"CurveCount\":1,"
                            "\"TotalSegmentCount\":1,\"TotalPointCount\":2},\"Curves\":[{\"Target\":\"Parameter\","
                            "\"Id\":\"ParamMove\",\"Segments\":[0,0,0,1,1]}]}"));
        Scratch.Write(L"down.exp3.json",
                      Bytes("{\"Type\":\"Live2D Expression\",\"Parameters\":[{\"Id\":\"ParamMove\",\"Value\":1}]}"));
        const std::wstring path = Scratch.Join(L"model.model3.json");
        // Opened and closed before the lasting model is opened, so this handle was once really
        // valid. Should the later model take over its place, the old handle must still be refused.
        Deleted = Live2DOpenModelW(path.c_str());
        ASSERT_GE(Deleted, 0);
        ASSERT_EQ(Live2DCloseModel(Deleted), 0);
        Model = Live2DOpenModelW(path.c_str());
        ASSERT_GE(Model, 0);
        // A live handle of another kind: it exists, so only a check of the handle's type can
        // refuse it as a model.
        Graph = MakeSolidGraph(4, 4, 255, 255, 255);
        ASSERT_GE(Graph, 0);
        Target = MakeRenderTarget(64, 64);
        ASSERT_GE(Target, 0);
        // Both drawing and the hit test work on the current draw target, so it is selected before
        // any row runs.
        SetDrawTargetScreen(Target);
    }

    void TearDown() override
    {
        // Closes whatever a test left open, including models that are not held in the fixture's
        // fields. Models and graphs go while the library is still started; the base TearDown comes
        // after them.
        Live2DCloseAllModels();
        DisposeGraph(Graph, 0);
        DisposeGraph(Target, 0);
        StartedLibrary::TearDown();
        Live2DSetCoreLibraryFileW(L"");
    }

    // Lives until the fixture is destroyed, after TearDown, so a test can build the setting's path
    // again and open more models from it.
    ScratchDirectory Scratch;
    // A test that closes this model may store a newly opened one here.
    int Model = -1;
    int Deleted = -1;
    int Graph = -1;
    int Target = -1;
};

// Every function that takes a model handle, with arguments that work on the fixture's model.
std::vector<MODEL_ROW> ModelRows()
{
    // The Len rows pass the text's length without its terminator: 4 for Move, down and Area, 8 for
    // ParamEye.
    const char* g = "Move";
    const wchar_t* w = L"Move";
    // The order matters, as the rows run from top to bottom on one model. Live2DGetLastMotionIndex
    // gives -1 until a motion has started, so it must stay below the Live2DStartMotion rows or it
    // would look like a failure on a live model.
    return {
        HV_ROW("Live2DRenderModel", Live2DRenderModel(m), -1),
        HV_ROW("Live2DUpdateModel", Live2DUpdateModel(m, 0.1f), -1),
        HV_ROW("Live2DSetModelPosition", Live2DSetModelPosition(m, 1, 2), -1),
        HV_ROW("Live2DSetModelScale", Live2DSetModelScale(m, 1, 1), -1),
        HV_ROW("Live2DSetModelRotation", Live2DSetModelRotation(m, 0), -1),
        HV_ROW("Live2DGetCanvasWidth", Live2DGetCanvasWidth(m), -1),
        HV_ROW("Live2DGetCanvasHeight", Live2DGetCanvasHeight(m), -1),
        HV_ROW("Live2DGetParameterCount", Live2DGetParameterCount(m), -1),
        HV_ROW("Live2DGetParameterId", Live2DGetParameterId(m, 0), 0),
        HV_ROW("Live2DGetParameterValue", Live2DGetParameterValue(m, "ParamEye"), -1),
        HV_ROW("Live2DGetParameterValueLen", Live2DGetParameterValueLen(m, "ParamEye", 8), -1),
        HV_ROW("Live2DGetParameterValueW", Live2DGetParameterValueW(m, L"ParamEye"), -1),
        HV_ROW("Live2DSetParameterValue", Live2DSetParameterValue(m, "ParamEye", 1), -1),
        HV_ROW("Live2DSetParameterValueLen", Live2DSetParameterValueLen(m, "ParamEye", 8, 1), -1),
        HV_ROW("Live2DSetParameterValueW", Live2DSetParameterValueW(m, L"ParamEye", 1), -1),
        HV_ROW("Live2DGetExpressionCount", Live2DGetExpressionCount(m), -1),
        HV_ROW("Live2DGetExpressionName", Live2DGetExpressionName(m, 0), 0),
        HV_ROW("Live2DGetExpressionFileName", Live2DGetExpressionFileName(m, 0), 0),
        HV_ROW("Live2DSetExpression", Live2DSetExpression(m, "down"), -1),
        HV_ROW("Live2DSetExpressionLen", Live2DSetExpressionLen(m, "down", 4), -1),
        HV_ROW("Live2DSetExpressionW", Live2DSetExpressionW(m, L"down"), -1),
        HV_ROW("Live2DGetMotionGroupCount", Live2DGetMotionGroupCount(m), -1),
        HV_ROW("Live2DGetMotionGroupName", Live2DGetMotionGroupName(m, 0), 0),
        HV_ROW("Live2DGetMotionCount", Live2DGetMotionCount(m, g), -1),
        HV_ROW("Live2DGetMotionCountLen", Live2DGetMotionCountLen(m, g, 4), -1),
        HV_ROW("Live2DGetMotionCountW", Live2DGetMotionCountW(m, w), -1),
        HV_ROW("Live2DGetMotionFileName", Live2DGetMotionFileName(m, g, 0), 0),
        HV_ROW("Live2DGetMotionFileNameLen", Live2DGetMotionFileNameLen(m, g, 4, 0), 0),
        HV_ROW("Live2DGetMotionFileNameW", Live2DGetMotionFileNameW(m, w, 0), 0),
        HV_ROW("Live2DGetMotionSoundFileName", Live2DGetMotionSoundFileName(m, g, 0), 0),
        HV_ROW("Live2DGetMotionSoundFileNameLen", Live2DGetMotionSoundFileNameLen(m, g, 4, 0), 0),
        HV_ROW("Live2DGetMotionSoundFileNameW", Live2DGetMotionSoundFileNameW(m, w, 0), 0),
        HV_ROW("Live2DGetMotionFadeInTime", Live2DGetMotionFadeInTime(m, g, 0), -1),
        HV_ROW("Live2DGetMotionFadeInTimeLen", Live2DGetMotionFadeInTimeLen(m, g, 4, 0), -1),
        HV_ROW("Live2DGetMotionFadeInTimeW", Live2DGetMotionFadeInTimeW(m, w, 0), -1),
        HV_ROW("Live2DGetMotionFadeOutTime", Live2DGetMotionFadeOutTime(m, g, 0), -1),
        HV_ROW("Live2DGetMotionFadeOutTimeLen", Live2DGetMotionFadeOutTimeLen(m, g, 4, 0), -1),
        HV_ROW("Live2DGetMotionFadeOutTimeW", Live2DGetMotionFadeOutTimeW(m, w, 0), -1),
        HV_ROW("Live2DStartMotion", Live2DStartMotion(m, g, 0), -1),
        HV_ROW("Live2DStartMotionLen", Live2DStartMotionLen(m, g, 4, 0), -1),
        HV_ROW("Live2DStartMotionW", Live2DStartMotionW(m, w, 0), -1),
        HV_ROW("Live2DGetLastMotionIndex", Live2DGetLastMotionIndex(m), -1),
        HV_ROW("Live2DIsMotionFinished", Live2DIsMotionFinished(m), -1),
        HV_ROW("Live2DGetMotionPlayTime", Live2DGetMotionPlayTime(m), -1),
        HV_ROW("Live2DGetHitAreaCount", Live2DGetHitAreaCount(m), -1),
        HV_ROW("Live2DGetHitAreaName", Live2DGetHitAreaName(m, 0), 0),
        HV_ROW("Live2DIsAreaHit", Live2DIsAreaHit(m, "Area", 32, 32), -1),
        HV_ROW("Live2DIsAreaHitLen", Live2DIsAreaHitLen(m, "Area", 4, 32, 32), -1),
        HV_ROW("Live2DIsAreaHitW", Live2DIsAreaHitW(m, L"Area", 32, 32), -1),
        HV_ROW("Live2DGetEyeBlinkParameterCount", Live2DGetEyeBlinkParameterCount(m), -1),
        HV_ROW("Live2DGetEyeBlinkParameterId", Live2DGetEyeBlinkParameterId(m, 0), 0),
        HV_ROW("Live2DGetLipSyncParameterCount", Live2DGetLipSyncParameterCount(m), -1),
        HV_ROW("Live2DGetLipSyncParameterId", Live2DGetLipSyncParameterId(m, 0), 0),
        HV_ROW("Live2DGetPhysicsFileName", Live2DGetPhysicsFileName(m), 0),
        HV_ROW("Live2DGetPoseFileName", Live2DGetPoseFileName(m), 0),
        HV_ROW("Live2DGetUserDataFileName", Live2DGetUserDataFileName(m), 0),
    };
}

// Runs the whole table on the good handle, then on five bad ones, and compares the allocation
// count around the bad calls only.
TEST_F(Live2DMisuse, EveryModelFunctionRefusesBadHandles)
{
    const std::vector<MODEL_ROW> rows = ModelRows();
    // Live2DRenderModel is among the rows, so the whole table runs between begin and end.
    ASSERT_EQ(Live2DRenderBegin(), 0);
    // Each row works on the live model first, so that its refusals below come from the handle.
    for (const MODEL_ROW& row : rows) EXPECT_NE(row.Call(Model), row.Failure) << row.Name << " on the live model";
    // Taken after the pass over the live model, because successful calls may allocate, for example
    // for a name converted on first request. From here on every call should be refused and the
    // count should stay as it is.
    const int blocks = Memory_GetAllocCount();
    const struct {
        const char* What;
        int Handle;
    } bad[] = {{"deleted", Deleted}, {"graph", Graph}, {"-1", -1}, {"0", 0}, {"forged", ForgedHandle(Model)}};
    for (const MODEL_ROW& row : rows) {
        for (const auto& b : bad) EXPECT_EQ(row.Call(b.Handle), row.Failure) << row.Name << " with a " << b.What;
    }
    // Closing is kept out of the table: in the pass over the live model it would delete the model
    // and make the rows after it fail.
    for (const auto& b : bad) EXPECT_EQ(Live2DCloseModel(b.Handle), -1) << b.What;
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    EXPECT_EQ(Live2DRenderEnd(), 0);
    // 256 is the canvas width TEST_MOC has by default; SetUp sets no other.
    EXPECT_EQ(Live2DGetCanvasWidth(Model), 256.0f) << "the live model is untouched";
}

// A start-up while started changes nothing; closing all models then leaves
// every handle refused, and models open again afterwards.
TEST_F(Live2DMisuse, ASecondStartKeepsTheModelsAndClosingAllRefusesThem)
{
    // The rows take the handle as an argument, so one table serves both models, before and after
    // they are closed.
    const std::vector<MODEL_ROW> rows = ModelRows();
    const std::wstring path = Scratch.Join(L"model.model3.json");
    const int second = Live2DOpenModelW(path.c_str());
    ASSERT_GE(second, 0);
    // Keeping the address shows whether the second start replaced the registry: a new one would be
    // a different object from the one in use when the models were loaded.
    K_CubismIdRegistry* registry = Live2DSystem.IdRegistry;
    EXPECT_EQ(Live2DModel_StartSystem(), 0);
    EXPECT_EQ(Live2DSystem.IdRegistry, registry);
    EXPECT_EQ(Live2DSystem.Started, 1);
    ASSERT_EQ(Live2DRenderBegin(), 0);
    for (int handle : {Model, second}) {
        for (const MODEL_ROW& row : rows) EXPECT_NE(row.Call(handle), row.Failure) << row.Name << " after the start";
    }
    // Closed between begin and end on purpose: Live2DRenderModel is then still called inside a
    // drawing section, so its -1 comes from the closed handle and not from a missing begin.
    EXPECT_EQ(Live2DCloseAllModels(), 0);
    for (int handle : {Model, second}) {
        for (const MODEL_ROW& row : rows) EXPECT_EQ(row.Call(handle), row.Failure) << row.Name << " after closing all";
        EXPECT_EQ(Live2DCloseModel(handle), -1);
    }
    EXPECT_EQ(Live2DRenderEnd(), 0);
    // The old handle is dead by now, so overwriting it loses nothing; TearDown closes the new
    // model.
    Model = Live2DOpenModelW(path.c_str());
    EXPECT_GE(Model, 0);
    EXPECT_EQ(Live2DGetCanvasWidth(Model), 256.0f);
}

// Counterpart of MODEL_ROW: the model is fixed and the index is left open. Count gives both edges,
// Count - 1 as the last valid index and Count as the first invalid one.
struct INDEX_ROW {
    const char* Name;
    // Entries of the list the index counts in.
    int Count;
    std::function<double(int index)> Call;
    double Failure;
};

// The index must be named i in the call. Capture by reference is enough here because the rows are
// used only inside the test body, while m, g and w still exist; they must not be returned or
// stored.
#define HV_INDEX_ROW(name, count, call, failure) {name, count, [&](int i) { return AsNumber(call); }, failure}

TEST_F(Live2DMisuse, IndexesOutsideTheirListsGiveTheFailureValue)
{
    const int m = Model;
    const char* g = "Move";
    const wchar_t* w = L"Move";
    // The counts mirror the files written in SetUp: two parameters and one entry in each other
    // list of the model. The user shader row is the exception, since its range does not depend on
    // the model. Adding an entry in SetUp means changing the count here.
    const std::vector<INDEX_ROW> rows = {
        HV_INDEX_ROW("Live2DGetParameterId", 2, Live2DGetParameterId(m, i), 0),
        HV_INDEX_ROW("Live2DGetExpressionName", 1, Live2DGetExpressionName(m, i), 0),
        HV_INDEX_ROW("Live2DGetExpressionFileName", 1, Live2DGetExpressionFileName(m, i), 0),
        HV_INDEX_ROW("Live2DGetMotionGroupName", 1, Live2DGetMotionGroupName(m, i), 0),
        HV_INDEX_ROW("Live2DGetMotionFileName", 1, Live2DGetMotionFileName(m, g, i), 0),
        HV_INDEX_ROW("Live2DGetMotionFileNameLen", 1, Live2DGetMotionFileNameLen(m, g, 4, i), 0),
        HV_INDEX_ROW("Live2DGetMotionFileNameW", 1, Live2DGetMotionFileNameW(m, w, i), 0),
        HV_INDEX_ROW("Live2DGetMotionSoundFileName", 1, Live2DGetMotionSoundFileName(m, g, i), 0),
        HV_INDEX_ROW("Live2DGetMotionSoundFileNameLen", 1, Live2DGetMotionSoundFileNameLen(m, g, 4, i), 0),
        HV_INDEX_ROW("Live2DGetMotionSoundFileNameW", 1, Live2DGetMotionSoundFileNameW(m, w, i), 0),
        HV_INDEX_ROW("Live2DGetMotionFadeInTime", 1, Live2DGetMotionFadeInTime(m, g, i), -1),
        HV_INDEX_ROW("Live2DGetMotionFadeInTimeLen", 1, Live2DGetMotionFadeInTimeLen(m, g, 4, i), -1),
        HV_INDEX_ROW("Live2DGetMotionFadeInTimeW", 1, Live2DGetMotionFadeInTimeW(m, w, i), -1),
        HV_INDEX_ROW("Live2DGetMotionFadeOutTime", 1, Live2DGetMotionFadeOutTime(m, g, i), -1),
        HV_INDEX_ROW("Live2DGetMotionFadeOutTimeLen", 1, Live2DGetMotionFadeOutTimeLen(m, g, 4, i), -1),
        HV_INDEX_ROW("Live2DGetMotionFadeOutTimeW", 1, Live2DGetMotionFadeOutTimeW(m, w, i), -1),
        HV_INDEX_ROW("Live2DStartMotion", 1, Live2DStartMotion(m, g, i), -1),
        HV_INDEX_ROW("Live2DStartMotionLen", 1, Live2DStartMotionLen(m, g, 4, i), -1),
        HV_INDEX_ROW("Live2DStartMotionW", 1, Live2DStartMotionW(m, w, i), -1),
        HV_INDEX_ROW("Live2DGetHitAreaName", 1, Live2DGetHitAreaName(m, i), 0),
        HV_INDEX_ROW("Live2DGetEyeBlinkParameterId", 1, Live2DGetEyeBlinkParameterId(m, i), 0),
        HV_INDEX_ROW("Live2DGetLipSyncParameterId", 1, Live2DGetLipSyncParameterId(m, i), 0),
        HV_INDEX_ROW("Live2DSetUserShader", LIVE2D_USER_SHADER_COUNT, Live2DSetUserShader(i, 0), -1),
    };
    // Success at the last index proves that Count is not too large. With the refusal at Count
    // below, it pins the edge exactly: for the parameters, 1 works and 2 fails.
    for (const INDEX_ROW& row : rows) {
        EXPECT_NE(row.Call(row.Count - 1), row.Failure) << row.Name << " at the last index";
    }
    // Counted after the valid calls, so anything they allocated is already included.
    const int blocks = Memory_GetAllocCount();
    // The valid pass started motion 0, so the last motion index is no longer at its initial -1.
    // The refused starts in this loop must put it back, which the final check relies on.
    for (const INDEX_ROW& row : rows) {
        for (int index : {-1, row.Count, HUGE_INDEX, INT_MAX, INT_MIN}) {
            EXPECT_EQ(row.Call(index), row.Failure) << row.Name << " at " << index;
        }
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    // A motion that did not start leaves no index behind.
    EXPECT_EQ(Live2DGetLastMotionIndex(Model), -1);
}

} // namespace
