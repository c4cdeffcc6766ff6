#include "backend/terminal/half_blocks.h"

#include "display/render.h"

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
        std::pair<std::uint32_t, int> best{background, 0};
        for (const auto& entry : m_counts)
            if (entry.first != background && entry.second > best.second) best = entry;
        return best.first;
    }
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

}  // namespace

HalfBlockSize half_block_size(int columns, int rows, double cell_aspect) {
    // A half block is cell_aspect / 2 as high as it is wide.
    const double pixel_aspect = cell_aspect / 2;
    const double width_per_row = 4.0 / 3.0 * pixel_aspect;  // picture columns per picture row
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
    if (picture.width <= 0 || picture.height <= 0) return grid;
    const std::uint32_t background = background_of(picture);
    const int pixel_rows = 2 * size.rows;
    ColourCount counts;
    for (int y = 0; y < pixel_rows; ++y) {
        const int top = y * picture.height / pixel_rows;
        const int bottom = std::max((y + 1) * picture.height / pixel_rows, top + 1);
        for (int x = 0; x < size.columns; ++x) {
            const int left = x * picture.width / size.columns;
            const int right = std::max((x + 1) * picture.width / size.columns, left + 1);
            counts.clear();
            for (int py = top; py < bottom; ++py)
                for (int px = left; px < right; ++px)
                    counts.add(picture.pixels[static_cast<std::size_t>(py * picture.width + px)]);
            TerminalCell& cell = grid.at(y / 2, x);
            cell.ch = kUpperHalfBlock;
            (y % 2 == 0 ? cell.foreground : cell.background) = counts.chosen(background);
        }
    }
    return grid;
}

}  // namespace console::detail
