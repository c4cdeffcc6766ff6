/*
 * Chooses how many colours a terminal gets and writes an RGB colour as SGR parameters for that
 * depth. True colour passes the three channels through; the two smaller depths search their
 * palette for the entry with the least squared RGB distance. The functions keep no state, so each
 * call with a reduced depth searches anew.
 */
#include "backend/terminal/colours.h"

#include "display/render.h"

#include <array>
#include <limits>

namespace console::detail {
namespace {

// The PC's colour that each ANSI colour stands for: ANSI counts red before blue, the PC
// blue before red.
constexpr std::array<int, 16> kPcColourOfAnsi = {0, 4,  2,  6,  1, 5,  3,  7,
                                                 8, 12, 10, 14, 9, 13, 11, 15};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

// Left squared, as only comparisons use it; the largest value, 3 * 255 * 255 = 195075, fits an
// int.
int distance(std::uint32_t a, std::uint32_t b) {
    const int dr = red(a) - red(b), dg = green(a) - green(b), db = blue(a) - blue(b);
    return dr * dr + dg * dg + db * db;
}

// Takes 16 to 255 only. Index 208 is cube entry 192, with levels 5, 2 and 0, so 0xFF8700; the
// greys run from 8 at 232 to 238 at 255.
std::uint32_t palette_rgb(int index) {
    if (index >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    const auto level = [](int i) {
        return static_cast<std::uint32_t>(kCubeLevels[static_cast<std::size_t>(i)]);
    };
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

}  // namespace

// COLORTERM is asked first and must match exactly, while TERM need only contain the text, as
// "xterm-256color" does.
ColourDepth colour_depth_of(std::string_view colorterm, std::string_view term) {
    if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::true_colour;
    if (term.find("256color") != std::string_view::npos) return ColourDepth::palette_256;
    return ColourDepth::ansi_16;
}

int nearest_palette_colour(std::uint32_t rgb) {
    int best = 16;
    int best_distance = std::numeric_limits<int>::max();
    for (int index = 16; index < 256; ++index) {
        const int d = distance(rgb, palette_rgb(index));
        // Strictly less, so a tie keeps the lower index: 0x0D0D0D is as far from 232 as from 233
        // and gives 232.
        if (d < best_distance) {
            best = index;
            best_distance = d;
        }
    }
    return best;
}

int nearest_ansi_colour(std::uint32_t rgb) {
    int best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (int ansi = 0; ansi < 16; ++ansi) {
        // The loop counts in ANSI order, so the result is an ANSI number; only the colour lookup
        // goes through the PC's order.
        const int d =
            distance(rgb, standard_colour(kPcColourOfAnsi[static_cast<std::size_t>(ansi)]));
        if (d < best_distance) {
            best = ansi;
            best_distance = d;
        }
    }
    return best;
}

std::string sgr_colour(std::uint32_t rgb, bool foreground, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::true_colour:
        return std::string(foreground ? "38;2;" : "48;2;") + std::to_string(red(rgb)) + ';' +
               std::to_string(green(rgb)) + ';' + std::to_string(blue(rgb));
    case ColourDepth::palette_256:
        return std::string(foreground ? "38;5;" : "48;5;") +
               std::to_string(nearest_palette_colour(rgb));
    case ColourDepth::ansi_16: break;
    }
    const int ansi = nearest_ansi_colour(rgb);
    // Bright colours have their own range, 60 higher: ANSI 9 gives 91 as foreground and 101 as
    // background.
    const int base = (foreground ? 30 : 40) + (ansi >= 8 ? 60 : 0);
    return std::to_string(base + ansi % 8);
}

}  // namespace console::detail
