// Every wait of the console. Nothing busy-waits: a wait sleeps in the backend (real clock)
// or moves the virtual clock on, polling between its steps.
#pragma once

#include "backend/backend.h"
#include "system/clock.h"
#include "system/presenter.h"

#include <functional>
#include <map>
#include <optional>

namespace console::detail {

class Waiter {
public:
    // `poll` takes the waiting input and presents; it may end the program (by throwing).
    void open(Backend& backend, ConsoleClock& clock, Presenter& presenter,
              std::function<void()> poll);

    const ConsoleClock& clock() const { return *m_clock; }

    // The poll given to open(). Never blocks.
    void poll() { m_poll(); }

    // Waits the given time.
    void sleep_for(Duration duration);

    // Waits until `remaining` returns nullopt; otherwise it returns how long the condition
    // will take at least (more than zero), and the waiter sleeps that long (or until input
    // or a frame is due) and asks again.
    void wait(const std::function<std::optional<Duration>()>& remaining);

    // Sleeps in the backend until input comes, a frame is due or a quarter of a second has
    // passed (on the steady clock): the pause's wait, with the console clock standing still.
    void sleep_for_input();

    // Runs `action` once, at the first poll at which the console clock has reached `at`. A
    // wait stops the clock there on its way, so the action sees the screen of that moment.
    void at_time(Duration at, std::function<void()> action);
    // The actions whose time has come; called by the poll.
    void run_due_actions();

private:
    // How long the next timed action is away on the console clock, if there is one.
    std::optional<Duration> until_next_action() const;

    Backend* m_backend = nullptr;
    ConsoleClock* m_clock = nullptr;
    Presenter* m_presenter = nullptr;
    std::function<void()> m_poll = [] {};
    std::multimap<Duration, std::function<void()>> m_timed_actions;
};

}  // namespace console::detail
