// A game's frame loop on the test program's back-end: 300 frames of a message
// pass, a clear, graphs, rotated graphs, a rotated string and a present, each
// call succeeding, then the last frame read back against the same frame drawn
// on Direct3D 11 in the same program. Every pixel must have a pixel of the
// other picture within one pixel of it and within a few levels: the back-ends
// may place a rotated edge a pixel apart, never further.
#include "HvDrawTestSupport.h"

#include "Harvo.h"
#include "HvBaseImage.h"

#include <cmath>
#include <cstdlib>

using namespace Harvo;
using HarvoTest::PIXEL;

namespace {

const int FRAMES = 300;
const int SIDE = 48;
const double ANGLES[] = {0.5, 1.25, 2.75};
// A texel step of the graph's ramps is 5 levels, so a neighbour one texel over stays within this.
const int TOLERANCE = 12;

struct LOOP_RESULT {
    bool Started = false;
    int Frames = 0, FailedPasses = 0, FailedDraws = 0, FailedPresents = 0;
    std::vector<PIXEL> Picture;
    int Width = 0;
};

// Opaque ramps in red and green and a blue frame, so that a turned or shifted texel shows.
int MakeSprite()
{
    BASEIMAGE image = {};
    if (BaseImage_CreateXRGB8(SIDE, SIDE, &image) < 0) return -1;
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            bool frame = x < 3 || y < 3 || x >= SIDE - 3 || y >= SIDE - 3;
            BaseImage_SetPixelRGBA(&image, x, y, 10 + x * 5, 10 + y * 5, frame ? 250 : 60, 255);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

bool DrawFrame(int sprite, int font)
{
    bool ok = ClearDrawTarget(nullptr) == 0;
    for (int i = 0; i < 6; i++) ok = ok && RenderGraph(20 + 70 * i, 20, sprite, TRUE) == 0;
    for (int i = 0; i < 3; i++) {
        ok = ok && RenderGraphRotated(120 + 170 * i, 200, 1.5, ANGLES[i], sprite, TRUE, 0, 0) == 0;
    }
    ok = ok && RenderRotatedStringToHandle(320, 380, 1.0, 1.0, 60, 10, 0.3, MakeColorCode(255, 255, 255), font, 0, 0,
                                           "Frame loop 300") == 0;
    return ok;
}

// Starts the back-end (Direct3D 11 for the reference), runs the frames and reads the last one back.
LOOP_RESULT RunLoop(bool reference, int frames)
{
    LOOP_RESULT r;
    HarvoTest::UseWindowModeInBackground();
    if (reference) {
        SetHardwareRenderingFlag(1);
        SetUseDirect3DVersion(3);
        SetScreenMode(640, 480, 32, 60);
    } else {
        HarvoTest::ApplyBackendChoice();
    }
    if (StartLibrary() != 0) return r;
    r.Started = true;
    SetDrawTargetScreen(DRAW_SCREEN_BACK);
    SetClearColor(20, 30, 40, 0);
    int sprite = MakeSprite();
    int font = CreateFontHandle(nullptr, 20, -1, HV_FONTTYPE_NORMAL, -1, -1, 0, -1);
    for (int frame = 0; frame < frames; frame++) {
        r.FailedPasses += DispatchWindowMessages() == 0 ? 0 : 1;
        r.FailedDraws += DrawFrame(sprite, font) ? 0 : 1;
        r.FailedPresents += PresentScreen() == 0 ? 0 : 1;
        r.Frames++;
    }
    r.FailedDraws += DrawFrame(sprite, font) ? 0 : 1;
    // The reference runs on Direct3D 11 whatever the program's back-end.
    r.Picture = reference ? HarvoTest::ReadTexture(D3D11State.TargetTextures[0], &r.Width)
                          : HarvoTest::ReadDrawTarget(&r.Width);
    DeleteFontHandle(font);
    DisposeGraph(sprite);
    EXPECT_EQ(EndLibrary(), 0);
    return r;
}

bool Near(const PIXEL& a, const PIXEL& b)
{
    return std::abs(a.R - b.R) <= TOLERANCE && std::abs(a.G - b.G) <= TOLERANCE && std::abs(a.B - b.B) <= TOLERANCE;
}

// The pixels of `got` that no pixel of `want` within one pixel matches; the first one in *at.
int Unmatched(const std::vector<PIXEL>& got, const std::vector<PIXEL>& want, int width, int* at)
{
    int height = static_cast<int>(got.size()) / width, count = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; dy++) {
                for (int dx = -1; dx <= 1 && !matched; dx++) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    matched = Near(got[static_cast<size_t>(y) * width + x], want[static_cast<size_t>(ny) * width + nx]);
                }
            }
            if (matched) continue;
            if (count++ == 0) *at = y * width + x;
        }
    }
    return count;
}

