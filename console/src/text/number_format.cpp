/*
 * Turns single-precision numbers into text, either in the shortest form of up to seven digits or
 * fitted into a field of '#' signs. number_text puts a sign or a space before what
 * unsigned_number_text gives for the magnitude; that prints whole numbers below ten million in
 * full and leaves the others to rounded_text. using_text rounds to a whole number first.
 */
#include "text/number_format.h"

#include <console/console.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace console::detail {
namespace {

constexpr int kSignificantDigits = 7;
constexpr float kFirstEightDigitNumber = 10000000.0f;

std::string whole_text(double magnitude) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    return buffer;
}

// Seven significant digits: fixed notation while it needs no more than seven digit places,
// otherwise one digit, the point, the rest and a two-digit exponent.
std::string rounded_text(double magnitude) {
    char buffer[32];
    // The printed form is used for both digits and exponent, so a carry from rounding is already
    // in both. The digits are buffer[0] and the six after the point.
    std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, magnitude);
    std::string digits{buffer[0]};
    digits.append(buffer + 2, kSignificantDigits - 1);
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size());

    if (exponent >= 0 && exponent < kSignificantDigits) {
        // Puts back zeros stripped above: a value just over 10 that rounds to 1.000000e+01 leaves
        // "1" and becomes "10".
        if (count <= exponent + 1)
            return digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
        return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    // Zeros after the point count as places: .001234 needs 2 + 4 = 6 and stays fixed, but
    // 0.0001234567 needs 3 + 7 = 10 and becomes 1.234567E-04.
    if (exponent < 0 && -exponent - 1 + count <= kSignificantDigits) {
        return "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    std::string out = digits.substr(0, 1);
    if (count > 1) out += "." + digits.substr(1);
    std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + buffer;
}

}  // namespace

std::string unsigned_number_text(float magnitude) {
    if (std::isnan(magnitude)) return "NaN";
    if (std::isinf(magnitude)) return "Inf";
    const double value = magnitude;
    if (value < kFirstEightDigitNumber && value == std::trunc(value)) return whole_text(value);
    return rounded_text(value);
}

// Only the first run of '#' is the field; later ones are copied as text. A number wider than the
// field is kept whole behind a '%', so 123 in "##" gives "%123".
std::optional<std::string> using_text(std::string_view format, float value) {
    const auto first = format.find('#');
    if (first == std::string_view::npos) return std::nullopt;
    auto last = format.find_first_not_of('#', first);
    if (last == std::string_view::npos) last = format.size();
    const std::size_t width = last - first;

    std::string number = std::isfinite(value)
                             ? whole_text(std::nearbyint(static_cast<double>(value)))
                             : unsigned_number_text(value);
    // A value such as -0.4 rounds to negative zero, which prints with its sign.
    if (number == "-0") number = "0";
    if (number.size() > width) {
        number = "%" + number;
    } else {
        number.insert(0, width - number.size(), ' ');
    }
    return std::string{format.substr(0, first)} + number + std::string{format.substr(last)};
}

}  // namespace console::detail

namespace console {

std::string number_text(float value) {
    // NaN compares false with 0, so its sign has to be read from the sign bit.
    const bool negative = value < 0 || (std::isnan(value) && std::signbit(value));
    return (negative ? "-" : " ") + detail::unsigned_number_text(std::fabs(value));
}

}  // namespace console
