/*
 * Shrinks or stretches a picture into half-block cells and lays its readable text back over them.
 * A size function fixes the grid, half_block_cells fills it by counting the colours in each part
 * of the picture, and put_characters then replaces the cells of characters whose pixels still
 * match their glyph. That last step overwrites cells, so it has to follow the filling.
 */
#include "backend/terminal/half_blocks.h"

#include "display/render.h"
#include "text/font.h"

#include <console/cp866.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace console::detail {
namespace {

constexpr char32_t kUpperHalfBlock = U'\u2580';

// The colours of a part of the picture and how often each comes; a picture has few colours.
class ColourCount {
public:
    // A linear search, quick while colours are few; new ones go to the end, so entries stay in the
    // order first seen.
    void add(std::uint32_t rgb) {
        for (auto& [colour, count] : m_counts)
            if (colour == rgb) {
                ++count;
                return;
            }
        m_counts.emplace_back(rgb, 1);
    }
    // The most common colour, or the most common but `background` when there is another.
    std::uint32_t chosen(std::uint32_t background) const {
        // Starting from a count of 0 lets a single pixel of another colour win: five background
        // pixels and one white give white. With no other colour the background itself comes back.
        std::pair<std::uint32_t, int> best{background, 0};
        for (const auto& entry : m_counts)
            if (entry.first != background && entry.second > best.second) best = entry;
        return best.first;
    }
    // Needs at least one colour added, as it dereferences the result; background_of checks for
    // that first. A tie goes to the colour seen first.
    std::uint32_t most_common() const {
        return std::max_element(m_counts.begin(), m_counts.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    }
    void clear() { m_counts.clear(); }
    bool empty() const { return m_counts.empty(); }

private:
    std::vector<std::pair<std::uint32_t, int>> m_counts;
};

std::uint32_t background_of(const Picture& picture) {
    ColourCount counts;
    for (const std::uint32_t rgb : picture.pixels) counts.add(rgb);
    return counts.empty() ? 0 : counts.most_common();
}

const Font& font_of_height(int height) {
    if (height == 8) return font_8x8();
    if (height == 14) return font_8x14();
    // Also the answer for heights without a font, which is why shown_glyph compares the font's
    // height with the cell's.
    return font_8x16();
}

// The ink and paper of the character's cell when its pixels are the glyph in two colours.
std::optional<std::pair<std::uint32_t, std::uint32_t>> shown_glyph(const Picture& picture,
                                                                   const TextFrame& characters,
                                                                   int row, int column) {
    const std::uint8_t ch = characters.cell(row, column).ch;
    const Font& font = font_of_height(characters.cell_height);
    // Blank characters have no ink to recognise, and a glyph row is one byte, so only cells 8
    // pixels wide can be compared.
    if (ch == 0 || ch == ' ' || font.height != characters.cell_height || characters.cell_width != 8)
        return std::nullopt;
    const auto glyph = font.glyph(ch);
    std::optional<std::uint32_t> ink, paper;
    for (int y = 0; y < font.height; ++y) {
        const int py = characters.top_px + row * characters.cell_height + y;
        for (int x = 0; x < 8; ++x) {
            const int px = column * characters.cell_width + x;
            if (px >= picture.width || py >= picture.height) return std::nullopt;
            const std::uint32_t rgb =
                picture.pixels[static_cast<std::size_t>(py * picture.width + px)];
            // The top bit is the leftmost pixel: x = 3 tests 0x10. The first pixel of each kind
            // sets its colour, and a later one that differs means something was drawn over the
            // character.
            auto& colour = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? ink : paper;
            if (colour && *colour != rgb) return std::nullopt;
            colour = rgb;
        }
    }
    // A glyph with every dot set, or none, leaves one colour unset, and equal colours show no
    // character; such cells keep their half blocks.
    if (!ink || !paper || *ink == *paper) return std::nullopt;
    return std::pair{*ink, *paper};
}

}  // namespace

HalfBlockSize half_block_size_for_text(int columns, int rows, const TextFrame& characters) {
    // 80x25 characters in 170x60 cells get 2 across and 2 down, so 160x50. The factor never drops
    // below 1, so in a smaller terminal the result is larger than the space given.
    const int across = std::max(columns / std::max(characters.columns, 1), 1);
    const int down = std::max(rows / std::max(characters.rows, 1), 1);
    return {characters.columns * across, characters.rows * down};
}

void put_characters(const Picture& picture, CellGrid& grid) {
    if (!picture.characters) return;
    const TextFrame& characters = *picture.characters;
    const int across = grid.columns / characters.columns;
    const int down = grid.rows / characters.rows;
    // Without one whole cell for each character the half blocks stay as they are.
    if (across < 1 || down < 1) return;
    for (int r = 0; r < characters.rows; ++r)
        for (int c = 0; c < characters.columns; ++c) {
            const auto colours = shown_glyph(picture, characters, r, c);
            if (!colours) continue;
            // Blanks the whole part first, its first cell included, so the character must be
            // written afterwards. With 2 by 2 cells each, character (1, 3) covers rows 2 and 3,
            // columns 6 and 7, and stands at (2, 6).
            for (int y = 0; y < down; ++y)
                for (int x = 0; x < across; ++x)
                    grid.at(r * down + y, c * across + x) = {U' ', colours->second,
                                                             colours->second};
            grid.at(r * down, c * across) = {cp866_to_unicode(characters.cell(r, c).ch),
                                             colours->first, colours->second};
        }
}

HalfBlockSize half_block_size(int columns, int rows, double cell_aspect) {
    // A half block is cell_aspect / 2 as high as it is wide.
    const double pixel_aspect = cell_aspect / 2;
    const double width_per_row = 4.0 / 3.0 * pixel_aspect;  // picture columns per picture row
    // Tries the full height first, then the full width if that is too wide. At aspect 2, 80x24
    // cells give 48 pixel rows and 64 columns; 60x24 cells cut the width to 60, so 45 pixel rows
    // and 22 cell rows.
    int pixel_rows = 2 * rows;
    int width = static_cast<int>(std::lround(pixel_rows * width_per_row));
    if (width > columns) {
        width = columns;
        pixel_rows = static_cast<int>(std::lround(width / width_per_row));
    }
    return {std::max(width, 1), std::max(pixel_rows / 2, 1)};
}

CellGrid half_block_cells(const Picture& picture, HalfBlockSize size) {
    CellGrid grid{size.columns, size.rows, {}, std::nullopt};
    grid.cells.resize(static_cast<std::size_t>(size.columns * size.rows));
    // An empty picture gives a grid of default blank cells and avoids counting pixels that are not
    // there.
    if (picture.width <= 0 || picture.height <= 0) return grid;
    const std::uint32_t background = background_of(picture);
    const int pixel_rows = 2 * size.rows;
    ColourCount counts;
    for (int y = 0; y < pixel_rows; ++y) {
        const int top = y * picture.height / pixel_rows;
        // At least one picture row for each half block, even when stretching: 200 rows on 300 half
        // blocks make y = 0 and y = 1 both read row 0. When shrinking, the parts meet without gap
        // or overlap.
        const int bottom = std::max((y + 1) * picture.height / pixel_rows, top + 1);
        for (int x = 0; x < size.columns; ++x) {
            const int left = x * picture.width / size.columns;
            const int right = std::max((x + 1) * picture.width / size.columns, left + 1);
            counts.clear();
            for (int py = top; py < bottom; ++py)
                for (int px = left; px < right; ++px)
                    counts.add(picture.pixels[static_cast<std::size_t>(py * picture.width + px)]);
            TerminalCell& cell = grid.at(y / 2, x);
            // Two passes fill a cell: even y sets the upper half as foreground, odd y the lower
            // half as background.
            cell.ch = kUpperHalfBlock;
            (y % 2 == 0 ? cell.foreground : cell.background) = counts.chosen(background);
        }
    }
    // A cell of one colour is a blank in it: text copied from the terminal has spaces there,
    // and no font's block leaves a seam in a plain area.
    for (TerminalCell& cell : grid.cells)
        if (cell.foreground == cell.background) cell.ch = U' ';
    return grid;
}

}  // namespace console::detail
