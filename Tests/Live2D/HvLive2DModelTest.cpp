// Live2D models on Direct3D 11 and 9 with the stand-in core: a model written by the
// test (moc, solid PNG textures, setting, motion and expression files) is
// loaded, driven and drawn into a render-target graph, and the read-back
// pixels are compared with rectangles and blends the test computes itself.
#include "../Core/HvCoreTestSupport.h"
#include "../Draw/HvDrawTestSupport.h"
#include "../File/HvArchiveWriter.h"
#include "HvBaseImage.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsPlatform.h"
#include "HvHandle.h"
#include "HvLive2DCore.h"
#include "HvLive2DCubism4.h"
#include "HvLive2DModelDriver.h"
#include "HvLive2DRenderer.h"
#include "HvLive2DTestDraw.h"
#include "HvShaderArchiveText.h"
#include "HvSystem.h"
#include "HvTestGraphs.h"
#include "HvTestLive2D.h"
#include "HvThread.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoLive2D.h"
#include "Public/HarvoSystem.h"
#include "Public/HarvoText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const int TARGET = LIVE2D_TARGET;

// Canvas 256 x 256 at 256 pixels per unit, origin at its centre: one unit is the
// canvas, so with the default model matrix (canvas 2 high, centred) a model
// unit spans the whole 256-pixel target.
TEST_MOC QuadsMoc()
{
    TEST_MOC moc;
    moc.Parameters = {{"ParamMove", 0, 1, 0}, {"ParamAngleX", -30, 30, 0}};
    // Red at the left, green at the right, blue in the middle over both, in render order (2, 0, 1).
    TEST_MOC_DRAWABLE red = TestMocQuad("Red", 0.0f, 0.25f, 0.375f, 0.75f, 0);
    TEST_MOC_DRAWABLE green = TestMocQuad("Green", 0.625f, 0.25f, 1.0f, 0.75f, 1);
    TEST_MOC_DRAWABLE blue = TestMocQuad("Blue", 0.25f, 0.375f, 0.75f, 0.625f, 2);
    red.DrawOrder = 300;
    green.DrawOrder = 100;
    blue.DrawOrder = 200;
    // ParamMove 1 moves the red quad down by a quarter of the canvas.
    red.KeyParameter = 0;
    std::vector<float> down(8);
    for (int v = 0; v < 4; v++) down[v * 2 + 1] = -0.25f;
    red.Keys = {{0, 1, std::vector<float>(8)}, {1, 1, down}};
    moc.Drawables = {red, green, blue};
    return moc;
}

class Live2DModels : public Live2DOnBackend {
protected:
    void SetUp() override
    {
        Live2DSetCoreLibraryFileW(StandInCorePath(L"HvLive2DStandIn").c_str());
        Live2DOnBackend::SetUp();
        ASSERT_EQ(Live2DSystem.Started, 1);
        std::vector<uint8_t> moc = WriteTestMoc(QuadsMoc());
        Scratch.Write(L"model.moc", moc);
        WriteSolidPng(Scratch.Join(L"red.png"), 255, 0, 0, 255);
        WriteSolidPng(Scratch.Join(L"green.png"), 0, 255, 0, 255);
        WriteSolidPng(Scratch.Join(L"blue.png"), 0, 0, 255, 255);
        Scratch.Write(L"model.model3.json",
                      Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"model.moc\","
                            "\"Textures\":[\"red.png\",\"green.png\",\"blue.png\"],"
                            "\"Expressions\":[{\"Name\":\"down\",\"File\":\"down.exp3.json\"}],"
                            "\"Motions\":{\"Move\":[{\"File\":\"move.motion3.json\",\"FadeInTime\":0,\"FadeOutTime\":0},"
                            "{\"File\":\"move.motion3.json\"},{\"File\":\"missing.motion3.json\"}]}},"
                            "\"HitAreas\":[{\"Name\":\"Body\",\"Id\":\"Blue\"}]}"));
        Scratch.Write(L"move.motion3.json",
                      Bytes("{\"Version\":3,\"Meta\":{\"Duration\":2,\"Fps\":30,\"FadeInTime\":0,\"FadeOutTime\":0,"
                            "\"CurveCount\":1,\"TotalSegmentCount\":1,\"TotalPointCount\":2},"
                            "\"Curves\":[{\"Target\":\"Parameter\",\"Id\":\"ParamMove\",\"Segments\":[0,0,0,2,1]}]}"));
        Scratch.Write(L"down.exp3.json",
                      Bytes("{\"Type\":\"Live2D Expression\",\"FadeInTime\":0,"
                            "\"Parameters\":[{\"Id\":\"ParamMove\",\"Value\":1,\"Blend\":\"Overwrite\"}]}"));
        Target = MakeRenderTarget(TARGET, TARGET, 0, 32);
        ASSERT_GE(Target, 0);
    }
    void TearDown() override
    {
        Live2DCloseAllModels();
        DisposeGraph(Target, 0);
        Live2DOnBackend::TearDown();
        Live2DSetCoreLibraryFileW(L"");
    }
    std::vector<PIXEL> Draw(int model) { return DrawModelPixels(Target, model); }
    ScratchDirectory Scratch;
    int Target = -1;
};

// The colour of the quads at model point (u, v), the red one moved down by redDown.
// The first quad takes its texture's colour, red unless a test gives it another.
PIXEL QuadColour(float u, float v, float redDown, PIXEL first = {255, 0, 0, 255})
{
    auto in = [&](float x0, float y0, float x1, float y1) { return u > x0 && u < x1 && v > y0 && v < y1; };
    if (in(0.0f, 0.25f - redDown, 0.375f, 0.75f - redDown)) return first;
    if (in(0.25f, 0.375f, 0.75f, 0.625f)) return {0, 0, 255, 255};
    if (in(0.625f, 0.25f, 1.0f, 0.75f)) return {0, 255, 0, 255};
    return {64, 64, 64, 255};
}

// The colour at pixel (x, y) of the target for the quads at model y offset dy:
// model point (u, v) lands at pixel (u x 256, (1 - v) x 256).
PIXEL Expected(int x, int y, float redDown, PIXEL first = {255, 0, 0, 255})
{
    return QuadColour((x + 0.5f) / TARGET, 1.0f - (y + 0.5f) / TARGET, redDown, first);
}

void ExpectPicture(const std::vector<PIXEL>& pixels, float redDown, PIXEL first = {255, 0, 0, 255})
{
    ExpectPixels(pixels, [&](int x, int y) { return Expected(x, y, redDown, first); });
}

// A setting of the quads' moc with these textures and one more entry of its file references.
std::vector<uint8_t> QuadsSetting(const std::string& textures, const std::string& entry = "")
{
    return Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"model.moc\",\"Textures\":[" + textures + "]" +
                 (entry.empty() ? "" : "," + entry) + "}}");
}

} // namespace

HV_LIVE2D_ON_DEVICE_BACKENDS(Live2DModels);

