// The application's vertex arrays drawn with the library's shading on
// Direct3D 11: every 2D and 3D form, plain and indexed with 16- and 32-bit
// indices, lights exactly the pixel rectangle of an axis-aligned quad in the
// vertex colour; colours interpolate across a quad; graphs map texel for
// texel, a part of a graph onto its place in the texture (also from its own
// texture when the graph is held in several); forms without a graph keep
// their vertex colour after a textured draw; a read-only array in a
// protected page is drawn, and left as it was, on the path that swaps red and
// blue; bad arguments are refused; under the mask screen a compact draw shows
// even with a vertex far past the int range.
#include "HvDrawSceneTestSupport.h"

#include "../../Source/Library/Public/HarvoMask.h"
#include "HvGraphicsD3D11.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace Harvo;
using HarvoTest::PICTURE;
using HarvoTest::PIXEL;
using HarvoTest::ReadPicture;
using HarvoTest::SameColour;

namespace {

// Corners top-left, top-right, bottom-left, bottom-right in screen pixels, each with its colour.
struct QUAD {
    float X[4], Y[4];
    COLOR_BGRA8 Color[4];
};

QUAD Box(float left, float top, float right, float bottom, COLOR_BGRA8 left1, COLOR_BGRA8 right1)
{
    return QUAD{{left, right, left, right}, {top, top, bottom, bottom}, {left1, right1, left1, right1}};
}

const uint16_t INDICES16[6] = {0, 1, 2, 2, 1, 3};
const uint32_t INDICES32[6] = {0, 1, 2, 2, 1, 3};
const int LIST[6] = {0, 1, 2, 2, 1, 3};

struct ARRAYS {
    VERTEX_2D_COLOR_UV Screen[6];
    VERTEX_2D_COMPACT Compact[6];
    VERTEX_3D_COLOR_UV Simple[6];
    VERTEX_3D_NORMAL Lit[6];
};

// The quad's corners (count 4, for the indexed forms) or its two triangles (count 6) in every record;
// the 3D records sit on the plane z = 0 of the pixel camera.
ARRAYS Build(const QUAD& q, int count)
{
    ARRAYS a = {};
    const float height = static_cast<float>(GraphicsState.ScreenHeight);
    for (int i = 0; i < count; i++) {
        int c = count == 6 ? LIST[i] : i;
        a.Screen[i] = VERTEX_2D_COLOR_UV{q.X[c], q.Y[c], 0.0f, 1.0f, q.Color[c], 0.0f, 0.0f};
        a.Compact[i] = VERTEX_2D_COMPACT{q.X[c], q.Y[c], 0.0f, 0.0f, q.Color[c]};
        a.Simple[i] = VERTEX_3D_COLOR_UV{VEC3{q.X[c], height - q.Y[c], 0.0f}, q.Color[c], 0.0f, 0.0f};
        a.Lit[i].Position = VEC3{q.X[c], height - q.Y[c], 0.0f};
        a.Lit[i].Normal = VEC3{0.0f, 0.0f, -1.0f};
        a.Lit[i].Diffuse = q.Color[c];
    }
    return a;
}

// One public form drawing the quad; answers the draw's result.
struct FORM {
    const char* Name;
    std::function<int(const QUAD&)> Draw;
};

const int NONE = -5;

// The software renderer draws the 2D forms only; it weights the texel by the vertex colour and the result
// by the alpha, each / 256: up to two levels below the devices.
bool Soft()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
}

int Tolerance()
{
    return Soft() ? 2 : 0;
}

bool Drawable(const char* name)
{
    return !Soft() || name[0] != '3';
}

