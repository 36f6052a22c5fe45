// The frame loop of a small game (a message pass, a clear, sprites, rotated
// sprites, strings in two fonts, a textured model, a present) on the test
// program's back-end: every pass ends having presented at most once, every
// frame draws, and the last frame's strings and model read back as Direct3D
// 11 draws the same frame in the same program.
#include "HvTestGameScene.h"

#include "../Draw/HvDrawTestSupport.h"

#include "Harvo.h"
#include "HvModel.h"
#include "HvTestGraphs.h"
#include "HvWindow.h"

#include <windows.h>

#include <algorithm>
#include <string>

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::TEST_BACKEND;

namespace {

const int FRAMES = 300;
const int VERSIONS[] = {3, 2, 1};

std::wstring GameFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"harvo-test-game";
}

// Counts the presents made while the window procedure handles a message: a repaint presents the back screen.
struct PRESENT_WATCH {
    WNDPROC Original = nullptr;
    int Presents = 0;
};
PRESENT_WATCH Watch;

LRESULT CALLBACK CountPresents(HWND window, UINT message, WPARAM first, LPARAM second)
{
    uint64_t before = GraphicsState.PresentTime[0];
    LRESULT result = CallWindowProcW(Watch.Original, window, message, first, second);
    if (GraphicsState.PresentTime[0] != before) Watch.Presents++;
    return result;
}

struct LOOP_RESULT {
    bool Started = false, Loaded = false;
    int Frames = 0, FailedPasses = 0, FailedDraws = 0, FailedPresents = 0, MostPresentsInAPass = 0;
    std::vector<PIXEL> Picture;
    int Width = 0;
};

// Runs the game's frames on a start of the back-end, then draws frame FRAMES once more and reads it back.
LOOP_RESULT RunGame(TEST_BACKEND backend, int frames)
{
    LOOP_RESULT r;
    HarvoTest::UseWindowModeInBackground();
    SetUseDirect3DVersion(VERSIONS[backend]);
    SetScreenMode(640, 480, 32, 60);
    if (StartLibrary() != 0) return r;
    r.Started = true;
    HarvoTest::GAME_SCENE scene;
    r.Loaded = HarvoTest::LoadGameScene(GameFolder(), &scene);
    if (r.Loaded) {
        SetDrawTargetScreen(-2);
        SetClearColor(0, 0, 0, 0);
        HarvoTest::SetGameCamera();
        HWND window = WindowState.MainWindow;
        Watch = PRESENT_WATCH{};
        Watch.Original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPresents)));
        for (int frame = 0; frame < frames; frame++) {
            Watch.Presents = 0;
            r.FailedPasses += DispatchWindowMessages() == 0 ? 0 : 1;
            r.MostPresentsInAPass = std::max(r.MostPresentsInAPass, Watch.Presents);
            r.FailedDraws += HarvoTest::DrawGameFrame(scene, frame) ? 0 : 1;
            r.FailedPresents += PresentScreen() == 0 ? 0 : 1;
            r.Frames++;
        }
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Watch.Original));
        r.FailedDraws += HarvoTest::DrawGameFrame(scene, FRAMES) ? 0 : 1;
        r.Picture = HarvoTest::ReadDrawTarget(&r.Width);
    }
    HarvoTest::FreeGameScene(&scene);
    EXPECT_EQ(EndLibrary(), 0);
    SetUseDirect3DVersion(VERSIONS[HarvoTest::TestBackend]);
    return r;
}

// The pixels of a rectangle of a picture.
std::vector<PIXEL> Cut(const std::vector<PIXEL>& picture, int width, int left, int top, int right, int bottom)
{
    std::vector<PIXEL> part;
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) part.push_back(picture[static_cast<size_t>(y) * width + x]);
    }
    return part;
}

class GameFrameLoop : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(HarvoTest::WriteGameFiles(GameFolder())); }
};

// Under Wine a second presenter on the window made every present expose the whole window again, and a
// pass that repainted each expose never ended (on Direct3D 9Ex) or took seconds (plain Direct3D 9).
TEST_F(GameFrameLoop, EveryPassEndsAfterAtMostOnePresentAndEveryFrameDraws)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "models are not drawn on the software renderer");
    LOOP_RESULT r = RunGame(HarvoTest::TestBackend, FRAMES);
    ASSERT_TRUE(r.Started);
    ASSERT_TRUE(r.Loaded);
    EXPECT_EQ(r.Frames, FRAMES);
    EXPECT_EQ(r.FailedPasses, 0);
    EXPECT_EQ(r.FailedDraws, 0);
    EXPECT_EQ(r.FailedPresents, 0);
    EXPECT_LE(r.MostPresentsInAPass, 1);
}

