// The console's side of the host: its clock, the backend, presenting the picture, and every
// wait. Nothing in the console busy-waits: a wait sleeps in the backend (real clock) or moves
// the virtual clock on (headless), handling input and presenting meanwhile.
#pragma once

#include "system/time.h"

#include <functional>
#include <optional>

namespace console::detail {

struct State;

class Host {
public:
    // TODO(runtime): construction from the settings (backend, clock kind, start time).

    // Time on the console clock since it was opened.
    Duration now() const;

    // Takes waiting input (keys into the keyboard, Ctrl-Break, close) and presents the
    // picture if it changed and a frame is due. Never blocks. A close request ends the
    // program (through end_program) from here.
    void poll(State& state);

    // Waits the given time.
    void sleep_for(State& state, Duration duration);

    // Waits until `remaining` returns nullopt; otherwise it returns how long the condition
    // will take at least (more than zero), and the host sleeps that long (or until input or
    // a frame is due) and asks again.
    void wait(State& state, const std::function<std::optional<Duration>()>& remaining);

    bool break_requested() const;
    void clear_break();
};

}  // namespace console::detail
