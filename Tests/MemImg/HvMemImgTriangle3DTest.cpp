// The software 3D triangle: which pixels a triangle covers, perspective
// texturing, the depth test and write, clipping at the near and far planes,
// the blend step of every mode and colour source, and refused input, each
// against values the tests work out themselves.
#include "HvMemImgTestSupport.h"
#include "HvMemory.h"
#include "Public/HarvoShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Draws triangles with MemImg_DrawTriangle3D into small images and compares the pixels and depths
// with values computed apart from it. A test sets the global draw state, makes a GuardedImage
// whose border reveals stray writes, builds vertices with Vtx, calls Draw and reads the image
// back. Coverage supplies the expected pixel set, while Counter and Counted turn additive blending
// into a count of writes per pixel. The blend mode, draw area and bright colour are global, so
// they must be set before the draw, and a Counter must be built after SetDrawState. The blend
// tests send table rows through DrawUniform.
const uint32_t GUARD = 0x5A5A5A5A;

// The defaults give a vertex in the middle of the depth range with no perspective and opaque
// white, so a test names only what it varies. The colour is split low byte first: 0xFF804020
// becomes blue 0x20, green 0x40, red 0x80 and alpha 0xFF.
VERTEX_2D_COLOR_UV Vtx(float x, float y, float z = 0.5f, float rhw = 1.0f, float u = 0.0f, float v = 0.0f,
                       uint32_t argb = 0xFFFFFFFF)
{
    COLOR_BGRA8 c{static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb >> 16),
                  static_cast<uint8_t>(argb >> 24)};
    return VERTEX_2D_COLOR_UV{x, y, z, rhw, c, u, v};
}

// An image drawn into through a view two pixels inside a larger one whose border must stay untouched.
struct GuardedImage {
    // Owns the pixels that View looks into. As a member it is destroyed after the destructor body
    // has run, so the view is released before the image under it.
    ImageHolder Parent;
    MEMIMG View{};
    GuardedImage(int width, int height, int type, uint32_t fill)
        : Parent(width + 4, height + 4, type, GUARD)
    {
        // The parent is 4 wider and 4 higher than the view, which leaves a ring two pixels thick
        // on every side. The ring still holds GUARD from the parent's own fill, because the fill
        // below covers just the view's rectangle.
        MemImg_MakeSubImage(&View, Parent.get(), 2, 2, width, height);
        RECT all = {0, 0, width, height};
        MemImg_FillRectRaw(&View, &all, fill);
    }
    ~GuardedImage() { MemImg_Free(&View); }
    MEMIMG* get() { return &View; }
    uint32_t Get(int x, int y) const { return MemImg_GetPixelRaw(&View, x, y); }
    // Writes through the parent, so view pixel (0, 0) is parent pixel (2, 2). The view shares the
    // parent's pixels, and Get sees the new value at once.
    void Set(int x, int y, uint32_t value) { Parent.Set(x + 2, y + 2, value); }
    // Scans the whole parent and skips the view's own rectangle. For a 16 x 16 view the parent is
    // 20 x 20, so 400 - 256 = 144 border pixels are compared.
    bool GuardIntact() const
    {
        // A narrow pixel keeps only the low bytes of GUARD, so the comparison value is cut the
        // same way: 0x5A5A for 2 bytes, 0x5A for 1 byte, the whole word for 4.
        uint32_t guard = GUARD & (MemImg_PixelBytes(&View) == 2 ? 0xFFFF : MemImg_PixelBytes(&View) == 1 ? 0xFF : ~0u);
        for (int y = 0; y < Parent.Image.Height; y++) {
            for (int x = 0; x < Parent.Image.Width; x++) {
                bool inside = x >= 2 && y >= 2 && x < View.Width + 2 && y < View.Height + 2;
                if (!inside && Parent.Get(x, y) != guard) return false;
            }
        }
        return true;
    }
    // Counts inside the view only. The border is GuardIntact's business, so a stray write outside
    // the view does not show up here.
    int CountOther(uint32_t value) const
    {
        int n = 0;
        for (int y = 0; y < View.Height; y++) {
            for (int x = 0; x < View.Width; x++) n += Get(x, y) != value;
        }
        return n;
    }
};

// Puts the arguments in an order where the rarely changed ones come last and have defaults. The
// order differs from the call below: clipZWrite is last here but stands right after zWrite there,
// so a positional argument must not be carried over from one to the other.
void Draw(MEMIMG* dest, MEMIMG* z, const MEMIMG* tex, const VERTEX_2D_COLOR_UV* v, int trans = 0,
          const MEMIMG* alpha = nullptr, int zWrite = 1, int gouraud = 0, int clip = 0, int clipZWrite = 1)
{
    MemImg_DrawTriangle3D(dest, z, tex, v, trans, alpha, zWrite, clipZWrite, gouraud, clip);
}

using PixelSet = std::set<std::pair<int, int>>;

// ---- Coverage ----------------------------------------------------------------------------------

// One side of the triangle: up to two segments (start point and x per unit of y), the first one to use.
struct SIDE {
    double X[2], Y[2], Slope[2];
    // 0 when the side bends at the middle vertex and so has an upper segment, 1 when one segment
    // serves the whole height. In the second case entry 0 stays zero and must not be read.
    int First;
    void Set(int i, double x, double y, const VERTEX_2D_COLOR_UV& end)
    {
        X[i] = x;
        Y[i] = y;
        // The slope is x per unit of y, so the end must lie at another height than the start. From
        // (10, 10.5) to (20, 20.5) it is 10 / 10 = 1, and at height 15.5 the side stands at 10 + 5
        // x 1 = 15.
        Slope[i] = (end.X - x) / (end.Y - y);
    }
};

// How the first row is found: a row whose centre lies exactly on the top vertex is drawn (closed top, the
// rasteriser's rule) or left out (open top: the first row is (trunc(y0 x 2^18) + 2^17) / 2^18).
enum TOP_RULE { CLOSED_TOP, OPEN_TOP };

// The pixels a triangle covers in exact arithmetic: row R when its centre lies below the top vertex (or on it,
// with the closed top) and above the bottom one, pixel X when left < X + 0.5 <= right; a side takes its lower
// segment from the row whose centre reaches the bend, the first row drawn included.
PixelSet Coverage(const VERTEX_2D_COLOR_UV* in, RECT area, TOP_RULE rule = CLOSED_TOP)
{
    // Sorting works on a copy, because the caller's array is const and its vertex order is part of
    // what the test draws.
    std::vector<VERTEX_2D_COLOR_UV> v(in, in + 3);
    PixelSet out;
    float minX = std::min({v[0].X, v[1].X, v[2].X}), maxX = std::max({v[0].X, v[1].X, v[2].X});
    float minY = std::min({v[0].Y, v[1].Y, v[2].Y}), maxY = std::max({v[0].Y, v[1].Y, v[2].Y});
    // A triangle less than 1.1 pixels wide or high is expected to draw nothing, however long it is
    // the other way. The case of width 6.05 - 5.0 = 1.05 falls under this although it is 26 rows
    // high.
    if (maxX - minX < 1.1f || maxY - minY < 1.1f) return out;
    double det = (double(v[1].X) - v[0].X) * (double(v[2].Y) - v[0].Y) -
                 (double(v[2].X) - v[0].X) * (double(v[1].Y) - v[0].Y);
    // The determinant is twice the signed area. Zero means the vertices lie on one line: (2, 2),
    // (12, 12), (22, 22) gives 10 x 20 - 20 x 10 = 0. Its sign is not looked at, so both windings
    // are expected to be drawn.
    if (det == 0.0) return out;
    // From here v[0] is the top vertex, v[1] the middle one and v[2] the bottom one. The stable
    // sort keeps the input order of vertices at equal height, so the result does not depend on the
    // library's choice.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.Y < b.Y; });
    SIDE l{}, r{};
    l.First = r.First = 1;
    // The top counts as flat when both heights have the same whole part, not only when they are
    // equal: 10.2 and 10.7 qualify. Each side then starts at its own vertex with its own height,
    // and both run to the bottom vertex.
    if (std::trunc(v[0].Y) == std::trunc(v[1].Y)) {
        const auto& rv = v[0].X > v[1].X ? v[0] : v[1];
        const auto& lv = v[0].X > v[1].X ? v[1] : v[0];
        l.Set(1, lv.X, lv.Y, v[2]);
        r.Set(1, rv.X, rv.Y, v[2]);
    } else if (std::trunc(v[1].Y) == std::trunc(v[2].Y)) {
        // With a flat bottom both sides start at the top vertex and the lower two vertices are
        // told apart by x. For heights 17.5 and 17.75 the whole parts agree, and the vertex at x
        // 33.75 ends the right side while the one at 4.5 ends the left.
        bool middleRight = v[1].X > v[2].X;
        l.Set(1, v[0].X, v[0].Y, middleRight ? v[2] : v[1]);
        r.Set(1, v[0].X, v[0].Y, middleRight ? v[1] : v[2]);
    } else if ((v[1].X - v[0].X) / (v[1].Y - v[0].Y) < (v[2].X - v[0].X) / (v[2].Y - v[0].Y)) {
        // The middle vertex lies on the left when the edge to it has the smaller slope. For (22.5,
        // 1.75), (3.25, 14.5), (30.75, 29.25) that edge has about -1.51 and the long one 0.3, so
        // the left side gets two segments and the right side one.
        l.First = 0;
        l.Set(0, v[0].X, v[0].Y, v[1]);
        l.Set(1, v[1].X, v[1].Y, v[2]);
        r.Set(1, v[0].X, v[0].Y, v[2]);
    } else {
        // The mirror of the branch above: the right side bends and the long edge is the left side.
        // Equal slopes would also land here, but they belong to a triangle without area, which has
        // already been returned as empty.
        r.First = 0;
        r.Set(0, v[0].X, v[0].Y, v[1]);
        r.Set(1, v[1].X, v[1].Y, v[2]);
        l.Set(1, v[0].X, v[0].Y, v[2]);
    }
    // A row centre on the top is inside, one on the bottom outside (a fixed-point unit below half a row).
    int top = static_cast<int>(std::trunc(v[0].Y + 0.5 - 1.0 / 262144));
    // For a top at 10.5 the sum is (2752512 + 131072) / 262144 = 11, so row 10 is left out, while
    // the closed rule above gives trunc(10.999996) = 10. For a top at 10.6 both rules give 11.
    if (rule == OPEN_TOP) top = (static_cast<int>(std::trunc(double(v[0].Y) * 262144)) + 131072) / 262144;
    // Rows above the area are skipped, not stepped through, so the first row drawn may already lie
    // below the bend. The segment is therefore chosen anew for each row.
    int first = std::max(top, static_cast<int>(area.top));
    // The comparison is strict, so a row whose centre lies on the bottom vertex is left out: with
    // the bottom at 20.5 the last row is 19.
    for (int row = first; row + 0.5 < v[2].Y && row < area.bottom; row++) {
        double yc = row + 0.5;
        auto at = [&](const SIDE& s) {
            // A centre level with the bend already takes the lower segment. With the bend at y -2
            // and the first row at centre 0.5, the lower segment is used from the start: the side
            // from (36, -2) to (4, 28) stands at about 33.3 there.
            int i = yc >= v[1].Y ? 1 : s.First;
            return s.X[i] + (yc - s.Y[i]) * s.Slope[i];
        };
        // Turns the two side positions into the first and last pixel. Sides at 15.0 and 25.0 give
        // 15 and 24. A side exactly on a centre, such as 15.5, gives a first pixel of 16 as a left
        // side and a last pixel of 15 as a right side, so two triangles meeting there do not both
        // take pixel 15.
        int x0 = static_cast<int>(std::trunc(at(l) + 0.5)), x1 = static_cast<int>(std::trunc(at(r) - 0.5));
        for (int x = std::max(x0, static_cast<int>(area.left)); x <= x1 && x < area.right; x++) out.insert({x, row});
    }
    return out;
}