std::vector<FORM> Forms()
{
    return {
        {"2D list", [](const QUAD& q) { return RenderTriangleList2D(Build(q, 6).Screen, 2, NONE, 0); }},
        {"2D strip", [](const QUAD& q) { return RenderPrimitives2D(Build(q, 4).Screen, 4, 5, NONE, 0); }},
        {"2D indexed 16",
         [](const QUAD& q) { return RenderIndexedTriangleList2D(Build(q, 4).Screen, 4, INDICES16, 2, NONE, 0); }},
        {"2D indexed 32",
         [](const QUAD& q) {
             return RenderIndexedPrimitives2DIndex32(Build(q, 4).Screen, 4, INDICES32, 6, 4, NONE, 0);
         }},
        {"2D compact", [](const QUAD& q) { return RenderTriangleList2DCompact(Build(q, 6).Compact, 2, NONE, 0, 0); }},
        {"3D colour list", [](const QUAD& q) { return RenderTriangleList3DColorUV(Build(q, 6).Simple, 2, NONE, 0); }},
        {"3D colour list, second form",
         [](const QUAD& q) { return RenderTriangleList3DColorUVAlt(Build(q, 6).Simple, 2, NONE, 0); }},
        {"3D colour indexed 16",
         [](const QUAD& q) { return RenderIndexedPrimitives3DColorUV(Build(q, 4).Simple, 4, INDICES16, 6, 4, NONE, 0); }},
        {"3D colour indexed 32",
         [](const QUAD& q) {
             return RenderIndexedPrimitives3DColorUVIndex32(Build(q, 4).Simple, 4, INDICES32, 6, 4, NONE, 0);
         }},
        {"3D list", [](const QUAD& q) { return RenderTriangleList3D(Build(q, 6).Lit, 2, NONE, 0); }},
        {"3D indexed 16",
         [](const QUAD& q) { return RenderIndexedTriangleList3D(Build(q, 4).Lit, 4, INDICES16, 2, NONE, 0); }},
        {"3D indexed 32",
         [](const QUAD& q) { return RenderIndexedTriangleList3DIndex32(Build(q, 4).Lit, 4, INDICES32, 2, NONE, 0); }},
    };
}

class VertexArrays : public HarvoTest::DrawDevice {
protected:
    void SetUp() override
    {
        HarvoTest::DrawDevice::SetUp();
        EnableLighting(0);
        HarvoTest::UsePixelOrthographicCamera();
    }

    void TearDown() override
    {
        D3D11Caps.VertexColorBGRA = SavedBGRA;
        HarvoTest::DrawDevice::TearDown();
    }

    // Every pixel inside the rectangle has the colour, every other one is black.
    static void ExpectRectangle(const PICTURE& p, RECT r, PIXEL colour, const std::string& name)
    {
        int wrong = 0;
        for (int y = 0; y < p.Height; y++) {
            for (int x = 0; x < p.Width; x++) {
                bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (!SameColour(p.At(x, y), inside ? colour : PIXEL{0, 0, 0, 0}, Tolerance())) wrong++;
            }
        }
        RECT box = p.LitBox();
        EXPECT_EQ(wrong, 0) << name << ": lit box " << box.left << "," << box.top << " - " << box.right << ","
                            << box.bottom;
    }

    int SavedBGRA = D3D11Caps.VertexColorBGRA;
};

const COLOR_BGRA8 ORANGE = {50, 100, 200, 255};
const PIXEL ORANGE_PIXEL = {200, 100, 50, 255};

} // namespace

TEST_F(VertexArrays, EveryFormLightsTheQuadsPixelRectangle)
{
    // Forwards and backwards, so that every form also follows the others' shader choices.
    const QUAD quad = Box(24, 40, 88, 72, ORANGE, ORANGE);
    std::vector<FORM> forms = Forms();
    for (int pass = 0; pass < 2; pass++) {
        for (const FORM& form : forms) {
            ClearDrawTarget(nullptr);
            ASSERT_EQ(form.Draw(quad), Drawable(form.Name) ? 0 : -1) << form.Name;
            if (!Drawable(form.Name)) continue;
            ExpectRectangle(ReadPicture(), RECT{24, 40, 88, 72}, ORANGE_PIXEL, form.Name);
        }
        std::reverse(forms.begin(), forms.end());
    }
}

