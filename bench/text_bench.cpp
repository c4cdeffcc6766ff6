// Text output on the text screen and in the graphics modes, and the picture renderer.
#include "bench_screens.h"

#include "display/render.h"
#include "text/text_output.h"
#include "text/text_render.h"

namespace dosten::bench {
namespace {

using namespace console::detail;

constexpr int kAllModes[] = {0, 1, 2, 8, 9};

void each_mode(benchmark::internal::Benchmark* b) {
    for (int mode : kAllModes) b->Arg(mode);
    b->ArgName("mode");
}

std::uint8_t letter(int i) { return static_cast<std::uint8_t>('A' + i % 26); }

// One full row of text at the bottom of the scrolling area and a new line: every iteration
// scrolls the screen up by one row.
void BM_print_line_scrolling(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    TextState text;
    const int columns = screen.mode().columns;
    text.row = kLastScrollRow;
    int n = 0;
    for (auto _ : state) {
        for (int column = 1; column < columns; ++column) write_glyph(screen, text, letter(n++));
        new_line(screen, text);
    }
    state.counters["lines/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["chars/s"] =
        benchmark::Counter(columns - 1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_print_line_scrolling)->Apply(each_mode);

// Characters at the cursor without scrolling: the cursor goes back to the top every screen.
void BM_write_glyph(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    TextState text;
    const int cells = screen.mode().columns * (kLastScrollRow - 1);
    int n = 0;
    for (auto _ : state) {
        if (n % cells == 0) text.row = text.column = 1;
        write_glyph(screen, text, letter(n++));
    }
    state.counters["chars/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_write_glyph)->Apply(each_mode);

void BM_scroll_up(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    TextState text;
    for (auto _ : state) scroll_up(screen, text);
}
BENCHMARK(BM_scroll_up)->Apply(each_mode);

// The indexed framebuffer (or the text cells) turned into the window's RGB pixels, on a
// screen full of text with blinking characters.
void BM_render(benchmark::State& state) {
    Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
    TextState text;
    text.colours.blink = true;
    for (int i = 0; i < screen.mode().columns * (kLastScrollRow - 1); ++i) {
        text.colours.foreground = 1 + i % 15;
        write_glyph(screen, text, letter(i));
    }
    text.cursor_visible = true;
    Picture picture;
    bool blink_on = false;
    for (auto _ : state) {
        render(screen, text, blink_on, picture);
        blink_on = !blink_on;
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    render(screen, text, blink_on, picture);
    state.counters["frames/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(picture.width) * picture.height,
                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_render)->Apply(each_mode);

}  // namespace
}  // namespace dosten::bench
