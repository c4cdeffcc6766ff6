/*
 * Edits a line key by key and cuts the finished line into number and string items. Both splitters
 * walk the line with one position that read_item moves past what it used, and differ in what they
 * do with the rest: split_items carries on with whatever it finds, while parse_items_strict gives
 * up at the first thing out of place. Numbers go through read_number_prefix, which reports how
 * many characters it took.
 */
#include "text/line_input.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "text/keyboard.h"

namespace console::detail {

namespace {

constexpr char kEnter = '\r';
constexpr char kEsc = '\x1b';
constexpr char kBackspace = '\b';

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_blanks(std::string_view line, std::size_t pos) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    return pos;
}

std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

// The string item at `pos`: a quoted text up to its closing quote, or the text up to the next
// comma. Moves `pos` past it.
std::string read_string_item(std::string_view line, std::size_t& pos) {
    if (pos < line.size() && line[pos] == '"') {
        // Commas and blanks between the quotes belong to the text. Without a closing quote the
        // item runs to the end of the line.
        const auto close = line.find('"', pos + 1);
        const auto end = close == std::string_view::npos ? line.size() : close;
        std::string text{line.substr(pos + 1, end - pos - 1)};
        pos = close == std::string_view::npos ? line.size() : close + 1;
        return text;
    }
    // find gives npos when no comma is left, and min turns that into the end of the line. The
    // comma itself stays for the caller to check.
    const auto comma = std::min(line.find(',', pos), line.size());
    std::string text{trim_trailing_blanks(line.substr(pos, comma - pos))};
    pos = comma;
    return text;
}

InputValue read_item(ItemKind kind, std::string_view line, std::size_t& pos) {
    if (kind == ItemKind::string) return read_string_item(line, pos);
    // A text that starts no number has length 0, so pos stays put and the value is 0. pos may
    // equal the line's size, where substr gives an empty text.
    const auto number = read_number_prefix(line.substr(pos));
    pos += number.length;
    return number.value;
}

InputValue empty_value(ItemKind kind) {
    if (kind == ItemKind::string) return std::string{};
    return 0.0f;
}

}  // namespace

LineEditor::Edit LineEditor::apply(std::string_view key) {
    const bool backspace = key == std::string_view{&kBackspace, 1};
    const bool left = key == keys::left;
    if (backspace || left) {
        if (m_text.empty()) return {};
        m_text.pop_back();
        return {Edit::erased, 1};
    }
    // Extended keys are two characters long, so those other than the left arrow end here.
    if (key.size() != 1) return {};
    const char c = key[0];
    if (c == kEnter) return {Edit::finished};
    if (c == kEsc) {
        const auto count = m_text.size();
        m_text.clear();
        return count == 0 ? Edit{} : Edit{Edit::erased, count};
    }
    if (c < 32 || c > 126 || m_text.size() >= kMaxLineLength) return {};
    m_text.push_back(c);
    return {Edit::appended};
}

NumberPrefix read_number_prefix(std::string_view text) {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const auto int_end = skip_digits(text, pos);
    auto end = int_end;
    if (end < text.size() && text[end] == '.') end = skip_digits(text, end + 1);
    // The point is not counted as a digit: "." gives 1 - 0 - 1 = 0 and is refused, while "-.5"
    // gives 3 - 1 - 1 = 1 and passes.
    if (end - pos - (end > int_end ? 1 : 0) == 0) return {};  // no digit at all

    std::string number{text.substr(0, end)};
    if (end < text.size() && std::string_view{"EeDd"}.find(text[end]) != std::string_view::npos) {
        auto exp = end + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
        const auto exp_end = skip_digits(text, exp);
        // The letter is rewritten as "e" because strtod does not know D as an exponent: "1.5D2"
        // becomes "1.5e2", 150. An exponent without digits is still taken but changes nothing, so
        // "5E+" is 5 with length 3.
        if (exp_end > exp) number += "e" + std::string{text.substr(end + 1, exp_end - end - 1)};
        end = exp_end;
    }
    // Too large for a single: the largest one, as the PC's overflow gives.
    const double value = std::strtod(number.c_str(), nullptr);
    // Limited while still a double, so that 1E39 becomes FLT_MAX and not infinity in the cast.
    const double limited = std::fmin(std::fmax(value, -static_cast<double>(FLT_MAX)), FLT_MAX);
    return {static_cast<float>(limited), end};
}

// For two numbers, "12abc,5" gives 12 and 0: the second item starts at "abc", takes nothing, and
// the rest is dropped. "5,,7" for three numbers gives 5, 0 and 7.
std::vector<InputValue> split_items(std::string_view line, std::span<const ItemKind> items) {
    std::vector<InputValue> values;
    std::size_t pos = 0;
    for (const ItemKind kind : items) {
        pos = skip_blanks(line, pos);
        if (pos >= line.size()) {
            values.push_back(empty_value(kind));
            continue;
        }
        values.push_back(read_item(kind, line, pos));
        pos = skip_blanks(line, pos);
        if (pos < line.size() && line[pos] == ',') ++pos;
    }
    return values;
}

// Checks only what stands between and after the items, which is enough to catch bad numbers:
// "12abc" stops at "a", where a comma or the end must be. An item left empty passes as 0 or an
// empty text.
std::optional<std::vector<InputValue>> parse_items_strict(std::string_view line,
                                                          std::span<const ItemKind> items) {
    std::vector<InputValue> values;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        pos = skip_blanks(line, pos);
        values.push_back(read_item(items[i], line, pos));
        pos = skip_blanks(line, pos);
        const bool last = i + 1 == items.size();
        if (last) {
            if (pos != line.size()) return std::nullopt;
        } else {
            if (pos >= line.size() || line[pos] != ',') return std::nullopt;
            ++pos;
        }
    }
    return values;
}

}  // namespace console::detail