// A form drawn without a graph right after a draw with one shows its vertex colour alone: the 3D forms draw
// through the built-in white texture, and the earlier graph's texture tints nothing.
TEST_F(VertexArrays, FormsWithoutAGraphAfterATexturedDrawShowTheirVertexColour)
{
    const int green = HarvoTest::MakeTexelGraph(8, 8, [](int, int) { return PIXEL{0, 128, 0, 255}; });
    ASSERT_GT(green, 0);
    const COLOR_BGRA8 white = {255, 255, 255, 255};
    const ARRAYS textured = Build(Box(100, 100, 108, 108, white, white), 6);
    const QUAD quad = Box(24, 40, 88, 72, ORANGE, ORANGE);
    for (const FORM& form : Forms()) {
        ASSERT_EQ(RenderTriangleList2D(textured.Screen, 2, green, 0), 0) << form.Name;
        ClearDrawTarget(nullptr);
        ASSERT_EQ(form.Draw(quad), Drawable(form.Name) ? 0 : -1) << form.Name;
        if (!Drawable(form.Name)) continue;
        ExpectRectangle(ReadPicture(), RECT{24, 40, 88, 72}, ORANGE_PIXEL, form.Name);
    }
    DisposeGraph(green);
}

TEST_F(VertexArrays, VertexColoursInterpolateAcrossTheQuad)
{
    // Red on the left edge, blue on the right one, 255 pixels apart.
    const QUAD quad = Box(0, 10, 255, 30, COLOR_BGRA8{0, 0, 255, 255}, COLOR_BGRA8{255, 0, 0, 255});
    const std::vector<FORM> forms = Forms();
    for (const FORM& form : {forms[0], forms[5]}) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(form.Draw(quad), Drawable(form.Name) ? 0 : -1) << form.Name;
        if (!Drawable(form.Name)) continue;
        PICTURE p = ReadPicture();
        int wrong = 0;
        for (int x = 0; x < 255; x++) {
            double t = (x + 0.5) / 255.0;
            PIXEL expected = {static_cast<int>(std::lround(255 * (1 - t))), 0,
                              static_cast<int>(std::lround(255 * t)), 255};
            if (!SameColour(p.At(x, 20), expected, 1 + Tolerance())) wrong++;
        }
        EXPECT_EQ(wrong, 0) << form.Name;
    }
}

TEST_F(VertexArrays, GraphsMapTexelForTexel)
{
    // A 32 x 32 graph of distinct texels and its 16 x 16 part at (8, 4); each drawn one texel a pixel.
    auto texel = [](int x, int y) { return PIXEL{8 * x, 8 * y, 100, 255}; };
    const int graph = HarvoTest::MakeTexelGraph(32, 32, texel);
    const int part = CreateSubGraph(8, 4, 16, 16, graph);
    ASSERT_GT(part, 0);
    const COLOR_BGRA8 white = {255, 255, 255, 255};
    auto quad = [&](float left, float top, float size) {
        ARRAYS a = Build(Box(left, top, left + size, top + size, white, white), 6);
        const float u[6] = {0, 1, 0, 0, 1, 1}, v[6] = {0, 0, 1, 1, 0, 1};
        for (int i = 0; i < 6; i++) {
            a.Screen[i].U = a.Compact[i].U = u[i];
            a.Screen[i].V = a.Compact[i].V = v[i];
        }
        return a;
    };
    ARRAYS whole = quad(40, 40, 32), sub = quad(100, 40, 16), plain = quad(140, 40, 32);
    ASSERT_EQ(RenderTriangleList2D(whole.Screen, 2, graph, 0), 0);
    // The compact form maps 0..1 onto the part's place in the texture with graph coordinates on, and
    // onto the whole 32 x 32 texture without them.
    ASSERT_EQ(RenderTriangleList2DCompact(sub.Compact, 2, part, 0, 1), 0);
    ASSERT_EQ(RenderTriangleList2DCompact(plain.Compact, 2, part, 0, 0), 0);
    PICTURE p = ReadPicture();
    int wrong = 0;
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            if (!SameColour(p.At(40 + x, 40 + y), texel(x, y), Tolerance())) wrong++;
            if (!SameColour(p.At(140 + x, 40 + y), texel(x, y), Tolerance())) wrong++;
            if (x < 16 && y < 16 && !SameColour(p.At(100 + x, 40 + y), texel(8 + x, 4 + y), Tolerance())) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A part of a graph held in several textures is drawn by the 3D forms from the texture it lies in, not
// from the whole graph's first one.
TEST_F(VertexArrays, ThreeDFormsMapAPartOfATiledGraphFromItsOwnTexture)
{
    if (Soft()) GTEST_SKIP() << "the software renderer draws no 3D vertex arrays";
    auto texel = [](int x, int y) { return PIXEL{8 * x, 8 * y, 100, 255}; };
    SetMaxTextureSize(16);
    const int graph = HarvoTest::MakeTexelGraph(32, 32, texel);
    SetMaxTextureSize(0);
    ASSERT_GT(graph, 0);
    // The lower right quarter: the last of the graph's four 16 x 16 textures.
    const int part = CreateSubGraph(16, 16, 16, 16, graph);
    ASSERT_GT(part, 0);
    const COLOR_BGRA8 white = {255, 255, 255, 255};
    ARRAYS a = Build(Box(40, 40, 56, 56, white, white), 6);
    const float u[6] = {0, 1, 0, 0, 1, 1}, v[6] = {0, 0, 1, 1, 0, 1};
    for (int i = 0; i < 6; i++) {
        a.Simple[i].U = a.Lit[i].U = u[i];
        a.Simple[i].V = a.Lit[i].V = v[i];
    }
    const FORM forms[] = {
        {"3D colour list", [&](const QUAD&) { return RenderTriangleList3DColorUV(a.Simple, 2, part, 0); }},
        {"3D list", [&](const QUAD&) { return RenderTriangleList3D(a.Lit, 2, part, 0); }},
    };
    for (const FORM& form : forms) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(form.Draw(QUAD{}), 0) << form.Name;
        PICTURE p = ReadPicture();
        int wrong = 0;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                if (!SameColour(p.At(40 + x, 40 + y), texel(16 + x, 16 + y), Tolerance())) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << form.Name;
    }
    DisposeGraph(part);
    DisposeGraph(graph);
}

