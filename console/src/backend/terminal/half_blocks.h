// A picture in character cells for a terminal without pictures of its own: each cell the
// upper half block in two colours, so two picture pixels a cell, at 4:3.
#pragma once

#include "backend/terminal/cell_grid.h"

namespace console::detail {

struct Picture;

// The size of the half-block grid that shows a 4:3 picture as large as fits in `columns`
// x `rows` cells whose height is `cell_aspect` times their width (2 in most fonts).
struct HalfBlockSize {
    int columns = 0;
    int rows = 0;  // cells; twice as many picture rows
};
HalfBlockSize half_block_size(int columns, int rows, double cell_aspect);

// `picture` made `size.columns` x 2 `size.rows` pixels: each one the colour its part of the
// picture shows most, but where that part holds anything but the picture's background (its
// most common colour), the most common of its other colours, so that a thin line, a ball
// or a cursor of one pixel stays in sight.
CellGrid half_block_cells(const Picture& picture, HalfBlockSize size);

}  // namespace console::detail
