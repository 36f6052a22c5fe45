// The triangle-strip indices of a grid of 2D vertices (row after row), which
// both device back-ends draw their free quadrangles' grids with, so that the
// two split every cell along the same diagonal. Each band between two rows is
// one strip; the bands of one list are joined by degenerate triangles, and a
// list holds at most 1000 16-bit indices.
#pragma once

#include <cstdint>

namespace Harvo {

constexpr int VERTEX_GRID_INDEX_LIMIT = 1000;
// A band of C columns takes up to 2 C + 2 entries of a list, so C stays at most 499.
constexpr int VERTEX_GRID_COLUMN_LIMIT = (VERTEX_GRID_INDEX_LIMIT - 1) / 2;

// At least 2 columns and rows, a band that fits one list, and every vertex reachable by a 16-bit index.
inline bool Graphics_VertexGridFits(int columns, int rows)
{
    return columns >= 2 && rows >= 2 && columns <= VERTEX_GRID_COLUMN_LIMIT &&
           static_cast<int64_t>(columns) * rows <= 0x10000;
}

// Walks the bands of a grid that fits and hands each full list to draw(indices, count), which answers 0
// or -1: the band's lower vertex, then its upper one, column by column; a band after the first of a list
// starts with its first lower vertex again, and a band but the last ends with its last index again.
// 0, or -1 when the grid does not fit or a draw failed.
template <typename Draw>
int Graphics_WalkVertexGridStrips(int columns, int rows, const Draw& draw)
{
    if (!Graphics_VertexGridFits(columns, rows)) return -1;
    uint16_t indices[VERTEX_GRID_INDEX_LIMIT];
    int count = 0, result = 0;
    auto submit = [&]() {
        if (draw(static_cast<const uint16_t*>(indices), count) < 0) result = -1;
        count = 0;
    };
    for (int r = 0; r + 1 < rows; r++) {
        if (count > 0 && count + 2 * columns + 2 > VERTEX_GRID_INDEX_LIMIT) submit();
        const int upper = r * columns, lower = upper + columns;
        if (count > 0) indices[count++] = static_cast<uint16_t>(lower);
        for (int c = 0; c < columns; c++) {
            indices[count++] = static_cast<uint16_t>(lower + c);
            indices[count++] = static_cast<uint16_t>(upper + c);
        }
        if (r + 2 < rows) {
            indices[count] = indices[count - 1];
            count++;
        }
    }
    submit();
    return result;
}

} // namespace Harvo
