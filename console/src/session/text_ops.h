// The text side of the console for the other areas: colours, writing at the cursor, key
// reads and line input, all on the program's State. The Console methods are built on these;
// the command interpreter writes its output and reads its keys through them too.
#pragma once

#include <console/console.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

struct State;
struct Operation;

// The argument rounded to a whole number (halves to even) if that lies in lo..hi; otherwise
// an illegal function call at `where`.
int whole_in_range(State& state, float value, int lo, int hi, Operation where);

// set_colors in text mode: foreground 0..15, or 16..31 for colour f - 16 blinking;
// background 0..15 (shown modulo 8); border 0..15. Anything else is an illegal function call.
void set_text_colors(State& state, std::optional<float> foreground, std::optional<float> background,
                     std::optional<float> border);

// After a mode change: light grey on black, the cursor at row 1, column 1.
void reset_text(State& state);

// print_text's rule for one byte: the control codes 7, 9..13 and 28..31 are acted on, every
// other byte is shown as its glyph.
void write_char(State& state, std::uint8_t ch);
void write_text(State& state, std::string_view bytes);
// Column 1 of the next row, scrolling as rows 24 and 25 do.
void new_line(State& state);

// read_key: the next key string, or "" when none waits. Ctrl-Break and a used-up key script
// end the program here.
std::string read_key(State& state);
// Blocks, sleeping a clock tick between empty reads, until read_key gives a key string.
std::string wait_key(State& state);

// One line as typed, with input_line's editing keys, then the cursor to the next row.
std::string read_line(State& state);

// input_line with the variant's editing and splitting rules.
std::vector<InputValue> input_line(State& state, std::string_view prompt,
                                   std::span<const ItemKind> items, bool question_mark);

}  // namespace console::detail
