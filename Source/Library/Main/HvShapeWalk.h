// Circle and oval walks shared by every path that rasterises them, so that the
// software images and the Direct3D 11 back-end light the same pixels. A walk
// calls span(row, left, right) for each row of a filled shape (a row may come
// twice; a span whose right lies left of its left covers nothing) or
// plot(x, y) for each point of an outline (a point may come twice). The even
// flags ex and ey shift the right and lower halves one pixel towards the
// centre, so that the shape is 2r pixels wide or high instead of 2r + 1.
#pragma once

#include <cstdint>

namespace Harvo {

// The midpoint circle (d = 3 - 2r) as one span per row and octant pair.
template <typename Span>
void ShapeWalk_FilledCircle(int x, int y, int radius, int ex, int ey, const Span& span)
{
    int a = radius, b = 0, d = 3 - 2 * radius;
    if (ey == 0) span(y, x - a, x + a - ex);
    if (d >= 0) {
        span(y + a - ey, x - b, x + b - ex);
        span(y - a, x - b, x + b - ex);
        a--;
        d -= 4 * a;
    }
    for (;;) {
        b++;
        d += 4 * b + 2;
        if (a < b) return;
        span(y + b - ey, x - a, x + a - ex);
        span(y - b, x - a, x + a - ex);
        if (d < 0) continue;
        span(y + a - ey, x - b, x + b - ex);
        span(y - a, x - b, x + b - ex);
        a--;
        d -= 4 * a;
    }
}

// The order of each step's eight points. The software images take the flat-octant pairs below and
// above the centre, then the steep ones; the device back-ends hand over the four points below the
// centre, then the four above. Only the order of the vertices differs, never a pixel.
enum SHAPE_OUTLINE_ORDER { SHAPE_OUTLINE_OCTANT_PAIRS, SHAPE_OUTLINE_HALVES };

// The same walk as eight points per step.
template <typename Plot>
void ShapeWalk_CircleOutline(int x, int y, int radius, int ex, int ey, SHAPE_OUTLINE_ORDER order, const Plot& plot)
{
    int a = radius, b = 0, d = 3 - 2 * radius;
    if (ey == 0) {
        plot(x - a, y);
        plot(x + a - ex, y);
    }
    if (ex == 0) {
        plot(x, y + a - ey);
        plot(x, y - a);
    }
    for (;;) {
        if (d >= 0) {
            a--;
            d -= 4 * a;
        }
        b++;
        d += 4 * b + 2;
        if (a < b) return;
        if (order == SHAPE_OUTLINE_HALVES) {
            plot(x - a, y + b - ey);
            plot(x + a - ex, y + b - ey);
            plot(x + b - ex, y + a - ey);
            plot(x - b, y + a - ey);
            plot(x + a - ex, y - b);
            plot(x - a, y - b);
            plot(x + b - ex, y - a);
            plot(x - b, y - a);
            continue;
        }
        plot(x - a, y + b - ey);
        plot(x + a - ex, y + b - ey);
        plot(x - a, y - b);
        plot(x + a - ex, y - b);
        plot(x - b, y + a - ey);
        plot(x + b - ex, y + a - ey);
        plot(x - b, y - a);
        plot(x + b - ex, y - a);
    }
}

// The quarter-oval walk shared by both oval forms. 64-bit values keep the
// threshold R x R / r exact for radii whose square passes 32 bits.
struct OVAL_WALK {
    int64_t R, r, Q, A, u, v, E1, E2;
    // 1 when the last step moved the position (u, v).
    int Moved;
    // 1 when the last step advanced v.
    int Advanced;

    OVAL_WALK(int major, int minor)
        : R(major), r(minor), Q(static_cast<int64_t>(major) * major / minor), A(0), u(major), v(0),
          E1(3 - 2 * static_cast<int64_t>(major)), E2(3 - 4 * static_cast<int64_t>(major)), Moved(0), Advanced(0)
    {
    }

    void AddMinor()
    {
        A += r;
        if (A < Q) return;
        v++;
        A -= Q;
        Advanced = 1;
    }

    void Step()
    {
        Moved = Advanced = 0;
        if (E1 < 0) {
            AddMinor();
            Moved = Advanced;
            E1 += 4 * v + 2;
            E2 += 4 * v;
            return;
        }
        Moved = 1;
        u--;
        if (E2 >= 0) {
            E1 -= 4 * u;
            E2 -= 4 * u - 2;
            return;
        }
        AddMinor();
        E1 += 4 * v - 4 * u + 2;
        E2 += 4 * v - 4 * u + 2;
    }
};

// The larger radius steps like a circle, the smaller one through the accumulator; each row once
// the minor coordinate has advanced.
template <typename Span>
void ShapeWalk_FilledOval(int x, int y, int rx, int ry, int sx, int sy, const Span& span)
{
    if (rx >= ry) {
        OVAL_WALK w(rx, ry);
        if (sy == 0) span(y, x - rx, x + rx - sx);
        w.Step();
        while (w.u >= 0) {
            if (w.Advanced) {
                int u = static_cast<int>(w.u), v = static_cast<int>(w.v);
                span(y + v - sy, x - u, x + u - sx);
                span(y - v, x - u, x + u - sx);
            }
            w.Step();
        }
        return;
    }
    OVAL_WALK w(ry, rx);
    while (w.u >= 0) {
        if (w.E1 >= 0) {
            int u = static_cast<int>(w.u), v = static_cast<int>(w.v);
            span(y - u, x - v, x + v - sx);
            span(y + u - sy, x - v, x + v - sx);
        }
        w.Step();
    }
}

// Whichever radius is larger, the points on the vertical axis follow the even-width flag and
// those on the horizontal axis the even-height flag, so that the outline stays closed.
template <typename Plot>
void ShapeWalk_OvalOutline(int x, int y, int rx, int ry, int sx, int sy, const Plot& plot)
{
    bool xMajor = rx >= ry;
    OVAL_WALK w(xMajor ? rx : ry, xMajor ? ry : rx);
    int minorShift = xMajor ? sy : sx, majorShift = xMajor ? sx : sy;
    if (minorShift == 0) {
        if (xMajor) {
            plot(x - rx, y);
            plot(x + rx - sx, y);
        } else {
            plot(x, y - ry);
            plot(x, y + ry - sy);
        }
    }
    w.Step();
    while (w.u > 0) {
        if (w.Moved) {
            int u = static_cast<int>(w.u), v = static_cast<int>(w.v);
            if (xMajor) {
                plot(x - u, y + v - sy);
                plot(x + u - sx, y + v - sy);
                plot(x - u, y - v);
                plot(x + u - sx, y - v);
            } else {
                plot(x + v - sx, y - u);
                plot(x + v - sx, y + u - sy);
                plot(x - v, y - u);
                plot(x - v, y + u - sy);
            }
        }
        w.Step();
    }
    if (majorShift != 0) return;
    int v = static_cast<int>(w.v);
    if (xMajor) {
        plot(x, y - v);
        plot(x, y + v - sy);
    } else {
        plot(x - v, y);
        plot(x + v - sx, y);
    }
}

} // namespace Harvo
