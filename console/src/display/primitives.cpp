#include "display/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace console::detail {
namespace {

using Wide = __int128;  // the clipping products of two coordinates

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Floor of a / b for b > 0.
Wide floor_div(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// The smallest t in lo..hi for which pred holds, pred being false then true; hi + 1 if none.
template <class Pred>
std::int64_t first_true(std::int64_t lo, std::int64_t hi, Pred pred) {
    std::int64_t end = hi + 1;
    while (lo < end) {
        std::int64_t mid = lo + (end - lo) / 2;
        if (pred(mid)) {
            end = mid;
        } else {
            lo = mid + 1;
        }
    }
    return end;
}

// A line walked along its major axis u: step t (0..n) is at u0 + u_step * t, and at the
// minor coordinate v0 + round(dv * t / n).
struct LineWalk {
    bool x_major;
    std::int64_t u0, v0, u_step, dv, n;

    std::int64_t v_at(std::int64_t t) const {
        return v0 + static_cast<std::int64_t>(floor_div(Wide{2} * dv * t + n, Wide{2} * n));
    }
};

LineWalk make_walk(PixelPoint from, PixelPoint to) {
    std::int64_t dx = to.x - from.x;
    std::int64_t dy = to.y - from.y;
    bool x_major = std::abs(dx) >= std::abs(dy);
    std::int64_t du = x_major ? dx : dy;
    return {x_major,         x_major ? from.x : from.y, x_major ? from.y : from.x,
            du < 0 ? -1 : 1, x_major ? dy : dx,         std::abs(du)};
}

// The steps whose u coordinate lies in 0..u_size-1.
std::pair<std::int64_t, std::int64_t> u_range(const LineWalk& w, std::int64_t u_size) {
    std::int64_t lo = w.u_step > 0 ? -w.u0 : w.u0 - (u_size - 1);
    std::int64_t hi = w.u_step > 0 ? u_size - 1 - w.u0 : w.u0;
    return {std::max<std::int64_t>(lo, 0), std::min(hi, w.n)};
}

// Narrows lo..hi to the steps whose v coordinate lies in 0..v_size-1; v is monotonic in t.
std::pair<std::int64_t, std::int64_t> v_range(const LineWalk& w, std::int64_t v_size,
                                              std::int64_t lo, std::int64_t hi) {
    if (w.dv >= 0) {
        return {first_true(lo, hi, [&](std::int64_t t) { return w.v_at(t) >= 0; }),
                first_true(lo, hi, [&](std::int64_t t) { return w.v_at(t) >= v_size; }) - 1};
    }
    return {first_true(lo, hi, [&](std::int64_t t) { return w.v_at(t) < v_size; }),
            first_true(lo, hi, [&](std::int64_t t) { return w.v_at(t) < 0; }) - 1};
}

void plot(Screen& screen, PixelPoint p, std::uint8_t colour) {
    if (p.x >= 0 && p.y >= 0 && p.x < screen.mode().width && p.y < screen.mode().height) {
        screen.set_pixel_fast(static_cast<int>(p.x), static_cast<int>(p.y), colour);
    }
}

// The parametric angle of a pixel relative to the centre, in 0..2*pi.
double angle_of(PixelPoint centre, Radii radii, std::int64_t px, std::int64_t py) {
    double dx = static_cast<double>(px - centre.x);
    double dy = static_cast<double>(centre.y - py);
    double angle = radii.x > 0 && radii.y > 0 ? std::atan2(dy * static_cast<double>(radii.x),
                                                           dx * static_cast<double>(radii.y))
                                              : std::atan2(dy, dx);
    return angle < 0 ? angle + kTwoPi : angle;
}

bool in_arc(double angle, const Arc& arc) {
    if (arc.start <= arc.end) {
        return (angle >= arc.start && angle <= arc.end) || angle + kTwoPi <= arc.end;
    }
    return angle >= arc.start || angle <= arc.end;
}

// The distance along the other axis of the outline at `along` from the centre: for an
// ellipse of semi-axes a (this axis) and b (the other), b * sqrt(1 - (along / a)^2).
std::int64_t outline_offset(std::int64_t along, std::int64_t a, std::int64_t b) {
    if (a == 0) return b;
    double ratio = static_cast<double>(along) / static_cast<double>(a);
    return static_cast<std::int64_t>(
        round_half_even(static_cast<double>(b) * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))));
}

// How far from the centre, along an axis of semi-axis a, the outline's slope stays below 1.
std::int64_t flat_extent(std::int64_t a, std::int64_t b) {
    if (a == 0) return 0;
    double fa = static_cast<double>(a);
    double fb = static_cast<double>(b);
    double extent = fa * fa / std::sqrt(fa * fa + fb * fb);
    return std::min(a, static_cast<std::int64_t>(std::ceil(extent)));
}

}  // namespace

