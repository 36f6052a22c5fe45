// Rotated blit and textured quadrangle: every blend mode, source kind, blend
// image, bright colour and transparency setting of a turned and scaled draw
// against the walk worked out from the sines, corners and steps; known
// placements; mirrored images drawn once per pixel; large sources; refused
// input that leaves every pixel.
#include "HvBlitReference.h"
#include "HvMemImg.h"
#include "HvMemImgTextured.h"
#include "HvUseCLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Harvo;

namespace {

using namespace BlitReference;

// The walk of an unturned draw: its rectangle, the source position of its
// top-left pixel and the steps per pixel and per row, from the set-up formulas.
struct ROTATED_WALK {
    RECT Rect;
    uint32_t U, V, Du, Dv, DuRow, DvRow;
    int Width, Height;

    ROTATED_WALK(int width, int height, int cx, int cy, float angle, float sx, float sy, RECT area)
        : Width(width), Height(height)
    {
        float s, c;
        Math_SinCos(-angle, &s, &c);
        int sinN = int(s * 262144.0f), cosN = int(c * 262144.0f);
        Math_SinCos(angle, &s, &c);
        int sinA = int(s * 262144.0f), cosA = int(c * 262144.0f);
        float hw = width * sx / 2.0f, hh = height * sy / 2.0f;
        float a = hw * cosA, b = hw * sinA, cc = hh * cosA, d = hh * sinA;
        float xs[4] = {-a + d, -a - d, a - d, a + d}, ys[4] = {-b - cc, -b + cc, b + cc, b - cc};
        int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
        for (int i = 0; i < 4; i++) {
            int px = int(xs[i]) + cx * 262144, py = int(ys[i]) + cy * 262144;
            minX = std::min(minX, px), maxX = std::max(maxX, px);
            minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
        auto whole = [](int v) { return v / 262144; };
        Rect = {whole(minX) - 2, whole(minY) - 2, whole(maxX) + 4, whole(maxY) + 4};
        Rect.left = std::max(Rect.left, area.left), Rect.top = std::max(Rect.top, area.top);
        Rect.right = std::min(Rect.right, area.right), Rect.bottom = std::min(Rect.bottom, area.bottom);
        auto u = [&](int x, int y) {
            return int(float(int64_t(cosN) * (x - cx) - int64_t(sinN) * (y - cy)) / sx) + (width / 2) * 262144;
        };
        auto v = [&](int x, int y) {
            return int(float(int64_t(sinN) * (x - cx) + int64_t(cosN) * (y - cy)) / sy) + (height / 2) * 262144;
        };
        int rows = Rect.bottom - Rect.top;
        U = uint32_t(u(Rect.left, Rect.top));
        V = uint32_t(v(Rect.left, Rect.top));
        DuRow = uint32_t((int64_t(u(Rect.left, Rect.bottom)) - int32_t(U)) / rows);
        DvRow = uint32_t((int64_t(v(Rect.left, Rect.bottom)) - int32_t(V)) / rows);
        Du = uint32_t(int(float(cosA) / sx));
        Dv = uint32_t(int(float(sinN) / sy));
    }

    // The texel drawn at (x, y), or false when the pixel is left.
    bool Texel(int x, int y, int* tu, int* tv) const
    {
        if (x < Rect.left || x >= Rect.right || y < Rect.top || y >= Rect.bottom) return false;
        uint32_t row = uint32_t(y - Rect.top), col = uint32_t(x - Rect.left);
        uint32_t u = U + row * DuRow + col * Du, v = V + row * DvRow + col * Dv;
        if (u >= uint32_t(Width) << 18 || v >= uint32_t(Height) << 18) return false;
        *tu = int(u >> 18);
        *tv = int(v >> 18);
        return true;
    }
};

TEST(MemImgDrawRotated, EveryVariantMatchesTheWalkAndTheChannelFormulas)
{
    // A 9 x 5 source turned by 0.7 radians and scaled 1.3 by 0.8 about (9, 7).
    ROTATED_WALK walk(9, 5, 9, 7, 0.7f, 1.3f, 0.8f, {0, 0, 18, 14});
    ExpectEveryCase(
        17, 9, 5, 18, 14, DRAWER_TEXTURED,
        [](SCENE& scene, const BLIT_CASE& c) {
            MemImg_DrawRotated(&scene.Dest.M, &scene.Source.M, 9, 7, 0.7f, 1.3f, 0.8f, c.Trans, 0, 0,
                               c.Blend ? &scene.Blend.M : nullptr);
        },
        [&](int x, int y, int* u, int* v) { return walk.Texel(x, y, u, v); });
}

// The drawn pixels of a 32-bit source whose texel (u, v) holds 1 + u + 16 v,
// checked against want(x, y) (0 = untouched).
template <class WANT>
void ExpectPixels(Image& dest, WANT want)
{
    for (int y = 0; y < dest.M.Height; y++) {
        for (int x = 0; x < dest.M.Width; x++) {
            ASSERT_EQ(dest.Get(x, y), want(x, y)) << x << "," << y;
        }
    }
}

void Numbered(Image& source)
{
    for (int v = 0; v < source.M.Height; v++) {
        for (int u = 0; u < source.M.Width; u++) source.Set(u, v, uint32_t(1 + u + 16 * v));
    }
}

TEST(MemImgDrawRotated, KnownPlacements)
{
    MemImg_InitTables();
    const struct {
        int W, H, Cx, Cy;
        float Angle, Scale;
        int TurnX, TurnY;
        // Texel at (x, y), or false.
        bool (*Map)(int x, int y, int* u, int* v);
    } cases[] = {
        // Angle 0 on a 4 x 2 source about (10, 10): a plain blit to (8, 9).
        {4, 2, 10, 10, 0.0f, 1.0f, 0, 0,
         [](int x, int y, int* u, int* v) {
             *u = x - 8, *v = y - 9;
             return *u >= 0 && *u < 4 && *v >= 0 && *v < 2;
         }},
        // An odd width puts the centre texel (column 2) on the centre.
        {5, 1, 10, 3, 0.0f, 1.0f, 0, 0,
         [](int x, int y, int* u, int* v) {
             *u = x - 8, *v = y - 3;
             return *u >= 0 && *u < 5 && *v == 0;
         }},
        // Scale 2: each texel covers two columns and two rows.
        {4, 3, 8, 6, 0.0f, 2.0f, 0, 0,
         [](int x, int y, int* u, int* v) {
             *u = int(std::floor((x - 8) / 2.0)) + 2, *v = int(std::floor((y - 6) / 2.0)) + 1;
             return x >= 4 && x < 12 && y >= 4 && y < 10;
         }},
        // Mirrored left to right, through the quadrangle of corners (12, 9), (8, 9),
        // (12, 11), (8, 11): the triangles' spans reach their right ends, and the
        // column at x = 8 samples u = 4, past the source.
        {4, 2, 10, 10, 0.0f, 1.0f, 1, 0,
         [](int x, int y, int* u, int* v) {
             *u = 12 - x, *v = y - 9;
             return *u >= 0 && *u < 4 && *v >= 0 && *v < 2;
         }},
        // Mirrored both ways: row 9 samples v = 2, past the source, and the
        // bottom row 11 is never a triangle's.
        {4, 2, 10, 10, 0.0f, 1.0f, 1, 1,
         [](int x, int y, int* u, int* v) {
             *u = 12 - x, *v = 11 - y;
             return *u >= 0 && *u < 4 && y == 10;
         }},
    };
    for (const auto& c : cases) {
        Image source(1, c.W, c.H), dest(1, 20, 16);
        Numbered(source);
        ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 20, 16});
        MemImg_DrawRotated(&dest.M, &source.M, c.Cx, c.Cy, c.Angle, c.Scale, c.Scale, 0, c.TurnX, c.TurnY, nullptr);
        ExpectPixels(dest, [&](int x, int y) {
            int u, v;
            return c.Map(x, y, &u, &v) ? uint32_t(1 + u + 16 * v) : 0u;
        });
    }
}