TEST_P(Live2DModels, QuadsAreDrawnInRenderOrderWhereTheMatrixPutsThem)
{
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DGetCanvasWidth(model), 256.0f);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    ExpectPicture(Draw(model), 0.0f);
    // A fixed parameter moves the red quad by its keyed offset at the next update.
    EXPECT_EQ(Live2DSetParameterValueW(model, L"ParamMove", 0.5f), 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    EXPECT_FLOAT_EQ(Live2DGetParameterValueW(model, L"ParamMove"), 0.5f);
    ExpectPicture(Draw(model), 0.125f);
    EXPECT_EQ(Live2DGetParameterValueW(model, L"ParamNone"), -1.0f);
    EXPECT_EQ(Live2DCloseModel(model), 0);
    EXPECT_EQ(Live2DRenderModel(model), -1);
}

TEST_P(Live2DModels, MotionsPlayByIndexAndAGroupStopsAtItsMissingFile)
{
    int model;
    {
        LogCapture log(L"Live2DMotions.txt");
        model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
        ASSERT_GE(model, 0);
        EXPECT_EQ(CountOccurrences(log.Text(), "Live2D Error : file open failed"), 1u);
        EXPECT_NE(log.Text().find("missing.motion3.json"), std::string::npos);
    }
    EXPECT_EQ(Live2DStartMotionW(model, L"Move", 2), -1);
    EXPECT_EQ(Live2DGetLastMotionIndex(model), -1);
    EXPECT_EQ(Live2DStartMotionW(model, L"Move", 3), -1);
    EXPECT_EQ(Live2DStartMotionW(model, L"Nothing", 0), -1);
    ASSERT_EQ(Live2DStartMotionW(model, L"Move", 0), 0);
    EXPECT_EQ(Live2DGetLastMotionIndex(model), 0);
    EXPECT_EQ(Live2DIsMotionFinished(model), 0);
    // A motion's clock starts at the first update after it is asked for; the curve rises linearly to 1 over 2 s.
    EXPECT_EQ(Live2DUpdateModel(model, 0.5f), 0);
    EXPECT_NEAR(Live2DGetParameterValueW(model, L"ParamMove"), 0.0f, 1e-4f);
    EXPECT_EQ(Live2DUpdateModel(model, 0.5f), 0);
    EXPECT_NEAR(Live2DGetParameterValueW(model, L"ParamMove"), 0.25f, 1e-4f);
    ExpectPicture(Draw(model), 0.0625f);
    EXPECT_EQ(Live2DUpdateModel(model, 1.0f), 0);
    EXPECT_NEAR(Live2DGetParameterValueW(model, L"ParamMove"), 0.75f, 1e-4f);
    EXPECT_EQ(Live2DUpdateModel(model, 1.0f), 0);
    EXPECT_EQ(Live2DIsMotionFinished(model), 1);
    // An expression overwrites the parameter from the next update on.
    EXPECT_EQ(Live2DSetExpressionW(model, L"down"), 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.1f), 0);
    EXPECT_NEAR(Live2DGetParameterValueW(model, L"ParamMove"), 1.0f, 1e-4f);
}

// The hit test inverts the drawing's mapping: the blue quad's pixels hit "Body", the grey ones do not.
TEST_P(Live2DModels, HitTestsAgreeWithTheDrawnPixels)
{
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    struct SWITCHES {
        int CenterOrigin, FitToView, YUp;
        float X, Y, Rotation;
    };
    const SWITCHES cases[] = {{1, 1, 1, 0, 0, 0}, {1, 1, 1, 20, 30, 0}, {1, 1, 0, 20, 30, 0},
                              {0, 1, 1, 0, 0, 0}, {1, 0, 1, 10, -10, 0}, {1, 1, 1, 0, 0, 1.5707963f}};
    for (const SWITCHES& c : cases) {
        SCOPED_TRACE(testing::Message() << c.CenterOrigin << c.FitToView << c.YUp << " " << c.X << " " << c.Y);
        Live2DSetCenterOriginFlag(c.CenterOrigin);
        Live2DSetFitToViewFlag(c.FitToView);
        Live2DSetYUpFlag(c.YUp);
        Live2DSetModelPosition(model, c.X, c.Y);
        Live2DSetModelRotation(model, c.Rotation);
        Live2DUpdateModel(model, 0.0f);
        std::vector<PIXEL> pixels = Draw(model);
        SetDrawTargetScreen(Target);
        int checked = 0, disagree = 0;
        for (int y = 3; y < TARGET; y += 7) {
            for (int x = 3; x < TARGET; x += 7) {
                const PIXEL& p = pixels[size_t(y) * TARGET + x];
                bool blue = p.B > 200 && p.R < 50 && p.G < 50;
                bool grey = std::abs(p.R - 64) < 3 && std::abs(p.G - 64) < 3 && std::abs(p.B - 64) < 3;
                if (!blue && !grey) continue;
                checked++;
                if ((Live2DIsAreaHitW(model, L"Body", float(x), float(y)) == 1) != blue) disagree++;
            }
        }
        EXPECT_GT(checked, 100);
        // Pixels on the quad's edge may disagree by rounding; a wrong mapping disagrees by hundreds.
        EXPECT_LE(disagree, 3);
    }
    Live2DSetCenterOriginFlag(1);
    Live2DSetFitToViewFlag(1);
    Live2DSetYUpFlag(1);
}

// Where a draw puts the model under the three switches, position, scale and rotation, worked backwards
// from a pixel centre of the 256 x 256 target: translation, scale and rotation undone, then the model
// matrix (fit to view on: canvas 0 .. 1 onto -1 .. 1) or nothing (off: one model unit is ppu pixels).
struct PLACEMENT {
    const char* Name;
    bool SmallCanvas;
    int CenterOrigin, FitToView, YUp;
    float X, Y, Scale, Rotation;
};

PIXEL PlacedColour(const PLACEMENT& c, float px, float py)
{
    const float w = TARGET, h = TARGET;
    const float canvas = c.SmallCanvas ? 128.0f : 256.0f, ppu = canvas;
    float vx = px / w * 2 - 1, vy = 1 - py / h * 2;
    float sx = c.FitToView ? c.Scale : c.Scale * ppu / w * 2;
    float sy = sx * (w / h);
    float d = c.YUp ? 1.0f : -1.0f;
    float tx = c.CenterOrigin ? c.X / w * 2 : (c.X - (w - canvas) / 2) / w * 2;
    float ty = d * (c.CenterOrigin ? c.Y / h * 2 : (c.Y - (h - canvas) / 2) / h * 2);
    float rx = (vx - tx) / sx, ry = (vy - ty) / sy;
    // Drawn through the rotation by -Rotation: (x, y) -> (x cos + y sin, -x sin + y cos).
    float cs = std::cos(c.Rotation), sn = std::sin(c.Rotation);
    float x = rx * cs - ry * sn, y = rx * sn + ry * cs;
    if (c.FitToView) return QuadColour((x + 1) / 2, (y + 1) / 2, 0.0f);
    return QuadColour(x, y, 0.0f);
}

