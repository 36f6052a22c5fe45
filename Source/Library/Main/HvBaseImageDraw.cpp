// Base images: drawing into the pixels of an image without draw state:
// circles (outline or filled), lines, and fills of the whole image or a
// rectangle. No state.
// Calls: HvBaseImageCopy, HvBaseImagePixel.
#include "HvBaseImage.h"
#include "HvMemory.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// The target of one drawing call: the image's pixel pointer, row pitch, pixel size and dimensions,
// copied with the colour already packed into Value, so the pixel loops never go back to the image
// or convert a colour.
struct CANVAS {
    uint8_t* Pixels;
    int Pitch, Bytes, Width, Height;
    uint32_t Value;
};

// Fills the canvas and reports whether it can be drawn on. Value holds 32 bits, so a pixel size
// outside 1 to 4 bytes yields false, which the callers treat as nothing to draw.
bool MakeCanvas(BASEIMAGE* image, uint32_t value, CANVAS* c)
{
    c->Pixels = static_cast<uint8_t*>(image->GraphData);
    c->Pitch = image->Pitch;
    c->Bytes = image->ColorData.PixelByte;
    c->Width = image->Width;
    c->Height = image->Height;
    c->Value = value;
    return c->Bytes >= 1 && c->Bytes <= 4;
}

uint32_t Packed(BASEIMAGE* image, int red, int green, int blue, int alpha)
{
    return BaseImage_PackColor(&image->ColorData, static_cast<unsigned>(red), static_cast<unsigned>(green),
                               static_cast<unsigned>(blue), static_cast<unsigned>(alpha));
}

// Writes the low bytes of Value, lowest first: 0x112233 in a 3-byte pixel is stored as 33 22 11.
// Nothing is clipped here; Plot and FillSpan keep x inside the row first.
void Put(const CANVAS& c, int x, int y)
{
    uint8_t* p = c.Pixels + static_cast<ptrdiff_t>(y) * c.Pitch + static_cast<ptrdiff_t>(x) * c.Bytes;
    for (int i = 0; i < c.Bytes; i++) p[i] = static_cast<uint8_t>(c.Value >> (8 * i));
}

// Takes 64-bit coordinates so that a centre plus a large radius arrives unwrapped and is clipped
// properly.
void Plot(const CANVAS& c, int64_t x, int64_t y)
{
    if (x >= 0 && x < c.Width && y >= 0 && y < c.Height) Put(c, static_cast<int>(x), static_cast<int>(y));
}

// Both ends are inclusive and clipped to the row, and an end left of the start draws nothing. The
// row itself is not checked, so callers pass one inside the image.
void FillSpan(const CANVAS& c, int y, int64_t left, int64_t right)
{
    if (left < 0) left = 0;
    if (right > c.Width - 1) right = c.Width - 1;
    for (int64_t x = left; x <= right; x++) Put(c, static_cast<int>(x), y);
}

// The Bresenham walk shared by both circle forms.
struct CIRCLE_WALK {
    // X starts at the radius and Y at 0; F decides when X shrinks. Each step moves its coordinate
    // first and then uses the new value in F, so the order inside both matters.
    int64_t X, Y, F;
    void StepY() { Y++; F += 4 * Y + 2; }
    void StepX() { X--; F -= 4 * X; }
};

// Where a circle of the radius around (cx, cy) stands to the canvas: a margin of two pixels covers the walk's rounding.
enum CIRCLE_REACH { CIRCLE_MISSES, CIRCLE_COVERS, CIRCLE_CROSSES };

// Compares the radius with the distances from the centre to the nearest and the farthest pixel.
// For a centre of (50, 50) on a 100 x 100 image the farthest corner is about 70.7 away, so a
// radius of 73 covers the image and 72 still crosses it. Doubles hold squares that would overflow
// 64-bit integers.
CIRCLE_REACH Reach(const CANVAS& c, int64_t cx, int64_t cy, int radius)
{
    auto clamped = [](int64_t v, int64_t high) { return v < 0 ? 0 : v > high ? high : v; };
    double nearX = static_cast<double>(cx - clamped(cx, c.Width - 1));
    double nearY = static_cast<double>(cy - clamped(cy, c.Height - 1));
    double farX = static_cast<double>(cx < c.Width / 2 ? c.Width - 1 - cx : cx);
    double farY = static_cast<double>(cy < c.Height / 2 ? c.Height - 1 - cy : cy);
    if (std::sqrt(nearX * nearX + nearY * nearY) > radius + 2.0) return CIRCLE_MISSES;
    if (std::sqrt(farX * farX + farY * farY) < radius - 2.0) return CIRCLE_COVERS;
    return CIRCLE_CROSSES;
}

} // namespace