// A texture of blue 1: the additive mode then counts the writes of every pixel in its blue byte.
struct Counter {
    // The count is kept in blue because the additive step keeps blue's lowest bit: in the blend
    // table 0x010101 over 0x010101 gives 0x010102, where red and green stay at 1.
    ImageHolder Texture{8, 8, MEMIMG_COLOR_X8R8G8B8, 0x00000001};
    // Must run after SetDrawState, whose default mode 0 would otherwise replace the additive one.
    // The mode is global and stays set when the Counter is gone.
    Counter() { MemImg_SetDrawBlendMode(2, 255); }
};

// Needs a destination that was filled with 0, since it reads the blue byte as the number of
// writes. The overdraw result is the number of pixels written more than once, so a pixel written
// three times adds one to it, not two.
PixelSet Counted(const GuardedImage& image, int* overdraw)
{
    PixelSet out;
    *overdraw = 0;
    for (int y = 0; y < image.View.Height; y++) {
        for (int x = 0; x < image.View.Width; x++) {
            uint32_t n = image.Get(x, y) & 0xFF;
            if (n != 0) out.insert({x, y});
            if (n > 1) (*overdraw)++;
        }
    }
    return out;
}

std::string Describe(const PixelSet& s)
{
    std::string out;
    // The set orders its pairs by x and then y, so a failure message lists the pixels column by
    // column.
    for (const auto& p : s) out += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
    return out;
}

struct CoverageCase {
    const char* Name;
    // Entry i of X and Y together is vertex i. The vertices are handed to the rasteriser in this
    // order, unsorted, so the order is part of the case.
    float X[3], Y[3];
    RECT Area;
};

// The same size as the 40 x 32 destinations it is used with. RunCoverageCase repeats these limits
// as numbers, so a change of size has to be made in both places.
const RECT WHOLE = {0, 0, 40, 32};

// Five cases expect an empty set, and the test then demands that nothing is drawn: the sub-pixel
// one and the one 1.05 wide fall under the minimum size, the collinear one has no area, and two
// lie wholly outside the image.
const CoverageCase COVERAGE_CASES[] = {
    {"flat top", {10, 30, 20}, {10.5f, 10.5f, 20.5f}, WHOLE},
    {"flat bottom", {20.25f, 4.5f, 33.75f}, {2.25f, 17.75f, 17.5f}, WHOLE},
    {"middle vertex left", {22.5f, 3.25f, 30.75f}, {1.75f, 14.5f, 29.25f}, WHOLE},
    {"middle vertex right", {5.25f, 33.5f, 9.75f}, {2.5f, 14.25f, 28.75f}, WHOLE},
    {"flat top at different heights", {6.0f, 28.0f, 14.0f}, {10.2f, 10.7f, 25.0f}, WHOLE},
    {"thin sliver", {2.5f, 36.5f, 2.75f}, {3.0f, 5.0f, 4.625f}, WHOLE},
    {"steep sliver", {12.25f, 13.5f, 12.8f}, {1.0f, 30.5f, 12.0f}, WHOLE},
    {"sub-pixel", {5.0f, 5.9f, 5.4f}, {5.0f, 5.5f, 6.0f}, WHOLE},
    {"1.05 wide", {5.0f, 6.05f, 5.5f}, {2.0f, 20.0f, 28.0f}, WHOLE},
    {"off screen", {-30.0f, -10.0f, -20.0f}, {-30.0f, -25.0f, -5.0f}, WHOLE},
    {"past the right", {40.0f, 60.0f, 50.0f}, {3.0f, 5.0f, 20.0f}, WHOLE},
    {"crossing the draw area", {-6.5f, 44.25f, 18.5f}, {-3.25f, 9.5f, 40.0f}, {4, 5, 21, 19}},
    {"draw area beyond the image", {-16.0f, 70.0f, 20.0f}, {-8.0f, 4.0f, 60.0f}, {-50, -50, 200, 200}},
    {"collinear", {2.0f, 12.0f, 22.0f}, {2.0f, 12.0f, 22.0f}, WHOLE},
    // The first row lies below the bend of the right side: drawn along the upper segment extended, row 0
    // would reach x 39 and row 11 x 37.
    {"top and bend above the draw area", {20.0f, 36.0f, 4.0f}, {-10.0f, -2.0f, 28.0f}, WHOLE},
    {"bend above the first row centre", {20.0f, 34.0f, 6.0f}, {10.6f, 11.3f, 25.0f}, WHOLE},
};

// One case drawn with a counting texture, and the pixels its rule expects.
struct COVERAGE_RUN {
    PixelSet Drawn, Expected;
    int Overdraw = 0;
    bool GuardIntact = false;
};

// Both tests that walk the table share this run, so they judge the same drawing and differ only in
// the rule used for the expected set. It reports results and asserts nothing itself, which leaves
// each test to decide what counts as a failure.
COVERAGE_RUN RunCoverageCase(const CoverageCase& c, TOP_RULE rule)
{
    // Comes before the Counter below, which then changes the blend mode to the additive one and
    // leaves the draw area as set here.
    SetDrawState(c.Area.left, c.Area.top, c.Area.right, c.Area.bottom);
    Counter counter;
    GuardedImage dest(40, 32, MEMIMG_COLOR_X8R8G8B8, 0);
    VERTEX_2D_COLOR_UV v[3];
    for (int i = 0; i < 3; i++) v[i] = Vtx(c.X[i], c.Y[i], 0.5f, 1.0f, 0.5f, 0.5f);
    Draw(dest.get(), nullptr, counter.Texture.get(), v);
    // The expected pixels are limited to the image as well as to the draw area: an area from -50
    // to 200 becomes 0 to 40 across and 0 to 32 down. Without this, Coverage would list pixels
    // that do not exist. The L suffixes match the LONG members of RECT, as std::min and std::max
    // need equal types.
    RECT inImage = {std::max(0L, c.Area.left), std::max(0L, c.Area.top), std::min(40L, c.Area.right),
                    std::min(32L, c.Area.bottom)};
    COVERAGE_RUN run;
    run.Drawn = Counted(dest, &run.Overdraw);
    run.Expected = Coverage(v, inImage, rule);
    run.GuardIntact = dest.GuardIntact();
    return run;
}

// Holds each case to three things: the exact pixel set, no pixel written twice, and an untouched
// border. Equal sets alone would not notice a second write to the same pixel.
TEST(MemImgTriangle3DTest, CoverageFollowsTheRowAndEdgeRules)
{
    for (const CoverageCase& c : COVERAGE_CASES) {
        SCOPED_TRACE(c.Name);
        COVERAGE_RUN run = RunCoverageCase(c, CLOSED_TOP);
        EXPECT_EQ(run.Drawn, run.Expected) << "drawn " << Describe(run.Drawn) << "\nexpected " << Describe(run.Expected);
        EXPECT_EQ(run.Overdraw, 0);
        EXPECT_TRUE(run.GuardIntact);
    }
}

// Beside the open-top rule the drawn pixels differ only on a first row whose centre lies exactly on the top
// vertex: the rasteriser draws that row, so that two triangles sharing a horizontal edge through pixel centres
// (where the open top leaves the row out of the lower one and the bottom rule out of the upper one) leave no
// row between them undrawn.
TEST(MemImgTriangle3DTest, OnlyARowCentredOnTheTopDiffersFromTheOpenTopRule)
{
    // Guards against a comparison that holds only because both rules gave the same pixels in every
    // case. If no case had a row centred on its top, the test would fail at the end instead of
    // passing without having shown anything.
    bool differed = false;
    for (const CoverageCase& c : COVERAGE_CASES) {
        SCOPED_TRACE(c.Name);
        COVERAGE_RUN run = RunCoverageCase(c, OPEN_TOP);
        const float topY = std::min({c.Y[0], c.Y[1], c.Y[2]});
        // The open-top set must be contained in the drawn one, so the rasteriser may add pixels to
        // it but not lose any.
        for (const auto& p : run.Expected) {
            EXPECT_EQ(run.Drawn.count(p), 1u) << "(" << p.first << "," << p.second << ")";
        }
        for (const auto& p : run.Drawn) {
            if (run.Expected.count(p) != 0) continue;
            differed = true;
            // Comparing floats for equality is exact here, as small numbers with a half are
            // represented without rounding. The case with its top at 2.5 also has such a row, but
            // its span there is empty (first pixel 5, last pixel 4), so it adds no pixel.
            EXPECT_EQ(static_cast<float>(p.second) + 0.5f, topY) << "(" << p.first << "," << p.second << ")";
        }
    }
    EXPECT_TRUE(differed) << "the flat top at 10.5 has such a row";
}