TEST_P(Live2DModels, TheSwitchesPlaceTheModelAsTheMatrixSays)
{
    TEST_MOC small = QuadsMoc();
    small.Width = small.Height = 128;
    small.OriginX = small.OriginY = 64;
    small.PixelsPerUnit = 128;
    Scratch.Write(L"small.moc", WriteTestMoc(small));
    Scratch.Write(L"small.model3.json",
                  Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"small.moc\","
                        "\"Textures\":[\"red.png\",\"green.png\",\"blue.png\"]}}"));
    int big = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    int smallModel = Live2DOpenModelW(Scratch.Join(L"small.model3.json").c_str());
    ASSERT_GE(big, 0);
    ASSERT_GE(smallModel, 0);
    const PLACEMENT cases[] = {
        {"Y 40 moves the model up", false, 1, 1, 1, 0, 40, 1, 0},
        {"Y 40 with y up off moves it down", false, 1, 1, 0, 0, 40, 1, 0},
        {"X -50 moves it left", false, 1, 1, 1, -50, 0, 1, 0},
        {"centre origin off at (W - cw) / 2 is centred", true, 0, 1, 1, 64, 64, 1, 0},
        {"the same with y up off", true, 0, 1, 0, 64, 64, 1, 0},
        {"centre origin off at 0, 0", true, 0, 1, 1, 0, 0, 1, 0},
        {"centre origin off at 0, 0 with y up off", true, 0, 1, 0, 0, 0, 1, 0},
        {"a quarter turn is clockwise", false, 1, 1, 1, 0, 0, 1, 1.5707963f},
        {"turned, scaled and moved", false, 1, 1, 1, -30, 20, 0.5f, 0.3f},
        {"fit to view off: ppu pixels a unit", true, 1, 0, 1, 20, -10, 1, 0},
        {"fit to view and centre origin off, y down", true, 0, 0, 0, 30, 50, 1.5f, 0},
    };
    for (const PLACEMENT& c : cases) {
        SCOPED_TRACE(c.Name);
        int model = c.SmallCanvas ? smallModel : big;
        Live2DSetCenterOriginFlag(c.CenterOrigin);
        Live2DSetFitToViewFlag(c.FitToView);
        Live2DSetYUpFlag(c.YUp);
        ASSERT_EQ(Live2DSetModelPosition(model, c.X, c.Y), 0);
        ASSERT_EQ(Live2DSetModelScale(model, c.Scale, c.Scale), 0);
        ASSERT_EQ(Live2DSetModelRotation(model, c.Rotation), 0);
        ASSERT_EQ(Live2DUpdateModel(model, 0.0f), 0);
        ExpectPixels(Draw(model), [&](int x, int y) { return PlacedColour(c, x + 0.5f, y + 0.5f); });
    }
    Live2DSetCenterOriginFlag(1);
    Live2DSetFitToViewFlag(1);
    Live2DSetYUpFlag(1);
}

TEST_P(Live2DModels, BadInputFailsWithOneLineAndLeavesNothingBehind)
{
    int handles = Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE);
    {
        LogCapture log(L"Live2DBad.txt");
        EXPECT_EQ(Live2DOpenModelW(Scratch.Join(L"none.model3.json").c_str()), -1);
        EXPECT_EQ(CountOccurrences(log.Text(), "Live2D Error : file open failed"), 1u);
    }
    Scratch.Write(L"damaged.moc", {1, 2, 3, 4});
    Scratch.Write(L"damaged.model3.json", Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"damaged.moc\"}}"));
    Scratch.Write(L"nomoc.model3.json", Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"gone.moc\"}}"));
    for (const wchar_t* name : {L"damaged.model3.json", L"nomoc.model3.json"}) {
        LogCapture log(L"Live2DBadMoc.txt");
        EXPECT_EQ(Live2DOpenModelW(Scratch.Join(name).c_str()), -1);
        EXPECT_EQ(CountOccurrences(log.Text(), "Live2D Error : モデルファイル "), 1u);
    }
    // The line names the folder as it is, characters the application's narrow code lacks included.
    ASSERT_TRUE(CreateDirectoryW(Scratch.Join(L"mod\u00e8le \u00e4").c_str(), nullptr));
    Scratch.Write(L"mod\u00e8le \u00e4\\nomoc.model3.json",
                  Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"gone.moc\"}}"));
    {
        LogCapture log(L"Live2DBadFolder.txt");
        EXPECT_EQ(Live2DOpenModelW(Scratch.Join(L"mod\u00e8le \u00e4\\nomoc.model3.json").c_str()), -1);
        std::string line = Utf8((L"Live2D Error : モデルファイル " + Scratch.Join(L"mod\u00e8le \u00e4\\") +
                                 L" の読み込みに失敗しました").c_str());
        EXPECT_EQ(CountOccurrences(log.Text(), line), 1u) << log.Text();
    }
    EXPECT_EQ(Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE), handles);
}

// A file name longer than the load's name buffer is refused, not cut: cut, it would name another file
// beside it (here a loadable setting named by the first 255 units) and load that one instead.
TEST_P(Live2DModels, ANameLongerThanTheNameBufferIsRefusedNotCut)
{
    std::wstring cut(255, L'a');
    Scratch.Write(cut, QuadsSetting("\"red.png\",\"green.png\",\"blue.png\""));
    int shortName = Live2DOpenModelW(Scratch.Join(cut).c_str());
    ASSERT_GE(shortName, 0) << "the setting the cut name would reach must load";
    Live2DCloseModel(shortName);
    int handles = Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE);
    LogCapture log(L"Live2DLongName.txt");
    EXPECT_EQ(Live2DOpenModelW(Scratch.Join(cut + L".model3.json").c_str()), -1);
    EXPECT_EQ(CountOccurrences(log.Text(), "Live2D Error : モデルファイル "), 1u);
    EXPECT_EQ(Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE), handles);
}

namespace {

K_LAppModel* Driver(int model)
{
    return reinterpret_cast<LIVE2D_MODEL_HANDLE*>(Handle_IsValid(model))->ModelDriver;
}

// A JSON string of a path: its backslashes doubled, the rest ASCII as the scratch folder is.
std::string JsonPath(const std::wstring& path)
{
    std::string out;
    for (wchar_t c : path) {
        if (c == L'\\') out += "\\\\";
        else out += static_cast<char>(c);
    }
    return out;
}

} // namespace

// The textures get a full chain of mip levels (4 x 4 down to 1 x 1), so a model drawn small does not alias.
TEST_P(Live2DModels, TexturesGetEveryMipLevel)
{
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    ASSERT_EQ(Driver(model)->GetTextureCount(), 3);
    for (int i = 0; i < 3; i++) {
        GRAPH_HANDLE* graph = Graphics_GetGraphRecord(Driver(model)->GetTexture(i), 0);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->SharedImage->MipLevels, 3) << i;
    }
}