// A quarter turn: destination (x, y) samples (y - cy + w / 2, cx - x + h / 2).
TEST(MemImgDrawRotated, QuarterTurnIsClockwise)
{
    MemImg_InitTables();
    Image source(1, 6, 4), dest(1, 20, 20);
    Numbered(source);
    ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 20, 20});
    MemImg_DrawRotated(&dest.M, &source.M, 10, 9, 1.5707964f, 1.0f, 1.0f, 0, 0, 0, nullptr);
    ROTATED_WALK walk(6, 4, 10, 9, 1.5707964f, 1.0f, 1.0f, {0, 0, 20, 20});
    int drawn = 0;
    ExpectPixels(dest, [&](int x, int y) {
        int u, v;
        if (!walk.Texel(x, y, &u, &v)) return 0u;
        drawn++;
        EXPECT_EQ(u, y - 9 + 3);
        EXPECT_EQ(v, 10 - x + 2);
        return uint32_t(1 + u + 16 * v);
    });
    EXPECT_EQ(drawn, 24);
}

// Corners left of or above the origin: a mirrored image goes to the quadrangle
// with its corners truncated toward zero.
TEST(MemImgDrawRotated, CornersBeforeTheOriginTruncateTowardZero)
{
    MemImg_InitTables();
    const struct {
        int W, H, Cx, Cy, TurnX, TurnY;
        // Points 0 to 3 of the quadrangle: the corners 2, 1, 3, 0 / 3, 0, 2, 1 / 1, 2, 0, 3.
        POINT Quad[4];
    } cases[] = {
        // Corners at x -0.5 and 4.5, y -0.5 and 2.5.
        {5, 3, 2, 1, 1, 1, {{4, 2}, {0, 2}, {4, 0}, {0, 0}}},
        {5, 3, 2, 1, 1, 0, {{4, 0}, {0, 0}, {4, 2}, {0, 2}}},
        {5, 3, 2, 1, 0, 1, {{0, 2}, {4, 2}, {0, 0}, {4, 0}}},
        // Corners at x -2.5 and 4.5, y -1.5 and 5.5.
        {7, 7, 1, 2, 1, 0, {{4, -1}, {-2, -1}, {4, 5}, {-2, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " turn " << c.TurnX << c.TurnY);
        Image source(1, c.W, c.H), rotated(1, 12, 10), quad(1, 12, 10);
        Numbered(source);
        ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 12, 10});
        MemImg_DrawRotated(&rotated.M, &source.M, c.Cx, c.Cy, 0.0f, 1.0f, 1.0f, 0, c.TurnX, c.TurnY, nullptr);
        MemImg_DrawTexturedQuad(&quad.M, &source.M, c.Quad, 0, nullptr);
        ExpectPixels(rotated, [&](int x, int y) { return quad.Get(x, y); });
    }
}

