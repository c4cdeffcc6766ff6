#include "system/time_of_day.h"

#include <algorithm>
#include <cstdio>

namespace console::detail {
namespace {

Duration since_midnight(LocalTime time) {
    return time - std::chrono::floor<std::chrono::days>(time);
}

std::string two_digits(long value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02ld", value);
    return text;
}

}  // namespace

float timer_seconds_at(LocalTime time) {
    // The BIOS counts at 1193182 / 65536 Hz and starts again at midnight after
    // kClockTicksPerDay ticks, a fraction of a second before the day is over.
    // In whole microseconds, exactly: a day of them times 1193182 fits in 64 bits.
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(since_midnight(time)).count();
    long long ticks = std::min<long long>(us * 1193182 / (65536LL * 1000000), kClockTicksPerDay - 1);
    return static_cast<float>(static_cast<double>(ticks) * 65536.0 / 1193180.0);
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