// A setting file cannot make the library open a path outside the model's folder: absolute, drive-prefixed
// and UNC names are refused (a texture so named stays unbound, a moc so named fails the load); ".." is read.
TEST_P(Live2DModels, SettingNamesOutsideTheModelsFolderAreRefused)
{
    std::string green = JsonPath(Scratch.Join(L"green.png"));
    std::wstring folder = Scratch.Path().substr(Scratch.Path().find_last_of(L"\\/") + 1);
    std::string slashed = green;
    for (char& c : slashed) c = c == '\\' ? '/' : c;
    std::string drive = slashed.size() > 2 && slashed[1] == ':' ? slashed.substr(0, 2) + "green.png" : "C:green.png";
    Scratch.Write(L"outside.model3.json",
                  Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"model.moc\",\"Textures\":[\"red.png\",\"" + green +
                        "\",\"" + slashed + "\",\"" + drive + "\",\"\\\\\\\\localhost\\\\c$\\\\green.png\",\"" +
                        slashed.substr(2) + "\",\"../" + JsonPath(folder) + "/blue.png\"]}}"));
    LogCapture log(L"Live2DOutside.txt");
    int model = Live2DOpenModelW(Scratch.Join(L"outside.model3.json").c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(Driver(model)->GetTextureCount(), 2) << "red.png and the one reached through ..";
    EXPECT_EQ(CountOccurrences(log.Text(), "green.png"), 0u) << "no refused name is even tried:\n" << log.Text();
    EXPECT_EQ(Live2DCloseModel(model), 0);
    std::string moc = JsonPath(Scratch.Join(L"model.moc"));
    Scratch.Write(L"absolute.model3.json",
                  Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"" + moc + "\"}}"));
    EXPECT_EQ(Live2DOpenModelW(Scratch.Join(L"absolute.model3.json").c_str()), -1);
}

// The setting's lists through every form: texts in the application's code, kept per model, and every index
// outside its list refused; names of any length and null names.
TEST_P(Live2DModels, SettingListsAnswerInTheApplicationsCodeAndRefuseOutsideThem)
{
    const std::string longGroup(100, 'L');
    Scratch.Write(L"lists.model3.json",
                  Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"model.moc\","
                        "\"Textures\":[\"red.png\",\"green.png\",\"blue.png\"],"
                        "\"Expressions\":[{\"Name\":\"\xE7\xAC\x91\xE9\xA1\x94\",\"File\":\"down.exp3.json\"}],"
                        "\"Motions\":{\"Move\":[{\"File\":\"move.motion3.json\",\"Sound\":\"move.wav\","
                        "\"FadeInTime\":0.5,\"FadeOutTime\":0.25},{\"File\":\"move.motion3.json\"}],\"" +
                        longGroup + "\":[{\"File\":\"move.motion3.json\"}]},"
                        "\"Physics\":\"p.physics3.json\",\"Pose\":\"p.pose3.json\",\"UserData\":\"p.userdata3.json\"},"
                        "\"HitAreas\":[{\"Name\":\"Body\",\"Id\":\"Blue\"}],"
                        "\"Groups\":[{\"Target\":\"Parameter\",\"Name\":\"EyeBlink\",\"Ids\":[\"ParamAngleX\"]}]}"));
    for (const wchar_t* name : {L"p.physics3.json", L"p.pose3.json", L"p.userdata3.json"}) Scratch.Write(name, Bytes("{}"));
    int model = Live2DOpenModelW(Scratch.Join(L"lists.model3.json").c_str());
    ASSERT_GE(model, 0);
    auto text = [](const char* got) { return got != nullptr ? std::string(got) : std::string("(null)"); };
    const std::pair<const char*, std::string> strings[] = {
        {Live2DGetMotionGroupName(model, 0), "Move"},
        {Live2DGetMotionGroupName(model, 1), longGroup},
        {Live2DGetMotionGroupName(model, 2), "(null)"},
        {Live2DGetMotionGroupName(model, -1), "(null)"},
        {Live2DGetExpressionFileName(model, 0), "down.exp3.json"},
        {Live2DGetExpressionName(model, 1), "(null)"},
        {Live2DGetMotionFileName(model, "Move", 1), "move.motion3.json"},
        {Live2DGetMotionFileNameLen(model, "MoveOn", 4, 0), "move.motion3.json"},
        {Live2DGetMotionFileNameW(model, L"Move", 2), "(null)"},
        {Live2DGetMotionFileName(model, "None", 0), ""},
        {Live2DGetMotionFileName(model, nullptr, 0), "(null)"},
        {Live2DGetMotionSoundFileName(model, "Move", 0), "move.wav"},
        {Live2DGetMotionSoundFileNameW(model, L"Move", 1), ""},
        {Live2DGetHitAreaName(model, 0), "Body"},
        {Live2DGetHitAreaName(model, 1), "(null)"},
        {Live2DGetEyeBlinkParameterId(model, 0), "ParamAngleX"},
        {Live2DGetEyeBlinkParameterId(model, 1), "(null)"},
        {Live2DGetLipSyncParameterId(model, 0), "(null)"},
        {Live2DGetParameterId(model, 1), "ParamAngleX"},
        {Live2DGetParameterId(model, -1), "(null)"},
        {Live2DGetParameterId(model, 2), "(null)"},
        {Live2DGetPhysicsFileName(model), "p.physics3.json"},
        {Live2DGetPoseFileName(model), "p.pose3.json"},
        {Live2DGetUserDataFileName(model), "p.userdata3.json"},
    };
    for (const auto& s : strings) EXPECT_EQ(text(s.first), s.second);
    const std::pair<int, int> counts[] = {
        {Live2DGetExpressionCount(model), 1},
        {Live2DGetMotionGroupCount(model), 2},
        {Live2DGetMotionCount(model, "Move"), 2},
        {Live2DGetMotionCountLen(model, "Move!", 4), 2},
        {Live2DGetMotionCountW(model, std::wstring(longGroup.begin(), longGroup.end()).c_str()), 1},
        {Live2DGetMotionCountW(model, L"None"), 0},
        {Live2DGetMotionCountW(model, nullptr), -1},
        {Live2DGetHitAreaCount(model), 1},
        {Live2DGetEyeBlinkParameterCount(model), 1},
        {Live2DGetLipSyncParameterCount(model), 0},
        {Live2DSetParameterValue(model, "ParamNone", 1.0f), 0},
        {Live2DSetExpressionLen(model, "none", 4), 0},
    };
    for (const auto& c : counts) EXPECT_EQ(c.first, c.second);
    EXPECT_EQ(Live2DGetMotionFadeInTime(model, "Move", 0), 0.5f);
    EXPECT_EQ(Live2DGetMotionFadeOutTimeLen(model, "Move", 4, 0), 0.25f);
    EXPECT_EQ(Live2DGetMotionFadeInTimeW(model, L"Move", 1), -1.0f);
    EXPECT_EQ(Live2DGetMotionFadeOutTime(model, "None", 0), -1.0f);
    // One text per entry, converted once; in Shift-JIS when the application asks for it.
    EXPECT_EQ(Live2DGetHitAreaName(model, 0), Live2DGetHitAreaName(model, 0));
    int code = GetCharCodeSetting();
    SetCharCodeSetting(CHAR_CODE_UTF8);
    EXPECT_EQ(text(Live2DGetExpressionName(model, 0)), "\xE7\xAC\x91\xE9\xA1\x94");
    SetCharCodeSetting(CHAR_CODE_CP932);
    EXPECT_EQ(text(Live2DGetExpressionName(model, 0)), "\x8F\xCE\x8A\xE7");
    SetCharCodeSetting(code);
    // Narrow forms reach the same motion and hit area.
    ASSERT_EQ(Live2DStartMotionLen(model, "Move it", 4, 0), 0);
    EXPECT_EQ(Live2DStartMotion(model, "Move", 5), -1);
    EXPECT_EQ(Live2DGetLastMotionIndex(model), -1);
    ASSERT_EQ(Live2DStartMotion(model, "Move", 0), 0);
    EXPECT_EQ(Live2DGetMotionPlayTime(model), 0.0f);
    EXPECT_EQ(Live2DUpdateModel(model, 0.5f), 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.25f), 0);
    EXPECT_FLOAT_EQ(Live2DGetMotionPlayTime(model), 0.75f);
    SetDrawTargetScreen(Target);
    EXPECT_EQ(Live2DIsAreaHit(model, "Body", 128, 128), 1);
    EXPECT_EQ(Live2DIsAreaHitLen(model, "Body and more", 4, 10, 10), 0);
    EXPECT_EQ(Live2DIsAreaHit(model, nullptr, 128, 128), -1);
}