int BaseImage_DrawCircle(BASEIMAGE* image, int centerX, int centerY, int radius, int red, int green, int blue,
                         int alpha, int fill)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    CANVAS c;
    bool drawable = MakeCanvas(image, Packed(image, red, green, blue, alpha), &c);
    int64_t cx = centerX, cy = centerY;
    CIRCLE_WALK w = {radius, 0, 3 - 2 * static_cast<int64_t>(radius)};
    // A huge radius walks a billion steps: skip circles that miss the image or, outlines, pass round it.
    CIRCLE_REACH reach = !drawable ? CIRCLE_MISSES : radius > 0 ? Reach(c, cx, cy, radius) : CIRCLE_CROSSES;
    if (reach == CIRCLE_MISSES || (!fill && reach == CIRCLE_COVERS)) return 0;
    if (reach == CIRCLE_COVERS) {
        for (int y = 0; y < c.Height; y++) FillSpan(c, y, 0, c.Width - 1);
        return 0;
    }
    // The four axis points come first, then each step of Y is mirrored into eight points until Y
    // passes X. Radius 3 visits (3, 0), (3, 1) and (2, 2), then stops at X = 1, Y = 3.
    if (!fill) {
        Plot(c, cx - w.X, cy);
        Plot(c, cx + w.X, cy);
        Plot(c, cx + w.Y, cy + w.X);
        Plot(c, cx - w.Y, cy - w.X);
        if (w.F >= 0) w.StepX();
        for (;;) {
            w.StepY();
            if (w.X < w.Y) break;
            const int64_t points[8][2] = {{-w.X, w.Y}, {w.X, w.Y}, {-w.X, -w.Y}, {w.X, -w.Y},
                                          {-w.Y, w.X}, {w.Y, w.X}, {-w.Y, -w.X}, {w.Y, -w.X}};
            for (const auto& p : points) Plot(c, cx + p[0], cy + p[1]);
            if (w.F >= 0) w.StepX();
        }
        return 0;
    }
    // One flag per image row, zero until the row has been filled.
    uint8_t* rows = static_cast<uint8_t*>(Memory_AllocZero(c.Height > 0 ? static_cast<size_t>(c.Height) : 1, HV_HERE));
    if (rows == nullptr) return -1;
    // The first span to reach a row wins and later ones are dropped, so a row's widest span must
    // come first. The range test also has to precede the flag lookup, as row may lie outside the
    // array.
    auto span = [&](int64_t row, int64_t half) {
        if (cx + half < 0 || cx - half > c.Width - 1 || row < 0 || row > c.Height - 1) return;
        if (rows[row] != 0) return;
        rows[row] = 1;
        FillSpan(c, static_cast<int>(row), cx - half, cx + half);
    };
    span(cy, w.X);
    if (w.F >= 0) {
        span(cy + w.X, w.Y);
        span(cy - w.X, w.Y);
        w.StepX();
    }
    for (;;) {
        w.StepY();
        if (w.X < w.Y) break;
        span(cy + w.Y, w.X);
        span(cy - w.Y, w.X);
        // Rows at distance X are filled only when X is about to shrink, because Y is then the
        // widest half-width for that row. Filling them earlier would flag the row with too short a
        // span.
        if (w.F >= 0) {
            span(cy + w.X, w.Y);
            span(cy - w.X, w.Y);
            w.StepX();
        }
    }
    Memory_Free(rows);
    return 0;
}

