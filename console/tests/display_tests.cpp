/*
 * Checks the drawing layer by drawing on a Screen and reading its pixels back. Tests get a screen
 * from screen_in, call the line, box, ellipse, fill or block functions on it, and compare the set
 * of non-zero pixels that lit collects with a set worked out by hand or by a second drawing.
 * Colour 0 counts as unpainted, so the drawings use other colours, and a test that cares which
 * colour landed reads that pixel as well. Mode 1 with 320 by 200 pixels is the usual canvas; mode
 * 9 with 640 by 350 serves where a larger one is needed.
 */
#include "display/blocks.h"
#include "display/primitives.h"
#include "display/rounding.h"
#include "display/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace console::detail {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The mode number must be one that find_mode knows for the variant, because the result is
// dereferenced without a check. Variant one is the default since the drawing tests do not depend
// on the variant.
Screen screen_in(int mode, Variant variant = Variant::one) {
    Screen screen(variant);
    screen.change_mode(*find_mode(mode, variant), 1);
    return screen;
}

// Every pixel that is not colour 0.
Pixels lit(const Screen& screen) {
    // Pairs hold x first, then y. As a set, the result ignores the order of drawing and counts a
    // pixel painted twice once, so comparing two sets compares shapes and not colours.
    Pixels out;
    for (int y = 0; y < screen.mode().height; ++y) {
        for (int x = 0; x < screen.mode().width; ++x) {
            if (screen.pixel(x, y) != 0) out.emplace(x, y);
        }
    }
    return out;
}

// --- Modes and colours -------------------------------------------------------------------

TEST(Modes, TableOfBothVariants) {
    struct Row {
        int mode, width, height, max_colour, columns, cell_height;
        float aspect_one, aspect_two;
    };
    // For variant one the aspects of modes 1, 2 and 8 equal height / width * 4 / 3: 200 / 320 * 4
    // / 3 = 5/6 and 200 / 640 * 4 / 3 = 5/12. Mode 9 would give 0.729 and is tabled as 0.73.
    // Variant two holds its aspects in 256ths, so 5/6 becomes 214/256, about 0.836.
    for (const auto& r : {Row{1, 320, 200, 3, 40, 8, 5.0f / 6, 214.0f / 256},
                          Row{2, 640, 200, 1, 80, 8, 5.0f / 12, 107.0f / 256},
                          Row{8, 640, 200, 15, 80, 8, 5.0f / 12, 107.0f / 256},
                          Row{9, 640, 350, 15, 80, 14, 0.73f, 187.0f / 256}}) {
        for (Variant v : {Variant::one, Variant::two}) {
            const ModeInfo* m = find_mode(r.mode, v);
            // An assertion that ends the test, because the lines after it dereference the pointer.
            ASSERT_NE(m, nullptr) << r.mode;
            EXPECT_FALSE(m->text);
            EXPECT_EQ(m->width, r.width);
            EXPECT_EQ(m->height, r.height);
            EXPECT_EQ(m->max_colour, r.max_colour);
            EXPECT_EQ(m->columns, r.columns);
            // The 25 rows fill the height exactly: 25 * 8 = 200 and 25 * 14 = 350.
            EXPECT_EQ(m->rows, 25);
            EXPECT_EQ(m->cell_height, r.cell_height);
            EXPECT_FLOAT_EQ(m->default_aspect, v == Variant::one ? r.aspect_one : r.aspect_two);
        }
    }
    const ModeInfo* text = find_mode(0, Variant::one);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text);
    EXPECT_EQ(text->columns, 80);
    EXPECT_EQ(text->cell_height, 16);
    // Numbers below, between and above the known modes give a null pointer and not a nearby mode.
    for (int missing : {-1, 3, 4, 7, 10, 13}) EXPECT_EQ(find_mode(missing, Variant::one), nullptr);
}

// A screen can be used straight after construction, before a call of change_mode. The loops visit
// the full 25 by 80 cells.
TEST(Modes, StartIsTheBlankColourTextScreen) {
    Screen screen(Variant::one);
    EXPECT_EQ(screen.mode().number, 0);
    EXPECT_EQ(screen.colour_switch(), 1);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(screen.cell(row, column).ch, ' ');
            EXPECT_EQ(screen.cell(row, column).attribute, 0x07);
        }
    }
}