// A texture without alpha keeps its black texels: the colour key is off for the model's textures.
TEST_P(Live2DModels, OpaqueTexturesKeepTheirBlack)
{
    WriteSolidPng(Scratch.Join(L"black.png"), 0, 0, 0, 255, false);
    Scratch.Write(L"black.model3.json", QuadsSetting("\"black.png\",\"green.png\",\"blue.png\""));
    int model = Live2DOpenModelW(Scratch.Join(L"black.model3.json").c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    ExpectPicture(Draw(model), 0.0f, {0, 0, 0, 255});
}

// An expression or a motion whose file name is empty is absent: the model loads without a line, the
// named ones after it load, and the absent motion does not start.
TEST_P(Live2DModels, AssetsWithoutAFileNameAreAbsent)
{
    Scratch.Write(L"unnamed.model3.json",
                  QuadsSetting("\"red.png\",\"green.png\",\"blue.png\"",
                               "\"Expressions\":[{\"Name\":\"none\",\"File\":\"\"},"
                               "{\"Name\":\"down\",\"File\":\"down.exp3.json\"}],"
                               "\"Motions\":{\"Move\":[{\"File\":\"\"},{\"File\":\"move.motion3.json\"}]}"));
    int model;
    {
        LogCapture log(L"Live2DUnnamed.txt");
        model = Live2DOpenModelW(Scratch.Join(L"unnamed.model3.json").c_str());
        ASSERT_GE(model, 0);
        EXPECT_EQ(CountOccurrences(log.Text(), "Live2D Error"), 0u) << log.Text();
    }
    EXPECT_EQ(Live2DSetExpressionW(model, L"down"), 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.1f), 0);
    EXPECT_NEAR(Live2DGetParameterValueW(model, L"ParamMove"), 1.0f, 1e-4f);
    EXPECT_EQ(Live2DStartMotionW(model, L"Move", 0), -1);
    EXPECT_EQ(Live2DStartMotionW(model, L"Move", 1), 0);
}

// The buffer sets a renderer makes at its set-up: with none the model never draws; with two, draws take
// them in turn and each draws the whole picture.
TEST_P(Live2DModels, BufferSetsAreTakenInTurnAndNoneDrawsNothing)
{
    const struct {
        int Sets;
        bool Drawn;
    } cases[] = {{0, false}, {2, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sets);
        EXPECT_NE(Live2DRenderer_SetBufferSetCount(c.Sets), nullptr);
        int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
        Live2DRenderer_SetBufferSetCount(1);
        ASSERT_GE(model, 0);
        for (float down : {0.0f, 0.25f, 0.0f}) {
            EXPECT_EQ(Live2DSetParameterValueW(model, L"ParamMove", down * 4), 0);
            EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
            std::vector<PIXEL> pixels = Draw(model);
            if (c.Drawn) {
                ExpectPicture(pixels, down);
            } else {
                ExpectPixels(pixels, [](int, int) { return PIXEL{LIVE2D_GREY, LIVE2D_GREY, LIVE2D_GREY, 255}; });
            }
        }
        EXPECT_EQ(Live2DCloseModel(model), 0);
    }
}

// A drawable's constant flags choose its blend over what lies below, the additive flag before the
// multiplicative one, and its opacity weighs the normal blend: one quad of a purple texture over the grey.
TEST_P(Live2DModels, ConstantFlagsChooseTheBlendAndAdditiveWinsOverMultiplicative)
{
    const int r = 128, g = 0, b = 255, grey = LIVE2D_GREY;
    auto multiplied = [&](int c) { return (grey * c + 127) / 255; };
    const struct {
        const char* Name;
        uint32_t Flags;
        float Opacity;
        PIXEL Inside;
    } cases[] = {
        {"normal", 0, 1.0f, {r, g, b, 255}},
        {"normal at half opacity", 0, 0.5f, {(r + grey) / 2, (g + grey) / 2, (b + grey) / 2, 255}},
        {"additive", LIVE2D_BLEND_ADDITIVE, 1.0f, {r + grey, g + grey, 255, 255}},
        {"multiplicative", LIVE2D_BLEND_MULTIPLICATIVE, 1.0f, {multiplied(r), multiplied(g), multiplied(b), 255}},
        {"both flags", LIVE2D_BLEND_ADDITIVE | LIVE2D_BLEND_MULTIPLICATIVE, 1.0f, {r + grey, g + grey, 255, 255}},
    };
    WriteSolidPng(Scratch.Join(L"purple.png"), r, g, b, 255);
    Scratch.Write(L"blend.model3.json",
                  Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"blend.moc\",\"Textures\":[\"purple.png\"]}}"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEST_MOC moc;
        TEST_MOC_DRAWABLE quad = TestMocQuad("Quad", 0.25f, 0.25f, 0.75f, 0.75f, 0);
        quad.Flags = c.Flags;
        quad.Opacity = c.Opacity;
        moc.Drawables = {quad};
        Scratch.Write(L"blend.moc", WriteTestMoc(moc));
        int model = Live2DOpenModelW(Scratch.Join(L"blend.model3.json").c_str());
        ASSERT_GE(model, 0);
        EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
        ExpectPixels(Draw(model), [&](int x, int y) {
            bool inside = x > 64 && x < 192 && y > 64 && y < 192;
            return inside ? c.Inside : PIXEL{grey, grey, grey, 255};
        });
        EXPECT_EQ(Live2DCloseModel(model), 0);
    }
}

