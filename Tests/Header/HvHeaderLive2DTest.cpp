// Live2D as an application reaches it: the run starts without a core library,
// so the module settings are taken while every model function refuses the
// handle and drawing refuses to begin.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Harvo;

// The body is empty because the settings test only needs a non-null function of the right
// signature to register; the test does nothing that depends on it being called.
void Callback(int, int, int64_t) {}

// No model is ever opened here, so handle 1, used by the model calls below, names nothing. A
// refusal shows in the return type of each call: -1 from integer functions, -1.0f from float
// functions and a null pointer from functions that return text.
TEST(Live2DHeader, SettingsAreTakenAndModelFunctionsRefuseWithoutACore)
{
    // The same name goes through the plain and the length-taking forms. Setting a name is expected
    // to succeed although no such library can be loaded; the failure shows later, when a model is
    // opened.
    const char* none = "NoSuchCore.dll";
    EXPECT_EQ(0, Live2DSetCoreLibraryFile(none));
    EXPECT_EQ(0, Live2DSetCoreLibraryFileLen(none, std::strlen(none)));
    EXPECT_EQ(0, Live2DSetCoreLibraryFile2(none));
    EXPECT_EQ(0, Live2DSetCoreLibraryFile2Len(none, std::strlen(none)));
    EXPECT_EQ(0, Live2DSetCoreLibraryFileW(L""));
    EXPECT_EQ(0, Live2DSetCenterOriginFlag(1));
    EXPECT_EQ(0, Live2DSetFitToViewFlag(1));
    EXPECT_EQ(0, Live2DSetYUpFlag(1));
    // The second argument is 0 in both calls, so the first alone decides the result: 0 is accepted
    // and 10 is out of range.
    EXPECT_EQ(0, Live2DSetUserShader(0, 0));
    EXPECT_EQ(-1, Live2DSetUserShader(10, 0));
    EXPECT_EQ(0, Live2DSetAppCallback(Callback, 7));
    // Registering null after the real function takes the callback out again, so no pointer into
    // this test stays registered for later tests.
    EXPECT_EQ(0, Live2DSetAppCallback(nullptr, 0));

    std::wstring path = HarvoHeaderTest::Folder() + L"none.model3.json";
    // Copying each wide character into a char keeps the name intact only for characters that fit
    // in one byte, which is enough for a path that is meant to be refused.
    std::string narrow(path.begin(), path.end());
    EXPECT_EQ(-1, Live2DOpenModelW(path.c_str()));
    EXPECT_EQ(-1, Live2DOpenModel(narrow.c_str()));
    EXPECT_EQ(-1, Live2DOpenModelLen(narrow.c_str(), narrow.size()));
    EXPECT_EQ(-1, Live2DCloseModel(1));
    EXPECT_EQ(-1, Live2DCloseAllModels());
    // Begin, render and end are all expected to fail, so a caller that ignores the refused begin
    // gets no further with the next two.
    EXPECT_EQ(-1, Live2DRenderBegin());
    EXPECT_EQ(-1, Live2DRenderModel(1));
    EXPECT_EQ(-1, Live2DRenderEnd());

    EXPECT_EQ(-1, Live2DUpdateModel(1, 0.1f));
    EXPECT_EQ(-1, Live2DSetModelPosition(1, 0, 0));
    EXPECT_EQ(-1, Live2DSetModelScale(1, 1, 1));
    EXPECT_EQ(-1, Live2DSetModelRotation(1, 0));
    // Comparing floats exactly is fine here, because -1.0f is a fixed answer and not a computed
    // size.
    EXPECT_EQ(-1.0f, Live2DGetCanvasWidth(1));
    EXPECT_EQ(-1.0f, Live2DGetCanvasHeight(1));
    EXPECT_EQ(-1, Live2DGetParameterCount(1));
    EXPECT_EQ(-1.0f, Live2DGetParameterValueW(1, L"ParamAngleX"));
    EXPECT_EQ(-1, Live2DSetParameterValueW(1, L"ParamAngleX", 0));
    EXPECT_EQ(-1, Live2DStartMotionW(1, L"Idle", 0));
    EXPECT_EQ(-1, Live2DGetLastMotionIndex(1));
    EXPECT_EQ(-1, Live2DIsMotionFinished(1));
    EXPECT_EQ(-1, Live2DSetExpressionW(1, L"smile"));
    EXPECT_EQ(-1, Live2DIsAreaHitW(1, L"Body", 0, 0));

    EXPECT_EQ(nullptr, Live2DGetParameterId(1, 0));
    EXPECT_EQ(-1.0f, Live2DGetParameterValue(1, "ParamAngleX"));
    // Length forms take the character count straight after the text: 11 for ParamAngleX, and
    // further down 5 for smile and 4 for Idle and Body.
    EXPECT_EQ(-1.0f, Live2DGetParameterValueLen(1, "ParamAngleX", 11));
    EXPECT_EQ(-1, Live2DSetParameterValue(1, "ParamAngleX", 0));
    EXPECT_EQ(-1, Live2DSetParameterValueLen(1, "ParamAngleX", 11, 0));
    EXPECT_EQ(-1, Live2DGetExpressionCount(1));
    EXPECT_EQ(nullptr, Live2DGetExpressionName(1, 0));
    EXPECT_EQ(nullptr, Live2DGetExpressionFileName(1, 0));
    EXPECT_EQ(-1, Live2DSetExpression(1, "smile"));
    EXPECT_EQ(-1, Live2DSetExpressionLen(1, "smile", 5));
    EXPECT_EQ(-1, Live2DGetMotionGroupCount(1));
    EXPECT_EQ(nullptr, Live2DGetMotionGroupName(1, 0));
    EXPECT_EQ(-1, Live2DGetMotionCount(1, "Idle"));
    EXPECT_EQ(-1, Live2DGetMotionCountLen(1, "Idle", 4));
    EXPECT_EQ(-1, Live2DGetMotionCountW(1, L"Idle"));
    EXPECT_EQ(nullptr, Live2DGetMotionFileName(1, "Idle", 0));
    // The 4 is the length of the group name and the 0 after it is the motion index; swapping them
    // would still compile.
    EXPECT_EQ(nullptr, Live2DGetMotionFileNameLen(1, "Idle", 4, 0));
    EXPECT_EQ(nullptr, Live2DGetMotionFileNameW(1, L"Idle", 0));
    EXPECT_EQ(nullptr, Live2DGetMotionSoundFileName(1, "Idle", 0));
    EXPECT_EQ(nullptr, Live2DGetMotionSoundFileNameLen(1, "Idle", 4, 0));
    EXPECT_EQ(nullptr, Live2DGetMotionSoundFileNameW(1, L"Idle", 0));
    EXPECT_EQ(-1.0f, Live2DGetMotionFadeInTime(1, "Idle", 0));
    EXPECT_EQ(-1.0f, Live2DGetMotionFadeInTimeLen(1, "Idle", 4, 0));
    EXPECT_EQ(-1.0f, Live2DGetMotionFadeInTimeW(1, L"Idle", 0));
    EXPECT_EQ(-1.0f, Live2DGetMotionFadeOutTime(1, "Idle", 0));
    EXPECT_EQ(-1.0f, Live2DGetMotionFadeOutTimeLen(1, "Idle", 4, 0));
    EXPECT_EQ(-1.0f, Live2DGetMotionFadeOutTimeW(1, L"Idle", 0));
    EXPECT_EQ(-1, Live2DStartMotion(1, "Idle", 0));
    EXPECT_EQ(-1, Live2DStartMotionLen(1, "Idle", 4, 0));
    EXPECT_EQ(-1.0f, Live2DGetMotionPlayTime(1));
    EXPECT_EQ(-1, Live2DGetHitAreaCount(1));
    EXPECT_EQ(nullptr, Live2DGetHitAreaName(1, 0));
    EXPECT_EQ(-1, Live2DIsAreaHit(1, "Body", 0, 0));
    EXPECT_EQ(-1, Live2DIsAreaHitLen(1, "Body", 4, 0, 0));
    EXPECT_EQ(-1, Live2DGetEyeBlinkParameterCount(1));
    EXPECT_EQ(nullptr, Live2DGetEyeBlinkParameterId(1, 0));
    EXPECT_EQ(-1, Live2DGetLipSyncParameterCount(1));
    EXPECT_EQ(nullptr, Live2DGetLipSyncParameterId(1, 0));
    EXPECT_EQ(nullptr, Live2DGetPhysicsFileName(1));
    EXPECT_EQ(nullptr, Live2DGetPoseFileName(1));
    EXPECT_EQ(nullptr, Live2DGetUserDataFileName(1));
}

} // namespace