// Checks against plain numbers instead of Coverage, so a mistake made alike in Coverage and in the
// rasteriser would still show.
TEST(MemImgTriangle3DTest, FlatTopRowsAndSpanEnds)
{
    SetDrawState(0, 0, 40, 32);
    Counter counter;
    GuardedImage dest(40, 32, MEMIMG_COLOR_X8R8G8B8, 0);
    VERTEX_2D_COLOR_UV v[3] = {Vtx(10, 10.5f, 0.5f, 1, 0.5f, 0.5f), Vtx(30, 10.5f, 0.5f, 1, 0.5f, 0.5f),
                               Vtx(20, 20.5f, 0.5f, 1, 0.5f, 0.5f)};
    Draw(dest.get(), nullptr, counter.Texture.get(), v);
    int overdraw = 0;
    PixelSet drawn = Counted(dest, &overdraw);
    std::set<int> rows;
    for (const auto& p : drawn) rows.insert(p.second);
    EXPECT_EQ(*rows.begin(), 10) << "the row whose centre lies on the top edge is drawn";
    EXPECT_EQ(*rows.rbegin(), 19) << "the row whose centre lies on the bottom vertex is not";
    // Together with the first row 10 and the last row 19, a count of ten leaves no room for a
    // missing row in between.
    EXPECT_EQ(rows.size(), 10u);
    // Row 15, centre 15.5: left edge at x 15.0, right edge at 25.0; pixel 15 (centre 15.5) to 24.
    for (int x = 0; x < 40; x++) EXPECT_EQ(drawn.count({x, 15}), x >= 15 && x <= 24 ? 1u : 0u) << x;
}

TEST(MemImgTriangle3DTest, SharedEdgeIsCoveredOnce)
{
    SetDrawState(0, 0, 40, 32);
    Counter counter;
    GuardedImage dest(40, 32, MEMIMG_COLOR_X8R8G8B8, 0);
    // A quad cut along both diagonals into four triangles around an inner point.
    const float cx = 19.37f, cy = 15.81f;
    // The corners go round the quad in order, so corner i and its successor, wrapping from 3 to 0,
    // form an outer edge. Each triangle joins such an edge to the inner point and shares its other
    // two edges with its neighbours.
    const float corner[4][2] = {{3.25f, 2.75f}, {36.5f, 4.125f}, {35.75f, 29.5f}, {2.5f, 27.25f}};
    PixelSet expected;
    for (int i = 0; i < 4; i++) {
        const float* a = corner[i];
        const float* b = corner[(i + 1) % 4];
        VERTEX_2D_COLOR_UV v[3] = {Vtx(a[0], a[1], 0.5f, 1, 0.5f, 0.5f), Vtx(b[0], b[1], 0.5f, 1, 0.5f, 0.5f),
                                   Vtx(cx, cy, 0.5f, 1, 0.5f, 0.5f)};
        Draw(dest.get(), nullptr, counter.Texture.get(), v);
        PixelSet part = Coverage(v, WHOLE);
        // Merging drops duplicates without a sign, so the union shows gaps and stray pixels but
        // not a pixel covered by two triangles. That is what the overdraw check below is for.
        expected.insert(part.begin(), part.end());
    }
    int overdraw = 0;
    EXPECT_EQ(Counted(dest, &overdraw), expected);
    EXPECT_EQ(overdraw, 0);
    // Two triangles on either side of a horizontal edge through pixel centres: its row is drawn once.
    GuardedImage fan(40, 32, MEMIMG_COLOR_X8R8G8B8, 0);
    // The centre of row 12 is 12.5, exactly on the shared edge. The upper triangle loses the row
    // to its bottom rule and the lower one gains it through the closed top, so it is written once.
    const float edgeY = 12.5f;
    VERTEX_2D_COLOR_UV upper[3] = {Vtx(20, 2.5f, 0.5f, 1, 0.5f, 0.5f), Vtx(30, edgeY, 0.5f, 1, 0.5f, 0.5f),
                                   Vtx(8, edgeY, 0.5f, 1, 0.5f, 0.5f)};
    VERTEX_2D_COLOR_UV lower[3] = {Vtx(8, edgeY, 0.5f, 1, 0.5f, 0.5f), Vtx(30, edgeY, 0.5f, 1, 0.5f, 0.5f),
                                   Vtx(20, 24.5f, 0.5f, 1, 0.5f, 0.5f)};
    // The image is fresh but the counting texture and the additive mode are still in force, so
    // these two draws are counted like the ones before.
    Draw(fan.get(), nullptr, counter.Texture.get(), upper);
    Draw(fan.get(), nullptr, counter.Texture.get(), lower);
    PixelSet both = Counted(fan, &overdraw);
    EXPECT_EQ(overdraw, 0);
    // The row on the shared edge must be present without holes. The column check that follows runs
    // through both triangles from row 3 to row 23, so a row missing on either side of the edge
    // would show too.
    for (int x = 9; x < 30; x++) EXPECT_EQ(both.count({x, 12}), 1u) << x;
    for (int y = 3; y < 24; y++) EXPECT_EQ(both.count({20, y}), 1u) << y;
}

// ---- Perspective -------------------------------------------------------------------------------

TEST(MemImgTriangle3DTest, PerspectiveSamplesTheTexelAtEachPixelCentre)
{
    SetDrawState(0, 0, 64, 64);
    const int W = 16, H = 16;
    ImageHolder texture(W, H, MEMIMG_COLOR_X8R8G8B8);
    for (int y = 0; y < H; y++) {
        // Each texel carries its own position, x in the green byte and y in the blue byte, so a
        // drawn pixel tells which texel it was taken from. The 1 in the top byte keeps texel (0,
        // 0) from reading as 0, the value of an undrawn pixel.
        for (int x = 0; x < W; x++) texture.Set(x, y, 0x01000000u | static_cast<uint32_t>(x << 8 | y));
    }
    // The divide gives w = 8 / rhw as an integer, so these small rhw keep it within a fraction of a texel.
    VERTEX_2D_COLOR_UV quad[4] = {Vtx(4, 4, 0.5f, 0.05f, 0, 0), Vtx(60, 6, 0.5f, 0.0125f, 1, 0),
                                  Vtx(58, 60, 0.5f, 0.01f, 1, 1), Vtx(5, 59, 0.5f, 0.04f, 0, 1)};
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& t : tris) {
        // Each triangle gets an image of its own, since the weights below belong to one triangle
        // and must not be applied to pixels of the other.
        GuardedImage dest(64, 64, MEMIMG_COLOR_X8R8G8B8, 0);
        VERTEX_2D_COLOR_UV v[3] = {quad[t[0]], quad[t[1]], quad[t[2]]};
        Draw(dest.get(), nullptr, texture.get(), v);
        // Barycentric weights of the pixel centre; u and v from the interpolated u/w, v/w and 1/w.
        double det = (double(v[1].X) - v[0].X) * (double(v[2].Y) - v[0].Y) -
                     (double(v[2].X) - v[0].X) * (double(v[1].Y) - v[0].Y);
        int drawn = 0, checked = 0;
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                uint32_t p = dest.Get(x, y);
                if (p == 0) continue;
                drawn++;
                double px = x + 0.5, py = y + 0.5;
                // The weight of vertex 1 is the area of the triangle in which the pixel centre
                // replaces that vertex, divided by the whole area: 1 at the vertex itself and 0 on
                // the opposite edge. The next line does the same for vertex 2, and the three
                // weights add up to 1.
                double b1 = ((px - v[0].X) * (double(v[2].Y) - v[0].Y) - (double(v[2].X) - v[0].X) * (py - v[0].Y)) / det;
                double b2 = ((double(v[1].X) - v[0].X) * (py - v[0].Y) - (px - v[0].X) * (double(v[1].Y) - v[0].Y)) / det;
                double b0 = 1 - b1 - b2;
                double rw = b0 * v[0].Rhw + b1 * v[1].Rhw + b2 * v[2].Rhw;
                // Across the screen u x rhw and rhw change linearly, u itself does not, so both
                // are interpolated and then divided. Halfway between corner 0 (u 0, rhw 0.05) and
                // corner 1 (u 1, rhw 0.0125) this gives 0.00625 / 0.03125 = 0.2, or texel position
                // 3.2 of 16; plain interpolation would give 8.
                double u = (b0 * v[0].U * v[0].Rhw + b1 * v[1].U * v[1].Rhw + b2 * v[2].U * v[2].Rhw) / rw * W;
                double vv = (b0 * v[0].V * v[0].Rhw + b1 * v[1].V * v[1].Rhw + b2 * v[2].V * v[2].Rhw) / rw * H;
                int tu = static_cast<int>(p >> 8 & 0xFF), tv = static_cast<int>(p & 0xFF);
                // Accepts the texel that holds the exact position, or either neighbour of a texel
                // border when the position is within 0.05 of it. For 7.98 both 7 and 8 pass; for
                // 7.5 only 7 does. The margin absorbs the rounding of the rasteriser's own
                // arithmetic.
                auto sampled = [](int got, double want) {
                    if (got == static_cast<int>(std::floor(want))) return true;
                    double edge = std::round(want);
                    return std::fabs(want - edge) < 0.05 && (got == edge || got == edge - 1);
                };
                EXPECT_TRUE(sampled(tu, u) && sampled(tv, vv)) << x << "," << y << " got " << tu << "," << tv << " want "
                                                         << u << "," << vv;
                checked++;
            }
        }
        // Undrawn pixels are skipped above, so an empty image would pass every texel check. This
        // minimum makes sure there was something to check.
        EXPECT_GT(drawn, 1000);
        EXPECT_EQ(checked, drawn);
        EXPECT_TRUE(dest.GuardIntact());
    }
}

// ---- Depth ---------------------------------------------------------------------------------------