// Constant buffers deleted elsewhere (their slots keep the old handles): Direct3D 11 has no block to fill
// for a drawable and leaves it out; Direct3D 9 takes the block in registers and draws as before.
TEST_P(Live2DModels, DrawablesWhoseConstantBuffersWereDeletedElsewhereAreLeftOutOnDirect3D11)
{
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    ExpectPicture(Draw(model), 0.0f);
    Handle_DeleteAll(HANDLE_TYPE_SHADERCONSTANTBUFFER, nullptr);
    std::vector<PIXEL> pixels = Draw(model);
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) {
        ExpectPixels(pixels, [](int, int) { return PIXEL{LIVE2D_GREY, LIVE2D_GREY, LIVE2D_GREY, 255}; });
    } else {
        ExpectPicture(pixels, 0.0f);
    }
    EXPECT_EQ(Live2DCloseModel(model), 0);
}

namespace {

void NoteDrawnTexture(int model, int textureIndex, int64_t data)
{
    reinterpret_cast<std::vector<std::pair<int, int>>*>(data)->push_back({model, textureIndex});
}

} // namespace

// The application's callback hears of every drawable drawn, in render order, with the model being drawn;
// a drawable without a texture graph is not drawn and not told.
TEST_P(Live2DModels, TheApplicationCallbackHearsOfEachDrawnDrawableInRenderOrder)
{
    Scratch.Write(L"two.model3.json", QuadsSetting("\"red.png\",\"\",\"blue.png\""));
    std::vector<std::pair<int, int>> drawn;
    ASSERT_EQ(Live2DSetAppCallback(NoteDrawnTexture, reinterpret_cast<int64_t>(&drawn)), 0);
    const struct {
        const wchar_t* Setting;
        std::vector<int> Textures;
    } cases[] = {{L"model.model3.json", {1, 2, 0}}, {L"two.model3.json", {2, 0}}};
    for (const auto& c : cases) {
        int model = Live2DOpenModelW(Scratch.Join(c.Setting).c_str());
        ASSERT_GE(model, 0);
        EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
        drawn.clear();
        Draw(model);
        std::vector<std::pair<int, int>> expected;
        for (int texture : c.Textures) expected.push_back({model, texture});
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(Live2DCloseModel(model), 0);
    }
    Live2DSetAppCallback(nullptr, 0);
}

// Scale 2 doubles the drawn size about the centre, and the hit test takes the new scale at once: each point
// shows the quad the test's own mapping puts there, and hits the blue quad's box as that mapping says.
TEST_P(Live2DModels, ScaleDoublesTheDrawingAndTheHitTestFollowsAtOnce)
{
    const PIXEL red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    const PIXEL grey = {LIVE2D_GREY, LIVE2D_GREY, LIVE2D_GREY, 255};
    const struct {
        int X, Y;
        PIXEL Single, Double;
        int HitSingle, HitDouble;
    } points[] = {
        {16, 128, red, red, 0, 1},       // u 0.06 / 0.28: red over blue's box at scale 2
        {200, 128, green, blue, 0, 1},   // u 0.78 / 0.64
        {200, 40, grey, green, 0, 0},    // v 0.84 / 0.67
        {128, 128, blue, blue, 1, 1},    // the centre stays
    };
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    for (float scale : {1.0f, 2.0f}) {
        EXPECT_EQ(Live2DSetModelScale(model, scale, scale), 0);
        // The hit test maps points of the current draw target, as drawn.
        SetDrawTargetScreen(Target);
        for (const auto& p : points) {
            SCOPED_TRACE(std::to_string(p.X) + ", " + std::to_string(p.Y) + " at scale " + std::to_string(scale));
            EXPECT_EQ(Live2DIsAreaHit(model, "Body", float(p.X), float(p.Y)), scale == 1 ? p.HitSingle : p.HitDouble);
        }
        std::vector<PIXEL> pixels = Draw(model);
        ASSERT_EQ(pixels.size(), size_t(TARGET * TARGET));
        for (const auto& p : points) {
            const PIXEL& got = pixels[size_t(p.Y) * TARGET + p.X];
            const PIXEL& want = scale == 1 ? p.Single : p.Double;
            EXPECT_TRUE(SameColour(got, want, 2)) << p.X << ", " << p.Y << " at scale " << scale << ": " << got.R
                                                  << " " << got.G << " " << got.B;
        }
    }
}

// Priorities decide which start wins: a priority below 3 is refused while an equal or higher one plays,
// 3 always starts; a motion the group never loaded fails but takes its priority as a start does (the
// reservation is cleared), while an index past the group keeps the reservation it made.
TEST_P(Live2DModels, MotionPrioritiesDecideWhichStartWins)
{
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    K_LAppModel* driver = Driver(model);
    K_CubismMotionManager* manager = driver->GetMotionManager();
    EXPECT_EQ(driver->PlayMotion("Move", 2, 2), -1);
    EXPECT_EQ(manager->GetReservePriority(), 0);
    EXPECT_EQ(manager->GetCurrentPriority(), 2);
    EXPECT_GE(driver->PlayMotion("Move", 0, 3), 0);
    EXPECT_EQ(driver->PlayMotion("Move", 1, 2), -1);
    EXPECT_GE(driver->PlayMotion("Move", 1, 3), 0);
    // Both motions last 2 s; once they are over any priority may start again.
    for (int i = 0; i < 2; i++) driver->UpdateFrame(3.0f);
    ASSERT_TRUE(manager->IsFinished());
    EXPECT_EQ(manager->GetCurrentPriority(), 0);
    EXPECT_GE(driver->PlayMotion("Move", 0, 2), 0);
    EXPECT_EQ(driver->PlayMotion("Move", 1, 2), -1);
    EXPECT_EQ(driver->PlayMotion("Move", 1, 1), -1);
    EXPECT_EQ(driver->PlayMotion("Move", 3, 3), -1);
    EXPECT_EQ(manager->GetReservePriority(), 3);
    EXPECT_GE(driver->PlayMotion("Move", 1, 3), 0);
    EXPECT_EQ(manager->GetReservePriority(), 0);
}

// A rebuilt renderer gets the textures loaded anew and the old ones are let go, so rebuilding holds no
// more graphs than the model had; the model still draws as before.
TEST_P(Live2DModels, ARebuiltRendererLetsItsOldTexturesGo)
{
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    int graphs = Handle_GetCount(HANDLE_TYPE_GRAPH);
    for (int i = 0; i < 2; i++) Driver(model)->RebuildRenderer(0);
    EXPECT_EQ(Driver(model)->GetTextureCount(), 3);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_GRAPH), graphs);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    ExpectPicture(Draw(model), 0.0f);
    EXPECT_EQ(Live2DCloseModel(model), 0);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_GRAPH), graphs - 3);
}