// The values set beforehand differ from the ones expected after the change, so a reset that is
// left out shows up: palette 0 against 1, background 4 against 0, path colour 1 against 15.
TEST(Modes, ChangeClearsAndResets) {
    Screen screen = screen_in(1);
    screen.set_pixel(5, 5, 2);
    screen.palette = 0;
    screen.background = 4;
    screen.drawing.path_colour = 1;
    screen.drawing.path_scale = 8;
    screen.change_mode(*find_mode(9, Variant::one), 1);
    EXPECT_TRUE(lit(screen).empty());
    EXPECT_EQ(screen.palette, 1);
    EXPECT_EQ(screen.background, 0);
    // Both drawing colours start at the new mode's highest colour, which is 15 in mode 9.
    EXPECT_EQ(screen.drawing.path_colour, 15);
    EXPECT_EQ(screen.drawing.graphics_text_colour, 15);
    EXPECT_EQ(screen.drawing.path_scale, 8);  // the scale belongs to the program, not the mode
    // The last point returns to the middle of the new mode: 640 / 2 = 320 and 350 / 2 = 175.
    EXPECT_EQ(screen.drawing.last_point.x, 320);
    EXPECT_EQ(screen.drawing.last_point.y, 175);
}

// Variant one wraps a colour round the number of colours, variant two holds it at the highest. In
// mode 1 with its four colours, 50 becomes 50 % 4 = 2 for variant one, while 100 becomes 3 for
// variant two. In mode 9, 17 gives 1 and 15.
TEST(Colours, ReductionPerVariant) {
    struct Case {
        Variant variant;
        int mode, colour, want;
    };
    for (const auto& c :
         {Case{Variant::one, 1, 3, 3}, Case{Variant::one, 1, 4, 0}, Case{Variant::one, 1, 5, 1},
          Case{Variant::one, 1, 6, 2}, Case{Variant::one, 1, 7, 3}, Case{Variant::one, 1, 50, 2},
          Case{Variant::one, 2, 2, 0}, Case{Variant::one, 2, 3, 1}, Case{Variant::one, 9, 17, 1},
          Case{Variant::two, 1, 100, 3}, Case{Variant::two, 1, 2, 2}, Case{Variant::two, 2, 4, 1},
          Case{Variant::two, 9, 17, 15}}) {
        EXPECT_EQ(screen_in(c.mode, c.variant).reduce_colour(c.colour), c.want)
            << "variant " << static_cast<int>(c.variant) << " mode " << c.mode << " colour "
            << c.colour;
    }
}

// Ties go to the even neighbour, unlike std::round, which would turn 2.5 into 3. The result for
// -0.5 may be negative zero, which compares equal to 0.0.
TEST(Rounding, HalvesGoToEven) {
    // clang-format off
    for (const auto& [in, want] : {std::pair{0.5, 0.0}, {1.5, 2.0}, {2.5, 2.0}, {3.5, 4.0},
                                   {-0.5, 0.0}, {-1.5, -2.0}, {-2.5, -2.0}, {2.49, 2.0},
                                   {2.51, 3.0}, {-7.2, -7.0}}) {
        // clang-format on
        EXPECT_EQ(round_half_even(in), want) << in;
    }
    // Values too large for a coordinate are held at the limit with their sign kept; only NaN,
    // which has no nearest coordinate, gives no value.
    EXPECT_EQ(round_coordinate(1e30), kCoordinateLimit);
    EXPECT_EQ(round_coordinate(-1e30), -kCoordinateLimit);
    EXPECT_EQ(round_coordinate(std::nan("")), std::nullopt);
    // The range is tested after rounding, so a value slightly outside can still be accepted: -0.5
    // rounds to 0 and passes, -0.51 rounds to -1 and is refused.
    EXPECT_EQ(round_in_range(2.5, 0, 3), 2);
    EXPECT_EQ(round_in_range(3.5, 0, 3), std::nullopt);  // rounds to 4
    EXPECT_EQ(round_in_range(-0.5, 0, 3), 0);
    EXPECT_EQ(round_in_range(-0.51, 0, 3), std::nullopt);
    EXPECT_EQ(round_in_range(std::nan(""), 0, 3), std::nullopt);
}