TEST(MemImgTriangle3DTest, NearerTriangleWinsInBothOrders)
{
    SetDrawState(0, 0, 24, 24);
    // The colours come in through the vertices, as the test draws without a texture and with
    // gouraud on. Each triangle has one constant depth, so which of the two is nearer does not
    // change from pixel to pixel.
    VERTEX_2D_COLOR_UV nearTri[3] = {Vtx(1, 1, 0.25f, 1, 0.5f, 0.5f, 0xFFFF0000),
                                     Vtx(20, 3, 0.25f, 1, 0.5f, 0.5f, 0xFFFF0000),
                                     Vtx(4, 21, 0.25f, 1, 0.5f, 0.5f, 0xFFFF0000)};
    VERTEX_2D_COLOR_UV farTri[3] = {Vtx(23, 22, 0.5f, 1, 0.5f, 0.5f, 0xFF00FF00),
                                    Vtx(3, 6, 0.5f, 1, 0.5f, 0.5f, 0xFF00FF00),
                                    Vtx(21, 2, 0.5f, 1, 0.5f, 0.5f, 0xFF00FF00)};
    // A full vertex channel over the white substitute ends one lower, (255 x 255) >> 8 = 254,
    // hence 0xFE instead of 0xFF.
    const uint32_t RED = 0x00FE0000, GREEN = 0x0000FE00;
    PixelSet nearSet = Coverage(nearTri, {0, 0, 24, 24}), farSet = Coverage(farTri, {0, 0, 24, 24});
    for (int order = 0; order < 2; order++) {
        SCOPED_TRACE(order);
        GuardedImage dest(24, 24, MEMIMG_COLOR_X8R8G8B8, 0);
        // Cleared to 0xFFFF, the farthest depth, so the first triangle to reach a pixel passes the
        // test.
        GuardedImage depth(24, 24, MEMIMG_COLOR_MONO16, 0xFFFF);
        for (int i = 0; i < 2; i++) {
            // Order 0 draws the near triangle first, order 1 the far one. The expected picture
            // below does not mention the order, which is the point: the depth test has to make
            // both come out alike.
            bool nearNow = (i == 0) == (order == 0);
            Draw(dest.get(), depth.get(), nullptr, nearNow ? nearTri : farTri, 0, nullptr, 1, 1);
        }
        int overlap = 0;
        for (int y = 0; y < 24; y++) {
            for (int x = 0; x < 24; x++) {
                bool n = nearSet.count({x, y}) != 0, f = farSet.count({x, y}) != 0;
                overlap += n && f;
                EXPECT_EQ(dest.Get(x, y), n ? RED : f ? GREEN : 0u) << x << "," << y;
                // The stored depth is z x 65536: 0.25 gives 0x4000 and 0.5 gives 0x8000. In the
                // overlap the near value must remain even when the far triangle comes second.
                EXPECT_EQ(depth.Get(x, y), n ? 0x4000u : f ? 0x8000u : 0xFFFFu) << x << "," << y;
            }
        }
        // The two orders can only differ where the triangles overlap, so an overlap of a few
        // pixels would prove little.
        EXPECT_GT(overlap, 50);
        EXPECT_TRUE(dest.GuardIntact());
        EXPECT_TRUE(depth.GuardIntact());
    }
}

TEST(MemImgTriangle3DTest, DepthWriteOffAndDepthsBeyondTheFarPlane)
{
    SetDrawState(0, 0, 24, 24);
    // Two vertices at z 0.9 and one at 1.6 make the depth pass 1 inside the triangle. Clipping is
    // off, so the part beyond 1 is still drawn.
    VERTEX_2D_COLOR_UV v[3] = {Vtx(1.3f, 1.2f, 0.9f, 1, 0.5f, 0.5f), Vtx(23.4f, 2.1f, 0.9f, 1, 0.5f, 0.5f),
                               Vtx(3.1f, 22.7f, 1.6f, 1, 0.5f, 0.5f)};
    GuardedImage dest(24, 24, MEMIMG_COLOR_X8R8G8B8, 0);
    GuardedImage depth(24, 24, MEMIMG_COLOR_MONO16, 0xFFFF);
    Draw(dest.get(), depth.get(), nullptr, v, 0, nullptr, 0);
    EXPECT_EQ(depth.CountOther(0xFFFF), 0) << "no depth written";
    PixelSet covered = Coverage(v, {0, 0, 24, 24});
    // Turning off the depth write must not change which pixels are coloured. The size of the exact
    // set is enough here, because the destination started at 0 and the drawn colour is not 0.
    EXPECT_EQ(dest.CountOther(0), static_cast<int>(covered.size()));
    // With the write on, a pixel whose z reaches 1 stays at the farthest depth instead of wrapping to the nearest.
    GuardedImage depth2(24, 24, MEMIMG_COLOR_MONO16, 0xFFFF);
    Draw(dest.get(), depth2.get(), nullptr, v, 0, nullptr, 1);
    int farthest = 0;
    for (const auto& p : covered) {
        uint32_t d = depth2.Get(p.first, p.second);
        // The smallest depth in the triangle is 0.9 x 65536 = 58982, or 0xE666. A depth that
        // wrapped would fall below the limit, since 1.6 would come to 0x9999 and values just past
        // 1 to almost 0.
        EXPECT_GE(d, 0xE000u) << p.first << "," << p.second;
        // Counts the pixels held at the last depth value. The minimum after the loop makes sure
        // the triangle really reached past z 1.
        farthest += d == 0xFFFF;
    }
    EXPECT_GT(farthest, 20);
    EXPECT_TRUE(depth2.GuardIntact());
}

// ---- Clipping ------------------------------------------------------------------------------------

// Screen depth at a pixel centre, from the plane through the three vertices.
double DepthAt(const VERTEX_2D_COLOR_UV* v, double px, double py)
{
    // Twice the signed area again, which must not be 0. The vertices are the ones before clipping,
    // so the result may lie below 0 or above 1, and the clipping test uses just that to tell which
    // pixels should be missing.
    double det = (double(v[1].X) - v[0].X) * (double(v[2].Y) - v[0].Y) -
                 (double(v[2].X) - v[0].X) * (double(v[1].Y) - v[0].Y);
    double b1 = ((px - v[0].X) * (double(v[2].Y) - v[0].Y) - (double(v[2].X) - v[0].X) * (py - v[0].Y)) / det;
    double b2 = ((double(v[1].X) - v[0].X) * (py - v[0].Y) - (px - v[0].X) * (double(v[1].Y) - v[0].Y)) / det;
    // Depth is linear across the screen and needs no divide by rhw, unlike u and v in the
    // perspective test. For depths -0.5, 0.5 and 0.5 the centre of gravity has 0.5 / 3, about
    // 0.17.
    return (1 - b1 - b2) * v[0].Z + b1 * v[1].Z + b2 * v[2].Z;
}

struct ClipCase {
    const char* Name;
    float Z[3];
    float Rhw[3];
    // States the expected result and is not derived from the depths. The case with depths -0.5,
    // -0.1 and 1.5 has points between the planes, yet nothing is to be drawn for it.
    bool Nothing;
    // The shape used by each case that gives none of its own, so those cases differ only in depth
    // and rhw. The last two cases replace it to move the first vertex.
    float XY[3][2] = {{2.25f, 1.5f}, {38.5f, 9.75f}, {12.5f, 30.25f}};
};

// In the last two cases x -9000 or rhw 40 belongs to a vertex at z -0.5, which the near plane
// removes. The refused-input test turns away x 9000 and rhw 32 on vertices that clipping keeps, so
// the range has to be judged on what is left after the cut.
const ClipCase CLIP_CASES[] = {
    {"one vertex before z = 0", {-0.5f, 0.5f, 0.5f}, {1, 1, 1}, false},
    {"two vertices before z = 0", {-0.5f, -0.25f, 0.75f}, {1, 1, 1}, false},
    {"one vertex beyond z = 1", {0.25f, 1.75f, 0.5f}, {1, 1, 1}, false},
    {"both planes crossed", {-0.5f, 1.5f, 0.5f}, {1, 1, 1}, false},
    {"crossing with unequal w", {0.5f, 2.0f, 0.25f}, {1.0f, 0.1f, 0.5f}, false},
    {"near crossing with unequal w", {-0.75f, 0.5f, 0.25f}, {0.3f, 1.0f, 0.5f}, false},
    {"all before z = 0", {-0.5f, -0.1f, -2.0f}, {1, 1, 1}, true},
    {"two before and one beyond", {-0.5f, -0.1f, 1.5f}, {1, 1, 1}, true},
    // A vertex that clipping cuts away may lie beyond what the fixed point holds; the pieces do not.
    {"cut-away vertex beyond the coordinate range", {-0.5f, 0.5f, 0.5f}, {1, 1, 1}, false,
     {{-9000.0f, 1.5f}, {38.5f, 9.75f}, {12.5f, 30.25f}}},
    {"cut-away vertex of rhw 40", {-0.5f, 0.5f, 0.5f}, {40.0f, 1, 1}, false,
     {{200.0f, 1.5f}, {38.5f, 9.75f}, {12.5f, 30.25f}}},
};

TEST(MemImgTriangle3DTest, ClippingDrawsOnlyTheInside)
{
    SetDrawState(0, 0, 40, 32, 2, 255);
    // Vertex blue 2 over a white texture adds 1 per write: (255 x 2 x 255) >> 16.
    for (const ClipCase& c : CLIP_CASES) {
        SCOPED_TRACE(c.Name);
        GuardedImage dest(40, 32, MEMIMG_COLOR_X8R8G8B8, 0);
        VERTEX_2D_COLOR_UV v[3];
        // Blue 2 is the smallest value that leaves a mark: blue 1 would come to (255 x 1 x 255) >>
        // 16 = 0, and a drawn pixel would look untouched.
        for (int i = 0; i < 3; i++) v[i] = Vtx(c.XY[i][0], c.XY[i][1], c.Z[i], c.Rhw[i], 0.5f, 0.5f, 0xFF000002);
        Draw(dest.get(), nullptr, nullptr, v, 0, nullptr, 1, 1, 1);
        int overdraw = 0;
        PixelSet drawn = Counted(dest, &overdraw);
        // Cutting a triangle can leave a four-sided rest that is drawn as more than one piece. The
        // pieces must meet without sharing a pixel, or the additive mode would show a count of 2.
        EXPECT_EQ(overdraw, 0);
        if (c.Nothing) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        // Computed from the triangle before clipping. It is the outer limit: clipping may take
        // pixels away from this set but must not add any, as the last loop checks.
        PixelSet covered = Coverage(v, {0, 0, 40, 32});
        int inside = 0;
        for (const auto& p : covered) {
            double z = DepthAt(v, p.first + 0.5, p.second + 0.5);
            bool isDrawn = drawn.count(p) != 0;
            // Pixels within 0.03 of a plane are left open, because rounding of the cut edge
            // decides them. A pixel at z 0.01 may be drawn or not; one at 0.05 must be drawn and
            // one at -0.05 must not.
            if (z > 0.03 && z < 0.97) {
                inside++;
                EXPECT_TRUE(isDrawn) << p.first << "," << p.second << " z " << z;
            }
            if (z < -0.03 || z > 1.03) {
                EXPECT_FALSE(isDrawn) << p.first << "," << p.second << " z " << z;
            }
        }
        // Without a minimum, a case whose pixels all fell outside the planes would pass with no
        // pixel ever required to be drawn.
        EXPECT_GT(inside, 30);
        for (const auto& p : drawn) EXPECT_TRUE(covered.count(p)) << p.first << "," << p.second;
        EXPECT_TRUE(dest.GuardIntact());
    }
}