// Textures are drawn as straight alpha, so they stay unpremultiplied while images load premultiplied:
// half-transparent red over the grey is their straight blend.
TEST_P(Live2DModels, TexturesStayStraightWhileImagesLoadPremultiplied)
{
    WriteSolidPng(Scratch.Join(L"half.png"), 255, 0, 0, 128);
    Scratch.Write(L"half.model3.json", QuadsSetting("\"half.png\",\"green.png\",\"blue.png\""));
    int premultiply = BaseImage_GetPremultiplyOnLoad();
    BaseImage_SetPremultiplyOnLoad(1);
    int model = Live2DOpenModelW(Scratch.Join(L"half.model3.json").c_str());
    BaseImage_SetPremultiplyOnLoad(premultiply);
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    std::vector<PIXEL> pixels = Draw(model);
    ASSERT_EQ(pixels.size(), size_t(TARGET * TARGET));
    float a = 128.0f / 255.0f;
    int red = int(std::lround(255 * a + LIVE2D_GREY * (1 - a))), rest = int(std::lround(LIVE2D_GREY * (1 - a)));
    // The red quad's part left of the blue one, at u below 0.25 and v from 0.25 to 0.75.
    for (int y : {80, 128, 176}) {
        for (int x : {8, 32, 56}) {
            const PIXEL& got = pixels[size_t(y) * TARGET + x];
            EXPECT_TRUE(SameColour(got, {red, rest, rest, 255}, 3))
                << "at " << x << ", " << y << ": " << got.R << " " << got.G << " " << got.B << " for " << red << " "
                << rest << " " << rest;
        }
    }
}

// Asynchronous opens: a relative path is resolved at the call, not when the loader runs; a setting that
// is not there still gives a handle, whose first use waits for the load and fails.
TEST_P(Live2DModels, AsynchronousOpensResolveThePathAtTheCallAndFailOnFirstUse)
{
    int handles = Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE);
    wchar_t before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(Scratch.Path().c_str()));
    System_SetAsyncLoadFlag(1);
    int model = Live2DOpenModel("model.model3.json");
    int missing = Live2DOpenModel("none.model3.json");
    int missingDrawn = Live2DOpenModelW(L"none.model3.json");
    SetCurrentDirectoryW(before);
    System_SetAsyncLoadFlag(0);
    ASSERT_GE(model, 0);
    ASSERT_GE(missing, 0);
    ASSERT_GE(missingDrawn, 0);
    EXPECT_EQ(Live2DGetParameterCount(missing), -1);
    EXPECT_EQ(Live2DRenderModel(missingDrawn), -1);
    EXPECT_EQ(Live2DGetParameterCount(model), 2);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    ExpectPicture(Draw(model), 0.0f);
    EXPECT_EQ(Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE), handles + 1);
}

namespace {

// Called as a handle's pending load ends: notes whether the handle then still holds a loaded model, which
// a call that waited for the load would go on to use.
void NoteLoadedAtEnd(int handle, intptr_t seen)
{
    LIVE2D_MODEL_HANDLE* model = reinterpret_cast<LIVE2D_MODEL_HANDLE*>(Handle_IsValid(handle));
    if (model != nullptr && model->ModelDriver != nullptr && model->ModelDriver->GetModel() != nullptr)
        *reinterpret_cast<int*>(seen) = 1;
}

} // namespace

// An asynchronous load that fails after its model exists (a file the setting names is missing) ends and
// deletes its handle in one step: no call waiting for it finds the model, it fails, and nothing is left.
TEST_P(Live2DModels, AsynchronousLoadFailingAfterItsModelExistsIsNeverSeenLoaded)
{
    const char* const entries[] = {"\"Expressions\":[{\"Name\":\"gone\",\"File\":\"gone.exp3.json\"}]",
                                   "\"Physics\":\"gone.physics3.json\"", "\"Pose\":\"gone.pose3.json\"",
                                   "\"UserData\":\"gone.userdata3.json\""};
    int handles = Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE);
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        Scratch.Write(L"late.model3.json", QuadsSetting("\"red.png\"", entry));
        LogCapture log(L"Live2DLate.txt");
        int seen = 0;
        int model = OpenLive2DAsyncNotingItsEnd(Scratch.Join(L"late.model3.json"), NoteLoadedAtEnd, &seen);
        ASSERT_GE(model, 0);
        EXPECT_EQ(Live2DGetParameterCount(model), -1);
        EXPECT_EQ(Live2DRenderModel(model), -1);
        EXPECT_EQ(seen, 0);
        EXPECT_EQ(Handle_GetCount(LIVE2D_MODEL_HANDLE_TYPE), handles);
        EXPECT_EQ(CountOccurrences(log.Text(), "Live2D Error : モデルファイル "), 1u);
    }
}

// A model's draw leaves the settings as it found them but the depth tests, which it leaves off (they were
// switched on here), also past the end of the Live2D drawing: the getters answer what was set, and a box
// drawn after the model still adds and stays inside the draw area.
TEST_P(Live2DModels, AModelDrawLeavesTheSettingsAsItFoundThem)
{
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    const RECT AREA = {10, 20, 200, 210};
    SetDrawTargetScreen(Target);
    SetClearColor(LIVE2D_GREY, LIVE2D_GREY, LIVE2D_GREY, 255);
    ClearDrawTarget(nullptr);
    SetBlendState(DRAW_BLEND_ADD, 255);
    SetFaceCulling(1);
    SetDrawSamplingMode(0);
    SetAnisotropyLevel(4);
    SetAlphaTestMode(5, 100);
    EnableDepthTest(1);
    SetDrawClipRect(AREA.left, AREA.top, AREA.right, AREA.bottom);
    auto expectSettings = [&](int depthTest) {
        int mode = -1, parameter = -1;
        GetBlendState(&mode, &parameter);
        EXPECT_EQ(mode, DRAW_BLEND_ADD);
        EXPECT_EQ(parameter, 255);
        EXPECT_EQ(QueryFaceCullingMode(), 1);
        EXPECT_EQ(QueryDrawSamplingMode(), 0);
        EXPECT_EQ(QueryAnisotropyLevel(), 4);
        QueryAlphaTestMode(&mode, &parameter);
        EXPECT_EQ(mode, 5);
        EXPECT_EQ(parameter, 100);
        EXPECT_EQ(GraphicsDrawState.ZTest2D, depthTest);
        EXPECT_EQ(GraphicsDrawState.ZTest3D, depthTest);
        RECT area = {};
        GetDrawClipRect(&area);
        EXPECT_TRUE(area.left == AREA.left && area.top == AREA.top && area.right == AREA.right &&
                    area.bottom == AREA.bottom);
        ExpectD3D9SamplersOfTheDrawSamplingMode();
    };
    ASSERT_EQ(Live2DRenderBegin(), 0);
    // The model is drawn whole: its draw area is the target's.
    ASSERT_EQ(Live2DRenderModel(model), 0);
    expectSettings(0);
    RenderBox(0, 0, TARGET, TARGET, 0x282828u, 1);
    ASSERT_EQ(Live2DRenderEnd(), 0);
    expectSettings(0);
    ExpectPixels(ReadLive2DTarget(), [&](int x, int y) {
        PIXEL p = Expected(x, y, 0.0f);
        if (x < AREA.left || x >= AREA.right || y < AREA.top || y >= AREA.bottom) return p;
        return PIXEL{std::min(p.R + 40, 255), std::min(p.G + 40, 255), std::min(p.B + 40, 255), 255};
    });
    SetBlendState(DRAW_BLEND_NONE, 255);
    SetFaceCulling(0);
    SetAlphaTestMode(-1, 0);
    EnableDepthTest(0);
    ResetDrawClipRect();
}

