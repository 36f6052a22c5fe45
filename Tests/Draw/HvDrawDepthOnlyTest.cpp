// Depth-only drawing: the colour target keeps its pixels, and a later Z-tested box at depth 0.5 is
// hidden exactly where a shape, a graph's opaque pixels or glyphs stamped 0.0 (formatted text in the
// font's own character code); the draw state comes back as it was, and a nested begin changes nothing.
#include "HvDrawTestSupport.h"

#include "Harvo.h"
#include "HvTestGraphs.h"

#include <functional>

using namespace Harvo;
using HarvoTest::PIXEL;

namespace {

int FormattedVa(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringVaDepthOnly(0, 0, 1, format, args);
    va_end(args);
    return result;
}

const int WIDTH = 640, HEIGHT = 480;
const int LESS_EQUAL = 4;

class DepthOnly : public testing::Test {
protected:
    void SetUp() override
    {
        HarvoTest::UseWindowModeInBackground();
        SetScreenMode(WIDTH, HEIGHT, 32, 60);
        HarvoTest::ApplyBackendChoice();
        ASSERT_EQ(StartLibrary(), 0);
        SetDrawTargetScreen(-2);
        SetFontSizeAdjustFlag(0);
    }
    void TearDown() override
    {
        SetFontSizeAdjustFlag(1);
        EXPECT_EQ(EndLibrary(), 0);
    }

    static void ClearBlue()
    {
        SetClearColor(0, 0, 255, 255);
        ClearDrawTarget(nullptr);
        ClearDrawTargetDepth(nullptr);
    }

    // Stamps, then checks the colours kept, then draws a red box at depth 0.5 tested less-or-equal.
    static std::vector<PIXEL> StampThenCover(const std::function<void()>& stamp)
    {
        ClearBlue();
        EnableDepthTest(1);
        std::vector<PIXEL> before = HarvoTest::ReadDrawTarget();
        stamp();
        std::vector<PIXEL> after = HarvoTest::ReadDrawTarget();
        int changed = 0;
        for (size_t i = 0; i < before.size(); i++) changed += before[i].R != after[i].R || before[i].B != after[i].B;
        EXPECT_EQ(changed, 0);
        SetDraw2DDepth(0.5f);
        SetDepthCompareFunc(LESS_EQUAL);
        EnableDepthWrite(0);
        RenderBox(0, 0, WIDTH, HEIGHT, MakeColorCode(255, 0, 0), 1);
        std::vector<PIXEL> covered = HarvoTest::ReadDrawTarget();
        EnableDepthTest(0);
        return covered;
    }

