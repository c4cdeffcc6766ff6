/*
 * Runs path strings such as "u1" or "bm10,10r1" on a Screen and compares the pixels lit and the
 * place where the pen ends. run_path tells by its result whether it accepted the whole path. The
 * pen, colour and scale stay in the screen's drawing state between calls, so the tests that loop
 * over many paths make a new screen for each.
 */
#include "display/path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace console::detail {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Mode 1, the pen at the centre (160, 100), colour 3.
class Paths : public ::testing::Test {
protected:
    Screen screen = make(Variant::one);

    // The variant must have mode 1, as find_mode's result is dereferenced at once.
    static Screen make(Variant variant) {
        Screen s(variant);
        s.change_mode(*find_mode(1, variant), 1);
        return s;
    }

    // Takes any pixel that is not 0 as lit, so a line drawn in colour 0 would not show up here.
    Pixels lit() const {
        Pixels out;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (screen.pixel(x, y) != 0) out.emplace(x, y);
            }
        }
        return out;
    }

    std::pair<float, float> pen() const {
        return {screen.drawing.last_point.x, screen.drawing.last_point.y};
    }
};

// Commands work in either case, with blanks, ";" or "," between them, and a step without a number
// is 1. A b before a command moves without drawing, and an n puts the pen back afterwards. A sign
// on the x of m makes the move relative, whatever y looks like, as in "s8m+1,0".
TEST_F(Paths, StepsAndMovesDrawFromThePen) {
    struct Case {
        const char* path;
        Pixels want;
        std::pair<float, float> pen;
    };
    // clang-format off
    for (const auto& c : std::initializer_list<Case>{
             {"u1", {{160, 100}, {160, 99}}, {160, 99}},
             {"d", {{160, 100}, {160, 101}}, {160, 101}},
             {"L2", {{160, 100}, {159, 100}, {158, 100}}, {158, 100}},
             {"r1", {{160, 100}, {161, 100}}, {161, 100}},
             {"e2", {{160, 100}, {161, 99}, {162, 98}}, {162, 98}},
             {"f1", {{160, 100}, {161, 101}}, {161, 101}},
             {"g1", {{160, 100}, {159, 101}}, {159, 101}},
             {"h1", {{160, 100}, {159, 99}}, {159, 99}},
             {"u0", {{160, 100}}, {160, 100}},
             {"U1;R1, d1\n\tl 1", {{160, 100}, {160, 99}, {161, 99}, {161, 100}}, {160, 100}},
             {"m163,100", {{160, 100}, {161, 100}, {162, 100}, {163, 100}}, {163, 100}},
             {"M +2, -2", {{160, 100}, {161, 99}, {162, 98}}, {162, 98}},
             {"m-1,+0", {{160, 100}, {159, 100}}, {159, 100}},
             {"bm10,10r1", {{10, 10}, {11, 10}}, {11, 10}},
             {"bu5", {}, {160, 95}},
             {"nu2r1", {{160, 100}, {160, 99}, {160, 98}, {161, 100}}, {161, 100}},
             {"bnr5", {}, {160, 100}},
             {"s8u1", {{160, 100}, {160, 99}, {160, 98}}, {160, 98}},
             {"s8m+1,0", {{160, 100}, {161, 100}, {162, 100}}, {162, 100}},
             {"s2r3", {{160, 100}, {161, 100}}, {161, 100}},  // 3 * 2 / 4 = 1 pixel
             {"s8m170,100", [] {
                  Pixels p;
                  for (int x = 160; x <= 170; ++x) p.emplace(x, 100);
                  return p;
              }(), {170, 100}},  // absolute moves are not scaled
             {"", {}, {160, 100}},
         }) {
        // clang-format on
        screen = make(Variant::one);
        EXPECT_TRUE(run_path(screen, c.path)) << c.path;
        // The starting pixel belongs to a drawn line: "u0" lights exactly that one, while "bu5"
        // lights none.
        EXPECT_EQ(lit(), c.want) << c.path;
        EXPECT_EQ(pen(), c.pen) << c.path;
    }
}