// The model's textures are read anisotropically through their mip levels on every back-end: stripes one
// texel high squeezed sixteen-fold into a flat quad come out as their average grey, where one bilinear
// sample of the first level would pick single stripes out.
TEST_P(Live2DModels, TexturesAreSampledAnisotropically)
{
    BASEIMAGE stripes = {};
    ASSERT_EQ(BaseImage_CreateRGB8(16, 250, &stripes), 0);
    for (int y = 0; y < 250; y++) {
        for (int x = 0; x < 16; x++) BaseImage_SetPixelRGBA(&stripes, x, y, 255 * (y & 1), 255 * (y & 1), 255 * (y & 1), 255);
    }
    ASSERT_EQ(BaseImage_SavePngW(Scratch.Join(L"stripes.png").c_str(), &stripes, 0), 0);
    BaseImage_Free(&stripes);
    TEST_MOC moc;
    moc.Drawables = {TestMocQuad("Flat", 0.25f, 0.5f, 0.75f, 0.5625f, 0)};
    Scratch.Write(L"flat.moc", WriteTestMoc(moc));
    Scratch.Write(L"flat.model3.json",
                  Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"flat.moc\",\"Textures\":[\"stripes.png\"]}}"));
    int model = Live2DOpenModelW(Scratch.Join(L"flat.model3.json").c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    std::vector<PIXEL> pixels = Draw(model);
    int checked = 0, wrong = 0;
    for (int y = 113; y < 127; y++) {
        for (int x = 70; x < 186; x += 9) {
            const PIXEL& p = pixels[size_t(y) * TARGET + x];
            checked++;
            if (std::abs(p.G - 128) > 30 && wrong++ < 5) ADD_FAILURE() << "at " << x << ", " << y << ": " << p.G;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0);
}

// Uploading a drawable's vertices, indices and constant block only when they changed draws what uploading
// them at every draw does: two models of one setting over several frames, their parameters and scale
// changing on some frames and kept on others, with one buffer set per renderer and with two taking turns.
TEST_P(Live2DModels, UploadingOnlyChangedBuffersDrawsWhatUploadingAtEveryDrawDoes)
{
    struct FRAME {
        float MoveA, MoveB, ScaleB;
    };
    const FRAME FRAMES[] = {{0, 1, 0.5f}, {0, 1, 0.5f},   {0.5f, 1, 0.5f}, {0.5f, 0, 0.75f},
                            {1, 0, 0.75f}, {1, 0.5f, 0.5f}, {0.25f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.5f}};
    auto drawFrames = [&](bool everyDraw) {
        Live2DRenderer_SetUploadEveryDraw(everyDraw);
        std::vector<std::vector<PIXEL>> frames;
        int a = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
        int b = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
        EXPECT_GE(a, 0);
        EXPECT_GE(b, 0);
        for (const FRAME& frame : FRAMES) {
            EXPECT_EQ(Live2DSetParameterValueW(a, L"ParamMove", frame.MoveA), 0);
            EXPECT_EQ(Live2DSetParameterValueW(b, L"ParamMove", frame.MoveB), 0);
            EXPECT_EQ(Live2DSetModelScale(b, frame.ScaleB, frame.ScaleB), 0);
            EXPECT_EQ(Live2DUpdateModel(a, 0.0f), 0);
            EXPECT_EQ(Live2DUpdateModel(b, 0.0f), 0);
            SetDrawTargetScreen(Target);
            SetClearColor(LIVE2D_GREY, LIVE2D_GREY, LIVE2D_GREY, 255);
            ClearDrawTarget(nullptr);
            EXPECT_EQ(Live2DRenderBegin(), 0);
            EXPECT_EQ(Live2DRenderModel(b), 0);
            EXPECT_EQ(Live2DRenderModel(a), 0);
            EXPECT_EQ(Live2DRenderEnd(), 0);
            frames.push_back(ReadLive2DTarget());
        }
        Live2DCloseAllModels();
        Live2DRenderer_SetUploadEveryDraw(false);
        return frames;
    };
    for (int sets : {1, 2}) {
        SCOPED_TRACE(sets);
        Live2DRenderer_SetBufferSetCount(sets);
        std::vector<std::vector<PIXEL>> everyDraw = drawFrames(true);
        std::vector<std::vector<PIXEL>> changed = drawFrames(false);
        Live2DRenderer_SetBufferSetCount(1);
        ASSERT_EQ(changed.size(), everyDraw.size());
        // Model a, drawn over model b, shows its quads where its parameter put them.
        for (size_t f = 0; f < everyDraw.size(); f++) {
            ExpectPixels(everyDraw[f], [&](int x, int y) {
                PIXEL a = Expected(x, y, FRAMES[f].MoveA / 4);
                bool background = a.R == 64 && a.G == 64 && a.B == 64;
                return background ? everyDraw[f][size_t(y) * TARGET + x] : a;
            });
        }
        for (size_t f = 0; f < changed.size(); f++) {
            ASSERT_EQ(changed[f].size(), everyDraw[f].size());
            int differing = 0;
            for (size_t i = 0; i < changed[f].size(); i++) {
                const PIXEL& p = changed[f][i];
                const PIXEL& q = everyDraw[f][i];
                differing += p.R != q.R || p.G != q.G || p.B != q.B || p.A != q.A;
            }
            EXPECT_EQ(differing, 0) << "frame " << f;
        }
    }
}

// The built-in shader text is decoded in place by the first start only: a
// later start unpacks the same decoded bytes (decoding them again would ruin
// them), and every load of a name makes a shader handle of its own.
TEST_P(Live2DModels, ARestartReusesTheDecodedShaderTextAndEachLoadIsItsOwnShader)
{
    SHADER_ARCHIVE_TEXT* text = GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11 ? &D3D11Live2DShaderArchiveText
                                                                                : &D3D9Live2DShaderArchiveText;
    ASSERT_EQ(text->Decoded, 1);
    const std::vector<unsigned char> decoded(text->Text, text->Text + text->DecodedSize);
    ASSERT_EQ(Live2DModel_EndSystem(), 0);
    ASSERT_EQ(Live2DModel_StartSystem(), 0);
    EXPECT_EQ(std::vector<unsigned char>(text->Text, text->Text + text->DecodedSize), decoded);
    const int first = Live2DModel_LoadShader("Live2DShader_PixelMasked.pso", 1);
    const int second = Live2DModel_LoadShader("Live2DShader_PixelMasked.pso", 1);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(Live2DModel_LoadShader("Live2DShader_Missing.pso", 1), -1);
    Handle_Delete(first);
    Handle_Delete(second);
    int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
    ASSERT_GE(model, 0);
    ASSERT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    ExpectPicture(Draw(model), 0);
}
