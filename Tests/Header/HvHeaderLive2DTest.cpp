// Live2D as an application reaches it: the run starts without a core library,
// so the module settings are taken while every model function refuses the
// handle and drawing refuses to begin.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Harvo;

void Callback(int, int, int64_t) {}

TEST(Live2DHeader, SettingsAreTakenAndModelFunctionsRefuseWithoutACore)
{
    const char* none = "NoSuchCore.dll";
    EXPECT_EQ(0, Live2DSetCoreLibraryFile(none));
    EXPECT_EQ(0, Live2DSetCoreLibraryFileLen(none, std::strlen(none)));
    EXPECT_EQ(0, Live2DSetCoreLibraryFile2(none));
    EXPECT_EQ(0, Live2DSetCoreLibraryFile2Len(none, std::strlen(none)));
    EXPECT_EQ(0, Live2DSetCoreLibraryFileW(L""));
    EXPECT_EQ(0, Live2DSetCenterOriginFlag(1));
    EXPECT_EQ(0, Live2DSetFitToViewFlag(1));
    EXPECT_EQ(0, Live2DSetYUpFlag(1));
    EXPECT_EQ(0, Live2DSetUserShader(0, 0));
    EXPECT_EQ(-1, Live2DSetUserShader(10, 0));
    EXPECT_EQ(0, Live2DSetAppCallback(Callback, 7));
    EXPECT_EQ(0, Live2DSetAppCallback(nullptr, 0));

    std::wstring path = HarvoHeaderTest::Folder() + L"none.model3.json";
    std::string narrow(path.begin(), path.end());
    EXPECT_EQ(-1, Live2DOpenModelW(path.c_str()));
    EXPECT_EQ(-1, Live2DOpenModel(narrow.c_str()));
    EXPECT_EQ(-1, Live2DOpenModelLen(narrow.c_str(), narrow.size()));
    EXPECT_EQ(-1, Live2DCloseModel(1));
    EXPECT_EQ(-1, Live2DCloseAllModels());
    EXPECT_EQ(-1, Live2DRenderBegin());
    EXPECT_EQ(-1, Live2DRenderModel(1));
    EXPECT_EQ(-1, Live2DRenderEnd());

    EXPECT_EQ(-1, Live2DUpdateModel(1, 0.1f));
    EXPECT_EQ(-1, Live2DSetModelPosition(1, 0, 0));
    EXPECT_EQ(-1, Live2DSetModelScale(1, 1, 1));
    EXPECT_EQ(-1, Live2DSetModelRotation(1, 0));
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
}

} // namespace
