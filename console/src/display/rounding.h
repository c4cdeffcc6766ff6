// Turning the programs' single-precision arguments into whole pixels and numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace console::detail {

// Coordinates are kept within this distance of the origin. Far beyond the screen nothing is
// drawn anyway, and the bound keeps every product of the clipping arithmetic in range.
inline constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 40;

struct PixelPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// To the nearest whole number, halves to the even neighbour, as the PC rounds.
inline double round_half_even(double value) {
    double nearest = std::round(value);  // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5) nearest = 2.0 * std::round(value / 2.0);
    return nearest;
}

// nullopt for a value that is not a number.
inline std::optional<std::int64_t> round_coordinate(double value) {
    if (std::isnan(value)) return std::nullopt;
    double limit = static_cast<double>(kCoordinateLimit);
    return static_cast<std::int64_t>(round_half_even(std::fmax(-limit, std::fmin(limit, value))));
}

// The rounded value if it lies in lo..hi, else nullopt.
inline std::optional<int> round_in_range(double value, int lo, int hi) {
    if (!(value >= lo - 0.5 && value <= hi + 0.5)) return std::nullopt;  // NaN fails too
    double whole = round_half_even(value);
    if (whole < lo || whole > hi) return std::nullopt;
    return static_cast<int>(whole);
}

}  // namespace console::detail
