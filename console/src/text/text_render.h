// The 80x25 text screen as the PC's colour adapter shows it, with the 8x16 glyphs.
#pragma once

namespace console::detail {

class Screen;
struct TextState;
struct Picture;

// 640x400 pixels: each cell's glyph in its foreground colour (0..15) on its background
// (0..7). blink_on is the phase: blinking characters (attribute bit 7) are hidden while it
// is off, and the cursor, when visible, is an underline in the last two glyph rows of its
// cell while it is on. The picture carries the cells, the cursor and the phase beside the
// pixels.
void render_text_screen(const Screen& screen, const TextState& text, bool blink_on, Picture& out);

// The screen in any mode: the text screen as above, a graphics mode as it is. blink_on: the
// phase of blinking characters and of the text cursor.
void render(const Screen& screen, const TextState& text, bool blink_on, Picture& out);

}  // namespace console::detail