TEST(MemImgTriangle3DTest, ClipFlagOtherThanOneDoesNotClip)
{
    SetDrawState(0, 0, 40, 32, 2, 255);
    VERTEX_2D_COLOR_UV v[3] = {Vtx(2.25f, 1.5f, -0.5f, 1, 0.5f, 0.5f, 0xFF000002),
                               Vtx(38.5f, 9.75f, 0.5f, 1, 0.5f, 0.5f, 0xFF000002),
                               Vtx(12.5f, 30.25f, 0.5f, 1, 0.5f, 0.5f, 0xFF000002)};
    GuardedImage dest(40, 32, MEMIMG_COLOR_X8R8G8B8, 0);
    // The last argument is 2 and not 0, so it also rules out a test that takes any nonzero flag as
    // on. The part before z 0 must then appear, which makes the expected set the whole triangle.
    Draw(dest.get(), nullptr, nullptr, v, 0, nullptr, 1, 1, 2);
    int overdraw = 0;
    EXPECT_EQ(Counted(dest, &overdraw), Coverage(v, {0, 0, 40, 32}));
}

TEST(MemImgTriangle3DTest, ClippedPiecesKeepTheColourSourceAndTheWhiteSubstitute)
{
    // The draw area leaves out (0, 0) - (8, 8), and the blend mode would mix a filled substitute texture.
    for (int clip = 0; clip < 2; clip++) {
        SCOPED_TRACE(clip);
        // The bright colour has a different value in each channel, so swapped channels would show.
        // Mode 0 with gouraud off uses this colour and not that of the vertices.
        SetDrawState(10, 10, 40, 32, 0, 255, 0x804020);
        // The 0x77 in the fourth byte marks pixels and is kept by the draw: an undrawn pixel reads
        // 0x77000000 and a drawn one 0x77804020.
        GuardedImage dest(40, 32, MEMIMG_COLOR_X8R8G8B8, 0x77000000);
        // Only the clipped pass has a vertex before z 0, so pieces are really cut in it. Black
        // vertices serve as a trap: pieces drawn with vertex colours would come out as 0x77000000,
        // count as undrawn and miss the minimum of 100.
        VERTEX_2D_COLOR_UV v[3] = {Vtx(9.5f, 9.25f, clip ? -0.5f : 0.25f, 1, 0.5f, 0.5f, 0xFF000000),
                                   Vtx(38.5f, 12.75f, 0.5f, 1, 0.5f, 0.5f, 0xFF000000),
                                   Vtx(20.5f, 31.25f, 0.5f, 1, 0.5f, 0.5f, 0xFF000000)};
        Draw(dest.get(), nullptr, nullptr, v, 0, nullptr, 1, 0, clip);
        // Bright colour times white, per channel b x 255 / 255; the vertex colours (black) play no part.
        int drawn = 0;
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 40; x++) {
                uint32_t p = dest.Get(x, y);
                if (p == 0x77000000) continue;
                drawn++;
                EXPECT_EQ(p, 0x77804020u) << x << "," << y;
            }
        }
        EXPECT_GT(drawn, 100);
    }
}

// ---- Blend steps -----------------------------------------------------------------------------------

enum KIND { PLAIN, ALPHA, PALETTE };

// One uniform case: every texel, vertex, destination and alpha-image pixel the same.
struct BlendCase {
    const char* Name;
    // 0 selects 2-byte pixels of 5, 6 and 5 bits and 1 selects 4-byte pixels, for texture and
    // destination alike. Texel, Dest and Expected are raw values in that format.
    int Type;
    int Mode;
    int Param;
    uint32_t Bright;
    // With 1 the vertex colour and its alpha take the place of the bright colour and Param. The
    // table shows it where Param is 0 and the pixel is drawn all the same.
    int Gouraud;
    KIND Kind;
    uint32_t Texel;
    // Read only for ALPHA textures, where DrawUniform packs it above the colour bits. For the
    // other kinds it has no effect and is left at 0.
    int TexelAlpha;
    // Changes how the ends of the texel alpha range count. In mode 0 a white texel of alpha 255 is
    // copied whole as 0xFFFFFFFF with 1, but weighed with 0, (255 x 255) >> 8 = 254, and over
    // 0x77000000 gives 0x77FEFEFE.
    int Trans;
    // -1 means no alpha image at all, which is not the same as an image of level 0 or 255. A level
    // of 255 is still a factor: red 31 becomes (31 x 255) >> 8 = 30, so 0xF800 turns into 0xF000.
    int AlphaByte;
    // Vertex colour 0xAARRGGBB.
    uint32_t Vertex;
    uint32_t Dest;
    // The whole raw pixel, the fourth byte included, since modes differ in whether they keep it.
    // In the mode 0 case with vertex colour 128 each channel is (255 x 128) >> 8 = 127 and the
    // destination's 0x12 stays, giving 0x127F7F7F.
    uint32_t Expected;
};

// White and opaque, but not neutral when gouraud is on: as a factor of 255 it lowers a full
// channel to 254. WB below, the white bright colour, leaves the texel as it is.
const uint32_t WV = 0xFFFFFFFF;
const uint32_t WB = 0xFFFFFF;