TEST_F(VertexArrays, ReadOnlyArraysAreDrawnOnThePathThatSwapsRedAndBlue)
{
    // The arrays live in a page the process may only read; a write into them would fault.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    const QUAD quad = Box(10, 10, 50, 30, ORANGE, ORANGE);
    ARRAYS arrays = Build(quad, 4);
    ARRAYS* readOnly = static_cast<ARRAYS*>(page);
    std::memcpy(readOnly, &arrays, sizeof arrays);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_READONLY, &old));
    // The input layouts were made reading the colour as BGRA; with the flag cleared afterwards the
    // library writes its copy as RGBA, so the picture shows red and blue exchanged. Direct3D 9 reads
    // the colours as they are.
    D3D11Caps.VertexColorBGRA = 0;
    const PIXEL swapped = HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11
                              ? PIXEL{ORANGE_PIXEL.B, ORANGE_PIXEL.G, ORANGE_PIXEL.R, 255}
                              : ORANGE_PIXEL;
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"2D strip", [&] { return RenderPrimitives2D(readOnly->Screen, 4, 5, NONE, 0); }},
        {"2D indexed", [&] { return RenderIndexedTriangleList2D(readOnly->Screen, 4, INDICES16, 2, NONE, 0); }},
        {"3D colour indexed 32",
         [&] { return RenderIndexedPrimitives3DColorUVIndex32(readOnly->Simple, 4, INDICES32, 6, 4, NONE, 0); }},
        {"3D indexed 16",
         [&] { return RenderIndexedTriangleList3D(readOnly->Lit, 4, INDICES16, 2, NONE, 0); }},
    };
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), Drawable(c.Name) ? 0 : -1) << c.Name;
        // The software renderer reads the colours itself, whatever the devices' input layouts say.
        if (!Drawable(c.Name)) continue;
        ExpectRectangle(ReadPicture(), RECT{10, 10, 50, 30}, Soft() ? ORANGE_PIXEL : swapped, c.Name);
    }
    EXPECT_EQ(std::memcmp(readOnly, &arrays, sizeof arrays), 0);
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(VertexArrays, DrawBrightScalesACopyAndTheArrayStays)
{
    const QUAD quad = Box(10, 10, 50, 30, ORANGE, ORANGE);
    ARRAYS arrays = Build(quad, 6), before = arrays;
    SetDrawBrightColor(255, 128, 0);
    ASSERT_EQ(RenderTriangleList2D(arrays.Screen, 2, NONE, 0), 0);
    ExpectRectangle(ReadPicture(), RECT{10, 10, 50, 30}, PIXEL{200, 100 * 128 / 255, 0, 255}, "bright");
    EXPECT_EQ(std::memcmp(&arrays, &before, sizeof arrays), 0);
}

