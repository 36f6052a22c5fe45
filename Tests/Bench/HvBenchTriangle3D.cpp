// Throughput of the software 3D triangle: 10,000 perspective-textured
// triangles of about 500 pixels into a 1280 x 720 32-bit image, with and
// without a 16-bit depth image, unblended and alpha-blended at 128, through
// MemImg_DrawTriangle3D and through a plain C loop over the bounding box with
// float edge functions, a float 1/w per pixel and the same texel and blend
// formulas (this file is built with -O3 -mavx2). Figures in million pixels a
// second, each the median of three runs.
#include "HvMemImg.h"
#include "Public/HarvoShader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

const int Width = 1280, Height = 720;
const int TextureSize = 256;
const int Triangles = 10000;
const int Leg = 32;
const int Runs = 3;

using Clock = std::chrono::steady_clock;

// Vertices are stored without an index list: triangle i owns the three entries from i * 3 on, and
// both drawers are handed a pointer to the first of them.
struct SCENE {
    std::vector<VERTEX_2D_COLOR_UV> Vertices;
};

// Right triangles with legs of 32 pixels (512 pixels each) at scattered places, depths and 1/w.
SCENE MakeScene()
{
    SCENE s;
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so each execution of the benchmark draws
    // the same triangles. The low bits of such a generator repeat after a few steps, hence the
    // shift by 8. The multiplication wraps modulo 2^32, which is defined for unsigned values.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < Triangles; i++) {
        // The range keeps every triangle inside the image: x is at most 1245.37, so x + 32 ends at
        // 1277.37, below 1280. The fractions .37 and .61 keep the corners off the pixel centres at
        // .5.
        float x = static_cast<float>(next() % (Width - Leg - 2)) + 0.37f;
        float y = static_cast<float>(next() % (Height - Leg - 2)) + 0.61f;
        // Depth lies between 0.1 and 0.899, and the third corner adds 0.05, so z stays below 1 and
        // z * 65535 fits the 16-bit depth image.
        float z = 0.1f + static_cast<float>(next() % 800) / 1000.0f;
        float r0 = 0.02f + static_cast<float>(next() % 30) / 1000.0f;
        float r1 = 0.02f + static_cast<float>(next() % 30) / 1000.0f;
        float r2 = 0.02f + static_cast<float>(next() % 30) / 1000.0f;
        // Odd triangles take the lower left half of the 32 x 32 square and even ones the upper
        // right half. Both halves wind the same way, with an edge value of 32 * 32 = 1024, and
        // their texture coordinates follow the square's corners.
        bool flip = i % 2 != 0;
        COLOR_BGRA8 c{255, 255, 255, 255};
        s.Vertices.push_back({x, y, z, r0, c, 0.0f, 0.0f});
        s.Vertices.push_back({x + Leg, flip ? y + Leg : y, z, r1, c, 1.0f, flip ? 1.0f : 0.0f});
        s.Vertices.push_back({flip ? x : x + Leg, y + Leg, z + 0.05f, r2, c, flip ? 0.0f : 1.0f, 1.0f});
    }
    return s;
}

// ---- The plain C reference.

struct IMAGES {
    std::vector<uint32_t> Dest;
    std::vector<uint16_t> Depth;
    std::vector<uint32_t> Texture;
};

