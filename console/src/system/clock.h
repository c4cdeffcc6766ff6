// The console's clock: real (the steady clock, standing still while the program is paused)
// or virtual (starting at 0 and moving only when the program waits).
#pragma once

#include "system/time.h"

#include <chrono>

namespace console::detail {

class ConsoleClock {
public:
    enum class Kind {
        real,      // the steady clock
        virtual_,  // starts at 0 and moves only when the program waits
    };

    // Starts the clock at 0, the time of day there being `start_of_day`.
    void start(Kind kind, LocalTime start_of_day);

    bool is_virtual() const { return m_kind == Kind::virtual_; }
    // Time on the console clock since it was started.
    Duration now() const;
    // The local time of day on the console clock.
    LocalTime time_of_day() const { return m_start_of_day + now(); }
    // A virtual clock moves on by a wait's step.
    void advance(Duration step) { m_virtual_now += step; }
    // A virtual clock becomes a real one that runs on from its time.
    void go_real();

    // Time on the steady clock since the start: presenting and blinking follow it on either
    // console clock.
    Duration real_now() const { return std::chrono::steady_clock::now() - m_real_start; }
    // A time on real_now() as a point on the steady clock.
    std::chrono::steady_clock::time_point steady_time(Duration real) const {
        return m_real_start + real;
    }

    // A paused real clock stands still; its paused time is kept off it for good.
    void set_paused(bool paused);
    bool paused() const { return m_paused; }

private:
    Kind m_kind = Kind::virtual_;
    LocalTime m_start_of_day{};
    std::chrono::steady_clock::time_point m_real_start = std::chrono::steady_clock::now();
    Duration m_virtual_now{0};
    bool m_paused = false;
    Duration m_paused_since{0};  // on real_now
    Duration m_paused_time{0};   // of the ended pauses
};

}  // namespace console::detail
