/*
 * Runs small programs on the headless console and checks screen modes, colours, drawing and errors
 * through the public operations. Most bodies look at the live state by state_of while the program
 * runs; the pixels left at the end are read from final_screen. The exit code matters even where
 * the body holds the checks: a run-time error ends the program early, and the expectations after
 * it would be skipped unnoticed.
 */
#include <console/testing.h>

#include "display/render.h"
#include "session/console_state.h"
#include "session/display_ops.h"
#include "text/text_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace console {
namespace {

using testing::RunResult;

// Runs the body as a whole program on the headless console.
RunResult run(Variant variant, std::function<void(Console&)> body) {
    return testing::run_scripted({"display_test", variant}, std::move(body), "");
}

// Every field spelled out: g++ 12 warns about designated initializers that leave some out.
CircleOptions circle(std::optional<float> colour, std::optional<float> aspect,
                     std::optional<float> start = {}, std::optional<float> end = {}) {
    // The parameters come as colour, aspect, start, end, while the fields have aspect last; the
    // third and fourth arguments of a call are therefore the angles.
    return {.colour = colour, .start = start, .end = end, .aspect = aspect};
}

// The colour as displayed, after palette and background, where pixel() gives the stored number. A
// new picture is rendered on each call, so changes made in between are seen.
std::uint32_t shown(Console& c, int x, int y) {
    detail::Picture picture;
    detail::render(detail::state_of(c).screen, detail::state_of(c).text, true, picture);
    return picture.pixels.at(static_cast<std::size_t>(y * picture.width + x));
}

TEST(ScreenModes, RepeatedModeChangesNothing) {
    RunResult r = run(Variant::one, [](Console& c) {
        c.set_screen_mode(1);
        c.plot_point({10, 10}, 2);
        c.set_colors(4, 0);
        detail::state_of(c).text.row = 7;
        // Spells out the values that the first call left to their defaults, so this must count as
        // the same mode and leave pixels, colours and cursor alone.
        c.set_screen_mode(1, 1, 0, 0);
        EXPECT_EQ(c.pixel(10, 10), 2);
        EXPECT_EQ(detail::state_of(c).screen.palette, 0);
        EXPECT_EQ(detail::state_of(c).screen.background, 4);
        EXPECT_EQ(detail::state_of(c).text.row, 7);
        EXPECT_EQ(c.last_point().x, 10);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.final_screen.pixel(10, 10), 2);
}

TEST(ScreenModes, ColourSwitchCountsInVariantOneOnly) {
    struct Case {
        Variant variant;
        int mode, first_switch, second_switch;
        bool cleared;
    };
    // A background of 9 serves as the marker: it falls back to 0 when the mode is set anew. In
    // variant one, going from 1 to 0 counts in modes 0 and 1, while 1 to 5 does not, since both
    // are non-zero. Mode 2 and variant two ignore the switch.
    for (const auto& k : {Case{Variant::one, 1, 1, 0, true}, Case{Variant::one, 1, 1, 5, false},
                          Case{Variant::two, 1, 1, 0, false}, Case{Variant::one, 2, 1, 0, false},
                          Case{Variant::one, 0, 1, 0, true}, Case{Variant::two, 0, 1, 0, false}}) {
        RunResult r = run(k.variant, [&](Console& c) {
            c.set_screen_mode(static_cast<float>(k.mode), static_cast<float>(k.first_switch));
            detail::state_of(c).screen.background = 9;
            c.set_screen_mode(static_cast<float>(k.mode), static_cast<float>(k.second_switch));
            EXPECT_EQ(detail::state_of(c).screen.background, k.cleared ? 0 : 9)
                << "variant " << static_cast<int>(k.variant) << " mode " << k.mode << " switch "
                << k.second_switch;
        });
        EXPECT_EQ(r.exit_code, 0);
    }
    // The text screen at start counts as mode 0 with the switch on.
    run(Variant::one, [](Console& c) {
        detail::state_of(c).screen.border = 3;
        c.set_screen_mode(0);
        EXPECT_EQ(detail::state_of(c).screen.border, 3);
        c.set_screen_mode(0, 0, 0);
        EXPECT_EQ(detail::state_of(c).screen.border, 0);
    });
}

// What end_program uses to put the start-up text screen back.
TEST(ScreenModes, SelectModeTellsWhetherItChanged) {
    RunResult r = run(Variant::one, [](Console& c) {
        EXPECT_FALSE(detail::select_mode(detail::state_of(c), 0, 1));
        c.set_screen_mode(9);
        c.plot_point({1, 1});
        EXPECT_TRUE(detail::select_mode(detail::state_of(c), 0, 1));
        EXPECT_EQ(c.current_mode(), 0);
        // On the text screen, pixel() answers -1, as there is no framebuffer point to read.
        EXPECT_EQ(c.pixel(1, 1), -1);
        EXPECT_EQ(detail::state_of(c).screen.cell(0, 0).attribute, 0x07);
    });
    EXPECT_EQ(r.exit_code, 0);
}

// Every value checked after the change was first set to something recognisable. Position and
// colours go back to their defaults, while the path scale still reads 8 and the cursor stays
// visible.
TEST(ScreenModes, ChangeResetsColoursAndCursors) {
    RunResult r = run(Variant::one, [](Console& c) {
        c.set_screen_mode(1);
        c.set_colors(3, 0, 1);
        c.draw_path("c1 s8");
        c.plot_point({5, 5}, 3);
        auto& text = detail::state_of(c).text;
        text.row = 5, text.column = 9, text.colours.foreground = 14, text.colours.background = 3,
        text.cursor_visible = true;
        c.set_screen_mode(2);
        EXPECT_EQ(c.current_mode(), 2);
        EXPECT_EQ(c.pixel(5, 5), 0);
        // The centre of the 640x200 picture, from halving its width and height.
        EXPECT_EQ(c.last_point().x, 320);
        EXPECT_EQ(c.last_point().y, 100);
        EXPECT_EQ(detail::state_of(c).screen.drawing.path_colour, 1);
        EXPECT_EQ(detail::state_of(c).screen.drawing.graphics_text_colour, 1);
        EXPECT_EQ(detail::state_of(c).screen.drawing.path_scale, 8);
        EXPECT_EQ(text.row, 1);
        EXPECT_EQ(text.column, 1);
        EXPECT_EQ(text.colours.foreground, 7);
        EXPECT_EQ(text.colours.background, 0);
        EXPECT_TRUE(text.cursor_visible);
        c.set_screen_mode(1);
        // Back in mode 1 the palette is 1 and the background 0, not the 0 and 3 chosen before the
        // change.
        EXPECT_EQ(detail::state_of(c).screen.palette, 1);
        EXPECT_EQ(detail::state_of(c).screen.background, 0);
    });
    EXPECT_EQ(r.exit_code, 0);
}

TEST(ModeColours, ReducedPerVariantThroughTheOperations) {
    // Variant one takes the remainder by the mode's four colours: 5 gives 1 and 4 gives 0. The box
    // is drawn in 3 first, so the 0 at (21, 20) shows that the line really wrote there. The
    // fraction 2.5 is rounded to the even 2.
    RunResult one = run(Variant::one, [](Console& c) {
        c.set_screen_mode(1);
        c.plot_point({10, 10}, 5);
        c.fill_box({20, 20}, {22, 20}, 3);
        c.draw_line({20, 20}, {22, 20}, 4);
        c.plot_point({30, 30}, 2.5f);
    });
    EXPECT_EQ(one.final_screen.pixel(10, 10), 1);
    EXPECT_EQ(one.final_screen.pixel(21, 20), 0);
    EXPECT_EQ(one.final_screen.pixel(30, 30), 2);

    RunResult two = run(Variant::two, [](Console& c) {
        c.set_screen_mode(1);
        // Radius 100 with aspect 1/6 gives a flat ellipse about 17 high to each side, from x = 60
        // to 260. The fill colour 100 becomes 3, the highest of the mode, where a remainder by 4
        // would give 0. (100, 100) lies inside the border, and (160, 60), 40 above the centre,
        // outside it.
        c.draw_circle({160, 100}, 100, circle(3, 1.0f / 6));
        c.flood_fill({160, 100}, 100, 3);
    });
    EXPECT_EQ(two.final_screen.pixel(160, 100), 3);
    EXPECT_EQ(two.final_screen.pixel(100, 100), 3);
    EXPECT_EQ(two.final_screen.pixel(160, 60), 0);
}

// The stored pixel numbers stay the same within a mode; what changes is the colour they are shown
// in. Palette 1 shows pixel 1 as cyan and 3 as white, palette 0 as green and brown, and pixel 0
// takes the background.
TEST(ModeColours, ModeOnePaletteAndBackground) {
    RunResult r = run(Variant::one, [](Console& c) {
        c.set_screen_mode(1);
        c.plot_point({0, 0}, 1);
        c.plot_point({1, 0}, 3);
        EXPECT_EQ(shown(c, 0, 0), detail::standard_colour(3));   // cyan
        EXPECT_EQ(shown(c, 1, 0), detail::standard_colour(15));  // white
        EXPECT_EQ(shown(c, 2, 0), detail::standard_colour(0));
        c.set_colors(0, 4);
        EXPECT_EQ(detail::state_of(c).screen.palette, 0);
        EXPECT_EQ(shown(c, 0, 0), detail::standard_colour(2));  // green
        EXPECT_EQ(shown(c, 1, 0), detail::standard_colour(6));  // brown
        // Even palette numbers select 0 and odd ones 1, so 7 gives palette 1. The text colour 6 is
        // reduced to 6 - 4 = 2.
        c.set_colors(0, 7, 6);
        EXPECT_EQ(detail::state_of(c).screen.palette, 1);
        EXPECT_EQ(detail::state_of(c).screen.drawing.graphics_text_colour, 2);
        // 21 is taken modulo 16, giving background 5. The palette left out of the call keeps its
        // value.
        c.set_colors(21);
        EXPECT_EQ(detail::state_of(c).screen.background, 5);
        EXPECT_EQ(shown(c, 2, 0), detail::standard_colour(5));  // magenta
        EXPECT_EQ(detail::state_of(c).screen.palette, 1);
        c.set_screen_mode(2);
        c.plot_point({0, 0});
        EXPECT_EQ(shown(c, 0, 0), 0xFFFFFFu);
        c.set_screen_mode(9);
        c.plot_point({0, 0}, 14);
        EXPECT_EQ(shown(c, 0, 0), detail::standard_colour(14));
    });
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Drawing, LastPointFollowsEachOperation) {
    RunResult r = run(Variant::one, [](Console& c) {
        c.set_screen_mode(1);
        auto at = [&](float x, float y) {
            EXPECT_EQ(c.last_point().x, x);
            EXPECT_EQ(c.last_point().y, y);
        };
        // The line starts at the centre (160, 100). Its far end is kept as last_point although it
        // is off the screen. At x = 319 it has risen 50 * 159 / 99840, which is 0 in whole
        // numbers, so the pixel is still on row 100.
        c.draw_line({100000, 50});
        at(100000, 50);
        EXPECT_EQ(c.pixel(319, 100 - 50 * 159 / 99840), 3);
        // Halves round to the even number: 2.5 becomes 2, but 3.5 becomes 4.
        c.plot_point({2.5f, 3.5f});
        at(2, 4);
        EXPECT_EQ(c.pixel(2, 4), 3);
        c.draw_line({10, 4}, 1);
        EXPECT_EQ(c.pixel(6, 4), 1);
        at(10, 4);
        c.draw_box({1, 1}, {8, 9});
        at(8, 9);
        // The corners are given in reverse on purpose: last_point is the second corner as passed,
        // not the lower right one.
        c.fill_box({50, 50}, {40, 45}, 2);
        at(40, 45);
        c.draw_circle({70, 80}, 5);
        at(70, 80);
        c.flood_fill({300, 10}, 1, 3);
        at(300, 10);
        c.erase_point({300, 11});
        EXPECT_EQ(c.pixel(300, 11), 0);
        at(300, 11);
        ImageBlock image = c.save_block({0, 0}, {3, 3});
        c.put_block({200, 150}, image);
        at(200, 150);
        // The detour through mode 2 is needed, because choosing mode 1 again would change nothing
        // and leave last_point at the block.
        c.set_screen_mode(2);
        c.set_screen_mode(1);
        at(160, 100);
        // A path starts at last_point and draws both ends of its step, here (160, 100) and (160,
        // 99).
        c.draw_path("u1");
        EXPECT_EQ(c.pixel(160, 100), 3);
        EXPECT_EQ(c.pixel(160, 99), 3);
        at(160, 99);
    });
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Drawing, CircleAspectDefaultsPerModeAndVariant) {
    struct Case {
        Variant variant;
        int mode;
        int y_radius;
    };
    // The default aspect makes circles look round on a 4:3 picture: 60 * 4/3 * 200/320 = 50 in
    // mode 1 and 60 * 4/3 * 200/640 = 25 in mode 2. The check one pixel higher catches a radius
    // that is too large.
    for (const auto& k :
         {Case{Variant::one, 1, 50}, Case{Variant::two, 1, 50}, Case{Variant::one, 2, 25},
          Case{Variant::two, 2, 25}, Case{Variant::one, 9, 44}, Case{Variant::two, 9, 44}}) {
        RunResult r = run(k.variant, [&](Console& c) {
            c.set_screen_mode(static_cast<float>(k.mode));
            c.draw_circle({160, 100}, 60, circle(1, {}));
        });
        ASSERT_EQ(r.exit_code, 0);
        const auto& s = r.final_screen;
        EXPECT_EQ(s.pixel(220, 100), 1) << k.mode;
        EXPECT_EQ(s.pixel(160, 100 - k.y_radius), 1) << k.mode;
        EXPECT_EQ(s.pixel(160, 100 - k.y_radius - 1), 0) << k.mode;
    }
}

TEST(Drawing, NegativeArcEndsDrawRadiusLines) {
    const float pi = std::numbers::pi_v<float>;
    RunResult r = run(Variant::one, [&](Console& c) {
        c.set_screen_mode(1);
        // The minus signs ask for lines from the centre to the arc's ends; the angles themselves
        // are pi/2 (straight up) and pi (left). The arc between them covers the upper left
        // quarter.
        c.draw_circle({160, 100}, 40, circle(2, 1, -pi / 2, -pi));
    });
    ASSERT_EQ(r.exit_code, 0);
    const auto& s = r.final_screen;
    for (int k = 0; k <= 40; ++k) {
        EXPECT_EQ(s.pixel(160, 100 - k), 2) << k;
        EXPECT_EQ(s.pixel(160 - k, 100), 2) << k;
    }
    // 28 * 28 + 29 * 29 = 1625, whose root is about 40.3, so this point is on the circle of radius
    // 40.
    EXPECT_EQ(s.pixel(160 - 28, 100 - 29), 2);  // the arc through the upper left
    for (int y = 100; y < 200; ++y) {
        // ASSERT rather than EXPECT, so that an arc running the wrong way round reports one pixel
        // and not a long list.
        for (int x = 161; x < 320; ++x) ASSERT_EQ(s.pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(s.pixel(161, 100), 0);
    EXPECT_EQ(s.pixel(160, 101), 0);
}

TEST(Drawing, PutBlockTwiceRestoresTheScreen) {
    RunResult r = run(Variant::one, [](Console& c) {
        c.set_screen_mode(2);
        c.draw_line({0, 0}, {20, 20});
        ImageBlock image = c.save_block({0, 0}, {5, 5});
        // Drawn after the block was saved, so that the block lands on a picture different from its
        // own.
        c.draw_circle({10, 10}, 8);
        ImageBlock before = c.save_block({0, 0}, {639, 199});
        // The default action must undo itself when repeated, as combining by exclusive or does.
        c.put_block({7, 9}, image);
        c.put_block({7, 9}, image);
        EXPECT_EQ(c.save_block({0, 0}, {639, 199}).pixels, before.pixels);
        // The corners of save_block are inclusive, so {0, 0} to {5, 5} is 6x6. Placed at (634,
        // 194) it ends at 634 + 5 = 639 and 194 + 5 = 199, the last pixel of mode 2.
        c.put_block({634, 194}, image, PutAction::copy);  // up to the corner is allowed
    });
    EXPECT_EQ(r.exit_code, 0);
}

// Each of these ends the program with the report of error 5, and nothing after it runs.
TEST(DisplayErrors, BadArgumentsEndTheProgram) {
    const float nan = std::nanf("");
    // Many cases sit just past a limit: 2147483648 is one more than a 32-bit int holds, an angle
    // of 7 is more than a full turn of about 6.28, and column 320 is one beyond the last.
    struct Case {
        const char* what;
        std::function<void(Console&)> body;
    };
    // Six pixels wide, so at x = 315 it would reach 315 + 5 = 320, one past the right edge of mode
    // 1.
    const ImageBlock block{6, 6, std::vector<std::uint8_t>(36, 1)};
    // clang-format off
    for (const auto& k : std::initializer_list<Case>{
             {"mode 3", [](Console& c) { c.set_screen_mode(3); }},
             {"mode 256", [](Console& c) { c.set_screen_mode(256); }},
             {"mode -1", [](Console& c) { c.set_screen_mode(-1); }},
             {"mode NaN", [&](Console& c) { c.set_screen_mode(nan); }},
             {"switch 256", [](Console& c) { c.set_screen_mode(1, 256); }},
             {"active page 1", [](Console& c) { c.set_screen_mode(1, 1, 1); }},
             {"visible page 1", [](Console& c) { c.set_screen_mode(1, 1, 0, 1); }},
             {"set_colors in mode 2", [](Console& c) { c.set_screen_mode(2); c.set_colors(1); }},
             {"set_colors 256", [](Console& c) { c.set_screen_mode(1); c.set_colors(256); }},
             {"set_colors -1", [](Console& c) { c.set_screen_mode(1); c.set_colors(0, -1); }},
             {"put_block past the right edge", [&](Console& c) { c.set_screen_mode(1); c.put_block({315, 0}, block); }},
             {"put_block above the top", [&](Console& c) { c.set_screen_mode(1); c.put_block({0, -1}, block); }},
             {"put_block of nothing", [](Console& c) { c.set_screen_mode(1); c.put_block({0, 0}, ImageBlock{}); }},
             {"save_block off the screen", [](Console& c) { c.set_screen_mode(1); c.save_block({0, 0}, {320, 5}); }},
             {"draw_path unknown", [](Console& c) { c.set_screen_mode(1); c.draw_path("u1x"); }},
             {"draw_path count", [](Console& c) { c.set_screen_mode(1); c.draw_path("r2147483648"); }},
             {"draw_path scale", [](Console& c) { c.set_screen_mode(1); c.draw_path("s0"); }},
             {"colour -1", [](Console& c) { c.set_screen_mode(1); c.plot_point({1, 1}, -1); }},
             {"colour 40000", [](Console& c) { c.set_screen_mode(1); c.draw_line({1, 1}, 40000); }},
             {"coordinate NaN", [&](Console& c) { c.set_screen_mode(1); c.plot_point({nan, 1}); }},
             {"negative radius", [](Console& c) { c.set_screen_mode(1); c.draw_circle({1, 1}, -1); }},
             {"negative aspect", [](Console& c) { c.set_screen_mode(1); c.draw_circle({1, 1}, 5, circle({}, -1)); }},
             {"angle past a turn", [](Console& c) { c.set_screen_mode(1); c.draw_circle({1, 1}, 5, circle({}, {}, 0, 7)); }},
             {"drawing on the text screen", [](Console& c) { c.plot_point({1, 1}); }},
             {"path on the text screen", [](Console& c) { c.draw_path("u1"); }},
             {"write_png to an empty frame", [](Console& c) { (void)c.write_png("x.png", 0, 480); }},
         }) {
        // clang-format on
        bool went_on = false;
        // The flag stays false only if the operation under test leaves the body, so a case that
        // merely sets the exit code would not pass.
        RunResult r = run(Variant::one, [&](Console& c) {
            k.body(c);
            went_on = true;
        });
        EXPECT_EQ(r.exit_code, 5) << k.what;
        EXPECT_FALSE(went_on) << k.what;
        EXPECT_NE(r.error_output.find("5"), std::string::npos) << k.what << ": " << r.error_output;
    }
}

// A PNG that cannot be written is no run-time error: write_png says why, and the program
// goes on.
TEST(DisplayErrors, WritePngThatCannotBeWrittenSaysWhy) {
    const std::string path = "/nonexistent-folder/shot.png";
    // Declared outside the body so that the message can still be checked after the program has
    // ended.
    std::string error;
    bool went_on = false;
    RunResult r = run(Variant::one, [&](Console& c) {
        c.set_screen_mode(2);
        const dosten::Done written = c.write_png(path);
        EXPECT_FALSE(written);
        // The text is read on failure only; a successful result has no error to ask for.
        if (!written) error = written.error();
        went_on = true;
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(went_on);
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

// Coordinates far beyond the range of int must neither end the program nor spoil what is visible.
// Three pixels at the end prove that the parts crossing the screen are still drawn.
TEST(DisplayErrors, OffScreenDrawingIsNoError) {
    RunResult r = run(Variant::one, [](Console& c) {
        c.set_screen_mode(1);
        c.plot_point({-5, 1e30f});
        // Both ends have x equal to y, so the visible part runs through (100, 100).
        c.draw_line({-1e30f, -1e30f}, {1e30f, 1e30f});
        c.draw_box({-1e9f, -1e9f}, {1e9f, 1e9f});
        c.fill_box({400, 400}, {1e9f, 1e9f});
        c.draw_circle({-1e9f, 50}, 1e9f + 100);
        c.flood_fill({-1, -1});
        // The signed bm is a relative move, to x = 160 - 32768 = -32608 on row 100. The first r
        // then crosses the whole screen on that row, and the others go on far to the right at the
        // large scale.
        c.draw_path("bm160,100 bm-32768,+0 s255 r32767 r32767 r32767 r32767");
        c.draw_path("f32767g32767h32767e32767");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.final_screen.pixel(100, 100), 3);  // the diagonal
    EXPECT_EQ(r.final_screen.pixel(128, 50),
              3);  // the circle's edge: 1e9 + 100 is 1e9 + 128 as a float
    EXPECT_EQ(r.final_screen.pixel(300, 100), 3);  // the path's first two steps
}

}  // namespace
}  // namespace console