// --- Lines and boxes ---------------------------------------------------------------------

TEST(Lines, CoverBothEndsOnePixelPerStep) {
    struct Case {
        PixelPoint from, to;
        Pixels want;
    };
    // A line has max(|dx|, |dy|) + 1 pixels, one per step along its longer direction. From (0,0)
    // to (4,2) the exact rows at x = 1 and x = 3 are 0.5 and 1.5, and both ties go to the larger
    // row, giving 1 and 2. The steep case steps along y: at y = 1 the exact x is 9.67, which gives
    // 10.
    for (const auto& c :
         {Case{{5, 5}, {5, 5}, {{5, 5}}}, Case{{2, 3}, {5, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
          Case{{7, 4}, {7, 1}, {{7, 1}, {7, 2}, {7, 3}, {7, 4}}},
          Case{{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
          Case{{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
          Case{{10, 0}, {8, 6}, {{10, 0}, {10, 1}, {9, 2}, {9, 3}, {9, 4}, {8, 5}, {8, 6}}}}) {
        Screen screen = screen_in(1);
        draw_line(screen, c.from, c.to, 1);
        EXPECT_EQ(lit(screen), c.want)
            << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

// The visible part of a clipped line is pixel for pixel the same as that part of the whole
// line: the same line is drawn again, moved so that all of it fits on the larger screen.
TEST(Lines, ClippedPartMatchesTheWholeLine) {
    // The shift brings the end points of each case onto the 640 by 350 screen. The extremes still
    // fit: x = -209 becomes 1, y = -90 becomes 0 and y = 259 becomes 349. A new case has to keep
    // to these bounds.
    const PixelPoint shift{210, 90};
    struct Case {
        PixelPoint from, to;
    };
    for (const auto& c : {Case{{-200, -80}, {400, 220}}, Case{{400, 220}, {-200, -80}},
                          Case{{-150, 250}, {330, -40}}, Case{{100, -90}, {130, 259}},
                          Case{{330, 150}, {-209, 149}}, Case{{-30, -89}, {200, 259}}}) {
        Screen small = screen_in(1);
        Screen large = screen_in(9);
        draw_line(small, c.from, c.to, 3);
        draw_line(large, {c.from.x + shift.x, c.from.y + shift.y},
                  {c.to.x + shift.x, c.to.y + shift.y}, 3);
        // Makes sure the reference line really is whole. The first case spans 600 columns and 300
        // rows, so it must have 601 pixels; fewer would mean that the large screen clipped it too.
        ASSERT_EQ(lit(large).size(),
                  static_cast<std::size_t>(
                      std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y)) + 1));
        // The reference pixels are moved back by the shift, and those outside 320 by 200 are
        // dropped. What is left is what the small screen should show.
        Pixels want;
        for (auto [x, y] : lit(large)) {
            int sx = x - static_cast<int>(shift.x);
            int sy = y - static_cast<int>(shift.y);
            if (sx >= 0 && sy >= 0 && sx < 320 && sy < 200) want.emplace(sx, sy);
        }
        // Without this a line that misses the small screen would pass by comparing two empty sets.
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(lit(small), want)
            << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

// No time is measured, but walking the first line pixel by pixel would take 2 * kCoordinateLimit +
// 1 steps, so the line has to be cut to the screen before it is stepped.
TEST(Lines, FarOffTheScreenCostOnlyTheVisiblePart) {
    Screen screen = screen_in(1);
    draw_line(screen, {-kCoordinateLimit, 50}, {kCoordinateLimit, 50}, 1);
    Pixels row;
    for (int x = 0; x < 320; ++x) row.emplace(x, 50);
    EXPECT_EQ(lit(screen), row);

    // On the line x = y the 200 rows run out before the 320 columns do, so the visible part goes
    // from (0,0) to (199,199).
    Screen diagonal = screen_in(1);
    draw_line(diagonal, {-kCoordinateLimit, -kCoordinateLimit},
              {kCoordinateLimit, kCoordinateLimit}, 1);
    EXPECT_EQ(lit(diagonal).size(), 200u);
    EXPECT_EQ(diagonal.pixel(0, 0), 1);
    EXPECT_EQ(diagonal.pixel(199, 199), 1);

    // The first line stays above row 0 from end to end, the second stays to the right of column
    // 319.
    Screen missed = screen_in(1);
    draw_line(missed, {-kCoordinateLimit, -10}, {kCoordinateLimit, -kCoordinateLimit}, 1);
    draw_line(missed, {400, 300}, {kCoordinateLimit, 0}, 1);
    EXPECT_TRUE(lit(missed).empty());
}

TEST(Boxes, OutlineAndFillInEitherCornerOrder) {
    Screen outline = screen_in(1);
    draw_box(outline, {12, 8}, {10, 5}, 2);
    // The corners span 3 columns by 4 rows, so the outline has 2 * 3 + 2 * 4 - 4 = 10 pixels. The
    // two inside, (11,6) and (11,7), must stay dark; the filled box has them too and counts 12.
    Pixels want{{10, 5}, {11, 5}, {12, 5}, {10, 6}, {12, 6},
                {10, 7}, {12, 7}, {10, 8}, {11, 8}, {12, 8}};
    EXPECT_EQ(lit(outline), want);
    EXPECT_EQ(outline.pixel(11, 5), 2);

    Screen filled = screen_in(1);
    fill_box(filled, {12, 8}, {10, 5}, 1);
    EXPECT_EQ(lit(filled).size(), 12u);
    EXPECT_EQ(filled.pixel(11, 6), 1);

    // Only rows 198 and 199 of this box lie on the screen, and both are covered over the full
    // width.
    Screen clipped = screen_in(1);
    fill_box(clipped, {-kCoordinateLimit, 198}, {kCoordinateLimit, kCoordinateLimit}, 3);
    EXPECT_EQ(lit(clipped).size(), 2u * 320u);
}

// --- Ellipses ------------------------------------------------------------------------------

TEST(Ellipses, RadiiFromTheAspect) {
    struct Case {
        double radius, aspect;
        std::int64_t x, y;
    };
    // The radius belongs to the longer direction: up to aspect 1 the y radius is radius * aspect,
    // above 1 the x radius is radius / aspect. So 100 with 5/30 gives 16.67, rounded to 17, and 20
    // with 2 gives 10 by 20. 25 * 0.5 = 12.5 becomes 12, since the tie goes to even.
    for (const auto& c : {Case{100, 5.0 / 30, 100, 17}, Case{10, 1, 10, 10}, Case{20, 2, 10, 20},
                          Case{25, 0.5, 25, 12}, Case{10.5, 0.5, 10, 5}, Case{7, 0, 7, 0}}) {
        Radii r = ellipse_radii(c.radius, c.aspect);
        EXPECT_EQ(r.x, c.x) << c.radius << " " << c.aspect;
        EXPECT_EQ(r.y, c.y) << c.radius << " " << c.aspect;
    }
}

TEST(Ellipses, OutlineReachesTheRadiiAndNoFurther) {
    const PixelPoint centre{160, 100};
    for (Radii radii : {Radii{10, 10}, Radii{100, 17}, Radii{3, 40}, Radii{1, 1}}) {
        Screen screen = screen_in(1);
        draw_ellipse(screen, centre, radii, 3);
        Pixels pixels = lit(screen);
        for (auto p : {std::pair{160 + radii.x, 100},
                       {160 - radii.x, 100},
                       {160, 100 - radii.y},
                       {160, 100 + radii.y}}) {
            EXPECT_TRUE(pixels.count({static_cast<int>(p.first), static_cast<int>(p.second)}))
                << radii.x << "x" << radii.y << " misses " << p.first << "," << p.second;
        }
        // Dividing by the radii maps the ellipse to a circle of radius 1. One pixel along the
        // shorter radius is then 1 / min(x, y), so the tolerance is about three quarters of a
        // pixel: 0.054 for 100 by 17, 0.085 for 10 by 10.
        for (auto [x, y] : pixels) {
            double u = (x - 160.0) / static_cast<double>(radii.x);
            double v = (y - 100.0) / static_cast<double>(radii.y);
            double distance = std::sqrt(u * u + v * v);
            EXPECT_NEAR(distance, 1.0,
                        0.75 / static_cast<double>(std::min(radii.x, radii.y)) + 0.01)
                << radii.x << "x" << radii.y << " at " << x << "," << y;
        }
        // Closed: every column of the outline has its pixels above and below the centre.
        for (std::int64_t x = 160 - radii.x; x <= 160 + radii.x; ++x) {
            bool above = false, below = false;
            for (auto [px, py] : pixels) {
                if (px != x) continue;
                // Row 100 itself counts for both sides, because the outermost columns may hold no
                // pixel but the one at the height of the centre.
                above = above || py <= 100;
                below = below || py >= 100;
            }
            EXPECT_TRUE(above && below) << radii.x << "x" << radii.y << " column " << x;
        }
    }
}

// A radius of zero cannot be put into the ellipse equation, which divides by it. A flat ellipse
// still covers both ends: radius 2 round column 50 gives the five columns 48 to 52.
TEST(Ellipses, ZeroRadiusIsTheCentreAndFlatOnesAreLines) {
    Screen dot = screen_in(1);
    draw_ellipse(dot, {50, 60}, {0, 0}, 1);
    EXPECT_EQ(lit(dot), (Pixels{{50, 60}}));

    Screen flat = screen_in(1);
    draw_ellipse(flat, {50, 60}, {2, 0}, 1);
    EXPECT_EQ(lit(flat), (Pixels{{48, 60}, {49, 60}, {50, 60}, {51, 60}, {52, 60}}));
}

// Angles are in radians and counter-clockwise as seen on the screen. Since y grows downwards, the
// angles from 0 to pi are the upper half, where dy is negative.
TEST(Ellipses, ArcsRunCounterClockwiseFromStartToEnd) {
    const double pi = std::numbers::pi;
    struct Case {
        Arc arc;
        bool (*holds)(int dx, int dy);  // for every pixel, relative to the centre
        const char* what;
    };
    // The margin of 0.3 at both ends keeps the arc off the dividing axis, where dx or dy is 0 and
    // the strict comparisons fail. In the third case the start, about 5.01, is larger than the
    // end, about 1.27, so the arc has to run on through angle 0.
    for (const auto& c :
         {Case{{0.3, pi - 0.3}, [](int, int dy) { return dy < 0; }, "upper"},
          Case{{pi + 0.3, 2 * pi - 0.3}, [](int, int dy) { return dy > 0; }, "lower"},
          Case{{1.5 * pi + 0.3, 0.5 * pi - 0.3},
               [](int dx, int) { return dx > 0; },
               "right, across 0"},
          Case{{0.5 * pi + 0.3, 1.5 * pi - 0.3}, [](int dx, int) { return dx < 0; }, "left"}}) {
        Screen screen = screen_in(1);
        draw_ellipse(screen, {160, 100}, ellipse_radii(60, 0.3), 1, c.arc);
        Pixels pixels = lit(screen);
        // An empty or very short arc would satisfy the check of its pixels without proving
        // anything.
        EXPECT_GT(pixels.size(), 20u) << c.what;
        for (auto [x, y] : pixels)
            EXPECT_TRUE(c.holds(x - 160, y - 100)) << c.what << " at " << x << "," << y;
        EXPECT_TRUE(pixels.count(
            {static_cast<int>(ellipse_point({160, 100}, ellipse_radii(60, 0.3), c.arc.start).x),
             static_cast<int>(ellipse_point({160, 100}, ellipse_radii(60, 0.3), c.arc.start).y)}));
    }
    // A full turn from 0 to 2 * pi starts and ends at the same point. It must draw the closed
    // ellipse and not a single pixel.
    Screen whole = screen_in(1);
    Screen full_arc = screen_in(1);
    draw_ellipse(whole, {160, 100}, {30, 20}, 1);
    draw_ellipse(full_arc, {160, 100}, {30, 20}, 1, Arc{0, 2 * pi});
    EXPECT_EQ(lit(full_arc), lit(whole));
}

TEST(Ellipses, HugeRadiiCostOnlyTheVisiblePart) {
    Screen screen = screen_in(1);
    // The top of a circle of radius 10^9 grazes row 100 across the whole screen.
    std::int64_t r = 1'000'000'000;
    // At the screen's edge, 160 columns from the top point, the circle has dropped by 160 * 160 /
    // (2 * 10^9), about 0.00001 pixel, so row 100 is lit in its 320 columns.
    draw_ellipse(screen, {160, 100 + r}, {r, r}, 2);
    EXPECT_EQ(screen.pixel(160, 100), 2);
    EXPECT_EQ(screen.pixel(0, 100), 2);
    EXPECT_EQ(lit(screen).size(), 320u);

    // The screen lies deep inside this circle and the outline is far outside it, so nothing is
    // drawn.
    Screen around = screen_in(1);
    draw_ellipse(around, {160, 100}, {kCoordinateLimit, kCoordinateLimit}, 2);
    EXPECT_TRUE(lit(around).empty());
}

// --- Flood fill ----------------------------------------------------------------------------

TEST(FloodFill, FillsTheWholeLargestScreen) {
    Screen screen = screen_in(9);
    // No pixel has the border colour, so the screen's edges alone end this fill.
    flood_fill(screen, {320, 175}, 4, 4);
    EXPECT_EQ(lit(screen).size(), 640u * 350u);
}

// A serpentine corridor one pixel wide through the whole screen: the deepest path a fill
// can take.
TEST(FloodFill, FollowsASerpentineToItsEnd) {
    Screen screen = screen_in(9);
    // The odd columns are walls with a gap of one pixel, at the bottom for x = 1 and at the top
    // for x = 3, then in turn. The open even columns thus join into one path that starts at (0,0),
    // runs down and up, and ends in the gap at (639,0).
    for (int x = 1; x < 640; x += 2) {
        bool from_top = (x / 2) % 2 == 0;
        draw_line(screen, {x, from_top ? 0 : 1}, {x, from_top ? 348 : 349}, 15);
    }
    // Counted before the fill, since lit cannot tell wall from paint. There are 320 walls of 349
    // pixels, 111,680 in all, which leaves 112,320 pixels to paint.
    std::size_t walls = lit(screen).size();
    flood_fill(screen, {0, 0}, 2, 15);
    EXPECT_EQ(lit(screen).size(), 640u * 350u);
    std::size_t painted = 0;
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) painted += screen.pixel(x, y) == 2;
    }
    EXPECT_EQ(painted, 640u * 350u - walls);
}

TEST(FloodFill, StopsAtTheBorderAndPaintsOverOtherColours) {
    Screen screen = screen_in(1);
    draw_box(screen, {10, 10}, {20, 20}, 3);
    screen.set_pixel(15, 15, 1);  // the paint colour inside: painted, and the fill ends
    screen.set_pixel(12, 12, 2);  // another colour inside: painted over
    flood_fill(screen, {14, 14}, 1, 3);
    for (int y = 11; y <= 19; ++y) {
        for (int x = 11; x <= 19; ++x) EXPECT_EQ(screen.pixel(x, y), 1) << x << "," << y;
    }
    EXPECT_EQ(screen.pixel(9, 15), 0);
    EXPECT_EQ(screen.pixel(10, 15), 3);
    // The box covers 11 * 11 = 121 pixels, 40 of border and 81 inside. A larger count would mean
    // that the fill leaked out.
    EXPECT_EQ(lit(screen).size(), 121u);
}

TEST(FloodFill, NothingFromABorderPixelOrOffTheScreen) {
    Screen screen = screen_in(1);
    draw_line(screen, {0, 50}, {319, 50}, 2);
    flood_fill(screen, {5, 50}, 1, 2);
    flood_fill(screen, {-1, 10}, 1, 2);
    flood_fill(screen, {5, 200}, 1, 2);
    // The count is still that of the line alone. The refused starting points are a pixel of the
    // border colour, one column left of the screen and one row below the last row, 199.
    EXPECT_EQ(lit(screen).size(), 320u);
    flood_fill(screen, {5, 10}, 1, 2);  // the part above the line only
    EXPECT_EQ(screen.pixel(5, 49), 1);
    EXPECT_EQ(screen.pixel(5, 51), 0);
}

// --- Blocks --------------------------------------------------------------------------------

class Blocks : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own screen and
    // may change it freely.
    Screen screen = screen_in(1);
    void SetUp() override {
        // After both calls the rectangle from (100,100) to (102,101) holds 1 2 1 in its upper row
        // and 1 1 1 in its lower one. The single 2 makes a mirrored or shifted copy visible.
        fill_box(screen, {100, 100}, {102, 101}, 1);
        screen.set_pixel(101, 100, 2);
    }
};

TEST_F(Blocks, SaveTakesTheRectangleInEitherCornerOrder) {
    auto image = save_block(screen, {102, 101}, {100, 100});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Pixels are stored row by row from the top, left to right, also when the corners are given in
    // reverse.
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{1, 2, 1, 1, 1, 1}));
}

TEST_F(Blocks, ExclusiveOrTwiceRestoresTheScreen) {
    auto image = save_block(screen, {100, 100}, {102, 101});
    ASSERT_TRUE(image);
    Screen before = screen;
    // The image goes one column to the right of where it was taken, so it meets itself. In row 100
    // the pixel at x = 101 becomes 2 ^ 1 = 3, and the second put turns 3 ^ 1 back into 2.
    ASSERT_TRUE(put_block(screen, {101, 100}, *image, PutAction::exclusive_or));
    EXPECT_NE(screen.pixels(), before.pixels());
    ASSERT_TRUE(put_block(screen, {101, 100}, *image, PutAction::exclusive_or));
    EXPECT_EQ(screen.pixels(), before.pixels());
}

TEST_F(Blocks, EachActionCombinesImageAndScreen) {
    // With image colour 2 on screen colour 1 the results are 2 ^ 1 = 3, 2 | 1 = 3, 2 & 1 = 0 and a
    // plain 2. The inverted copy flips both bits of mode 1's colours, so 2 becomes 1.
    const ImageBlock image{1, 1, {2}};
    for (const auto& [action, want] : {std::pair{PutAction::exclusive_or, 3},
                                       {PutAction::inclusive_or, 3},
                                       {PutAction::and_mask, 0},
                                       {PutAction::copy, 2},
                                       {PutAction::inverted_copy, 1}}) {
        Screen s = screen_in(1);
        s.set_pixel(5, 5, 1);
        ASSERT_TRUE(put_block(s, {5, 5}, image, action));
        EXPECT_EQ(s.pixel(5, 5), want) << static_cast<int>(action);
    }
}

TEST_F(Blocks, OffTheScreenOrMalformedIsRefused) {
    const ImageBlock image{3, 2, {1, 1, 1, 1, 1, 1}};
    Screen before = screen;
    // A block is refused as a whole if a part of it would leave the screen. At x = 318 three
    // columns would need column 320, and at y = 199 two rows would need row 200.
    for (PixelPoint at : {PixelPoint{318, 0}, PixelPoint{0, 199}, PixelPoint{-1, 0},
                          PixelPoint{0, -1}, PixelPoint{kCoordinateLimit, 0}}) {
        EXPECT_FALSE(put_block(screen, at, image, PutAction::copy)) << at.x << "," << at.y;
    }
    // The last place where 3 by 2 pixels fit, as 317 + 3 = 320 and 198 + 2 = 200. Exclusive-or is
    // used twice so that the screen is back as it was for the comparison below.
    EXPECT_TRUE(put_block(screen, {317, 198}, image, PutAction::exclusive_or));
    EXPECT_TRUE(put_block(screen, {317, 198}, image, PutAction::exclusive_or));
    EXPECT_FALSE(put_block(screen, {0, 0}, ImageBlock{}, PutAction::copy));
    // The number of pixels must agree with the size: 2 by 2 needs four and this block has three.
    EXPECT_FALSE(put_block(screen, {0, 0}, ImageBlock{2, 2, {1, 1, 1}}, PutAction::copy));
    EXPECT_EQ(screen.pixels(), before.pixels());

    // Saving does not clip either: column 320 is one past the last, so no image is returned.
    EXPECT_FALSE(save_block(screen, {0, 0}, {320, 10}));
    EXPECT_FALSE(save_block(screen, {-1, 0}, {5, 5}));
    EXPECT_FALSE(save_block(Screen(Variant::one), {0, 0}, {1, 1}));  // the text screen
}

}  // namespace
}  // namespace console::detail