TEST_F(VertexArrays, BadArgumentsAreRefused)
{
    ARRAYS a = Build(Box(10, 10, 50, 30, ORANGE, ORANGE), 6);
    struct CASE {
        const char* Name;
        int Result;
    };
    const CASE cases[] = {
        {"negative count", RenderPrimitives2D(a.Screen, -3, 4, NONE, 0)},
        {"negative triangles", RenderTriangleList3D(a.Lit, -1, NONE, 0)},
        {"null vertices", RenderTriangleList2D(nullptr, 2, NONE, 0)},
        {"null indices", RenderIndexedTriangleList2D(a.Screen, 4, nullptr, 2, NONE, 0)},
        {"unknown type", RenderPrimitives3D(a.Lit, 6, 7, NONE, 0)},
        {"type 0", RenderIndexedPrimitives3DIndex32(a.Lit, 6, INDICES32, 6, 0, NONE, 0)},
        {"type 7 of no primitives", RenderPrimitives2D(a.Screen, 0, 7, NONE, 0)},
        {"triangle count beyond an int of indices", RenderTriangleList2D(a.Screen, 0x7FFFFFFF, NONE, 0)},
        {"invalid graph", RenderTriangleList2D(a.Screen, 2, 12345, 0)},
        // The graph is checked before an empty draw succeeds.
        {"invalid graph, no triangles", RenderTriangleList2D(a.Screen, 0, 12345, 0)},
        {"invalid graph, a strip too short", RenderPrimitives3D(a.Lit, 2, 5, 12345, 0)},
        {"invalid graph, no indices", RenderIndexedPrimitives3DColorUV(a.Simple, 4, INDICES16, 0, 4, 12345, 0)},
        {"invalid graph, no compact vertices", RenderTriangleList2DCompact(a.Compact, 0, 12345, 0, 1)},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.Result, -1) << c.Name;
    EXPECT_EQ(ReadPicture().LitBox().right, 0) << "nothing was drawn";
    EXPECT_EQ(RenderTriangleList2D(a.Screen, 0, NONE, 0), 0) << "no triangles";
    // Direct3D 11 has no fans and refuses one; Direct3D 9 draws it.
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
        EXPECT_EQ(RenderPrimitives2D(a.Screen, 6, 6, NONE, 0), -1) << "fan, which the device has not";
        EXPECT_EQ(ReadPicture().LitBox().right, 0) << "the fan drew nothing";
    } else {
        EXPECT_EQ(RenderPrimitives2D(a.Screen, 6, 6, NONE, 0), 0) << "fan";
        EXPECT_EQ(ReadPicture().LitBox().right, 50) << "the fan covers the quad";
    }
}

// Under the mask screen the compact form hands the mask the box of its vertices. A vertex far past the int
// range (here of a degenerate triangle off the screen) must leave that box covering the screen, not turn
// it inside out so that the mask shows nothing of the draw.
TEST_F(VertexArrays, CompactDrawUnderTheMaskShowsWithAVertexPastTheIntRange)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    struct CASE {
        const char* Name;
        float X, Y;
    };
    const CASE cases[] = {{"far right", 3e9f, 15.0f}, {"far below", 20.0f, 3e9f}};
    for (const CASE& c : cases) {
        EnableMaskScreen(0);
        ClearDrawTarget(nullptr);
        EnableMaskScreen(1);
        VERTEX_2D_COMPACT vertices[9];
        ARRAYS a = Build(Box(10, 10, 50, 30, ORANGE, ORANGE), 6);
        std::copy(a.Compact, a.Compact + 6, vertices);
        for (int i = 6; i < 9; i++) vertices[i] = VERTEX_2D_COMPACT{c.X, c.Y, 0.0f, 0.0f, ORANGE};
        ASSERT_EQ(RenderTriangleList2DCompact(vertices, 3, NONE, 0, 0), 0) << c.Name;
        // Read the screen itself: the software renderer's draw target is the mask's work image while masking.
        EnableMaskScreen(0);
        ExpectRectangle(ReadPicture(), RECT{10, 10, 50, 30}, ORANGE_PIXEL, c.Name);
    }
    CloseMaskScreen();
}

