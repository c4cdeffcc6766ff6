// Drawing on a graphics-mode Screen. Every primitive clips to the screen in one place and
// costs only what lies on the screen, however far off it its coordinates are. Colours are
// colour numbers of the mode, already reduced (Screen::reduce_colour).
#pragma once

#include "display/rounding.h"
#include "display/screen.h"

#include <cstdint>
#include <optional>

namespace console::detail {

// One pixel per step along the longer axis, both ends included; at each step the other
// coordinate is the ideal one rounded (halves up). Only the steps that land on the screen
// are walked, and they are the same pixels as those of the unclipped line.
void draw_line(Screen& screen, PixelPoint from, PixelPoint to, std::uint8_t colour);

void draw_box(Screen& screen, PixelPoint corner1, PixelPoint corner2, std::uint8_t colour);
void fill_box(Screen& screen, PixelPoint corner1, PixelPoint corner2, std::uint8_t colour);

struct Radii {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The radii of draw_circle: aspect < 1 flattens the y radius (r * aspect), aspect >= 1 the
// x radius (r / aspect); both rounded. radius and aspect are not negative.
Radii ellipse_radii(double radius, double aspect);

// An arc from start to end (radians, 0..2*pi), counter-clockwise; angle 0 points right and
// positive angles go up the screen.
struct Arc {
    double start = 0;
    double end = 0;
};

// The outline of the ellipse, or only the arc.
void draw_ellipse(Screen& screen, PixelPoint centre, Radii radii, std::uint8_t colour,
                  std::optional<Arc> arc = std::nullopt);

// The pixel of the ellipse outline at the given angle.
PixelPoint ellipse_point(PixelPoint centre, Radii radii, double angle);

// Paints every pixel reachable from start through horizontal and vertical neighbours that
// does not have the border colour. Scanline fill with an explicit stack: no recursion, and
// each pixel is visited once even where it already has the paint colour.
void flood_fill(Screen& screen, PixelPoint start, std::uint8_t paint, std::uint8_t border);

}  // namespace console::detail