TEST_F(Paths, ColourAndScaleLastBeyondThePath) {
    ASSERT_TRUE(run_path(screen, "c1 s8"));
    EXPECT_EQ(screen.drawing.path_colour, 1);
    EXPECT_EQ(screen.drawing.path_scale, 8);
    // This path sets neither colour nor scale: r1 goes 1 * 8 / 4 = 2 pixels, to x = 162, in colour
    // 1.
    ASSERT_TRUE(run_path(screen, "r1"));
    EXPECT_EQ(screen.pixel(162, 100), 1);
    EXPECT_EQ(pen(), (std::pair<float, float>{162, 100}));
}

// With Variant::one the results are remainders by 4: 6 gives 2, 4 gives 0 and 255 gives 3. With
// Variant::two 6 is held to 3 and 2 stays.
TEST_F(Paths, ColourIsReducedPerVariant) {
    // clang-format off
    for (const auto& [variant, path, want] : {std::tuple{Variant::one, "c6r1", 2}, {Variant::one, "c4r1", 0},
                                              {Variant::one, "c255r1", 3}, {Variant::two, "c6r1", 3},
                                              {Variant::two, "c2r1", 2}}) {
        // clang-format on
        screen = make(variant);
        ASSERT_TRUE(run_path(screen, path)) << path;
        EXPECT_EQ(screen.pixel(161, 100), want) << path;
    }
}

// The limits show in the first values refused: 32768 for a step, 0 and 256 for the scale, 256 for
// a colour. A step takes no sign, though m does, and m needs two numbers with a comma between
// them. The long row of nines must fail too, not wrap round to a small number.
TEST_F(Paths, BadCommandsAndNumbersStopThePath) {
    // clang-format off
    for (const char* path : {"x", "a1", "r1q", "u-1", "u+1", "u32768", "u2147483648",
                             "u99999999999999999999999999999999", "s0", "s256", "s", "s-4", "c", "c256",
                             "c-1", "m10", "m10,", "m,5", "m10;5", "m40000,0", "m0,-32769", "m", "=",
                             "r1.5", "ta45"}) {
        // clang-format on
        screen = make(Variant::one);
        EXPECT_FALSE(run_path(screen, path)) << path;
    }
}

// A false result does not mean that nothing was drawn: r2 has already moved the pen to 162 when z
// stops the path, and r5 is not run.
TEST_F(Paths, WhatCameBeforeAnErrorStays) {
    EXPECT_FALSE(run_path(screen, "r2 z r5"));
    EXPECT_EQ(lit(), (Pixels{{160, 100}, {161, 100}, {162, 100}}));
    EXPECT_EQ(pen(), (std::pair<float, float>{162, 100}));
}

TEST_F(Paths, LongStepsFarOffTheScreenAreClipped) {
    // Each side is 32767 * 255 / 4 = 2088896 pixels, the fraction dropped. Two go right, one down,
    // four left and one up, so the pen ends two sides left of its start, at the same height.
    ASSERT_TRUE(run_path(screen, "s255 r32767 r32767 d32767 l32767 l32767 l32767 l32767 u32767"));
    // The pen went round a rectangle millions of pixels wide; of it only the start of the
    // first side lies on the screen.
    Pixels row;
    for (int x = 160; x < 320; ++x) row.emplace(x, 100);
    EXPECT_EQ(lit(), row);
    // Whole numbers of this size, below 2 to the 24th, fit a float exactly, so they can be
    // compared for equality.
    EXPECT_EQ(pen(), (std::pair<float, float>{160 - 2 * 2088896.0f, 100}));

    screen = make(Variant::one);
    ASSERT_TRUE(run_path(screen, "bm0,0 m32767,32767"));
    // The diagonal lights one pixel in each of the 200 rows; clipping that changed its slope would
    // miss (199, 199).
    EXPECT_EQ(lit().size(), 200u);
    EXPECT_EQ(screen.pixel(0, 0), 3);
    EXPECT_EQ(screen.pixel(199, 199), 3);
    EXPECT_EQ(pen(), (std::pair<float, float>{32767, 32767}));
}

}  // namespace
}  // namespace console::detail
