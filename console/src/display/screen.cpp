/*
 * Holds the table of screen modes and the parts of Screen that set a mode and reduce colours. The
 * table is expanded into one copy per variant, differing only in default_aspect, and find_mode
 * hands out pointers into those copies. change_mode then copies the chosen ModeInfo into the
 * Screen and sizes its buffers from it, so pixel and cell indexing always follow the mode last
 * set.
 */
#include "display/screen.h"

#include <array>

namespace console::detail {
namespace {

struct ModeRow {
    ModeInfo info;  // default_aspect of variant 1
    float aspect_variant_two;
};

// The PC modes the programs use. The text screen has no pixels; its cells are 8x16.
constexpr std::array<ModeRow, 5> kModes{{
    {{0, true, 0, 0, 15, 80, 25, 8, 16, 1.0f}, 1.0f},
    {{1, false, 320, 200, 3, 40, 25, 8, 8, 5.0f / 6.0f}, 214.0f / 256.0f},
    {{2, false, 640, 200, 1, 80, 25, 8, 8, 5.0f / 12.0f}, 107.0f / 256.0f},
    {{8, false, 640, 200, 15, 80, 25, 8, 8, 5.0f / 12.0f}, 107.0f / 256.0f},
    {{9, false, 640, 350, 15, 80, 25, 8, 14, 0.73f}, 187.0f / 256.0f},
}};

std::array<ModeInfo, kModes.size()> modes_of(Variant variant) {
    std::array<ModeInfo, kModes.size()> out{};
    for (std::size_t i = 0; i < kModes.size(); ++i) {
        out[i] = kModes[i].info;
        if (variant == Variant::two) out[i].default_aspect = kModes[i].aspect_variant_two;
    }
    return out;
}

// These live as long as the program, so a pointer from find_mode stays valid after the call.
const std::array<ModeInfo, kModes.size()> kModesOne = modes_of(Variant::one);
const std::array<ModeInfo, kModes.size()> kModesTwo = modes_of(Variant::two);

}  // namespace

const ModeInfo* find_mode(int number, Variant variant) {
    const auto& table = variant == Variant::two ? kModesTwo : kModesOne;
    for (const ModeInfo& mode : table) {
        if (mode.number == number) return &mode;
    }
    return nullptr;
}

// Mode 0 is in both tables, so the dereference cannot meet nullptr.
Screen::Screen(Variant variant) : m_variant(variant) { change_mode(*find_mode(0, variant), 1); }

void Screen::change_mode(const ModeInfo& mode, int colour_switch) {
    m_mode = mode;
    m_colour_switch = colour_switch;
    // The text mode is 0x0 pixels, which leaves this buffer empty; drawing needs a graphics mode.
    m_pixels.assign(static_cast<std::size_t>(mode.width) * static_cast<std::size_t>(mode.height),
                    0);
    m_cells.assign(static_cast<std::size_t>(mode.columns * mode.rows), TextCell{});
    background = 0;
    palette = 1;
    border = 0;
    drawing.graphics_text_colour = mode.max_colour;
    drawing.path_colour = mode.max_colour;
    // Whole-number halves: mode 1 gives (160, 100), mode 9 gives (320, 175).
    drawing.last_point = {static_cast<float>(mode.width / 2), static_cast<float>(mode.height / 2)};
    m_changed = true;
}

std::uint8_t Screen::reduce_colour(int colour) const {
    if (colour <= m_mode.max_colour) return static_cast<std::uint8_t>(colour);
    // Masking works because max_colour is 1, 3 or 15, all low bits set. In mode 1, colour 6
    // becomes 6 & 3 = 2 here, and 3 in the other variant.
    if (m_variant == Variant::one) return static_cast<std::uint8_t>(colour & m_mode.max_colour);
    return static_cast<std::uint8_t>(m_mode.max_colour);
}

}  // namespace console::detail
