// Outline span tables and work buffers: thick circle and oval outlines
// rasterised row by row into SCAN_SPAN tables with integer midpoint walks, so
// that every path draws the same pixels, and the three growing scratch blocks
// the drawers share. Owns the work-buffer pointers (their sizes live in
// GRAPHICS_DRAW_STATE).
// Calls: only the base modules; reads the records of HvGraphicsState.
#include "HvGraphics.h"

#include "HvMemory.h"

namespace Harvo {

namespace {

const int WORK_BUFFER_COUNT = 3;

void* WorkBuffers[WORK_BUFFER_COUNT] = {};

enum SPAN_FLAG {
    SPAN_OUTER_LEFT = 1,
    SPAN_OUTER_RIGHT = 2,
    SPAN_INNER_LEFT = 4,
    SPAN_INNER_RIGHT = 8,
};

// Writes one outline point into the table: outer outlines widen the row, inner ones narrow the
// gap; rows outside the draw area are left alone.
struct SPAN_WRITER {
    SCAN_SPAN* Table;
    bool Inner;
    int Top, Bottom;

    void Store(int16_t& field, int bit, int x, bool smallest, SCAN_SPAN& s) const
    {
        bool beats = smallest ? x < field : x > field;
        if ((s.Flags & bit) && !beats) return;
        field = static_cast<int16_t>(x);
        s.Flags = static_cast<int16_t>(s.Flags | bit);
    }

    void Left(int y, int x) const
    {
        if (y < Top || y >= Bottom) return;
        SCAN_SPAN& s = Table[y];
        if (Inner) {
            Store(s.InnerLeft, SPAN_INNER_LEFT, x, false, s);
        } else {
            Store(s.OuterLeft, SPAN_OUTER_LEFT, x, true, s);
        }
    }

    void Right(int y, int x) const
    {
        if (y < Top || y >= Bottom) return;
        SCAN_SPAN& s = Table[y];
        if (Inner) {
            Store(s.InnerRight, SPAN_INNER_RIGHT, x, true, s);
        } else {
            Store(s.OuterRight, SPAN_OUTER_RIGHT, x, false, s);
        }
    }

