// Circles, ovals and rings for the device back-ends: the shape walks of
// HvShapeWalk.h and the span tables of HvGraphicsSpans.cpp cut to the draw
// area and handed to a back-end's sink as whole-pixel rows and points, so that
// every back-end lights the same pixels; SHAPE_EMIT_BODIES fills a back-end's
// body table with them. Owns no state.
// Calls: HvGraphicsSpans, HvShapeWalk.h; reads the records of HvGraphicsState.
//
// A sink gives:
//   bool Begin(int color, int kind, bool refused)  kind SHAPE_EMIT_ROWS or SHAPE_EMIT_POINTS; false gives up
//                                                  (refused: the shape draws nothing and answers -1)
//   void Row(int y, int x1, int x2, int role)      pixels x1..x2 (x1 <= x2, inside the area), role below
//   void Point(int x, int y)                       one pixel inside the area
//   void NoRows()                                  a fill's row table could not grow
//   void End()                                     the shape is complete
#pragma once

#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvShapeWalk.h"

#include <algorithm>
#include <cstring>

namespace Harvo {

// What a shape hands its sink.
const int SHAPE_EMIT_ROWS = 0;
const int SHAPE_EMIT_POINTS = 1;
// The role of a row: one row of a fill, or one run of a ring's span table.
const int SHAPE_ROW_FILL = 0;
const int SHAPE_ROW_RING = 1;

template <typename SINK>
struct SHAPE_EMITTER {
    SINK* Sink;
    RECT Clip;
    // Fills: one byte per row of the draw area, set once the row has its span.
    uint8_t* Rows;

    void Run(int y, int x1, int x2, int role)
    {
        x1 = std::max(x1, static_cast<int>(Clip.left));
        x2 = std::min(x2, static_cast<int>(Clip.right - 1));
        if (x1 <= x2) Sink->Row(y, x1, x2, role);
    }

    // A fill's row once; a span whose right lies left of its left marks its row and lights nothing.
    void Span(int y, int x1, int x2)
    {
        if (x2 < Clip.left || x1 >= Clip.right || y < Clip.top || y >= Clip.bottom || Rows[y]) return;
        Rows[y] = 1;
        Run(y, x1, x2, SHAPE_ROW_FILL);
    }

    void Point(int x, int y)
    {
        if (x < Clip.left || x >= Clip.right || y < Clip.top || y >= Clip.bottom) return;
        Sink->Point(x, y);
    }