void draw_line(Screen& screen, PixelPoint from, PixelPoint to, std::uint8_t colour) {
    LineWalk w = make_walk(from, to);
    if (w.n == 0) {
        plot(screen, from, colour);
        return;
    }
    std::int64_t u_size = w.x_major ? screen.mode().width : screen.mode().height;
    std::int64_t v_size = w.x_major ? screen.mode().height : screen.mode().width;
    auto [lo, hi] = u_range(w, u_size);
    if (lo > hi) return;
    std::tie(lo, hi) = v_range(w, v_size, lo, hi);
    for (std::int64_t t = lo; t <= hi; ++t) {
        std::int64_t u = w.u0 + w.u_step * t;
        std::int64_t v = w.v_at(t);
        plot(screen, w.x_major ? PixelPoint{u, v} : PixelPoint{v, u}, colour);
    }
}

void draw_box(Screen& screen, PixelPoint corner1, PixelPoint corner2, std::uint8_t colour) {
    PixelPoint corner3{corner2.x, corner1.y};
    PixelPoint corner4{corner1.x, corner2.y};
    draw_line(screen, corner1, corner3, colour);
    draw_line(screen, corner3, corner2, colour);
    draw_line(screen, corner2, corner4, colour);
    draw_line(screen, corner4, corner1, colour);
}

void fill_box(Screen& screen, PixelPoint corner1, PixelPoint corner2, std::uint8_t colour) {
    std::int64_t left = std::max<std::int64_t>(std::min(corner1.x, corner2.x), 0);
    std::int64_t right =
        std::min<std::int64_t>(std::max(corner1.x, corner2.x), screen.mode().width - 1);
    std::int64_t top = std::max<std::int64_t>(std::min(corner1.y, corner2.y), 0);
    std::int64_t bottom =
        std::min<std::int64_t>(std::max(corner1.y, corner2.y), screen.mode().height - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            screen.set_pixel_fast(static_cast<int>(x), static_cast<int>(y), colour);
        }
    }
}

Radii ellipse_radii(double radius, double aspect) {
    double rx = aspect < 1 ? radius : radius / aspect;
    double ry = aspect < 1 ? radius * aspect : radius;
    return {round_coordinate(rx).value_or(0), round_coordinate(ry).value_or(0)};
}

PixelPoint ellipse_point(PixelPoint centre, Radii radii, double angle) {
    double dx = static_cast<double>(radii.x) * std::cos(angle);
    double dy = static_cast<double>(radii.y) * std::sin(angle);
    return {centre.x + static_cast<std::int64_t>(round_half_even(dx)),
            centre.y - static_cast<std::int64_t>(round_half_even(dy))};
}

// The outline in two halves: the columns where it is flatter than 45 degrees, one pixel
// above and below the centre each, and the rows where it is steeper, one pixel left and
// right each. Only the columns and rows of the screen are walked.
void draw_ellipse(Screen& screen, PixelPoint centre, Radii radii, std::uint8_t colour,
                  std::optional<Arc> arc) {
    auto put = [&](std::int64_t x, std::int64_t y) {
        if (!arc || in_arc(angle_of(centre, radii, x, y), *arc)) plot(screen, {x, y}, colour);
    };
    std::int64_t x_extent = flat_extent(radii.x, radii.y);
    std::int64_t x_first = std::max<std::int64_t>(centre.x - x_extent, 0);
    std::int64_t x_last = std::min<std::int64_t>(centre.x + x_extent, screen.mode().width - 1);
    for (std::int64_t x = x_first; x <= x_last; ++x) {
        std::int64_t dy = outline_offset(std::abs(x - centre.x), radii.x, radii.y);
        put(x, centre.y - dy);
        put(x, centre.y + dy);
    }
    std::int64_t y_extent = flat_extent(radii.y, radii.x);
    std::int64_t y_first = std::max<std::int64_t>(centre.y - y_extent, 0);
    std::int64_t y_last = std::min<std::int64_t>(centre.y + y_extent, screen.mode().height - 1);
    for (std::int64_t y = y_first; y <= y_last; ++y) {
        std::int64_t dx = outline_offset(std::abs(y - centre.y), radii.y, radii.x);
        put(centre.x - dx, y);
        put(centre.x + dx, y);
    }
    if (arc) {
        plot(screen, ellipse_point(centre, radii, arc->start), colour);
        plot(screen, ellipse_point(centre, radii, arc->end), colour);
    }
}

void flood_fill(Screen& screen, PixelPoint start, std::uint8_t paint, std::uint8_t border) {
    const int width = screen.mode().width;
    const int height = screen.mode().height;
    if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height) return;
    std::vector<bool> visited(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto open = [&](int x, int y) {
        return !visited[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)] &&
               screen.pixel(x, y) != border;
    };
    std::vector<std::pair<int, int>> seeds{{static_cast<int>(start.x), static_cast<int>(start.y)}};
    while (!seeds.empty()) {
        auto [x, y] = seeds.back();
        seeds.pop_back();
        if (!open(x, y)) continue;
        int left = x;
        int right = x;
        while (left > 0 && open(left - 1, y)) --left;
        while (right < width - 1 && open(right + 1, y)) ++right;
        for (int i = left; i <= right; ++i) {
            visited[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(i)] = true;
            screen.set_pixel_fast(i, y, paint);
        }
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            for (int i = left; i <= right; ++i) {
                if (open(i, ny) && (i == left || !open(i - 1, ny))) seeds.emplace_back(i, ny);
            }
        }
    }
}

}  // namespace console::detail