    // The pair of points of a row: cx - x on the left, cx + x on the right.
    void Pair(int y, int cx, int x) const
    {
        Left(y, cx - x);
        Right(y, cx + x);
    }
};

// Outer radius r + t / 2; inner r - t / 2, one more for an even thickness: t pixels along the axes
// (for a thickness of 0 or below the inner radius passes the outer one: an empty ring).
void RingRadii(int r, int thickness, int* outer, int* inner)
{
    int h = thickness / 2;
    *outer = r + h;
    *inner = r - h + (2 * h + 1 > thickness ? 1 : 0);
}

void TraceCircle(const SPAN_WRITER& w, int cx, int cy, int radius)
{
    int x = 0, y = radius, d = 3 - 2 * radius;
    w.Pair(cy, cx, radius);
    w.Pair(cy + radius, cx, 0);
    w.Pair(cy - radius, cx, 0);
    if (d >= 0) {
        d += 4 - 4 * y;
        y--;
    }
    for (;;) {
        x++;
        d += 4 * (x - 1) + 6;
        if (y < x) break;
        w.Pair(cy + x, cx, y);
        w.Pair(cy - x, cx, y);
        w.Pair(cy + y, cx, x);
        w.Pair(cy - y, cx, x);
        if (d >= 0) {
            d += 4 - 4 * y;
            y--;
        }
    }
}

// Taller than wide: the walk runs down the rows, x advancing through the accumulator.
void TraceTallEllipse(const SPAN_WRITER& w, int cx, int cy, int a, int b)
{
    const int v = b * b / a;
    int c = 0, x = 0, y = b, d1 = 3 - 2 * b, d2 = 3 - 4 * b;
    auto stepX = [&] {
        c += a;
        if (c >= v) {
            x++;
            c -= v;
        }
    };
    while (y >= 0) {
        if (d1 < 0) {
            stepX();
            d1 += 4 * x + 2;
            d2 += 4 * x;
            continue;
        }
        w.Pair(cy - y, cx, x);
        w.Pair(cy + y, cx, x);
        if (d2 < 0) {
            y--;
            stepX();
            d1 += 4 * (x - y) + 2;
            d2 += 4 * (x - y) + 2;
        } else {
            d1 -= 4 * (y - 1);
            d2 += 6 - 4 * y;
            y--;
        }
    }
}

// Wider than tall (or round): the walk runs in from the sides, y advancing through the accumulator.
void TraceWideEllipse(const SPAN_WRITER& w, int cx, int cy, int a, int b)
{
    const int v = a * a / b;
    int c = 0, x = a, y = 0, d1 = 3 - 2 * a, d2 = 3 - 4 * a;
    bool moved = false;
    auto stepY = [&] {
        c += b;
        if (c >= v) {
            y++;
            c -= v;
            moved = true;
        }
    };
    auto move = [&] {
        moved = false;
        if (d1 < 0) {
            stepY();
            d1 += 4 * y + 2;
            d2 += 4 * y;
            return;
        }
        moved = true;
        if (d2 < 0) {
            x--;
            stepY();
            d1 += 4 * (y - x) + 2;
            d2 += 4 * (y - x) + 2;
        } else {
            d1 -= 4 * (x - 1);
            d2 += 6 - 4 * x;
            x--;
        }
    };
    w.Pair(cy, cx, a);
    move();
    while (x > 0) {
        if (moved) {
            w.Pair(cy + y, cx, x);
            w.Pair(cy - y, cx, x);
        }
        move();
    }
    w.Pair(cy - y, cx, 0);
    w.Pair(cy + y, cx, 0);
}

void TraceEllipse(const SPAN_WRITER& w, int cx, int cy, int a, int b)
{
    if (a < b) {
        TraceTallEllipse(w, cx, cy, a, b);
    } else {
        TraceWideEllipse(w, cx, cy, a, b);
    }
}

SPAN_WRITER Writer(SCAN_SPAN* table, bool inner)
{
    return SPAN_WRITER{table, inner, GraphicsDrawState.DrawArea[1], GraphicsDrawState.DrawArea[3]};
}

} // namespace

int Graphics_BuildCircleSpans(int cx, int cy, int radius, int thickness, SCAN_SPAN* table)
{
    int outer = 0, inner = 0;
    RingRadii(radius, thickness, &outer, &inner);
    if (inner > outer) return 0;
    TraceCircle(Writer(table, false), cx, cy, outer);
    TraceCircle(Writer(table, true), cx, cy, inner);
    return 0;
}

int Graphics_BuildOvalSpans(int cx, int cy, int rx, int ry, int thickness, SCAN_SPAN* table)
{
    int outerX = 0, innerX = 0, outerY = 0, innerY = 0;
    RingRadii(rx, thickness, &outerX, &innerX);
    RingRadii(ry, thickness, &outerY, &innerY);
    if (outerX <= 0 || outerY <= 0 || innerX <= 0 || innerY <= 0) return -1;
    // A thickness of 0 or less puts the inner outline outside the outer one: no ring, and no row read as a run
    // from outer edges never set.
    if (innerX > outerX) return 0;
    TraceEllipse(Writer(table, false), cx, cy, outerX, outerY);
    TraceEllipse(Writer(table, true), cx, cy, innerX, innerY);
    return 0;
}

void* Graphics_WorkBuffer(int index)
{
    return index >= 0 && index < WORK_BUFFER_COUNT ? WorkBuffers[index] : nullptr;
}

int Graphics_ReserveWorkBuffer(int index, uint32_t size)
{
    if (index < 0 || index >= WORK_BUFFER_COUNT) return -1;
    uint32_t& recorded = GraphicsDrawState.WorkBufferSizes[index];
    if (recorded >= size) return 0;
    void* block = Memory_Realloc(WorkBuffers[index], size, HV_HERE);
    if (block == nullptr) return -1;
    WorkBuffers[index] = block;
    recorded = size;
    return 0;
}

int Graphics_ReleaseWorkBuffers()
{
    for (int i = 0; i < WORK_BUFFER_COUNT; i++) {
        if (WorkBuffers[i] != nullptr) Memory_Free(WorkBuffers[i]);
        WorkBuffers[i] = nullptr;
        GraphicsDrawState.WorkBufferSizes[i] = 0;
    }
    return 0;
}

} // namespace Harvo
