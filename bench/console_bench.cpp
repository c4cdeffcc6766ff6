// Whole Console calls on a headless console: what a program's loop pays per operation,
// argument checks, colour reduction and the host's poll included.
#include "session/state.h"

#include <benchmark/benchmark.h>

#include <console/console.h>

#include <memory>

namespace dosten::bench {
namespace {

using namespace console;

std::unique_ptr<Console> headless_console(Variant variant, int mode) {
    auto state = std::make_unique<detail::State>(variant, SettingsMap{}, "bench");
    state->session.open(detail::make_headless_backend(),
                        {.clock = detail::ConsoleClock::Kind::virtual_, .presents = false});
    auto console = std::make_unique<Console>(std::move(state));
    console->set_screen_mode(static_cast<float>(mode));
    return console;
}

// An empty key poll, as every game loop makes.
void BM_console_read_key_empty(benchmark::State& state) {
    auto c = headless_console(Variant::one, 0);
    for (auto _ : state) benchmark::DoNotOptimize(c->read_key());
}
BENCHMARK(BM_console_read_key_empty);

// One moving pass of the worm game: a key poll, two screen_char reads, two locate and
// print_text pairs.
void BM_console_worm_pass(benchmark::State& state) {
    auto c = headless_console(Variant::one, 0);
    float column = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c->read_key());
        benchmark::DoNotOptimize(c->screen_char(11, column));
        benchmark::DoNotOptimize(c->screen_char(12, column));
        c->locate(11, column);
        c->print_text("\x01");
        c->locate(12, column);
        c->print_text("\x02");
        column = column >= 80 ? 1 : column + 1;
    }
}
BENCHMARK(BM_console_worm_pass);

void BM_console_plot_point(benchmark::State& state) {
    auto c = headless_console(Variant::two, 9);
    float x = 0;
    for (auto _ : state) {
        c->plot_point({x, 100}, 14);
        x = x >= 639 ? 0 : x + 1;
    }
}
BENCHMARK(BM_console_plot_point);

void BM_console_draw_circle(benchmark::State& state) {
    auto c = headless_console(Variant::one, 1);
    for (auto _ : state) c->draw_circle({160, 100}, 80, {.colour = 3, .start = 0.5f, .end = 5.5f});
}
BENCHMARK(BM_console_draw_circle);

// print_text of a 40-character line with a new line at the bottom: every call scrolls.
void BM_console_print_scrolling(benchmark::State& state) {
    auto c = headless_console(Variant::one, static_cast<int>(state.range(0)));
    c->locate(24, 1);
    for (auto _ : state) {
        c->print_text("The quick brown fox jumps over the dog.");
        c->print_newline();
    }
}
BENCHMARK(BM_console_print_scrolling)->Arg(0)->Arg(1)->Arg(9)->ArgName("mode");

}  // namespace
}  // namespace dosten::bench
