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

std::time_t host_time_at(LocalTime time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    const long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(since_midnight(time)).count();
    std::tm local{};
    local.tm_year = static_cast<int>(date.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    local.tm_hour = static_cast<int>(seconds / 3600);
    local.tm_min = static_cast<int>(seconds / 60 % 60);
    local.tm_sec = static_cast<int>(seconds % 60);
    local.tm_isdst = -1;  // as the host's time zone has it on that day
    return std::mktime(&local);
}

std::string time_text_at(LocalTime time) {
    long seconds = std::chrono::duration_cast<std::chrono::seconds>(since_midnight(time)).count();
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" +
           two_digits(seconds % 60);
}

}  // namespace console::detail
