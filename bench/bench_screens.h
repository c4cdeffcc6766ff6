// Screens in each mode for the library benchmarks: the benchmark's range(0) is the mode number.
#pragma once

#include "display/screen.h"

#include <benchmark/benchmark.h>

#include <string>

namespace dosten::bench {

inline constexpr int kGraphicsModes[] = {1, 2, 8, 9};

inline console::detail::Screen screen_in_mode(int mode) {
    console::detail::Screen screen(console::Variant::one);
    screen.change_mode(*console::detail::find_mode(mode, console::Variant::one), 1);
    return screen;
}

// Registers the benchmark once for every graphics mode.
inline void each_graphics_mode(benchmark::internal::Benchmark* b) {
    for (int mode : kGraphicsModes) b->Arg(mode);
    b->ArgName("mode");
}

// Pixels drawn per second, counted by the benchmark itself.
inline void count_pixels(benchmark::State& state, double pixels_per_iteration) {
    state.counters["pixels/s"] =
        benchmark::Counter(pixels_per_iteration, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace dosten::bench
