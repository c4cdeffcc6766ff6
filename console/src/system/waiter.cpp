/*
 * Runs the console's waits as rounds of polling and short steps of time until a condition holds.
 * Each round polls first and asks the condition afterwards, so whatever the poll changed counts at
 * once. A step reaches no further than the nearest timed action; it moves a virtual clock on, and
 * the real sleep in the backend also ends for the presenter's next wake.
 */
#include "system/waiter.h"

#include <algorithm>

namespace console::detail {
namespace {

using namespace std::chrono_literals;

// A real-clock wait wakes at least this often, to notice a stop signal.
constexpr Duration kLongestSleep = 250ms;
// A virtual-clock wait in a window still sleeps this long, so that a program waiting for a
// key at turbo speed does not spin.
constexpr Duration kTurboSleep = 1ms;

}  // namespace

void Waiter::open(Backend& backend, ConsoleClock& clock, Presenter& presenter,
                  std::function<void()> poll) {
    m_backend = &backend;
    m_clock = &clock;
    m_presenter = &presenter;
    m_poll = std::move(poll);
}

void Waiter::at_time(Duration at, std::function<void()> action) {
    m_timed_actions.emplace(at, std::move(action));
}

void Waiter::run_due_actions() {
    while (!m_timed_actions.empty() && m_timed_actions.begin()->first <= m_clock->now()) {
        // Taken out of the map before it runs, so an action that throws is not run again and one
        // that adds actions finds the map in order.
        auto action = std::move(m_timed_actions.begin()->second);
        m_timed_actions.erase(m_timed_actions.begin());
        action();
    }
}

std::optional<Duration> Waiter::until_next_action() const {
    if (m_timed_actions.empty()) return std::nullopt;
    return m_timed_actions.begin()->first - m_clock->now();
}

void Waiter::sleep_for_input() {
    const Duration until = std::min(m_clock->real_now() + kLongestSleep, m_presenter->next_wake());
    m_backend->wait_events(m_clock->steady_time(until));
}

void Waiter::sleep_for(Duration duration) {
    Duration target = m_clock->now() + duration;
    wait([&]() -> std::optional<Duration> {
        Duration t = m_clock->now();
        if (t >= target) return std::nullopt;
        return target - t;
    });
}

void Waiter::wait(const std::function<std::optional<Duration>()>& remaining) {
    for (;;) {
        poll();
        std::optional<Duration> left = remaining();
        if (!left) return;
        // At least 1 ns, so that a virtual clock moves on in each round; the clamp below also
        // needs its upper bound to be no less than 1 ns.
        Duration step = std::max(*left, Duration{1});
        if (auto action = until_next_action()) step = std::clamp(*action, Duration{1}, step);
        Duration longest = kLongestSleep;
        if (m_clock->is_virtual()) {
            m_clock->advance(step);
            if (!m_presenter->shows_picture()) continue;
            // The whole step is on the virtual clock by now: after one of 50 ms the thread still
            // sleeps 1 ms at most.
            longest = kTurboSleep;
        }
        Duration t = m_clock->real_now();
        Duration until = std::min(t + std::min(step, longest), m_presenter->next_wake());
        m_backend->wait_events(m_clock->steady_time(until));
    }
}

}  // namespace console::detail