// Where the pixels that differ from the clear colour lie in a box: their centre, the angle of their long
// axis (from the second moments) and the direction in which their red grows (the graph's x ramp), so
// that a shape turned or moved by a fraction of a pixel shows.
struct SHAPE_MOMENTS {
    int Count = 0;
    double X = 0, Y = 0, Axis = 0, Ramp = 0;
};

SHAPE_MOMENTS Moments(const std::vector<PIXEL>& p, int width, int left, int top, int right, int bottom)
{
    SHAPE_MOMENTS m;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, red = 0, rx = 0, ry = 0;
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) {
            const PIXEL& q = p[static_cast<size_t>(y) * width + x];
            if (q.R == 20 && q.G == 30 && q.B == 40) continue;
            m.Count++;
            sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
            red += q.R, rx += double(q.R) * x, ry += double(q.R) * y;
        }
    }
    if (m.Count == 0) return m;
    m.X = sx / m.Count, m.Y = sy / m.Count;
    double mxx = sxx / m.Count - m.X * m.X, myy = syy / m.Count - m.Y * m.Y, mxy = sxy / m.Count - m.X * m.Y;
    m.Axis = 0.5 * std::atan2(2 * mxy, mxx - myy);
    m.Ramp = std::atan2(ry / red - m.Y, rx / red - m.X);
    return m;
}

} // namespace

TEST(DrawFrameLoop, ThreeHundredFramesDrawWhatDirect3D11Draws)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the picture the others are compared with");
    LOOP_RESULT reference = RunLoop(true, 1);
    LOOP_RESULT drawn = RunLoop(false, FRAMES);
    ASSERT_TRUE(reference.Started);
    ASSERT_TRUE(drawn.Started);
    EXPECT_EQ(drawn.Frames, FRAMES);
    EXPECT_EQ(drawn.FailedPasses, 0);
    EXPECT_EQ(drawn.FailedDraws, 0);
    EXPECT_EQ(drawn.FailedPresents, 0);
    EXPECT_EQ(reference.FailedDraws, 0);
    ASSERT_FALSE(reference.Picture.empty());
    ASSERT_EQ(drawn.Width, reference.Width);
    ASSERT_EQ(drawn.Picture.size(), reference.Picture.size());
    const int width = drawn.Width;
    // The upright graphs land exactly where Direct3D 11 puts them.
    for (int i = 0; i < 6; i++) {
        for (int y = 20; y < 20 + SIDE; y++) {
            for (int x = 20 + 70 * i; x < 20 + 70 * i + SIDE; x++) {
                const size_t k = static_cast<size_t>(y) * width + x;
                const PIXEL &got = drawn.Picture[k], &want = reference.Picture[k];
                ASSERT_TRUE(got.R == want.R && got.G == want.G && got.B == want.B) << x << ", " << y;
            }
        }
    }
    // The turned graphs and the string cover as many pixels, about the same centre, along the same axis.
    struct BOX {
        RECT Rect;
        bool Text;
    };
    const BOX boxes[] = {{{60, 140, 180, 260}, false}, {{230, 140, 350, 260}, false}, {{400, 140, 520, 260}, false},
                         {{200, 320, 460, 440}, true}};
    for (const BOX& b : boxes) {
        const RECT& box = b.Rect;
        SHAPE_MOMENTS want = Moments(reference.Picture, width, box.left, box.top, box.right, box.bottom);
        SHAPE_MOMENTS got = Moments(drawn.Picture, width, box.left, box.top, box.right, box.bottom);
        EXPECT_GT(want.Count, 500) << box.left;
        EXPECT_NEAR(got.Count, want.Count, want.Count / 20) << box.left;
        EXPECT_NEAR(got.X, want.X, 0.75) << box.left;
        EXPECT_NEAR(got.Y, want.Y, 0.75) << box.left;
        EXPECT_NEAR(b.Text ? got.Axis : got.Ramp, b.Text ? want.Axis : want.Ramp, 0.01) << box.left;
    }
    int at = 0;
    EXPECT_EQ(Unmatched(drawn.Picture, reference.Picture, width, &at), 0)
        << "first at " << at % width << ", " << at / width;
    EXPECT_EQ(Unmatched(reference.Picture, drawn.Picture, width, &at), 0)
        << "Direct3D 11's first at " << at % width << ", " << at / width;
}
