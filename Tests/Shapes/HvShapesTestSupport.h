// Shared by the shape tests: the pixels a draw lit on the Direct3D 11 draw
// screen, and the pixel sets the tests compute themselves: the diamond rule of
// aliased lines, the inside test of triangles, the software images' circles and
// ovals, and the reading of span tables.
#pragma once

#include "../Draw/HvDrawTestSupport.h"

#include "HvMemImg.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace HarvoTest {

typedef std::set<std::pair<int, int>> PIXEL_SET;

// The pixels of the draw target that are not black, and the colour of the last one met.
inline PIXEL_SET LitPixels(std::vector<PIXEL>* pixels = nullptr)
{
    int width = 0;
    std::vector<PIXEL> read = ReadDrawTarget(&width);
    PIXEL_SET lit;
    for (size_t i = 0; i < read.size(); i++) {
        const PIXEL& p = read[i];
        if (p.R != 0 || p.G != 0 || p.B != 0) lit.insert({static_cast<int>(i % width), static_cast<int>(i / width)});
    }
    if (pixels != nullptr) *pixels = read;
    return lit;
}

inline std::string Describe(const PIXEL_SET& want, const PIXEL_SET& got)
{
    std::string text;
    int shown = 0;
    for (const auto& p : want) {
        if (got.count(p) || shown++ >= 8) continue;
        text += " missing (" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
    }
    shown = 0;
    for (const auto& p : got) {
        if (want.count(p) || shown++ >= 8) continue;
        text += " extra (" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
    }
    return text;
}

#define EXPECT_PIXELS(want, got) EXPECT_EQ(want, got) << HarvoTest::Describe(want, got)

inline PIXEL_SET Union(PIXEL_SET a, const PIXEL_SET& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

inline PIXEL_SET Clipped(const PIXEL_SET& set, const RECT& area)
{
    PIXEL_SET inside;
    for (const auto& p : set) {
        if (p.first >= area.left && p.first < area.right && p.second >= area.top && p.second < area.bottom) {
            inside.insert(p);
        }
    }
    return inside;
}

inline PIXEL_SET BoxPixels(int left, int top, int right, int bottom)
{
    PIXEL_SET box;
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) box.insert({x, y});
    }
    return box;
}

// Smallest |x - cx| + |y - cy| over the segment: the L1 distance is piecewise linear in t, so its
// minimum lies at an end or where one coordinate passes the centre.
inline double DiamondDistance(double ax, double ay, double bx, double by, double cx, double cy)
{
    double best = 1e9;
    std::vector<double> ts = {0.0, 1.0};
    if (bx != ax) ts.push_back((cx - ax) / (bx - ax));
    if (by != ay) ts.push_back((cy - ay) / (by - ay));
    for (double t : ts) {
        if (t < 0.0 || t > 1.0) continue;
        double x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
        best = std::min(best, std::fabs(x - cx) + std::fabs(y - cy));
    }
    return best;
}

// The diamond-exit rule of aliased lines: a pixel is lit when the segment passes through the
// diamond |x - cx| + |y - cy| < 1/2 around its centre and leaves it, that is when the end does not
// lie inside it. *tie is set when a centre's distance falls on the diamond's edge, where the rule's
// tie-breaking would decide: the tests choose lines without such ties.
inline PIXEL_SET DiamondLine(double ax, double ay, double bx, double by, bool* tie)
{
    PIXEL_SET lit;
    int x0 = static_cast<int>(std::floor(std::min(ax, bx))) - 1, x1 = static_cast<int>(std::ceil(std::max(ax, bx))) + 1;
    int y0 = static_cast<int>(std::floor(std::min(ay, by))) - 1, y1 = static_cast<int>(std::ceil(std::max(ay, by))) + 1;
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            double cx = x + 0.5, cy = y + 0.5;
            double d = DiamondDistance(ax, ay, bx, by, cx, cy);
            double end = std::fabs(bx - cx) + std::fabs(by - cy);
            if (std::fabs(d - 0.5) < 1e-6 || std::fabs(end - 0.5) < 1e-6) *tie = true;
            if (d < 0.5 && end >= 0.5) lit.insert({x, y});
        }
    }
    return lit;
}