// The values worked out by hand for these inputs.
const BlendCase BLEND_CASES[] = {
    // Mode 0.
    {"0 copy", 1, 0, 255, WB, 0, PLAIN, 0xAB123456, 0, 0, -1, WV, 0, 0xAB123456},
    {"0 alpha image 255", 0, 0, 255, WB, 0, PLAIN, 0xF800, 0, 0, 255, WV, 0, 0xF000},
    {"0 alpha image 255 down", 0, 0, 255, WB, 0, PLAIN, 0x0000, 0, 0, 255, WV, 0xF800, 0x0000},
    {"0 alpha image 128", 0, 0, 255, WB, 0, PLAIN, 0xF800, 0, 0, 128, WV, 0, 0x7800},
    {"0 texel alpha 255 trans on", 1, 0, 255, WB, 0, ALPHA, 0x00FFFFFF, 255, 1, -1, WV, 0, 0xFFFFFFFF},
    {"0 texel alpha 255 trans off", 1, 0, 255, WB, 0, ALPHA, 0x00FFFFFF, 255, 0, -1, WV, 0x77000000, 0x77FEFEFE},
    {"0 both factors", 1, 0, 255, WB, 0, ALPHA, 0x00FFFF00, 254, 0, 255, WV, 0x000000FF, 0x00FCFC02},
    {"0 vertex colour 255", 0, 0, 255, WB, 1, PLAIN, 0xFFFF, 0, 0, -1, WV, 0, 0xF7DE},
    {"0 vertex colour 128", 1, 0, 255, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, 0xFF808080, 0x12000000, 0x127F7F7F},
    {"0 bright red 128", 0, 0, 255, 0x80FFFF, 0, PLAIN, 0xFFFF, 0, 0, -1, WV, 0, 0x7FFF},
    {"0 bright X8", 1, 0, 255, 0x80FF00, 0, PLAIN, 0x55FFFFFF, 0, 0, -1, WV, 0x33000000, 0x3380FF00},
    {"0 palette", 1, 0, 255, WB, 0, PALETTE, 0x99102030, 0, 0, -1, WV, 0, 0x99102030},
    {"0 vertex alpha 0 ignored", 1, 0, 0, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, 0x00FFFFFF, 0, 0x00FEFEFE},
    // Mode 1.
    {"1 X8 P1 down", 1, 1, 1, WB, 0, PLAIN, 0x090909, 0, 0, -1, WV, 0x0A0A0A, 0x090909},
    {"1 X8 P1 up", 1, 1, 1, WB, 0, PLAIN, 0x0A0A0A, 0, 0, -1, WV, 0x090909, 0x090909},
    {"1 R5 P1", 0, 1, 1, WB, 0, PLAIN, 0x0009, 0, 0, -1, WV, 0x000A, 0x000A},
    {"1 R5 P254 up", 0, 1, 254, WB, 0, PLAIN, 0x001F, 0, 0, -1, WV, 0x0000, 0x001E},
    {"1 R5 P254 down", 0, 1, 254, WB, 0, PLAIN, 0x0000, 0, 0, -1, WV, 0x001F, 0x0001},
    {"1 R5 alpha image", 0, 1, 254, WB, 0, PLAIN, 0x001F, 0, 0, 255, WV, 0x0000, 0x001E},
    {"1 R5 alpha image down", 0, 1, 254, WB, 0, PLAIN, 0x0000, 0, 0, 255, WV, 0x001F, 0x0000},
    {"1 X8 both trans on", 1, 1, 254, WB, 0, ALPHA, 0x0000FF, 255, 1, 255, WV, 0, 0x0000FC},
    {"1 X8 both trans off", 1, 1, 254, WB, 0, ALPHA, 0x0000FF, 255, 0, 255, WV, 0, 0x0000FB},
    {"1 P255 as mode 0", 1, 1, 255, WB, 0, PLAIN, 0xAB123456, 0, 0, -1, WV, 0, 0xAB123456},
    {"1 P0 nothing", 1, 1, 0, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0x123456, 0x123456},
    {"1 vertex alpha, P0 still draws", 1, 1, 0, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, 0x80FFFFFF, 0x44000000, 0x447F7F7F},
    {"1 vertex alpha 0", 1, 1, 255, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, 0x00FFFFFF, 0x44102030, 0x44102030},
    {"1 bright X8", 1, 1, 128, 0x80FF00, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0x66000000, 0x66407F00},
    {"1 R5 P128 every channel up", 0, 1, 128, WB, 0, PLAIN, 0xFFFF, 0, 0, -1, WV, 0x0000, 0x7BEF},
    {"1 R5 P128 every channel down", 0, 1, 128, WB, 0, PLAIN, 0x0000, 0, 0, -1, WV, 0xFFFF, 0x8410},
    // The fourth byte of the destination stays, whatever the texel's holds, on every weight path.
    {"1 X8 keeps byte 3", 1, 1, 128, WB, 0, PLAIN, 0xAB0000FF, 0, 0, -1, WV, 0x44000000, 0x4400007F},
    {"1 X8 both keeps byte 3", 1, 1, 254, WB, 0, ALPHA, 0x0000FF, 255, 0, 255, WV, 0x44000000, 0x440000FB},
    {"1 X8 vertex keeps byte 3", 1, 1, 0, WB, 1, PLAIN, 0xABFFFFFF, 0, 0, -1, 0x80FFFFFF, 0x44000000, 0x447F7F7F},
    // Mode 2.
    {"2 P128", 0, 2, 128, WB, 0, PLAIN, 0xFFFF, 0, 0, -1, WV, 0, 0x7BEF},
    {"2 X8 P128", 1, 2, 128, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0, 0x808080},
    {"2 R5 vertex over 0", 0, 2, 0, WB, 1, PLAIN, 0xFFFF, 0, 0, -1, WV, 0, 0xF7DE},
    {"2 R5 vertex over 0x0821", 0, 2, 0, WB, 1, PLAIN, 0xFFFF, 0, 0, -1, WV, 0x0821, 0xFFFF},
    {"2 X8 zero source", 1, 2, 255, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0xAB345678, 0x00345678},
    {"2 X8 red overflow", 1, 2, 255, WB, 0, PLAIN, 0x800000, 0, 0, -1, WV, 0x800000, 0x01FF0000},
    {"2 R5 blue overflow", 0, 2, 255, WB, 0, PLAIN, 0x0010, 0, 0, -1, WV, 0x0010, 0x003F},
    {"2 R5 green", 0, 2, 255, WB, 0, PLAIN, 0x7BEF, 0, 0, -1, WV, 0x7BEF, 0xEFBE},
    {"2 alpha image full", 0, 2, 255, WB, 0, PLAIN, 0xF800, 0, 0, 255, WV, 0, 0xF000},
    {"2 X8 texel alpha trans off", 1, 2, 255, WB, 0, ALPHA, 0xFFFFFF, 255, 0, -1, WV, 0, 0xFDFDFD},
    {"2 X8 texel alpha trans on", 1, 2, 255, WB, 0, ALPHA, 0xFFFFFF, 255, 1, -1, WV, 0, 0xFFFFFF},
    {"2 P0 nothing", 1, 2, 0, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0x123456, 0x123456},
    {"2 bright R5", 0, 2, 255, 0x80FFFF, 0, PLAIN, 0xFFFF, 0, 0, -1, WV, 0, 0x7FFF},
    {"2 R5 green overflow", 0, 2, 255, WB, 0, PLAIN, 0x0400, 0, 0, -1, WV, 0x0400, 0x0FC0},
    {"2 R5 red low bit", 0, 2, 255, WB, 0, PLAIN, 0x0800, 0, 0, -1, WV, 0x0800, 0x0800},
    {"2 R5 green low bit", 0, 2, 255, WB, 0, PLAIN, 0x0020, 0, 0, -1, WV, 0x0020, 0x0020},
    {"2 R5 red overflow", 0, 2, 255, WB, 0, PLAIN, 0x8000, 0, 0, -1, WV, 0x8000, 0xF800},
    {"2 X8 blue overflow", 1, 2, 255, WB, 0, PLAIN, 0x000080, 0, 0, -1, WV, 0x000080, 0x0001FF},
    {"2 X8 low bits", 1, 2, 255, WB, 0, PLAIN, 0x010101, 0, 0, -1, WV, 0x010101, 0x010102},
    {"2 X8 alpha image full", 1, 2, 255, WB, 0, PLAIN, 0xFFFFFF, 0, 0, 255, WV, 0, 0xFDFDFD},
    {"2 X8 vertex", 1, 2, 0, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0, 0xFDFDFD},
    {"2 X8 vertex alpha image", 1, 2, 0, WB, 1, PLAIN, 0xFFFFFF, 0, 0, 255, WV, 0, 0xFCFCFC},
    {"2 X8 vertex alpha 0", 1, 2, 255, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, 0x00FFFFFF, 0xAB345678, 0x00345678},
    {"2 P0 paletted nothing", 0, 2, 0, WB, 0, PALETTE, 0xFFFF, 0, 0, -1, WV, 0x1234, 0x1234},
    {"2 P0 alpha texel nothing", 1, 2, 0, WB, 0, ALPHA, 0xFFFFFF, 128, 0, -1, WV, 0xAB123456, 0xAB123456},
    // The order of the factors: texel alpha before the bright colour (red (31 x 200) >> 8 = 24, then 12 where
    // the other order gives 11), the vertex colour taken into one product, or shifted first with both weights.
    {"2 R5 texel alpha before bright", 0, 2, 255, 0x80FFFF, 0, ALPHA, 0xF800, 200, 0, -1, WV, 0, 0x6000},
    {"2 R5 vertex texel alpha", 0, 2, 0, WB, 1, ALPHA, 0xF800, 128, 0, -1, WV, 0, 0x7800},
    {"2 X8 vertex both weights", 1, 2, 0, WB, 1, ALPHA, 0xFFFFFF, 128, 0, 255, 0xFF808080, 0, 0x3F3F3F},
    // Mode 3.
    {"3 R5 zero", 0, 3, 255, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0xFFFF, 0xFFDF},
    {"3 R5 zero 0x1234", 0, 3, 255, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x1234, 0x1A14},
    {"3 R5 all", 0, 3, 255, WB, 0, PLAIN, 0xFFFF, 0, 0, -1, WV, 0xFFFF, 0x0800},
    {"3 X8 zero", 1, 3, 255, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0xFF123456, 0x00133556},
    {"3 X8 all", 1, 3, 255, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0xFFFFFFFF, 0x00010100},
    {"3 R5 vertex", 0, 3, 0, WB, 1, PLAIN, 0xFFFF, 0, 0, -1, WV, 0xFFFF, 0x0801},
    {"3 X8 texel alpha trans off", 1, 3, 255, WB, 0, ALPHA, 0xFFFFFF, 255, 0, -1, WV, 0x00FFFFFF, 0x00030302},
    {"3 P0 nothing", 1, 3, 0, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0x123456, 0x123456},
    {"3 P0 paletted draws", 1, 3, 0, WB, 0, PALETTE, 0xFFFFFF, 0, 0, -1, WV, 0xFF123456, 0x00133556},
    {"3 bright X8 alpha image", 1, 3, 255, 0x80FFFF, 0, PLAIN, 0xFFFFFF, 0, 0, 128, WV, 0xFFFFFF, 0xC18180},
    // The vertex colour shifted first with both weights, the four-factor product past 2^31 taken unsigned, and
    // the parameter unread: q = (((255 x 255) >> 8) x 255 x 255 x 255) >> 24 = 251.
    {"3 X8 vertex both weights P0", 1, 3, 0, WB, 1, ALPHA, 0xFFFFFF, 255, 0, 255, WV, 0x00FFFFFF, 0x00050504},
    // Mode 4.
    {"4 R5 white", 0, 4, 0, WB, 0, PLAIN, 0xFFFF, 0, 0, -1, WV, 0xFFFF, 0xF7DE},
    {"4 X8 white", 1, 4, 0, WB, 0, PLAIN, 0x00FFFFFF, 0, 0, -1, WV, 0x66FFFFFF, 0x66FEFEFE},
    {"4 R5 alpha image", 0, 4, 0, WB, 0, PLAIN, 0xFFFF, 0, 0, 255, WV, 0xFFFF, 0xEFBD},
    {"4 X8 two factors", 1, 4, 0, WB, 0, ALPHA, 0xFFFFFF, 255, 0, 255, WV, 0xFFFFFF, 0xFCFCFC},
    {"4 X8 vertex both", 1, 4, 0, WB, 1, ALPHA, 0xFFFFFF, 255, 0, 255, WV, 0xFFFFFF, 0xFBFBFB},
    {"4 R5 vertex 128", 0, 4, 0, WB, 1, PLAIN, 0xF800, 0, 0, -1, 0xFF80FFFF, 0xF800, 0x7800},
    {"4 alpha 0 trans off", 1, 4, 0, WB, 0, ALPHA, 0xFFFFFF, 0, 0, -1, WV, 0x44FFFFFF, 0x44000000},
    {"4 alpha 0 trans on skipped", 1, 4, 0, WB, 0, ALPHA, 0xFFFFFF, 0, 1, -1, WV, 0x44FFFFFF, 0x44FFFFFF},
    {"4 X8 alpha 255 trans on", 1, 4, 0, WB, 0, ALPHA, 0xFFFFFF, 255, 1, -1, WV, 0xFFFFFF, 0xFEFEFE},
    {"4 X8 alpha 255 trans off", 1, 4, 0, WB, 0, ALPHA, 0xFFFFFF, 255, 0, -1, WV, 0xFFFFFF, 0xFDFDFD},
    {"4 bright black", 1, 4, 0, 0, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0xFFFFFF, 0},
    {"4 bright palette", 1, 4, 0, 0x80FFFF, 0, PALETTE, 0xFFFFFF, 0, 0, -1, WV, 0xFFFFFF, 0x7FFEFE},
    // Mode 10.
    {"10 X8 P128", 1, 10, 128, WB, 0, PLAIN, 0x204060, 0, 0, -1, WV, 0x101010, 0x776757},
    {"10 X8 white P128", 1, 10, 128, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0x111111, 0x080808},
    {"10 X8 black P255", 1, 10, 255, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x99000000, 0x99FEFEFE},
    {"10 R5 P128", 0, 10, 128, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0, 0x7BEF},
    {"10 R5 white P128", 0, 10, 128, WB, 0, PLAIN, 0xFFFF, 0, 0, -1, WV, 0xFFFF, 0x8410},
    {"10 R5 P255", 0, 10, 255, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0, 0xFFFF},
    {"10 R5 alpha image P255", 0, 10, 255, WB, 0, PLAIN, 0, 0, 0, 255, WV, 0, 0xF7DE},
    {"10 R5 alpha image P128", 0, 10, 128, WB, 0, PLAIN, 0, 0, 0, 255, WV, 0, 0x7BEF},
    {"10 X8 vertex", 1, 10, 0, WB, 1, PLAIN, 0, 0, 0, -1, 0x80FF8000, 0, 0x7F3F00},
    {"10 R5 texel alpha trans on", 0, 10, 255, WB, 0, ALPHA, 0, 255, 1, -1, WV, 0, 0xFFFF},
    {"10 R5 texel alpha trans off", 0, 10, 255, WB, 0, ALPHA, 0, 255, 0, -1, WV, 0, 0xF7DE},
    {"10 P0 keeps colour", 1, 10, 0, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x123456, 0x123456},
    {"10 bright palette", 1, 10, 255, 0x8080FF, 0, PALETTE, 0, 0, 0, -1, WV, 0, 0x7F7FFE},
    // A vertex alpha weighs 16-bit pixels by a shift, rounding a move down to the larger step (the
    // parameter's table would give 7, 14, 7), and all three weights shift by 24.
    {"10 R5 vertex alpha 200", 0, 10, 0, WB, 1, PLAIN, 0xFFFF, 0, 0, -1, 0xC8FFFFFF, 0xFFFF, 0x31A6},
    {"10 X8 texel alpha and alpha image", 1, 10, 255, WB, 0, ALPHA, 0, 128, 0, 255, WV, 0, 0x7E7E7E},
    // Mode 11.
    {"11 R5 P255", 0, 11, 255, WB, 0, PLAIN, 0x001F, 0, 0, -1, WV, 0x001F, 0x001E},
    {"11 R5 P255 black", 0, 11, 255, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x001F, 0},
    {"11 R5 P1", 0, 11, 1, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x001F, 0x001F},
    {"11 R5 P128", 0, 11, 128, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x001F, 0x0010},
    {"11 R5 P254", 0, 11, 254, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x001F, 0x0001},
    {"11 X8 P255", 1, 11, 255, WB, 0, PLAIN, 0xFF00FF, 0, 0, -1, WV, 0x55FFFFFF, 0x55FE00FE},
    {"11 X8 P1", 1, 11, 1, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0xFFFFFF, 0xFEFEFE},
    {"11 X8 vertex", 1, 11, 0, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0xFFFFFF, 0xFDFDFD},
    {"11 R5 vertex", 0, 11, 0, WB, 1, PLAIN, 0xF800, 0, 0, -1, WV, 0xF800, 0xE800},
    {"11 vertex alpha 0", 1, 11, 0, WB, 1, PLAIN, 0, 0, 0, -1, 0x00FFFFFF, 0x123456, 0x123456},
    {"11 bright black", 1, 11, 255, 0, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0xFFFFFF, 0},
    {"11 bright black alpha image", 1, 11, 255, 0, 0, PLAIN, 0xFFFFFF, 0, 0, 255, WV, 0xFFFFFF, 0x010101},
    {"11 X8 alpha 255 trans on", 1, 11, 255, WB, 0, ALPHA, 0, 255, 1, -1, WV, 0xFFFFFF, 0},
    {"11 X8 alpha 254", 1, 11, 255, WB, 0, ALPHA, 0, 254, 1, -1, WV, 0xFFFFFF, 0x020202},
    {"11 X8 alpha 255 trans off", 1, 11, 255, WB, 0, ALPHA, 0, 255, 0, -1, WV, 0xFFFFFF, 0x010101},
    {"11 X8 both 254", 1, 11, 255, WB, 0, ALPHA, 0, 254, 0, 255, WV, 0xFFFFFF, 0x030303},
    {"11 X8 both 255 trans on", 1, 11, 255, WB, 0, ALPHA, 0, 255, 1, 255, WV, 0xFFFFFF, 0x010101},
    {"11 X8 both 255 trans off", 1, 11, 255, WB, 0, ALPHA, 0, 255, 0, 255, WV, 0xFFFFFF, 0x020202},
    {"11 alpha 0 trans on weighs 0", 1, 11, 255, WB, 0, ALPHA, 0, 0, 1, -1, WV, 0x44FFFFFF, 0x44FFFFFF},
    {"11 R5 green kept", 0, 11, 128, WB, 0, ALPHA, 0x0020, 200, 0, -1, WV, 0x0240, 0x0160},
    {"11 P0 keeps", 1, 11, 0, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0x44123456, 0x44123456},
    {"11 R5 alpha image 255", 0, 11, 255, WB, 0, PLAIN, 0xF800, 0, 0, 255, WV, 0xF800, 0xF000},
    {"11 R5 alpha image 255 black", 0, 11, 255, WB, 0, PLAIN, 0, 0, 0, 255, WV, 0xF800, 0},
    {"11 alpha image 0 keeps", 1, 11, 255, WB, 0, PLAIN, 0, 0, 0, 0, WV, 0x44123456, 0x44123456},
    {"11 bright palette R5", 0, 11, 255, 0x80FFFF, 0, PALETTE, 0xFFFF, 0, 0, -1, WV, 0xFFFF, 0x77DE},
    // Blend modes the operation does not draw.
    {"mode 7", 1, 7, 255, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0x123456, 0x123456},
    {"mode -1", 1, -1, 255, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0x123456, 0x123456},
};

