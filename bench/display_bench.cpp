// The drawing primitives, path strings and image blocks on each graphics mode.
#include "bench_screens.h"

#include "display/blocks.h"
#include "display/path.h"
#include "display/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace dosten::bench {
namespace {

using namespace console::detail;
using console::PutAction;

std::uint8_t top_colour(const Screen& screen) {
    return static_cast<std::uint8_t>(screen.mode().max_colour);
}

PixelPoint centre(const Screen& screen) {
    return {screen.mode().width / 2, screen.mode().height / 2};
}

// Lines of range(1) pixels from the centre, turning by a few degrees each time so that every
// slope is drawn; range(1) = 0 stands for the whole diagonal of the screen.
void BM_draw_line(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    const std::uint8_t colour = top_colour(screen);
    if (state.range(1) == 0) {
        const PixelPoint corner{screen.mode().width - 1, screen.mode().height - 1};
        for (auto _ : state) draw_line(screen, {0, 0}, corner, colour);
        count_pixels(state, static_cast<double>(std::max(corner.x, corner.y) + 1));
        return;
    }
    const double length = static_cast<double>(state.range(1));
    const PixelPoint from = centre(screen);
    double angle = 0;
    for (auto _ : state) {
        draw_line(screen, from,
                  {from.x + std::llround(length * std::cos(angle)),
                   from.y + std::llround(length * std::sin(angle))},
                  colour);
        angle += 0.05;
    }
    count_pixels(state, length);
}
BENCHMARK(BM_draw_line)->Apply([](benchmark::internal::Benchmark* b) {
    for (int mode : kGraphicsModes)
        for (int length : {8, 64, 0}) b->Args({mode, length});
    b->ArgNames({"mode", "length"});
});

// A line from far off one corner to far off the other: only the visible part may cost.
void BM_draw_line_far_off_screen(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    for (auto _ : state)
        draw_line(screen, {-1'000'000'000, -999'999'000}, {1'000'000'000, 1'000'001'000}, 1);
}
BENCHMARK(BM_draw_line_far_off_screen)->Apply(each_graphics_mode);

// range(1) = 0: the whole screen, otherwise a square of that side at the centre.
PixelPoint far_corner(const Screen& screen, std::int64_t side) {
    if (side == 0) return {screen.mode().width - 1, screen.mode().height - 1};
    return {centre(screen).x + side - 1, centre(screen).y + side - 1};
}
PixelPoint near_corner(const Screen& screen, std::int64_t side) {
    return side == 0 ? PixelPoint{0, 0} : centre(screen);
}

void box_sizes(benchmark::internal::Benchmark* b) {
    for (int mode : kGraphicsModes)
        for (int side : {16, 0}) b->Args({mode, side});
    b->ArgNames({"mode", "side"});
}

void BM_draw_box(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    const PixelPoint a = near_corner(screen, state.range(1));
    const PixelPoint b = far_corner(screen, state.range(1));
    for (auto _ : state) draw_box(screen, a, b, top_colour(screen));
    count_pixels(state, 2.0 * static_cast<double>((b.x - a.x + 1) + (b.y - a.y + 1)));
}
BENCHMARK(BM_draw_box)->Apply(box_sizes);

void BM_fill_box(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    const PixelPoint a = near_corner(screen, state.range(1));
    const PixelPoint b = far_corner(screen, state.range(1));
    for (auto _ : state) fill_box(screen, a, b, top_colour(screen));
    count_pixels(state, static_cast<double>((b.x - a.x + 1) * (b.y - a.y + 1)));
}
BENCHMARK(BM_fill_box)->Apply(box_sizes);

void circle_sizes(benchmark::internal::Benchmark* b) {
    for (int mode : kGraphicsModes)
        for (int radius : {10, 100}) b->Args({mode, radius});
    b->ArgNames({"mode", "radius"});
}

void BM_draw_circle(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    const Radii radii =
        ellipse_radii(static_cast<double>(state.range(1)), screen.mode().default_aspect);
    for (auto _ : state) draw_ellipse(screen, centre(screen), radii, top_colour(screen));
}
BENCHMARK(BM_draw_circle)->Apply(circle_sizes);

void BM_draw_arc(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    const Radii radii =
        ellipse_radii(static_cast<double>(state.range(1)), screen.mode().default_aspect);
    const Arc arc{0.5, 4.0};
    for (auto _ : state) draw_ellipse(screen, centre(screen), radii, top_colour(screen), arc);
}
BENCHMARK(BM_draw_arc)->Apply(circle_sizes);

// Two paint colours in turn, so that every fill repaints the region; mode 2 has one colour
// besides the border and paints it over itself (the fill visits those pixels all the same).
std::uint8_t paint_colour(const Screen& screen, std::int64_t round) {
    if (screen.mode().max_colour == 1) return 0;
    return static_cast<std::uint8_t>(1 + round % 2);
}

void BM_flood_fill_whole_screen(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    std::int64_t round = 0;
    for (auto _ : state)
        flood_fill(screen, centre(screen), paint_colour(screen, round++), top_colour(screen));
    count_pixels(state, static_cast<double>(screen.mode().width) * screen.mode().height);
}
BENCHMARK(BM_flood_fill_whole_screen)->Apply(each_graphics_mode);

// A serpentine maze of walls two pixels apart, open alternately at the top and the bottom,
// with rings across it: the scanline fill has to turn at every wall.
void draw_maze(Screen& screen) {
    const int width = screen.mode().width;
    const int height = screen.mode().height;
    const std::uint8_t wall = top_colour(screen);
    for (int x = 2, n = 0; x < width - 2; x += 3, ++n) {
        const int gap_top = n % 2 == 0 ? 0 : 3;
        draw_line(screen, {x, gap_top}, {x, height - 4 + gap_top}, wall);
    }
    for (int r = 20; r < height / 2; r += 25) {
        const Radii radii = ellipse_radii(r, screen.mode().default_aspect);
        draw_ellipse(screen, centre(screen), radii, wall, Arc{0.3, 6.0});
    }
}

void BM_flood_fill_maze(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    draw_maze(screen);
    std::int64_t round = 0;
    for (auto _ : state)
        flood_fill(screen, {0, 0}, paint_colour(screen, round++), top_colour(screen));
}
BENCHMARK(BM_flood_fill_maze)->Apply(each_graphics_mode);

// 10 000 path commands of three units each at scale 4, a closed octagon walked over and over.
std::string path_of_10000_steps() {
    constexpr const char* kSteps[] = {"U3", "E3", "R3", "F3", "D3", "G3", "L3", "H3"};
    std::string path;
    for (int i = 0; i < 10'000; ++i) path += kSteps[i % 8];
    return path;
}

void BM_draw_path_10000_steps(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    const std::string path = path_of_10000_steps();
    for (auto _ : state) {
        screen.drawing.last_point = {static_cast<float>(screen.mode().width / 2),
                                     static_cast<float>(screen.mode().height / 2)};
        benchmark::DoNotOptimize(run_path(screen, path));
    }
    state.counters["steps/s"] =
        benchmark::Counter(10'000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_draw_path_10000_steps)->Apply(each_graphics_mode);

constexpr PutAction kActions[] = {PutAction::exclusive_or, PutAction::inclusive_or,
                                  PutAction::and_mask, PutAction::copy, PutAction::inverted_copy};

// range(1): the action; range(2): the block's side in pixels (saved from a drawn screen).
void BM_put_block(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    draw_maze(screen);
    const std::int64_t side = state.range(2);
    const auto block = save_block(screen, {0, 0}, {side - 1, side - 1});
    if (!block) {
        state.SkipWithError("block does not fit the screen");
        return;
    }
    const PutAction action = kActions[state.range(1)];
    const PixelPoint at = {screen.mode().width - side, screen.mode().height - side};
    for (auto _ : state) benchmark::DoNotOptimize(put_block(screen, at, *block, action));
    count_pixels(state, static_cast<double>(side * side));
}
BENCHMARK(BM_put_block)->Apply([](benchmark::internal::Benchmark* b) {
    for (int mode : kGraphicsModes)
        for (int action = 0; action < 5; ++action)
            for (int side : {16, 128}) b->Args({mode, action, side});
    b->ArgNames({"mode", "action", "side"});
});

void BM_save_block(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(save_block(screen, {0, 0}, {127, 127}));
    count_pixels(state, 128.0 * 128.0);
}
BENCHMARK(BM_save_block)->Apply(each_graphics_mode);

}  // namespace
}  // namespace dosten::bench
