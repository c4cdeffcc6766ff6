// Time on the console clock: real (monotonic) in a window, virtual in headless runs.
#pragma once

#include <chrono>

namespace console::detail {

// Time since the console was opened.
using Duration = std::chrono::nanoseconds;

// A time of day on the local calendar (DOSTEN_CLOCK, or the real local time at start).
using LocalTime = std::chrono::local_time<Duration>;

// The PC's timing units.
inline constexpr double kPitHz = 1193182.0;
// In whole nanoseconds: 2048 / 1193182 s is 1716418.8 ns, rounded; 65536 / 1193182 s is
// 54925401.4 ns, rounded up, so that a wait of n clock ticks moves the BIOS tick count by
// n (the error stays below a millisecond a day). 32 engine ticks come out 6 ns longer than
// a clock tick.
inline constexpr Duration kEngineTick{1716419};
inline constexpr Duration kClockTick{54925402};

// The BIOS clock count wraps to 0 at midnight after this many ticks (0x1800B0).
inline constexpr long kClockTicksPerDay = 1573040;

}  // namespace console::detail
