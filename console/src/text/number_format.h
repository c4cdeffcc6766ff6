// The PC's standard number format and the "##" fields of print_using.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console::detail {

// The digits of number_text without the sign place: whole numbers of up to 7 digits exactly,
// everything else rounded to 7 significant digits ("1.5", ".25", "1.234568E+08").
std::string unsigned_number_text(float magnitude);

// The text print_using writes for the value: the format's literal characters with its run of
// "#" replaced by the value right-aligned in that many places ("%" and the whole value when
// it is too wide). Nothing when the format has no "#" field.
std::optional<std::string> using_text(std::string_view format, float value);

}  // namespace console::detail
