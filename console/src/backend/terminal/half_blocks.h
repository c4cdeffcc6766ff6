// A picture in character cells for a terminal without pictures of its own: each cell the
// upper half block in two colours, so two picture pixels a cell, at 4:3.
#pragma once

#include "backend/terminal/cell_grid.h"

namespace console::detail {

struct Picture;
struct TextFrame;

// The size of the half-block grid that shows a 4:3 picture as large as fits in `columns`
// x `rows` cells whose height is `cell_aspect` times their width (2 in most fonts).
struct HalfBlockSize {
    int columns = 0;
    int rows = 0;  // cells; twice as many picture rows
};
HalfBlockSize half_block_size(int columns, int rows, double cell_aspect);

// For a picture with its characters: as many cells as fit that are a whole number of
// them for each of the mode's character cells, so that each character can stand in a cell.
HalfBlockSize half_block_size_for_text(int columns, int rows, const TextFrame& characters);

// `picture` made `size.columns` x 2 `size.rows` pixels: each one the colour its part of the
// picture shows most, but where that part holds anything but the picture's background (its
// most common colour), the most common of its other colours, so that a thin line, a ball
// or a cursor of one pixel stays in sight.
CellGrid half_block_cells(const Picture& picture, HalfBlockSize size);

// The characters the picture still shows as they were written (their cell's pixels the
// glyph in two colours) put over the grid as text: each in the first cell of its part,
// the rest of the part blank in its background. The grid is half_block_size_for_text's.
void put_characters(const Picture& picture, CellGrid& grid);

}  // namespace console::detail
