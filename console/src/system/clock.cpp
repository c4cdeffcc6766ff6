/*
 * Derives console time from the steady clock less the time spent paused, or in virtual mode from a
 * counter that starts at 0.
 */
#include "system/clock.h"

namespace console::detail {

void ConsoleClock::start(Kind kind, LocalTime start_of_day) {
    m_kind = kind;
    m_start_of_day = start_of_day;
    m_real_start = std::chrono::steady_clock::now();
    m_virtual_now = Duration{0};
}

void ConsoleClock::go_real() {
    if (m_kind == Kind::real) return;
    // Setting the start back by the virtual time avoids a jump: at virtual 5 s, real_now also
    // begins at 5 s.
    m_real_start = std::chrono::steady_clock::now() - m_virtual_now;
    m_kind = Kind::real;
}

Duration ConsoleClock::now() const {
    if (m_kind == Kind::virtual_) return m_virtual_now;
    return (m_paused ? m_paused_since : real_now()) - m_paused_time;
}

void ConsoleClock::set_paused(bool paused) {
    if (paused == m_paused) return;
    if (m_paused) {
        m_paused_time += real_now() - m_paused_since;
    } else {
        m_paused_since = real_now();
    }
    m_paused = paused;
}

}  // namespace console::detail