    // Pixels the drawer lights in white on black, as a mask.
    static std::vector<bool> LitBy(const std::function<void()>& draw)
    {
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
        draw();
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget();
        std::vector<bool> lit(pixels.size());
        for (size_t i = 0; i < pixels.size(); i++) lit[i] = pixels[i].R > 0;
        return lit;
    }
};

TEST_F(DepthOnly, ACoverIsHiddenExactlyWhereDepthZeroWasStamped)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) {
        // No depth buffer there: the stamps refuse and leave the colour target alone.
        ClearBlue();
        std::vector<PIXEL> before = HarvoTest::ReadDrawTarget();
        EXPECT_EQ(RenderBoxDepthOnly(10, 10, 50, 40, 1, 0), -1);
        EXPECT_EQ(RenderStringToHandleDepthOnly(20, 200, "Depth 42", -2, 0, 0), -1);
        std::vector<PIXEL> after = HarvoTest::ReadDrawTarget();
        int changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); i++) changed += before[i].R != after[i].R || before[i].B != after[i].B;
        EXPECT_EQ(changed, 0);
        GTEST_SKIP() << "the software renderer's depth-only draws return -1 (README limits)";
    }
    int graph = HarvoTest::MakeSolidGraph(32, 32, 255, 255, 255, 255);
    ASSERT_GT(graph, 0);
    // The formatted stamps format in the program's narrow code, whatever the font's: a UTF-16 format is read
    // as narrow text, which ends at its first zero byte, and the font then reads that text in its own code.
    const int wideFont = CreateFontHandleW(L"Tahoma", 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_EQ(SetFontHandleCharCodeFormat(CHAR_CODE_UTF16LE, wideFont), 0);
    const unsigned int white = MakeColorCode(255, 255, 255);
    struct CASE {
        const char* Name;
        std::function<void()> Stamp, Lit;
    };
    const CASE cases[] = {
        {"box", [] { RenderBoxDepthOnly(10, 10, 50, 40, 1, 0); },
         [] { RenderBox(10, 10, 50, 40, MakeColorCode(255, 255, 255), 1); }},
        {"circle", [] { RenderCircleDepthOnly(100, 100, 30, 1, 0); },
         [] { RenderCircle(100, 100, 30, MakeColorCode(255, 255, 255), 1, 1); }},
        {"graph", [&] { RenderGraphDepthOnly(200, 50, graph, 0); }, [&] { RenderGraph(200, 50, graph, 1); }},
        {"string", [] { RenderStringToHandleDepthOnly(20, 200, "Depth 42", -2, 0, 0); },
         [] { RenderStringToHandle(20, 200, "Depth 42", MakeColorCode(255, 255, 255), -2, 0, 0); }},
        {"formatted", [] { RenderFormattedScaledStringDepthOnly(20, 300, 2.0, 2.0, 0, "%d!", 77); },
         [] { RenderScaledStringToHandle(20, 300, 2.0, 2.0, "77!", MakeColorCode(255, 255, 255), -2, 0, 0); }},
        {"formatted in the narrow code, UTF-16 font",
         [&] {
             RenderFormattedStringToHandleDepthOnly(20, 400, wideFont, 0, reinterpret_cast<const char*>(L"W\u00e9=%d"),
                                                    5);
         },
         [&] { RenderStringToHandleW(20, 400, L"W", 1, white, wideFont, 0, 0); }},
    };
    for (const CASE& c : cases) {
        std::vector<bool> lit = LitBy(c.Lit);
        std::vector<PIXEL> covered = StampThenCover(c.Stamp);
        int wrong = 0, hidden = 0;
        for (size_t i = 0; i < covered.size(); i++) {
            bool blue = covered[i].B == 255 && covered[i].R == 0, red = covered[i].R == 255 && covered[i].B == 0;
            wrong += lit[i] ? !blue : !red;
            hidden += lit[i];
        }
        EXPECT_GT(hidden, 20) << c.Name;
        EXPECT_EQ(wrong, 0) << c.Name;
    }
    // Stamped at 0.9 the cover at 0.5 shows everywhere.
    std::vector<PIXEL> covered = StampThenCover([] { RenderBoxDepthOnly(10, 10, 50, 40, 1, 1); });
    int red = 0;
    for (const PIXEL& p : covered) red += p.R == 255 && p.B == 0;
    EXPECT_EQ(red, WIDTH * HEIGHT);
}

TEST_F(DepthOnly, TheDrawStateComesBackAndNestingChangesNothing)
{
    SetBlendState(2, 77);
    SetAlphaTestMode(3, 40);
    SetDraw2DDepth(0.25f);
    EnableDepthWrite(1);
    EnableDepthWrite3D(0);
    SetDepthCompareFunc(3);
    SetDepthCompareFunc3D(6);
    const GRAPHICS_DRAW_STATE before = GraphicsDrawState;
    auto same = [&](const char* when) {
        const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        EXPECT_EQ(d.BlendMode * 1000 + d.BlendParam, before.BlendMode * 1000 + before.BlendParam) << when;
        EXPECT_EQ(d.AlphaTestMode * 1000 + d.AlphaTestRef, before.AlphaTestMode * 1000 + before.AlphaTestRef) << when;
        EXPECT_EQ(d.Draw2DDepth, before.Draw2DDepth) << when;
        EXPECT_EQ(d.ZWrite2D * 10 + d.ZWrite3D, before.ZWrite2D * 10 + before.ZWrite3D) << when;
        EXPECT_EQ(d.ZCompare2D * 10 + d.ZCompare3D, before.ZCompare2D * 10 + before.ZCompare3D) << when;
    };
    // The software renderer refuses depth-only draws without touching the state.
    const int result = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT ? -1 : 0;
    EXPECT_EQ(RenderTriangleDepthOnly(0, 0, 10, 0, 0, 10, 1, 1), result);
    same("after a member");
    EXPECT_EQ(RenderGraphDepthOnly(0, 0, 123456, 0), result);
    same("after a failing member");
    // A formatted member answers as its argument-list form.
    EXPECT_EQ(RenderFormattedStringDepthOnly(0, 0, 1, "%d", 5), result);
    EXPECT_EQ(FormattedVa("%d", 5), result);
    same("after a formatted member");
    Graphics_BeginDepthOnlyDraw(1);
    EXPECT_EQ(GraphicsDrawState.Draw2DDepth, 0.9f);
    EXPECT_EQ(GraphicsDrawState.ZCompare3D, 8);
    RenderBoxDepthOnly(0, 0, 5, 5, 1, 0);
    // The nested member neither saved nor restored anything.
    EXPECT_EQ(GraphicsDrawState.Draw2DDepth, 0.9f);
    EXPECT_EQ(GraphicsDrawState.BlendMode, 8);
    Graphics_EndDepthOnlyDraw();
    same("after the outer end");
}

} // namespace
