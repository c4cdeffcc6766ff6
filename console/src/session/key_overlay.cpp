#include "session/key_overlay.h"

#include "text/font.h"

#include <console/cp866.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace console::detail {
namespace {

// The VGA's 80x30 text screen: room for 30 rows of the 8x16 glyphs in the 4:3 frame.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kColumns = kWidth / 8;
// The box leaves two columns of the program's picture at each side, and holds its rows
// between a blank column at each side inside its frame.
constexpr int kBoxLeft = 2;
constexpr int kBoxColumns = kColumns - 2 * kBoxLeft;
constexpr std::size_t kTextWidth = static_cast<std::size_t>(kBoxColumns - 4);

std::size_t capacity(const Font& font) {
    return static_cast<std::size_t>(kHeight / font.height) - 2;
}

// The largest glyphs that hold the rows and the frame, leaving out the blank rows where only
// that makes them fit.
const Font& fit_rows(std::vector<OverlayRow>& rows) {
    const auto blanks = static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [](const OverlayRow& row) { return row.is_blank(); }));
    for (const Font* font : {&font_8x16(), &font_8x14()}) {
        if (rows.size() - blanks <= capacity(*font)) {
            leave_out_blank_rows_beyond(rows, capacity(*font));
            return *font;
        }
    }
    leave_out_blank_rows_beyond(rows, capacity(font_8x8()));
    return font_8x8();
}

// Paints text cells in the font's glyphs, the top left cell at (column, row) of a grid of the
// font's cells starting `first_y` pixels down.
void paint_cells(Picture& picture, const TextFrame& cells, const Font& font, int column, int row,
                 int first_y) {
    for (int r = 0; r < cells.rows; ++r)
        for (int c = 0; c < cells.columns; ++c) {
            const TextCell& cell = cells.cell(r, c);
            const auto glyph = font.glyph(cell.ch);
            const std::uint32_t ink = standard_colour(cell.attribute & 0x0F);
            const std::uint32_t paper = standard_colour(cell.attribute >> 4 & 0x07);
            for (int gy = 0; gy < font.height; ++gy) {
                const int y = first_y + (row + r) * font.height + gy;
                if (y < 0 || y >= picture.height) continue;
                std::uint32_t* out = picture.pixels.data() +
                                     static_cast<std::size_t>(y * picture.width + (column + c) * 8);
                const std::uint8_t bits = glyph[static_cast<std::size_t>(gy)];
                for (int gx = 0; gx < 8; ++gx) out[gx] = (bits & (0x80 >> gx)) ? ink : paper;
            }
        }
}

// `under` enlarged to the overlay's size and darkened to a quarter.
Picture darkened(const Picture& under) {
    Picture out{kWidth, kHeight,
                std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth * kHeight), 0)};
    if (under.width <= 0 || under.height <= 0) return out;
    for (int y = 0; y < kHeight; ++y) {
        const int source_y = y * under.height / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const int source_x = x * under.width / kWidth;
            const std::uint32_t pixel =
                under.pixels[static_cast<std::size_t>(source_y * under.width + source_x)];
            out.pixels[static_cast<std::size_t>(y * kWidth + x)] = under_key_box(pixel);
        }
    }
    return out;
}

}  // namespace

KeyGuide key_guide_of(const ProgramInfo& info) {
    KeyGuide guide{std::string(info.name), {}, {}, {}};
    auto copy = [](std::span<const KeyHelp> from, std::vector<KeyLine>& to) {
        for (const KeyHelp& help : from)
            to.push_back({utf8_to_cp866(help.keys), utf8_to_cp866(help.meaning)});
    };
    copy(info.keys, guide.program);
    copy(info.window_keys, guide.window);
    return guide;
}

Picture draw_key_overlay(const Picture& under, const KeyGuide& guide) {
    Picture out = darkened(under);
    std::vector<OverlayRow> rows = key_overlay_rows(guide, kTextWidth);
    const Font& font = fit_rows(rows);
    const int rows_at_most = kHeight / font.height;
    // Cut to the frame when even the smallest glyphs leave no room for all.
    rows.resize(std::min(rows.size(), static_cast<std::size_t>(rows_at_most - 2)));
    const int box_rows = static_cast<int>(rows.size()) + 2;
    paint_cells(out, key_box_cells(guide.program_name, rows, kBoxColumns), font, kBoxLeft,
                (rows_at_most - box_rows) / 2, (kHeight - rows_at_most * font.height) / 2);
    out.key_guide = std::make_shared<const KeyGuide>(guide);
    return out;
}

}  // namespace console::detail