// A count that ends inside a primitive draws the whole primitives before it, as its own count does, and a
// strip too short for one primitive draws nothing; both succeed.
TEST_F(VertexArrays, LeftoverVerticesOfAPrimitiveAreNotDrawn)
{
    ARRAYS a = Build(Box(10, 10, 50, 30, ORANGE, ORANGE), 6);
    const uint16_t in16[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t in32[6] = {0, 1, 2, 3, 4, 5};
    auto drawn = [](const std::function<int()>& draw, int* result) {
        ClearDrawTarget(nullptr);
        *result = draw();
        return ReadPicture();
    };
    struct CASE {
        const char* Name;
        std::function<int()> Short, Whole;
    };
    const CASE cases[] = {
        {"2D list of 5", [&] { return RenderPrimitives2D(a.Screen, 5, 4, NONE, 0); },
         [&] { return RenderPrimitives2D(a.Screen, 3, 4, NONE, 0); }},
        {"2D list of 4, indexed 16", [&] { return RenderIndexedPrimitives2D(a.Screen, 6, in16, 4, 4, NONE, 0); },
         [&] { return RenderIndexedPrimitives2D(a.Screen, 6, in16, 3, 4, NONE, 0); }},
        {"2D list of 5, indexed 32", [&] { return RenderIndexedPrimitives2DIndex32(a.Screen, 6, in32, 5, 4, NONE, 0); },
         [&] { return RenderIndexedPrimitives2DIndex32(a.Screen, 6, in32, 3, 4, NONE, 0); }},
        {"compact list of 4", [&] { return RenderPrimitives2DCompact(a.Compact, 4, 4, NONE, 0, 0); },
         [&] { return RenderPrimitives2DCompact(a.Compact, 3, 4, NONE, 0, 0); }},
        {"3D colour list of 5", [&] { return RenderPrimitives3DColorUV(a.Simple, 5, 4, NONE, 0); },
         [&] { return RenderPrimitives3DColorUV(a.Simple, 3, 4, NONE, 0); }},
        {"3D list of 4, indexed 16", [&] { return RenderIndexedPrimitives3D(a.Lit, 6, in16, 4, 4, NONE, 0); },
         [&] { return RenderIndexedPrimitives3D(a.Lit, 6, in16, 3, 4, NONE, 0); }},
        {"2D strip of 2", [&] { return RenderPrimitives2D(a.Screen, 2, 5, NONE, 0); }, [] { return 0; }},
        {"2D fan of 1, indexed 16", [&] { return RenderIndexedPrimitives2D(a.Screen, 6, in16, 1, 6, NONE, 0); },
         [] { return 0; }},
        {"3D line strip of 1", [&] { return RenderPrimitives3DColorUV(a.Simple, 1, 3, NONE, 0); }, [] { return 0; }},
    };
    for (const CASE& c : cases) {
        if (!Drawable(c.Name)) continue;
        int shortResult = -9, wholeResult = -9;
        PICTURE shortPicture = drawn(c.Short, &shortResult), whole = drawn(c.Whole, &wholeResult);
        EXPECT_EQ(shortResult, 0) << c.Name;
        EXPECT_EQ(wholeResult, 0) << c.Name;
        int differing = 0;
        for (size_t i = 0; i < whole.Pixels.size(); i++) differing += !SameColour(shortPicture.Pixels[i], whole.Pixels[i]);
        EXPECT_EQ(differing, 0) << c.Name;
    }
    // The first of the quad's triangles is drawn: its corner below the diagonal, not the other one's.
    int result = -9;
    PICTURE p = drawn([&] { return RenderPrimitives2D(a.Screen, 5, 4, NONE, 0); }, &result);
    EXPECT_TRUE(SameColour(p.At(12, 27), ORANGE_PIXEL, Tolerance()));
    EXPECT_FALSE(p.Lit(47, 27));
}

TEST_F(VertexArrays, TextureCoordinateTransformMovesTheTextureOf3DArrays)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws no 3D vertex arrays (README limits)");
    // The 32 x 32 quad shows a 32 x 32 graph; each transform sends the centre of pixel (x, y) to
    // another texel, computed here from the transform's own arithmetic.
    auto texel = [](int x, int y) { return PIXEL{8 * x, 8 * y, 100, 255}; };
    const int graph = HarvoTest::MakeTexelGraph(32, 32, texel);
    ASSERT_GT(graph, 0);
    struct TRANSFORM {
        const char* Name;
        float OffsetU, OffsetV, ScaleU, ScaleV, Angle;
        std::function<void(double u, double v, double* tu, double* tv)> Map;
    };
    const TRANSFORM transforms[] = {
        {"moved, then halved", 0.5f, 0.0f, 0.5f, 0.5f, 0.0f,
         [](double u, double v, double* tu, double* tv) {
             *tu = (u + 0.5) * 0.5;
             *tv = v * 0.5;
         }},
        // A quarter turn about the middle: (u, v) - centre turns to (-(v - 0.5), u - 0.5).
        {"turned about the middle", 0.0f, 0.0f, 1.0f, 1.0f, 1.5707964f,
         [](double u, double v, double* tu, double* tv) {
             *tu = 0.5 - (v - 0.5);
             *tv = 0.5 + (u - 0.5);
         }},
        {"reset", 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
         [](double u, double v, double* tu, double* tv) {
             *tu = u;
             *tv = v;
         }},
    };
    const COLOR_BGRA8 white = {255, 255, 255, 255};
    ARRAYS a = Build(Box(40, 40, 72, 72, white, white), 6);
    const float u[6] = {0, 1, 0, 0, 1, 1}, v[6] = {0, 0, 1, 1, 0, 1};
    for (int i = 0; i < 6; i++) {
        a.Simple[i].U = a.Lit[i].U = u[i];
        a.Simple[i].V = a.Lit[i].V = v[i];
    }
    const FORM forms[] = {
        {"3D colour list", [&](const QUAD&) { return RenderTriangleList3DColorUV(a.Simple, 2, graph, 0); }},
        {"3D list", [&](const QUAD&) { return RenderTriangleList3D(a.Lit, 2, graph, 0); }},
    };
    for (const TRANSFORM& t : transforms) {
        ASSERT_EQ(SetTextureCoordTransform(t.OffsetU, t.OffsetV, t.ScaleU, t.ScaleV, 0.5f, 0.5f, t.Angle), 0);
        for (const FORM& form : forms) {
            ClearDrawTarget(nullptr);
            ASSERT_EQ(form.Draw(QUAD{}), 0) << form.Name;
            PICTURE p = ReadPicture();
            int wrong = 0;
            for (int y = 0; y < 32; y++) {
                for (int x = 0; x < 32; x++) {
                    double tu = 0, tv = 0;
                    t.Map((x + 0.5) / 32, (y + 0.5) / 32, &tu, &tv);
                    PIXEL expected = texel(static_cast<int>(std::floor(tu * 32)), static_cast<int>(std::floor(tv * 32)));
                    if (!SameColour(p.At(40 + x, 40 + y), expected)) wrong++;
                }
            }
            EXPECT_EQ(wrong, 0) << t.Name << ", " << form.Name << ": pixel (0, 0) shows " << p.At(40, 40).R << ","
                                << p.At(40, 40).G << "," << p.At(40, 40).B << " (31,0) " << p.At(71, 40).R << ","
                                << p.At(71, 40).G << "," << p.At(71, 40).B << " (0,31) " << p.At(40, 71).R << ","
                                << p.At(40, 71).G << "," << p.At(40, 71).B;
        }
    }
}