// Under additive blending each pixel of a mirrored image gets its texel once,
// the diagonal the two triangles share included.
TEST(MemImgDrawRotated, MirroredImagesBlendEachPixelOnce)
{
    MemImg_InitTables();
    for (float angle : {0.0f, 0.4f, 2.0f}) {
        Image source(1, 7, 5), dest(1, 24, 24), plainDest(1, 24, 24);
        for (int v = 0; v < 5; v++) {
            for (int u = 0; u < 7; u++) source.Set(u, v, 1);
        }
        ApplySettings({2, 255, 0xFFFFFF}, {0, 0, 24, 24});
        MemImg_DrawRotated(&dest.M, &source.M, 12, 12, angle, 2.0f, 2.0f, 0, 1, 1, nullptr);
        int drawn = 0;
        for (int y = 0; y < 24; y++) {
            for (int x = 0; x < 24; x++) {
                ASSERT_LE(dest.Get(x, y), 1u) << angle << " at " << x << "," << y;
                drawn += int(dest.Get(x, y));
            }
        }
        // About the image's area, 14 x 10.
        EXPECT_GT(drawn, 100) << angle;
        EXPECT_LT(drawn, 170) << angle;
    }
}

// Sources of many rows: the row tables are sized per call.
TEST(MemImgDrawRotated, TallSources)
{
    MemImg_InitTables();
    Image source(1, 2, 5000), dest(1, 4, 5004);
    for (int v = 0; v < 5000; v++) {
        source.Set(0, v, uint32_t(v + 1));
        source.Set(1, v, uint32_t(v + 1));
    }
    ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 4, 5004});
    MemImg_DrawRotated(&dest.M, &source.M, 2, 2502, 0.0f, 1.0f, 1.0f, 0, 0, 0, nullptr);
    for (int y : {2, 3, 2501, 5001}) EXPECT_EQ(dest.Get(1, y), uint32_t(y - 1)) << y;
    EXPECT_EQ(dest.Get(1, 5002), 0u);
    EXPECT_EQ(dest.Get(0, 2502), 0u);
}