inline double EdgeFunction(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Pixels whose centre lies inside the triangle; *tie when a centre lies on an edge (within margin).
inline PIXEL_SET TrianglePixels(const double (&x)[3], const double (&y)[3], bool* tie, double margin = 1e-9)
{
    PIXEL_SET lit;
    int x0 = static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))) - 1;
    int x1 = static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))) + 1;
    int y0 = static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))) - 1;
    int y1 = static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))) + 1;
    for (int py = y0; py <= y1; py++) {
        for (int px = x0; px <= x1; px++) {
            double e[3];
            for (int i = 0; i < 3; i++) {
                int j = (i + 1) % 3;
                double length = std::hypot(x[j] - x[i], y[j] - y[i]);
                e[i] = EdgeFunction(x[i], y[i], x[j], y[j], px + 0.5, py + 0.5) / length;
                if (std::fabs(e[i]) <= margin) *tie = true;
            }
            bool inside = (e[0] > 0 && e[1] > 0 && e[2] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0);
            if (inside) lit.insert({px, py});
        }
    }
    return lit;
}

// Pixels whose centre lies at least offset inside every edge of the convex polygon (a negative
// offset reaches past the edges), so that edge pixels can be left to the rasteriser.
template <int N>
PIXEL_SET PolygonWithin(const double (&x)[N], const double (&y)[N], double offset)
{
    double area = 0;
    for (int i = 0; i < N; i++) area += EdgeFunction(0, 0, x[i], y[i], x[(i + 1) % N], y[(i + 1) % N]);
    double sign = area > 0 ? 1.0 : -1.0;
    PIXEL_SET lit;
    int x0 = static_cast<int>(std::floor(*std::min_element(x, x + N))) - 2;
    int x1 = static_cast<int>(std::ceil(*std::max_element(x, x + N))) + 2;
    int y0 = static_cast<int>(std::floor(*std::min_element(y, y + N))) - 2;
    int y1 = static_cast<int>(std::ceil(*std::max_element(y, y + N))) + 2;
    for (int py = y0; py <= y1; py++) {
        for (int px = x0; px <= x1; px++) {
            bool inside = true;
            for (int i = 0; i < N && inside; i++) {
                int j = (i + 1) % N;
                double length = std::hypot(x[j] - x[i], y[j] - y[i]);
                inside = sign * EdgeFunction(x[i], y[i], x[j], y[j], px + 0.5, py + 0.5) / length > offset;
            }
            if (inside) lit.insert({px, py});
        }
    }
    return lit;
}

// a lies inside b.
inline bool Within(const PIXEL_SET& a, const PIXEL_SET& b)
{
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// The pixels a software-image drawer writes on a cleared screen-sized image, with the draw area
// given; the software images' draw state is put back afterwards.
inline PIXEL_SET SoftwarePixels(const RECT& area, const std::function<void(Harvo::MEMIMG*)>& draw, int width = 640,
                                int height = 480)
{
    using namespace Harvo;
    MEMIMG_DRAW_STATE saved = MemImgDrawState;
    MEMIMG image = {};
    PIXEL_SET lit;
    if (MemImg_CreateDefault(&image, width, height, MEMIMG_COLOR_X8R8G8B8) < 0) return lit;
    MemImg_FillRectRaw(&image, nullptr, 0);
    MemImg_SetDrawArea(&area);
    MemImg_SetDrawBlendMode(0, 255);
    MemImg_SetDrawBright(0xFFFFFF);
    draw(&image);
    for (int y = 0; y < image.Height; y++) {
        for (int x = 0; x < image.Width; x++) {
            if ((MemImg_GetPixelRaw(&image, x, y) & 0xFFFFFF) != 0) lit.insert({x, y});
        }
    }
    MemImg_Free(&image);
    MemImgDrawState = saved;
    return lit;
}

// The runs a span table holds over the area's rows, cut at its left and right.
inline PIXEL_SET SpanTablePixels(const std::vector<Harvo::SCAN_SPAN>& table, const RECT& area)
{
    PIXEL_SET lit;
    auto run = [&](int y, int from, int to) {
        for (int x = std::max<int>(from, area.left); x <= std::min<int>(to, area.right - 1); x++) lit.insert({x, y});
    };
    for (int y = area.top; y < area.bottom; y++) {
        const Harvo::SCAN_SPAN& s = table[y];
        if (s.Flags == 0) continue;
        if ((s.Flags & 0xC) != 0 && s.InnerLeft < s.InnerRight) {
            run(y, s.OuterLeft, s.InnerLeft);
            run(y, s.InnerRight, s.OuterRight);
        } else {
            run(y, s.OuterLeft, s.OuterRight);
        }
    }
    return lit;
}

} // namespace HarvoTest
