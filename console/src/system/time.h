// Time on the console clock: real (monotonic) in a window, virtual in headless runs.
#pragma once

#include <chrono>

namespace console::detail {

// Time since the console was opened.
using Duration = std::chrono::nanoseconds;

// The PC's timing units.
inline constexpr double kPitHz = 1193182.0;
inline constexpr Duration kEngineTick{1716398};   // 2048 / 1193182 s
inline constexpr Duration kClockTick{54925439};   // 65536 / 1193182 s

}  // namespace console::detail