// Glyph edges and the cube's silhouette may fall a texel either way on two back-ends: the strings may
// part at a few stroke edges, never off them, and the model's faces match within a few levels.
TEST_F(GameFrameLoop, TheStringsAndTheModelShowWhatDirect3D11Shows)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the picture the others are compared with");
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "models are not drawn on the software renderer");
    LOOP_RESULT reference = RunGame(HarvoTest::BACKEND_D3D11, 2);
    LOOP_RESULT drawn = RunGame(HarvoTest::TestBackend, 2);
    ASSERT_FALSE(reference.Picture.empty());
    ASSERT_EQ(drawn.Picture.size(), reference.Picture.size());
    ASSERT_EQ(drawn.Width, reference.Width);
    EXPECT_EQ(drawn.FailedDraws, 0);
    struct REGION {
        const char* Name;
        int Left, Top, Right, Bottom, Tolerance;
    };
    const int textBottom = HarvoTest::GAME_TEXT_Y + HarvoTest::GAME_TEXT_ROW * 10;
    const int modelRight = HarvoTest::GAME_MODEL_LEFT + HarvoTest::GAME_MODEL_SIZE;
    const int modelBottom = HarvoTest::GAME_MODEL_TOP + HarvoTest::GAME_MODEL_SIZE;
    const REGION regions[] = {
        {"strings", HarvoTest::GAME_TEXT_X, HarvoTest::GAME_TEXT_Y, HarvoTest::GAME_TEXT_X + 400, textBottom, 2},
        {"model", HarvoTest::GAME_MODEL_LEFT, HarvoTest::GAME_MODEL_TOP, std::min(modelRight, reference.Width),
         std::min(modelBottom, static_cast<int>(reference.Picture.size()) / reference.Width), 4},
    };
    for (const REGION& g : regions) {
        std::vector<PIXEL> want = Cut(reference.Picture, reference.Width, g.Left, g.Top, g.Right, g.Bottom);
        std::vector<PIXEL> got = Cut(drawn.Picture, drawn.Width, g.Left, g.Top, g.Right, g.Bottom);
        HarvoTest::PICTURE_DIFFERENCE d = HarvoTest::ComparePictures(got, want, g.Right - g.Left, g.Tolerance);
        EXPECT_GT(d.Lit * 20, static_cast<int>(want.size())) << g.Name << ": Direct3D 11 drew there";
        EXPECT_EQ(d.OffEdge, 0) << g.Name << ", first difference at " << g.Left + d.FirstX << ", "
                                << g.Top + d.FirstY;
        EXPECT_LE(d.Differing * 50, d.Lit) << g.Name << ", first difference at " << g.Left + d.FirstX << ", "
                                           << g.Top + d.FirstY;
    }
}

// The game's cube loaded for instanced drawing, the screen cleared to black under the game's camera.
int LoadInstancedCube(const std::string& folder)
{
    MV1SetLoadModelUseInstancedDraw(1);
    int model = MV1LoadModelFromFile((folder + "\\cube.x").c_str());
    MV1SetLoadModelUseInstancedDraw(0);
    SetDrawTargetScreen(-2);
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    HarvoTest::SetGameCamera();
    return model;
}

