// The pieces of input_line that need no screen: the line editor's rules and the splitting of
// an entered line into number and string items.
#pragma once

#include <console/console.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

inline constexpr std::size_t kMaxLineLength = 255;

// The editing keys: printable characters 32..126 are appended while the line is shorter than
// 255 characters, Backspace and the left arrow remove the last one, Esc removes them all,
// Enter ends the entry; every other key is ignored.
class LineEditor {
public:
    struct Edit {
        enum Kind { ignored, appended, erased, finished } kind = ignored;
        std::size_t erased_count = 0;  // characters to take off the screen
    };

    Edit apply(std::string_view key);
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// The numeric text at the start of `text` (sign, digits, point, exponent): its value and how
// many characters it takes; length 0 (and value 0) when the text does not start a number.
struct NumberPrefix {
    float value = 0;
    std::size_t length = 0;
};
NumberPrefix read_number_prefix(std::string_view text);

// Variant 1: takes whatever was typed. Items missing at the end are 0 or empty; text after
// the last item is ignored.
std::vector<InputValue> split_items(std::string_view line, std::span<const ItemKind> items);

// Variant 2: the items separated by commas, or nothing when the entry does not fit them
// (text where a number belongs, too few commas, more text after the last item).
std::optional<std::vector<InputValue>> parse_items_strict(std::string_view line,
                                                          std::span<const ItemKind> items);

}  // namespace console::detail
