#include "system/time_of_day.h"

#include <algorithm>
#include <cstdio>

namespace console::detail {
namespace {

Duration since_midnight(LocalTime time) {
    return time - std::chrono::floor<std::chrono::days>(time);
}

// Hours, minutes or seconds: 0..59.
std::string two_digits(long value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

float timer_seconds_at(LocalTime time) {
    // The BIOS counts at kPitCyclesPerSecond / kPitCyclesPerClockTick Hz and starts again at
    // midnight after kClockTicksPerDay ticks, a fraction of a second before the day is over.
    // Exactly, in 64 bits: whole seconds and nanoseconds apart, the PIT cycles of the
    // nanoseconds' fraction dropped (they are less than one, so no tick is lost).
    Duration t = since_midnight(time);
    long long seconds = std::chrono::duration_cast<std::chrono::seconds>(t).count();
    long long nanoseconds = (t - std::chrono::seconds{seconds}).count();
    long long pit_cycles =
        seconds * kPitCyclesPerSecond + nanoseconds * kPitCyclesPerSecond / 1'000'000'000;
    long long ticks =
        std::min<long long>(pit_cycles / kPitCyclesPerClockTick, kClockTicksPerDay - 1);
    return static_cast<float>(static_cast<double>(ticks) * kPitCyclesPerClockTick /
                              static_cast<double>(kPitCyclesPerSecondRounded));
}

std::string date_text_at(LocalTime time) {
    std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(time)};
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
    return text;
}

std::string time_text_at(LocalTime time) {
    long seconds = std::chrono::duration_cast<std::chrono::seconds>(since_midnight(time)).count();
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" +
           two_digits(seconds % 60);
}

}  // namespace console::detail