// Draws a case over an 8 x 8 destination with two triangles covering it at z 0.5, into depth when given;
// the covered pixels, which must all agree.
uint32_t DrawUniform(const BlendCase& c, int* differing, MEMIMG* depth = nullptr)
{
    // Sets the whole draw state for each case, so the order of the table rows does not matter.
    SetDrawState(0, 0, 8, 8, c.Mode, c.Param, c.Bright);
    MemImg_BuildLevelTable(128, 255);
    GuardedImage dest(8, 8, c.Type, c.Dest);
    ImageHolder texture(4, 4, c.Type, 0, c.Kind == PALETTE, c.Kind == ALPHA);
    uint32_t texel = c.Texel;
    if (c.Kind == PALETTE) {
        int bytes = c.Type == 0 ? 2 : 4;
        // Every palette entry gets the same colour, so the index stored in the texels, 7, could be
        // any other. What the case tests is the path through the palette and not the choice of
        // entry.
        for (int i = 0; i < 256; i++) memcpy(texture.Image.Base->Palette + i * bytes, &c.Texel, bytes);
        texel = 7;
    } else if (c.Kind == ALPHA) {
        // An alpha texture keeps its alpha directly above the colour: at bit 16 for the 16-bit
        // type, at bit 24 for the 32-bit one. Colour 0xF800 with alpha 200 becomes 0xC8F800.
        texel = c.Type == 0 ? (c.Texel & 0xFFFF) | static_cast<uint32_t>(c.TexelAlpha) << 16
                            : (c.Texel & 0xFFFFFF) | static_cast<uint32_t>(c.TexelAlpha) << 24;
    }
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) texture.Set(x, y, texel);
    }
    // No texel of the tables has this value, so a pixel that stays undrawn cannot be put down to
    // the transparent colour.
    texture.Image.Base->TransColor = 0x12345;
    // Made for each case but handed over only when AlphaByte is not negative. It has the size of
    // the texture, as a smaller alpha image is refused.
    ImageHolder alpha(4, 4, MEMIMG_COLOR_MONO8, c.AlphaByte < 0 ? 0 : static_cast<uint32_t>(c.AlphaByte));
    // The quad reaches one pixel past the 8 x 8 image on each side, so its outer edges play no
    // part and the draw area does the cutting. Its diagonal runs through the centres of pixels (0,
    // 0) to (7, 7), and the edge rule gives those to the second triangle alone.
    VERTEX_2D_COLOR_UV quad[4] = {Vtx(-1, -1, 0.5f, 1, 0, 0, c.Vertex), Vtx(9, -1, 0.5f, 1, 1, 0, c.Vertex),
                                  Vtx(9, 9, 0.5f, 1, 1, 1, c.Vertex), Vtx(-1, 9, 0.5f, 1, 0, 1, c.Vertex)};
    VERTEX_2D_COLOR_UV a[3] = {quad[0], quad[1], quad[2]}, b[3] = {quad[0], quad[2], quad[3]};
    const MEMIMG* alphaImage = c.AlphaByte < 0 ? nullptr : alpha.get();
    Draw(dest.get(), depth, texture.get(), a, c.Trans, alphaImage, 1, c.Gouraud);
    Draw(dest.get(), depth, texture.get(), b, c.Trans, alphaImage, 1, c.Gouraud);
    EXPECT_TRUE(dest.GuardIntact());
    // One pixel stands for the result and the others are compared with it. If both triangles wrote
    // the pixels on the diagonal, modes that build on the destination would blend them twice, and
    // the count of differing pixels would not be 0.
    uint32_t first = dest.Get(0, 0);
    *differing = dest.CountOther(first);
    return first;
}

TEST(MemImgTriangle3DTest, BlendStepsGiveTheWorkedValues)
{
    for (const BlendCase& c : BLEND_CASES) {
        SCOPED_TRACE(c.Name);
        int differing = 0;
        uint32_t got = DrawUniform(c, &differing);
        // Compares all four bytes, so a changed fourth byte fails a case even when the colour is
        // right.
        EXPECT_EQ(got, c.Expected) << std::hex << got << " expected " << c.Expected;
        EXPECT_EQ(differing, 0) << "every pixel is drawn once";
    }
}