// The end point is not drawn: (0, 0) to (4, 2) sets (0, 0), (1, 0), (2, 1) and (3, 1). Equal end
// points therefore draw nothing.
int BaseImage_DrawLine(BASEIMAGE* image, int x1, int y1, int x2, int y2, int red, int green, int blue, int alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (x1 == x2 && y1 == y2) return 0;
    int64_t dx = x2 > x1 ? static_cast<int64_t>(x2) - x1 : static_cast<int64_t>(x1) - x2;
    int64_t dy = y2 > y1 ? static_cast<int64_t>(y2) - y1 : static_cast<int64_t>(y1) - y2;
    int sx = x2 < x1 ? -1 : 1;
    int sy = y2 < y1 ? -1 : 1;
    CANVAS c;
    if (!MakeCanvas(image, Packed(image, red, green, blue, alpha), &c)) return 0;
    // A straight line outside the image draws nothing.
    if ((dx == 0 && (x1 < 0 || x1 >= c.Width)) || (dy == 0 && (y1 < 0 || y1 >= c.Height))) return 0;
    // The walk along the major axis, started at its first step inside the image and ended at its last: a line
    // from far out would otherwise take billions of steps outside it. Step k is at major position start + k x
    // step, minor position minorStart + floor(k x minor / major) x minorStep, error k x minor mod major.
    const bool steep = dy > dx;
    // The end points differ here, so major is at least 1 and the divisions below cannot divide by
    // zero.
    const int64_t major = steep ? dy : dx, minor = steep ? dx : dy;
    const int64_t start = steep ? y1 : x1, limit = steep ? c.Height : c.Width;
    const int step = steep ? sy : sx, minorStep = steep ? sx : sy;
    int64_t first = 0, last = major - 1;
    // Only the major axis is clipped here; Plot clips the minor one. With a limit of 100, a start
    // of -10 going up begins at step 10, and a start of 120 going down begins at step 21, position
    // 99.
    if (step > 0) {
        if (start < 0) first = -start;
        if (limit - 1 - start < last) last = limit - 1 - start;
    } else {
        if (start > limit - 1) first = start - (limit - 1);
        if (start < last) last = start;
    }
    if (first > last) return 0;
    // Both factors can approach 2^32, so the product may exceed a signed 64-bit value. For first
    // 10, minor 7 and major 20 it is 70, giving 3 minor steps and an error of 10.
    const unsigned __int128 walked = static_cast<unsigned __int128>(first) * static_cast<uint64_t>(minor);
    int64_t e = static_cast<int64_t>(walked % static_cast<uint64_t>(major));
    int64_t m = (steep ? x1 : y1) + static_cast<int64_t>(walked / static_cast<uint64_t>(major)) * minorStep;
    for (int64_t k = first; k <= last; k++) {
        int64_t p = start + k * step;
        if (steep) {
            Plot(c, m, p);
        } else {
            Plot(c, p, m);
        }
        // As minor never exceeds major, one subtraction brings the error back below major.
        e += minor;
        if (e >= major) {
            e -= major;
            m += minorStep;
        }
    }
    return 0;
}

// An empty image counts as success here, whereas BaseImage_FillRect returns -1 for it.
int BaseImage_FillColor(BASEIMAGE* image, int red, int green, int blue, int alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (image->Width <= 0 || image->Height <= 0) return 0;
    BaseImage_FillRect(image, 0, 0, image->Width, image->Height, red, green, blue, alpha);
    return 0;
}

// A rectangle starting past the right or bottom edge, or with no size, returns -1; one lying
// wholly left of or above the image returns 0.
int BaseImage_FillRect(BASEIMAGE* image, int x, int y, int width, int height, int red, int green, int blue,
                       int alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (x >= image->Width || width <= 0 || y >= image->Height || height <= 0) return -1;
    int64_t left = x, top = y, w = width, h = height;
    // Cutting off the part left of the image shortens the width too: x = -5 with width 20 becomes
    // 0 with width 15.
    if (left < 0) {
        w += left;
        left = 0;
    }
    if (left + w > image->Width) w = image->Width - left;
    if (top < 0) {
        h += top;
        top = 0;
    }
    if (top + h > image->Height) h = image->Height - top;
    // One-byte pixels take the low byte of red directly instead of a packed colour, so red 300
    // writes 44.
    uint32_t value = image->ColorData.PixelByte == 1 ? static_cast<uint32_t>(red) & 0xFF
                                                     : Packed(image, red, green, blue, alpha);
    CANVAS c;
    if (!MakeCanvas(image, value, &c) || w <= 0 || h <= 0) return 0;
    for (int64_t row = top; row < top + h; row++) FillSpan(c, static_cast<int>(row), left, left + w - 1);
    return 0;
}

} // namespace Harvo