    // The reading rule of span tables: one run per row, or two around the ring's hole.
    void SpanTable(const SCAN_SPAN* table)
    {
        const int INNER_EDGES = 0xC;
        for (int y = Clip.top; y < Clip.bottom; y++) {
            const SCAN_SPAN& s = table[y];
            if (s.Flags == 0) continue;
            if ((s.Flags & INNER_EDGES) == 0 || s.InnerRight <= s.InnerLeft) {
                Run(y, s.OuterLeft, s.OuterRight, SHAPE_ROW_RING);
                continue;
            }
            Run(y, s.OuterLeft, s.InnerLeft, SHAPE_ROW_RING);
            Run(y, s.InnerRight, s.OuterRight, SHAPE_ROW_RING);
        }
    }
};

// The sink begun and an emitter over the draw area; false when the sink gave up.
template <typename SINK>
bool ShapeEmit_Begin(SINK* sink, int color, int kind, bool refused, SHAPE_EMITTER<SINK>* e)
{
    if (!sink->Begin(color, kind, refused)) return false;
    const int* a = GraphicsDrawState.DrawArea;
    *e = SHAPE_EMITTER<SINK>{sink, RECT{a[0], a[1], a[2], a[3]}, nullptr};
    return true;
}

// Work buffer 1 cleared over the draw area's rows; null when it cannot grow.
inline void* ShapeEmit_ReserveRows(const RECT& clip, uint32_t bytesPerRow)
{
    uint32_t bytes = static_cast<uint32_t>(std::max(0L, clip.bottom)) * bytesPerRow;
    if (Graphics_ReserveWorkBuffer(1, bytes) < 0) return nullptr;
    void* rows = Graphics_WorkBuffer(1);
    if (bytes > 0) std::memset(rows, 0, bytes);
    return rows;
}

// Fills through the row table, outlines as points. 0, or -1 when refused or the sink or the table gave up.
template <typename SINK, typename FILL_WALK, typename OUTLINE_WALK>
int ShapeEmit_Round(SINK* sink, int color, int fill, bool refused, FILL_WALK fillWalk, OUTLINE_WALK outlineWalk)
{
    SHAPE_EMITTER<SINK> e;
    if (!ShapeEmit_Begin(sink, color, fill ? SHAPE_EMIT_ROWS : SHAPE_EMIT_POINTS, refused, &e)) return -1;
    if (fill) {
        e.Rows = static_cast<uint8_t*>(ShapeEmit_ReserveRows(e.Clip, 1));
        if (e.Rows == nullptr) {
            sink->NoRows();
            return -1;
        }
        fillWalk([&](int y, int x1, int x2) { e.Span(y, x1, x2); });
    } else {
        outlineWalk([&](int x, int y) { e.Point(x, y); });
    }
    sink->End();
    return 0;
}

// Thick outlines: the builder fills the span table, whose rows go to the sink as runs.
template <typename SINK, typename BUILD>
int ShapeEmit_Ring(SINK* sink, int color, BUILD build)
{
    SHAPE_EMITTER<SINK> e;
    if (!ShapeEmit_Begin(sink, color, SHAPE_EMIT_ROWS, false, &e)) return -1;
    auto* table = static_cast<SCAN_SPAN*>(ShapeEmit_ReserveRows(e.Clip, sizeof(SCAN_SPAN)));
    if (table == nullptr || build(table) < 0) return -1;
    e.SpanTable(table);
    sink->End();
    return 0;
}

// The circle and oval bodies of a back-end whose sink starts empty for each shape.
template <typename SINK>
struct SHAPE_EMIT_BODIES {
    // Non-zero even flags take one pixel off the right or lower half.
    static int Circle(int x, int y, int r, int color, int fill, int evenWidth, int evenHeight)
    {
        SINK sink{};
        int ex = evenWidth ? 1 : 0, ey = evenHeight ? 1 : 0;
        return ShapeEmit_Round(
            &sink, color, fill, false, [&](auto span) { ShapeWalk_FilledCircle(x, y, r, ex, ey, span); },
            [&](auto plot) { ShapeWalk_CircleOutline(x, y, r, ex, ey, SHAPE_OUTLINE_HALVES, plot); });
    }

    // -1 for a thickness of 1 or less (a thin outline is the plain circle's), before anything is drawn, and when
    // the span table cannot be had.
    static int CircleThick(int x, int y, int r, int color, int thickness)
    {
        if (thickness <= 1) return -1;
        SINK sink{};
        return ShapeEmit_Ring(&sink, color, [&](SCAN_SPAN* table) {
            return Graphics_BuildCircleSpans(x, y, r, thickness, table);
        });
    }

    // -1 for a zero radius; negative radii draw as their absolute values.
    static int Oval(int x, int y, int rx, int ry, int color, int fill, int evenWidth, int evenHeight)
    {
        SINK sink{};
        int ex = evenWidth ? 1 : 0, ey = evenHeight ? 1 : 0;
        int ax = rx < 0 ? -rx : rx, ay = ry < 0 ? -ry : ry;
        return ShapeEmit_Round(
            &sink, color, fill, rx == 0 || ry == 0,
            [&](auto span) { ShapeWalk_FilledOval(x, y, ax, ay, ex, ey, span); },
            [&](auto plot) { ShapeWalk_OvalOutline(x, y, ax, ay, ex, ey, plot); });
    }

    // -1 for a thickness of 1 or less, as the circle, and for a ring radius that is not positive.
    static int OvalThick(int x, int y, int rx, int ry, int color, int thickness)
    {
        if (thickness <= 1) return -1;
        SINK sink{};
        return ShapeEmit_Ring(&sink, color, [&](SCAN_SPAN* table) {
            return Graphics_BuildOvalSpans(x, y, rx, ry, thickness, table);
        });
    }
};

} // namespace Harvo