// A parameter of 0 keeps the alpha blend, add and (but for paletted textures) subtract from starting, so no
// depth is written either; the inverted mix and the weighted multiply have no such test and a zero weight
// still writes depth (a texel alpha of 0 under the test included), as does a vertex alpha of 0 in any mode.
TEST(MemImgTriangle3DTest, AZeroWeightWritesDepthUnlessTheModeRefusesIt)
{
    const struct {
        BlendCase Case;
        // Tells apart two ways of leaving the colour alone: a draw that never starts leaves the
        // depth at 0xFFFF as well, while one that runs with weight zero still stores the
        // triangle's depth.
        bool DepthWritten;
    } cases[] = {
        {{"1 P0 plain", 1, 1, 0, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0xAB123456, 0xAB123456}, false},
        {{"1 vertex alpha 0, P0", 1, 1, 0, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, 0x00FFFFFF, 0xAB123456, 0xAB123456}, true},
        {{"2 P0 plain", 1, 2, 0, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0xAB123456, 0xAB123456}, false},
        {{"2 P0 palette", 0, 2, 0, WB, 0, PALETTE, 0xFFFF, 0, 0, -1, WV, 0x1234, 0x1234}, false},
        {{"2 P0 alpha", 1, 2, 0, WB, 0, ALPHA, 0xFFFFFF, 128, 1, -1, WV, 0xAB123456, 0xAB123456}, false},
        {{"2 P0 vertex alpha 0", 1, 2, 0, WB, 1, PLAIN, 0xFFFFFF, 0, 0, -1, 0x00FFFFFF, 0xAB123456, 0x00123456}, true},
        {{"3 P0 plain", 1, 3, 0, WB, 0, PLAIN, 0xFFFFFF, 0, 0, -1, WV, 0xAB123456, 0xAB123456}, false},
        {{"3 P0 palette", 0, 3, 0, WB, 0, PALETTE, 0xFFFF, 0, 0, -1, WV, 0x1234, 0x1A14}, true},
        {{"3 P0 vertex colour", 1, 3, 0, WB, 1, PLAIN, 0, 0, 0, -1, WV, 0xAB123456, 0x00133556}, true},
        {{"10 P0 plain", 1, 10, 0, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0xAB123456, 0xAB123456}, true},
        {{"10 P0 palette", 0, 10, 0, WB, 0, PALETTE, 0, 0, 0, -1, WV, 0x1234, 0x1234}, true},
        {{"10 vertex alpha 0", 1, 10, 255, WB, 1, PLAIN, 0, 0, 0, -1, 0x00FFFFFF, 0xAB123456, 0xAB123456}, true},
        {{"10 alpha image level 0", 1, 10, 255, WB, 0, PLAIN, 0, 0, 0, 0, WV, 0xAB123456, 0xAB123456}, true},
        {{"11 P0 plain", 1, 11, 0, WB, 0, PLAIN, 0, 0, 0, -1, WV, 0xAB123456, 0xAB123456}, true},
        {{"11 P0 palette", 0, 11, 0, WB, 0, PALETTE, 0, 0, 0, -1, WV, 0x1234, 0x1234}, true},
        {{"11 texel alpha 0 under the test", 1, 11, 255, WB, 0, ALPHA, 0, 0, 1, -1, WV, 0xAB123456, 0xAB123456},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case.Name);
        // New for each case, since a depth of 0x8000 left by the case before would be taken for a
        // write. It has the destination's size, as a depth image of another size is refused.
        GuardedImage depth(8, 8, MEMIMG_COLOR_MONO16, 0xFFFF);
        int differing = 0;
        // The colour is checked along with the depth. In most rows it stays as it was, so only the
        // depth shows whether the draw took place.
        EXPECT_EQ(DrawUniform(c.Case, &differing, depth.get()), c.Case.Expected);
        EXPECT_EQ(differing, 0);
        // z 0.5 is depth 0x8000.
        const uint32_t expectedDepth = c.DepthWritten ? 0x8000 : 0xFFFF;
        EXPECT_EQ(depth.CountOther(expectedDepth), 0) << "depth " << std::hex << depth.Get(3, 3);
        EXPECT_TRUE(depth.GuardIntact());
    }
}

// ---- Refused input -------------------------------------------------------------------------------

TEST(MemImgTriangle3DTest, BadInputDrawsNothing)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN(), INF = std::numeric_limits<float>::infinity();
    // The area is larger than the images on every side, so no case can go undrawn merely because
    // it falls outside.
    SetDrawState(-100, -100, 100, 100);
    MemImg_BuildLevelTable(0, 0);
    // Taken before the images of the inner block exist and compared after the block has freed
    // them, so the difference is what the draws themselves left allocated.
    int blocks = Memory_GetAllocCount();
    {
        GuardedImage dest(16, 16, MEMIMG_COLOR_X8R8G8B8, 0x11111111);
        GuardedImage depth(16, 16, MEMIMG_COLOR_MONO16, 0xFFFF);
        // One row short of the destination, the smallest mismatch there is. The small alpha image
        // is likewise one row short of the 8 x 8 texture.
        GuardedImage smallDepth(16, 15, MEMIMG_COLOR_MONO16, 0xFFFF);
        GuardedImage byteDepth(16, 16, MEMIMG_COLOR_MONO8, 0xFF);
        ImageHolder texture(8, 8, MEMIMG_COLOR_X8R8G8B8, 0xFFFFFF);
        ImageHolder wrongType(8, 8, MEMIMG_COLOR_R5G6B5, 0xFFFF);
        ImageHolder alpha(8, 8, MEMIMG_COLOR_MONO8, 0xFF);
        ImageHolder smallAlpha(8, 7, MEMIMG_COLOR_MONO8, 0xFF);
        ImageHolder paletted(16, 16, MEMIMG_COLOR_X8R8G8B8, 0, 1);
        ImageHolder withAlpha(16, 16, MEMIMG_COLOR_X8R8G8B8, 0, 0, 1);
        // Returns a new vector on each call, so a case can spoil its own copy without touching the
        // triangle of another.
        auto good = [] {
            return std::vector<VERTEX_2D_COLOR_UV>{Vtx(1, 1, 0.5f, 1, 0, 0), Vtx(15, 2, 0.5f, 1, 1, 0),
                                                   Vtx(3, 15, 0.5f, 1, 0, 1)};
        };
        struct BAD {
            const char* Name;
            std::vector<VERTEX_2D_COLOR_UV> V;
            // These pointers are borrowed. The images are declared before the list of cases in the
            // same block and so outlive it.
            MEMIMG* Dest;
            MEMIMG* Depth;
            const MEMIMG* Tex;
            const MEMIMG* Alpha;
        };
        // Changes one field of one vertex and leaves the rest valid, so a refusal can only be due
        // to that field. The vertex index varies from case to case, which shows that each of the
        // three is looked at.
        auto with = [&](const char* name, int i, auto change) {
            auto v = good();
            change(v[i]);
            return BAD{name, v, dest.get(), depth.get(), texture.get(), nullptr};
        };
        // The last entries keep a good triangle and pair it with one unsuitable image each. One
        // passes no texture along with the small alpha image, so the size is checked against the
        // white substitute too.
        std::vector<BAD> cases = {
            with("NaN x", 0, [&](VERTEX_2D_COLOR_UV& v) { v.X = NaN; }),
            with("NaN y", 1, [&](VERTEX_2D_COLOR_UV& v) { v.Y = NaN; }),
            with("NaN z", 2, [&](VERTEX_2D_COLOR_UV& v) { v.Z = NaN; }),
            with("infinite u", 2, [&](VERTEX_2D_COLOR_UV& v) { v.U = INF; }),
            with("NaN rhw", 0, [&](VERTEX_2D_COLOR_UV& v) { v.Rhw = NaN; }),
            with("huge x", 1, [&](VERTEX_2D_COLOR_UV& v) { v.X = 9000.0f; }),
            with("huge negative y", 2, [&](VERTEX_2D_COLOR_UV& v) { v.Y = -1e9f; }),
            with("rhw 32", 0, [&](VERTEX_2D_COLOR_UV& v) { v.Rhw = 32.0f; }),
            {"mismatched texture", good(), dest.get(), depth.get(), wrongType.get(), nullptr},
            {"depth of another size", good(), dest.get(), smallDepth.get(), texture.get(), nullptr},
            {"8-bit depth", good(), dest.get(), byteDepth.get(), texture.get(), nullptr},
            {"small alpha image", good(), dest.get(), depth.get(), texture.get(), smallAlpha.get()},
            {"small alpha image, substitute texture", good(), dest.get(), depth.get(), nullptr, smallAlpha.get()},
            {"alpha image of colours", good(), dest.get(), depth.get(), texture.get(), texture.get()},
            {"paletted destination", good(), paletted.get(), depth.get(), texture.get(), nullptr},
            {"destination with alpha", good(), withAlpha.get(), depth.get(), texture.get(), nullptr},
        };
        for (BAD& c : cases) {
            SCOPED_TRACE(c.Name);
            // Two passes: the first with gouraud and clipping off, the second with both on.
            // Clipping builds new vertices from the given ones, so bad values have to be stopped
            // on that path as well.
            for (int clip = 0; clip < 2; clip++) {
                Draw(c.Dest, c.Depth, c.Tex, c.V.data(), 0, c.Alpha, 1, clip, clip);
            }
            // All destinations are checked after each case, whichever one it drew to. They are
            // shared by the cases and not refilled, so after a first failure the later cases fail
            // as well and only the first name counts.
            EXPECT_EQ(dest.CountOther(0x11111111), 0);
            EXPECT_EQ(depth.CountOther(0xFFFF), 0);
            EXPECT_EQ(paletted.CountOther(0), 0);
            EXPECT_EQ(withAlpha.CountOther(0), 0);
            EXPECT_TRUE(dest.GuardIntact());
            EXPECT_TRUE(depth.GuardIntact());
        }
        // The same triangle with good input is drawn, and the substitute texture is released again.
        Draw(dest.get(), depth.get(), nullptr, good().data(), 0, alpha.get(), 1, 0, 1);
        // Shows that the setup itself allows drawing. If the state or the images prevented it,
        // every refusal above would have passed for the wrong reason.
        EXPECT_GT(dest.CountOther(0x11111111), 50);
        EXPECT_TRUE(dest.GuardIntact());
    }
    // Must stay outside the block, after the holders have freed their images. A substitute texture
    // kept by a refused or a finished draw would leave the count higher than before.
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

} // namespace
