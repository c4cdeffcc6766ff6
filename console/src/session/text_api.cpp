// The Console's text, line-input and key operations.
#include <console/console.h>

#include <cmath>

#include "display/rounding.h"
#include "session/state.h"
#include "session/text_ops.h"
#include "system/errors.h"
#include "text/number_format.h"
#include "text/text_output.h"

namespace console {

namespace {

constexpr int kKeyCount = 10;
constexpr double kSpacesCycle = 256;

// x modulo m, never negative.
double modulo(double x, double m) {
    // fmod keeps the sign of x, so a negative remainder is lifted by m: for -1 and 80 it gives -1,
    // and the result is 79.
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

// A whole number of any size; only NaN and the infinities are refused.
double checked_whole(detail::State& state, float value, detail::Operation where) {
    if (!std::isfinite(value)) detail::fatal_error(state, detail::kIllegalFunctionCall, where);
    return detail::round_half_even(value);
}

// A count of zero or less writes nothing, which tab_to relies on when the cursor already stands at
// its target.
void write_spaces(detail::State& state, int count) {
    for (int i = 0; i < count; ++i) detail::write_glyph(state.screen, state.text, ' ');
}

// The caller must ask for exactly the kind T stands for: std::get throws on another alternative,
// and front() needs at least one value.
template <typename T>
T only_value(std::vector<InputValue> values) {
    return std::get<T>(std::move(values.front()));
}

}  // namespace

void Console::clear_screen() { detail::clear_text_screen(m->screen, m->text); }

void Console::locate(std::optional<float> row, std::optional<float> column, CallSite site) {
    m->call_site = site;
    const detail::ModeInfo& mode = m->screen.mode();
    // Rows and columns count from 1 here. One left out keeps the cursor's present value, which is
    // not checked again.
    const int r =
        row ? detail::whole_in_range(*m, *row, 1, mode.rows, detail::Op::locate) : m->text.row;
    const int c = column ? detail::whole_in_range(*m, *column, 1, mode.columns, detail::Op::locate)
                         : m->text.column;
    m->text.row = r;
    m->text.column = c;
    // Moving the cursor writes no glyph, so the change has to be marked by hand.
    m->screen.mark_changed();
}

void Console::print_text(std::string_view bytes) { detail::write_text(*m, bytes); }

void Console::print_number(float value) { detail::write_text(*m, number_text(value) + " "); }

void Console::print_using(std::string_view format, float value, CallSite site) {
    m->call_site = site;
    // An empty result means the format was refused; fatal_error does not return, so the text below
    // is there to be read.
    const auto text = detail::using_text(format, value);
    if (!text) detail::fatal_error(*m, detail::kIllegalFunctionCall, detail::Op::print_using);
    detail::write_text(*m, *text);
}

void Console::print_newline() { detail::new_line(*m); }

void Console::print_line(std::string_view bytes) {
    print_text(bytes);
    print_newline();
}

void Console::print_spaces(float count, CallSite site) {
    m->call_site = site;
    const double n = checked_whole(*m, count, detail::Op::print_spaces);
    const double columns = m->screen.mode().columns;
    // The order of the two reductions matters. On 80 columns a count of 300 becomes 44 by the
    // first and stays 44, where reducing by 80 alone would give 60. A count of -1 becomes 255 and
    // then 15.
    write_spaces(*m, static_cast<int>(modulo(modulo(n, kSpacesCycle), columns)));
}

void Console::tab_to(float column, CallSite site) {
    m->call_site = site;
    const double n = checked_whole(*m, column, detail::Op::tab_to);
    const int columns = m->screen.mode().columns;
    // Shifting to a zero base and back keeps the target within 1 to columns: on 80 columns, 81
    // gives 1 and 0 gives 80.
    const int target = static_cast<int>(modulo(n - 1, columns)) + 1;
    // Left of the cursor: the rest of the row is written with blanks, which wraps to the next.
    if (target < m->text.column) write_spaces(*m, columns - m->text.column + 1);
    // The column is read afresh, as the blanks above may have moved it. From column 70 of 80 to
    // target 10, 11 blanks fill the row, then 9 more lead from column 1 to 10.
    write_spaces(*m, target - m->text.column);
}

int Console::screen_char(float row, float column, CallSite site) {
    m->call_site = site;
    const detail::ModeInfo& mode = m->screen.mode();
    const int r = detail::whole_in_range(*m, row, 1, mode.rows, detail::Op::screen_char);
    const int c = detail::whole_in_range(*m, column, 1, mode.columns, detail::Op::screen_char);
    // The program counts cells from 1 and the screen from 0, so row 1, column 1 reads cell(0, 0).
    return m->screen.cell(r - 1, c - 1).ch;
}

std::vector<InputValue> Console::input_line(std::string_view prompt,
                                            std::span<const ItemKind> items, bool question_mark) {
    return detail::input_line(*m, prompt, items, question_mark);
}

float Console::input_number(std::string_view prompt) {
    constexpr ItemKind kItems[] = {ItemKind::number};
    // The one item asked for is a number, which matches the float taken out; the two must be
    // changed together.
    return only_value<float>(input_line(prompt, kItems));
}

std::string Console::input_string(std::string_view prompt) {
    constexpr ItemKind kItems[] = {ItemKind::string};
    return only_value<std::string>(input_line(prompt, kItems));
}

std::string Console::read_key() { return detail::read_key(*m); }

std::string Console::wait_key() { return detail::wait_key(*m); }

// The function-key label line is never shown, so there is nothing to turn off.
void Console::hide_key_line() {}

void Console::set_key_text(float key_number, std::string_view text, CallSite site) {
    m->call_site = site;
    // Keys run from 1 to kKeyCount, and the number is checked before the keyboard's texts are
    // touched.
    const int key = detail::whole_in_range(*m, key_number, 1, kKeyCount, detail::Op::set_key_text);
    m->keyboard.set_key_text(key, std::string{text});
}

}  // namespace console
