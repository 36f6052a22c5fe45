// Base images: drawing into the pixels of an image without draw state:
// circles (outline or filled), lines, and fills of the whole image or a
// rectangle. No state; calls the allocator for the filled circle's row table.
#include "HvBaseImage.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

struct CANVAS {
    uint8_t* Pixels;
    int Pitch, Bytes, Width, Height;
    uint32_t Value;
};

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

void Put(const CANVAS& c, int x, int y)
{
    uint8_t* p = c.Pixels + static_cast<ptrdiff_t>(y) * c.Pitch + static_cast<ptrdiff_t>(x) * c.Bytes;
    for (int i = 0; i < c.Bytes; i++) p[i] = static_cast<uint8_t>(c.Value >> (8 * i));
}

void Plot(const CANVAS& c, int64_t x, int64_t y)
{
    if (x >= 0 && x < c.Width && y >= 0 && y < c.Height) Put(c, static_cast<int>(x), static_cast<int>(y));
}

void FillSpan(const CANVAS& c, int y, int64_t left, int64_t right)
{
    if (left < 0) left = 0;
    if (right > c.Width - 1) right = c.Width - 1;
    for (int64_t x = left; x <= right; x++) Put(c, static_cast<int>(x), y);
}

// The Bresenham walk shared by both circle forms.
struct CIRCLE_WALK {
    int64_t X, Y, F;
    void StepY() { Y++; F += 4 * Y + 2; }
    void StepX() { X--; F -= 4 * X; }
};

} // namespace

int BaseImage_DrawCircle(BASEIMAGE* image, int centerX, int centerY, int radius, int red, int green, int blue,
                         int alpha, int fill)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    CANVAS c;
    bool drawable = MakeCanvas(image, Packed(image, red, green, blue, alpha), &c);
    int64_t cx = centerX, cy = centerY;
    CIRCLE_WALK w = {radius, 0, 3 - 2 * static_cast<int64_t>(radius)};
    if (!fill) {
        if (!drawable) return 0;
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
    uint8_t* rows = static_cast<uint8_t*>(Memory_AllocZero(c.Height > 0 ? static_cast<size_t>(c.Height) : 1, HV_HERE));
    if (rows == nullptr) return -1;
    if (drawable) {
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
            if (w.F >= 0) {
                span(cy + w.X, w.Y);
                span(cy - w.X, w.Y);
                w.StepX();
            }
        }
    }
    Memory_Free(rows);
    return 0;
}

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
    int64_t x = x1, y = y1, e = 0;
    // A straight line outside the image draws nothing: skip its walk.
    if ((dx == 0 && (x < 0 || x >= c.Width)) || (dy == 0 && (y < 0 || y >= c.Height))) return 0;
    if (dy > dx) {
        while (x != x2 || y != y2) {
            Plot(c, x, y);
            e += dx;
            if (e >= dy) {
                e -= dy;
                x += sx;
            }
            y += sy;
        }
    } else {
        while (x != x2 || y != y2) {
            Plot(c, x, y);
            e += dy;
            if (e >= dx) {
                e -= dx;
                y += sy;
            }
            x += sx;
        }
    }
    return 0;
}

int BaseImage_FillColor(BASEIMAGE* image, int red, int green, int blue, int alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (image->Width <= 0 || image->Height <= 0) return 0;
    BaseImage_FillRect(image, 0, 0, image->Width, image->Height, red, green, blue, alpha);
    return 0;
}

int BaseImage_FillRect(BASEIMAGE* image, int x, int y, int width, int height, int red, int green, int blue,
                       int alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (x >= image->Width || width <= 0 || y >= image->Height || height <= 0) return -1;
    int64_t left = x, top = y, w = width, h = height;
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
    uint32_t value = image->ColorData.PixelByte == 1 ? static_cast<uint32_t>(red) & 0xFF
                                                     : Packed(image, red, green, blue, alpha);
    CANVAS c;
    if (!MakeCanvas(image, value, &c) || w <= 0 || h <= 0) return 0;
    for (int64_t row = top; row < top + h; row++) FillSpan(c, static_cast<int>(row), left, left + w - 1);
    return 0;
}

} // namespace Harvo