// A box drawn after a model whose copies wait in an instanced batch lands over it, even when the next
// draw's texture sends the box to the device before the batch is drawn.
TEST_F(GameFrameLoop, TwoDimensionalDrawingAfterAnInstancedModelLandsOverIt)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "models are not drawn on the software renderer");
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    ASSERT_EQ(StartLibrary(), 0);
    std::wstring folder = GameFolder();
    std::string file(folder.begin(), folder.end());
    int model = LoadInstancedCube(file);
    ASSERT_GT(model, 0);
    const int x = HarvoTest::GAME_MODEL_LEFT + HarvoTest::GAME_MODEL_SIZE / 2;
    const int y = HarvoTest::GAME_MODEL_TOP + HarvoTest::GAME_MODEL_SIZE / 2;
    int sprite = ReadGraphFromFile((file + "\\cube.bmp").c_str());
    ASSERT_GT(sprite, 0);
    // 2D before the model, as in every frame of a game.
    ASSERT_EQ(RenderGraph(0, 0, sprite, FALSE), 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    ASSERT_NE(ModelState.PendingBatchModel, nullptr) << "the model waits in its instanced batch";
    ASSERT_EQ(RenderBox(x - 8, y - 8, x + 8, y + 8, MakeColorCode(255, 0, 255), TRUE), 0);
    // A graph after the box: the change of texture sends the box on.
    ASSERT_EQ(RenderGraph(0, 0, sprite, FALSE), 0);
    ASSERT_EQ(FlushPendingDraws(), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    ASSERT_FALSE(pixels.empty());
    const PIXEL& box = pixels[static_cast<size_t>(y) * width + x];
    EXPECT_EQ(box.R, 255);
    EXPECT_EQ(box.G, 0);
    EXPECT_EQ(box.B, 255);
    const PIXEL& cube = pixels[static_cast<size_t>(y + 40) * width + x];
    EXPECT_GT(cube.R + cube.G + cube.B, 0) << "the model is drawn beside the box";
    DisposeGraph(sprite);
    MV1DeleteModelHandle(model);
    EXPECT_EQ(EndLibrary(), 0);
}

// A model waiting in its instanced batch is drawn onto the screen before a filter between two graphs binds
// its own targets, before the mask screen becomes the target, before a graph's unlock writes the texels it
// may be drawn with, and on Direct3D 9 before the built-in shaders it was meant for are switched off.
TEST_F(GameFrameLoop, AWaitingInstancedModelIsDrawnBeforeFiltersAndMasksTakeTheTarget)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "models are not drawn on the software renderer");
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    ASSERT_EQ(StartLibrary(), 0);
    std::wstring folder = GameFolder();
    int model = LoadInstancedCube(std::string(folder.begin(), folder.end()));
    ASSERT_GT(model, 0);
    const int source = HarvoTest::MakeRenderTarget(16, 16), dest = HarvoTest::MakeRenderTarget(16, 16);
    ASSERT_GT(source, 0);
    ASSERT_GT(dest, 0);
    const int x = HarvoTest::GAME_MODEL_LEFT + HarvoTest::GAME_MODEL_SIZE / 2;
    const int y = HarvoTest::GAME_MODEL_TOP + HarvoTest::GAME_MODEL_SIZE / 2 + 40;
    const std::string steps[] = {"filter", "mask", "unlock", "shaders"};
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        if (step == "shaders" && !HarvoTest::IsD3D9Backend(HarvoTest::TestBackend)) continue;
        ClearDrawTarget(nullptr);
        void* locked = nullptr;
        int pitch = 0;
        if (step == "unlock") ASSERT_EQ(LockGraphPixels(source, &pitch, &locked, nullptr, 1), 0);
        ASSERT_EQ(MV1RenderModel(model), 0);
        ASSERT_NE(ModelState.PendingBatchModel, nullptr) << "the model waits in its instanced batch";
        if (step == "filter") ASSERT_EQ(ApplyGraphFilterTo(source, dest, IMAGE_FILTER_INVERT), 0);
        if (step == "mask") ASSERT_EQ(OpenMaskScreen(), 0);
        if (step == "unlock") ASSERT_EQ(UnlockGraphPixels(source), 0);
        if (step == "shaders") ASSERT_EQ(SetUseShadersOnD3D9(0), 0);
        EXPECT_EQ(ModelState.PendingBatchModel, nullptr);
        if (step == "mask") ASSERT_EQ(CloseMaskScreen(), 0);
        if (step == "shaders") ASSERT_EQ(SetUseShadersOnD3D9(1), 0);
        ASSERT_EQ(FlushPendingDraws(), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        const PIXEL& cube = pixels[static_cast<size_t>(y) * width + x];
        EXPECT_GT(cube.R + cube.G + cube.B, 0) << "the model is drawn on the screen";
    }
    DisposeGraph(dest);
    DisposeGraph(source);
    MV1DeleteModelHandle(model);
    EXPECT_EQ(EndLibrary(), 0);
}

} // namespace