float Edge(float ax, float ay, float bx, float by, float px, float py)
{
    // Twice the signed area of the triangle a, b, p. The sign tells on which side of the line from
    // a to b the point lies, and zero means it is on the line.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// One triangle; the pixels it covers.
template <bool DEPTH, bool BLEND>
long long ReferenceTriangle(IMAGES& im, const VERTEX_2D_COLOR_UV* v, uint32_t param)
{
    float area = Edge(v[0].X, v[0].Y, v[1].X, v[1].Y, v[2].X, v[2].Y);
    // A triangle without area covers nothing, and its inverse below would be infinite.
    if (area == 0.0f) return 0;
    // Dividing by the signed area makes the three weights positive inside the triangle whichever
    // way it winds.
    float inv = 1.0f / area;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({v[0].X, v[1].X, v[2].X}))));
    int x1 = std::min(Width - 1, static_cast<int>(std::ceil(std::max({v[0].X, v[1].X, v[2].X}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({v[0].Y, v[1].Y, v[2].Y}))));
    int y1 = std::min(Height - 1, static_cast<int>(std::ceil(std::max({v[0].Y, v[1].Y, v[2].Y}))));
    float uw[3], vw[3];
    // On screen, U and V do not vary linearly under perspective, but U * Rhw and V * Rhw do. These
    // products are interpolated per pixel and then divided by the interpolated Rhw.
    for (int i = 0; i < 3; i++) uw[i] = v[i].U * v[i].Rhw, vw[i] = v[i].V * v[i].Rhw;
    long long pixels = 0;
    for (int y = y0; y <= y1; y++) {
        float py = static_cast<float>(y) + 0.5f;
        for (int x = x0; x <= x1; x++) {
            float px = static_cast<float>(x) + 0.5f;
            // Each weight comes from the edge opposite its vertex, so b0 is 1 at v[0] and falls to
            // 0 on the edge from v[1] to v[2].
            float b0 = Edge(v[1].X, v[1].Y, v[2].X, v[2].Y, px, py) * inv;
            float b1 = Edge(v[2].X, v[2].Y, v[0].X, v[0].Y, px, py) * inv;
            float b2 = Edge(v[0].X, v[0].Y, v[1].X, v[1].Y, px, py) * inv;
            if (b0 < 0.0f || b1 < 0.0f || b2 < 0.0f) continue;
            // Counted before the depth test, so the result is the covered area and does not depend
            // on the draw order or on what the depth image holds.
            pixels++;
            size_t at = static_cast<size_t>(y) * Width + static_cast<size_t>(x);
            if (DEPTH) {
                float z = b0 * v[0].Z + b1 * v[1].Z + b2 * v[2].Z;
                uint16_t z16 = static_cast<uint16_t>(z * 65535.0f);
                // A smaller depth is nearer, and an equal one still draws. After a fill with
                // 0xFFFF the first triangle on a pixel therefore passes.
                if (im.Depth[at] < z16) continue;
                im.Depth[at] = z16;
            }
            float w = 1.0f / (b0 * v[0].Rhw + b1 * v[1].Rhw + b2 * v[2].Rhw);
            unsigned u = static_cast<unsigned>((b0 * uw[0] + b1 * uw[1] + b2 * uw[2]) * w * TextureSize);
            unsigned t = static_cast<unsigned>((b0 * vw[0] + b1 * vw[1] + b2 * vw[2]) * w * TextureSize);
            // A coordinate that interpolates to 1.0 gives texel 256, one past the last, so such a
            // pixel is left out rather than read from outside the texture.
            if (u >= TextureSize || t >= TextureSize) continue;
            uint32_t s = im.Texture[t * TextureSize + u];
            if (!BLEND) {
                im.Dest[at] = s;
                continue;
            }
            uint32_t d = im.Dest[at], out = d & 0xFF000000u;
            for (int c = 0; c < 24; c += 8) {
                uint32_t dc = d >> c & 0xFF, sc = s >> c & 0xFF;
                // sc - dc wraps when the source is darker, but the sum comes out right modulo
                // 2^32. With dc 200, sc 100 and param 128 it is 51200 - 12800 = 38400, and 38400
                // >> 8 = 150.
                out |= (((dc << 8) + (sc - dc) * param) >> 8 & 0xFF) << c;
            }
            im.Dest[at] = out;
        }
    }
    return pixels;
}

// DEPTH and BLEND are template arguments so that their tests are settled at compile time and cost
// nothing inside the pixel loop.
template <bool DEPTH, bool BLEND>
long long ReferenceScene(IMAGES& im, const SCENE& s, uint32_t param)
{
    long long pixels = 0;
    for (int i = 0; i < Triangles; i++) pixels += ReferenceTriangle<DEPTH, BLEND>(im, &s.Vertices[i * 3], param);
    return pixels;
}

double Median(std::vector<double> v)
{
    // The vector is taken by value, so sorting leaves the caller's run order alone. With three
    // runs, element 1 is the middle one.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct FIGURES {
    double Library, Plain;
};

