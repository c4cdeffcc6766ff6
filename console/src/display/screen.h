// The display state of one program: the mode, its indexed framebuffer or text cells, the
// mode 1 colours and the graphics cursor. Drawing code writes here; the presenter turns it into
// a picture (render.h) whenever it changed.
#pragma once

#include <console/console.h>

#include <cstdint>
#include <vector>

namespace console::detail {

struct ModeInfo {
    int number = 0;
    bool text = true;
    int width = 0;  // pixels (graphics modes)
    int height = 0;
    int max_colour = 15;
    int columns = 80;  // text grid
    int rows = 25;
    int cell_width = 8;
    int cell_height = 16;  // 8 in modes 1, 2, 8; 14 in mode 9; 16 for the text screen
    float default_aspect = 1;
};

// The table of modes, with the default aspect of the given variant; nullptr for a mode
// number not in it.
const ModeInfo* find_mode(int number, Variant variant);

// What drawing leaves for the next drawing besides the pixels: the graphics cursor, and the
// colour of text in the graphics modes and the colour and scale of paths.
struct DrawingState {
    int graphics_text_colour = 0;
    int path_colour = 0;
    int path_scale = 4;  // 1..255, kept across mode changes
    Point last_point{};
};

struct TextCell {
    std::uint8_t ch = ' ';
    std::uint8_t attribute = 0x07;  // PC attribute: blink, background 0..7, foreground 0..15
    bool operator==(const TextCell&) const = default;
};

class Screen {
public:
    explicit Screen(Variant variant);

    const ModeInfo& mode() const { return m_mode; }
    int colour_switch() const { return m_colour_switch; }

    // Sets the mode: clears the pixels and cells and resets the mode 1 colours, the border,
    // the graphics colours and last_point (to the centre). The text cursor and colours are
    // the text code's (reset_text); select_mode (display_ops.h) does both, and only when
    // the mode differs from the current one.
    void change_mode(const ModeInfo& mode, int colour_switch);

    // Graphics modes. set_pixel clips; set_pixel_fast does no clip checking, the caller
    // needs to do that first.
    bool on_screen(int x, int y) const {
        return x >= 0 && y >= 0 && x < m_mode.width && y < m_mode.height;
    }
    std::uint8_t pixel(int x, int y) const { return m_pixels[index(x, y)]; }
    void set_pixel(int x, int y, std::uint8_t colour) {
        if (on_screen(x, y)) set_pixel_fast(x, y, colour);
    }
    void set_pixel_fast(int x, int y, std::uint8_t colour) {
        m_pixels[index(x, y)] = colour;
        m_changed = true;
    }
    std::vector<std::uint8_t>& pixels() {
        m_changed = true;
        return m_pixels;
    }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }

    // The character grid, rows and columns from 0. In text mode it is the screen; in the
    // graphics modes it records the characters written, for screen_char and text dumps.
    // Reading a cell changes nothing; writable_cell marks the screen changed.
    const TextCell& cell(int row, int column) const {
        return m_cells[static_cast<std::size_t>(row * m_mode.columns + column)];
    }
    TextCell& writable_cell(int row, int column) {
        m_changed = true;
        return m_cells[static_cast<std::size_t>(row * m_mode.columns + column)];
    }

    // Colour reduction of the variant for a colour number >= 0: above max_colour, variant 1
    // keeps the bits of max_colour, variant 2 takes max_colour.
    std::uint8_t reduce_colour(int colour) const;

    // Changes that are not pixels or cells (palette, background, border) call this.
    void mark_changed() { m_changed = true; }
    // True once after every change; the presenter presents when it is set.
    bool take_changed() {
        bool was = m_changed;
        m_changed = false;
        return was;
    }

    Variant variant() const { return m_variant; }

    // Mode 1 colours, the border of the text screen.
    int background = 0;  // 0..15
    int palette = 1;     // 0 or 1
    int border = 0;      // 0..15
    // Apart from the pixels, so that it can be kept and put back whole (dosten::Saved).
    DrawingState drawing;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_mode.width) +
               static_cast<std::size_t>(x);
    }

    Variant m_variant;
    ModeInfo m_mode;
    int m_colour_switch = 1;
    std::vector<std::uint8_t> m_pixels;
    std::vector<TextCell> m_cells;
    bool m_changed = true;
};

}  // namespace console::detail
