// The PC's clock services on the console's local time of day.
#pragma once

#include "system/time.h"

#include <ctime>
#include <string>

namespace console::detail {

// Seconds since midnight in whole BIOS clock ticks: ticks * 65536 / 1193180.
float timer_seconds_at(LocalTime time);
// "MM-DD-YYYY".
std::string date_text_at(LocalTime time);
// "HH:MM:SS".
std::string time_text_at(LocalTime time);
// The host's time (seconds since the epoch) of a local time, to the second.
std::time_t host_time_at(LocalTime time);

}  // namespace console::detail