FIGURES Measure(const SCENE& scene, bool depth, int mode)
{
    // Blend mode and parameter are draw state rather than arguments of the draw call, so they must
    // be set before the timed loop. Mode 0 ignores the 128 in the reference loop.
    MemImg_SetDrawBlendMode(mode, 128);
    MEMIMG dest{}, z{}, texture{};
    MemImg_Create(&dest, Width, Height, -1, 0, MEMIMG_COLOR_X8R8G8B8, 0, 0, 0, nullptr);
    MemImg_CreateDepthImage(&z, Width, Height);
    MemImg_Create(&texture, TextureSize, TextureSize, -1, 0, MEMIMG_COLOR_X8R8G8B8, 0, 0, 0, nullptr);
    IMAGES im;
    im.Dest.assign(static_cast<size_t>(Width) * Height, 0);
    im.Depth.assign(static_cast<size_t>(Width) * Height, 0xFFFF);
    im.Texture.resize(TextureSize * TextureSize);
    for (int y = 0; y < TextureSize; y++) {
        for (int x = 0; x < TextureSize; x++) {
            uint32_t c = static_cast<uint32_t>(x ^ y) * 0x010203u;
            im.Texture[y * TextureSize + x] = c;
            // The library's rows are addressed through its own pitch in bytes, while the reference
            // texture is packed. Both receive the same texels.
            memcpy(texture.Pixels + y * texture.Base->Pitch + x * 4, &c, 4);
        }
    }
    std::vector<double> library, plain;
    long long pixels = 0;
    for (int run = 0; run < Runs; run++) {
        RECT all = {0, 0, Width, Height};
        // Both depth images are refilled before each run and outside the timed part. Otherwise
        // later runs would meet the depths of the run before and reject more pixels. The colour
        // images are not cleared, so blending goes on over the earlier result.
        MemImg_FillRectRaw(&z, &all, 0xFFFF);
        auto start = Clock::now();
        for (int i = 0; i < Triangles; i++) {
            MemImg_DrawTriangle3D(&dest, depth ? &z : nullptr, &texture, &scene.Vertices[i * 3], 0, nullptr, 1, 0, 0,
                                  0);
        }
        library.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        std::fill(im.Depth.begin(), im.Depth.end(), 0xFFFF);
        start = Clock::now();
        // The runtime flags pick one of the four compiled loops here, once per run. Coverage is
        // the same in each run, so the last pixel count serves for all of them.
        pixels = depth ? (mode ? ReferenceScene<true, true>(im, scene, 128) : ReferenceScene<true, false>(im, scene, 128))
                       : (mode ? ReferenceScene<false, true>(im, scene, 128)
                               : ReferenceScene<false, false>(im, scene, 128));
        plain.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    MemImg_Free(&dest);
    MemImg_Free(&z);
    MemImg_Free(&texture);
    double mpix = static_cast<double>(pixels) / 1e6;
    // Both figures divide the pixel count of the reference loop, so their ratio is purely the
    // ratio of the median times.
    return FIGURES{mpix / Median(library), mpix / Median(plain)};
}

} // namespace

int main()
{
    // The tables and the shared draw state are set up before the first measurement. Measure then
    // changes only the blend mode.
    MemImg_InitTables();
    RECT all = {0, 0, Width, Height};
    MemImg_SetDrawArea(&all);
    MemImg_SetDrawBright(0xFFFFFF);
    SCENE scene = MakeScene();
    std::printf("software 3D triangles, %d of about %d pixels into %d x %d, Mpixels/s (median of %d)\n", Triangles,
                Leg * Leg / 2, Width, Height, Runs);
    for (int depth = 1; depth >= 0; depth--) {
        for (int mode = 0; mode < 2; mode++) {
            FIGURES f = Measure(scene, depth != 0, mode);
            std::printf("%-10s mode %d: library %8.1f  plain C %8.1f  ratio %.2f\n", depth ? "depth" : "no depth",
                        mode, f.Library, f.Plain, f.Library / f.Plain);
        }
    }
    return 0;
}
