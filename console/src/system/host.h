// The console's side of the host: its clock, the backend, presenting the picture, and every
// wait. Nothing in the console busy-waits: a wait sleeps in the backend (real clock) or moves
// the virtual clock on (headless), handling input and presenting meanwhile.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backend/backend.h"
#include "display/render.h"
#include "system/time.h"

namespace console::detail {

struct State;

class Host {
public:
    enum class Clock {
        real,     // the steady clock
        virtual_, // starts at 0 and moves only when the program waits
    };

    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    struct Options {
        Clock clock = Clock::virtual_;
        LocalTime start_of_day{};  // the time of day at now() = 0
        bool presents = true;      // false: the backend shows nothing, so nothing is rendered
        // The screenshot key's files: NAME-YYYYMMDD-HHMMSS.png in the folder (empty: the
        // user's pictures folder).
        std::string screenshot_name = "dosten";
        std::filesystem::path screenshot_folder;
    };

    // Starts the clock on the backend. Catches SIGINT, SIGTERM and SIGHUP as close requests
    // until shutdown().
    void open(std::unique_ptr<Backend> backend, const Options& options);
    // Stops the audio and puts the signal handlers back. Called before the sound goes away.
    void shutdown();

    Backend& backend() { return *m_backend; }
    // True when the picture reaches a user (a window), not a headless run.
    bool shows_picture() const { return m_options.presents; }

    // Time on the console clock since it was opened.
    Duration now() const;
    // The local time of day on the console clock.
    LocalTime time_of_day() const { return m_options.start_of_day + now(); }

    // Takes waiting input (keys into the keyboard, Ctrl-Break, close, the hotkeys) and presents the
    // picture if it changed and a frame is due. Never blocks. A close request ends the
    // program (through end_program) from here.
    void poll(State& state);

    // Waits the given time.
    void sleep_for(State& state, Duration duration);

    // Waits until `remaining` returns nullopt; otherwise it returns how long the condition
    // will take at least (more than zero), and the host sleeps that long (or until input or
    // a frame is due) and asks again.
    void wait(State& state, const std::function<std::optional<Duration>()>& remaining);

    // Runs `action` once, at the first poll at which the console clock has reached `at`. A
    // wait stops the clock there on its way, so the action sees the screen of that moment.
    void at_time(Duration at, std::function<void(State&)> action);

    bool break_requested() const { return m_break; }
    void clear_break() { m_break = false; }

    // What the backend delivers: keys, Ctrl-Break, close.
    void request_break() { m_break = true; }
    void request_close() { m_close = true; }

    // Alt+Pause: while paused, poll() sleeps in the backend until the pause ends (or a close
    // or Ctrl-Break ends it), the console clock stands still and the sound holds. True when
    // paused now.
    bool toggle_pause(State& state);
    bool paused() const { return m_paused; }

    // Ctrl+F1: the key overlay over the program, frozen as by the pause, until any key,
    // which the program does not get. The program's screen is not touched.
    void show_keys(State& state);
    bool showing_keys() const { return m_showing_keys; }

private:
    void take_signals();
    // The backend's events: keys to the keyboard (dropped while paused), Ctrl-Break and
    // close to their flags, the hotkeys acted on.
    void take_input(State& state);
    void hotkey(State& state, Hotkey key);
    void sit_out_pause(State& state);
    void close_keys(State& state);
    // Time on the steady clock since open: presenting and blinking follow it on either
    // console clock.
    Duration real_now() const;
    void present_if_due(State& state);
    bool blink_on(Duration at) const;
    // When (on real_now) a wait must wake at the latest to present the next frame or blink
    // phase.
    Duration next_wake(const State& state) const;

    void run_due_actions(State& state);
    // How long the next timed action is away on the console clock, if there is one.
    std::optional<Duration> until_next_action() const;

    std::unique_ptr<Backend> m_backend;
    Options m_options;
    std::chrono::steady_clock::time_point m_real_start;
    Duration m_virtual_now{0};
    std::multimap<Duration, std::function<void(State&)>> m_timed_actions;
    bool m_break = false;
    bool m_close = false;
    bool m_signals_installed = false;

    bool m_paused = false;
    Duration m_paused_since{0};  // on real_now
    Duration m_paused_time{0};   // of the ended pauses, kept off the real console clock

    bool m_showing_keys = false;
    bool m_keys_paused = false;     // the overlay made the pause, and ends it
    bool m_keys_presented = false;  // the overlay is on the screen

    // Presenting, on real_now().
    bool m_dirty = true;  // the screen changed since the last frame
    bool m_shown_blink_on = true;
    Duration m_next_frame{0};
    Picture m_picture;
};

}  // namespace console::detail