TEST(MemImgDrawRotated, RefusedInputAndGuardRows)
{
    MemImg_InitTables();
    Image big(1, 24, 24), source(1, 8, 8), small(2, 4, 4), wide(0, 8, 8);
    for (int y = 0; y < 24; y++) {
        for (int x = 0; x < 24; x++) big.Set(x, y, 0x55000000u + uint32_t(y * 24 + x));
    }
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) source.Set(x, y, 0x00ABCDEF);
    }
    MEMIMG view = {};
    MemImg_MakeSubImage(&view, &big.M, 5, 6, 9, 7);
    const struct {
        const char* What;
        const MEMIMG* Source;
        int X;
        float Angle, Scale;
        const MEMIMG* Blend;
    } refused[] = {
        {"NaN angle", &source.M, 8, NAN, 1.0f, nullptr},
        {"infinite angle", &source.M, 8, INFINITY, 1.0f, nullptr},
        {"scale 0", &source.M, 8, 0.5f, 0.0f, nullptr},
        {"NaN scale", &source.M, 8, 0.5f, NAN, nullptr},
        {"huge centre", &source.M, 8192, 0.5f, 1.0f, nullptr},
        {"corner past the range", &source.M, 8, 0.5f, 3000.0f, nullptr},
        {"small blend image", &source.M, 8, 0.5f, 1.0f, &small.M},
        {"colour types differ", &wide.M, 8, 0.5f, 1.0f, nullptr},
    };
    for (const auto& r : refused) {
        for (int turn = 0; turn < 2; turn++) {
            ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 24, 24});
            MemImg_DrawRotated(&view, r.Source, r.X, 4, r.Angle, r.Scale, r.Scale, 0, turn, 0, r.Blend);
            for (int y = 0; y < 24; y++) {
                for (int x = 0; x < 24; x++) {
                    ASSERT_EQ(big.Get(x, y), 0x55000000u + uint32_t(y * 24 + x)) << r.What << " " << x << "," << y;
                }
            }
        }
    }
    // Drawn large over the view, with a draw area past it, both roads stay inside the view.
    for (int turn = 0; turn < 2; turn++) {
        ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 24, 24});
        MemImg_DrawRotated(&view, &source.M, 4, 3, 0.3f, 4.0f, 4.0f, 0, turn, 0, nullptr);
        for (int y = 0; y < 24; y++) {
            for (int x = 0; x < 24; x++) {
                bool inside = x >= 5 && x < 14 && y >= 6 && y < 13;
                uint32_t want = inside ? 0x00ABCDEFu : 0x55000000u + uint32_t(y * 24 + x);
                ASSERT_EQ(big.Get(x, y), want) << turn << " " << x << "," << y;
            }
        }
    }
}

} // namespace
