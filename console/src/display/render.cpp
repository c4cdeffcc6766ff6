/*
 * Converts a graphics-mode Screen into a Picture of RGB pixels plus a copy of its character grid.
 * render_graphics first has colours_of build a 16-entry table for the current mode, then looks up
 * the framebuffer's colour numbers in it, so the choice of colours is made once per call and not
 * per pixel. The Screen is only read; the Picture is filled in place.
 */
#include "display/render.h"

#include "display/screen.h"

#include <array>

namespace console::detail {
namespace {

// The colours of the PC's colour adapters, brown with its darkened green.
constexpr std::array<std::uint32_t, 16> kStandardColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Colours 1..3 of mode 1: palette 0 green, red, brown; palette 1 cyan, magenta, white.
constexpr std::array<std::array<int, 3>, 2> kModeOnePalettes = {{{2, 4, 6}, {3, 5, 15}}};

// The RGB value of every colour number of the current graphics mode.
std::array<std::uint32_t, 16> colours_of(const Screen& screen) {
    std::array<std::uint32_t, 16> out = kStandardColours;
    if (screen.mode().number == 1) {
        // Mode 1 takes colour 0 from the background and 1..3 from a fixed palette; with palette 1,
        // entries 1..3 become standard colours 3, 5 and 15.
        out[0] = standard_colour(screen.background);
        const auto& palette = kModeOnePalettes[static_cast<std::size_t>(screen.palette & 1)];
        for (std::size_t i = 0; i < palette.size(); ++i) out[i + 1] = standard_colour(palette[i]);
    } else if (screen.mode().number == 2) {
        // Colour 1 is the highest in mode 2 and shows as white, where the standard table has blue.
        out[1] = standard_colour(15);
    }
    return out;
}

}  // namespace

std::uint32_t standard_colour(int index) {
    // The mask keeps the lookup inside the table: 16 gives entry 0.
    return kStandardColours[static_cast<std::size_t>(index & 15)];
}

void render_graphics(const Screen& screen, Picture& out) {
    const auto colours = colours_of(screen);
    out.width = screen.mode().width;
    out.height = screen.mode().height;
    // A Picture used earlier for the text screen may still hold its cells.
    out.text.reset();
    TextFrame& characters = out.characters.emplace();
    characters.columns = screen.mode().columns;
    characters.rows = screen.mode().rows;
    characters.cell_width = screen.mode().cell_width;
    characters.cell_height = screen.mode().cell_height;
    characters.cells.resize(static_cast<std::size_t>(characters.columns * characters.rows));
    for (int r = 0; r < characters.rows; ++r)
        for (int c = 0; c < characters.columns; ++c)
            characters.cells[static_cast<std::size_t>(r * characters.columns + c)] =
                screen.cell(r, c);
    out.pixels.resize(screen.pixels().size());
    const auto& pixels = screen.pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) out.pixels[i] = colours[pixels[i] & 15];
}

}  // namespace console::detail
