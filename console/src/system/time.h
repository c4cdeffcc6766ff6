// Time on the console clock: real (monotonic) in a window, virtual in headless runs.
#pragma once

#include <chrono>
#include <cstdint>

namespace console::detail {

// Time since the console was opened.
using Duration = std::chrono::nanoseconds;

// A time of day on the local calendar (DOSTEN_CLOCK, or the real local time at start).
using LocalTime = std::chrono::local_time<Duration>;

// The PC's timing units. Its programmable interval timer counts at 14.31818 MHz / 12,
// 1193182 Hz to the hertz: the speaker sounds at kPitHz / divisor, the sound engine ticks
// every kPitCyclesPerEngineTick cycles and the BIOS clock every kPitCyclesPerClockTick.
inline constexpr std::int64_t kPitCyclesPerSecond = 1193182;
inline constexpr double kPitHz = kPitCyclesPerSecond;
inline constexpr std::int64_t kPitCyclesPerEngineTick = 2048;
inline constexpr std::int64_t kPitCyclesPerClockTick = 65536;
// The rounder 1193180 Hz that the time of day in seconds and the second variant's note
// pitches are worked out with: their values depend on it.
inline constexpr std::int64_t kPitCyclesPerSecondRounded = 1193180;

// In whole nanoseconds: the engine tick, 1716418.8 ns, rounded; the clock tick,
// 54925401.4 ns, rounded up, so that a wait of n clock ticks moves the BIOS tick count by
// n (the error stays below a millisecond a day). 32 engine ticks come out 6 ns longer than
// a clock tick.
inline constexpr Duration kEngineTick{
    (kPitCyclesPerEngineTick * 1'000'000'000 + kPitCyclesPerSecond / 2) / kPitCyclesPerSecond};
inline constexpr Duration kClockTick{
    (kPitCyclesPerClockTick * 1'000'000'000 + kPitCyclesPerSecond - 1) / kPitCyclesPerSecond};

// The BIOS clock count wraps to 0 at midnight after this many ticks (0x1800B0).
inline constexpr long kClockTicksPerDay = 1573040;

}  // namespace console::detail
