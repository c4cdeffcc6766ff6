/*
 * Drives the console's clock, input, pause, timed actions and frames. wait() loops over poll(),
 * which takes input, sits out a pause, runs due actions, acts on a close request and presents a
 * due frame; wait() then moves the virtual clock on or sleeps in the backend. Stop signals only
 * set a flag that poll() turns into a close request. Presenting follows real_now() whichever clock
 * now() uses. open() must come before polling or waiting, which need the backend.
 */
#include "system/host.h"

#include "session/hotkeys.h"
#include "session/key_overlay.h"
#include "state.h"
#include "system/errors.h"

#include <algorithm>
#include <array>
#include <csignal>

namespace console::detail {
namespace {

using namespace std::chrono_literals;

constexpr Duration kFramePeriod = 1'000'000'000ns / 60;
constexpr Duration kBlinkHalfPeriod = 270ms;
// A real-clock wait wakes at least this often, to notice a stop signal.
constexpr Duration kLongestSleep = 250ms;
// A virtual-clock wait in a window still sleeps this long, so that a program waiting for a
// key at turbo speed does not spin.
constexpr Duration kTurboSleep = 1ms;

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_stop_requested = 0;
// There is one set for the process, so only one Host at a time may have its handlers installed.
std::array<struct sigaction, kStopSignals.size()> g_previous_actions;

void on_stop_signal(int) { g_stop_requested = 1; }

// A visible cursor counts in every mode, but cells count only in text modes, where bit 7 of the
// attribute marks blinking.
bool something_blinks(const State& state) {
    if (state.text.cursor_visible) return true;
    const ModeInfo& mode = state.screen.mode();
    if (!mode.text) return false;
    for (int row = 0; row < mode.rows; ++row)
        for (int column = 0; column < mode.columns; ++column)
            if (state.screen.cell(row, column).attribute & 0x80) return true;
    return false;
}

}  // namespace

Host::Host() = default;

Host::~Host() { shutdown(); }

void Host::open(std::unique_ptr<Backend> backend, const Options& options) {
    m_backend = std::move(backend);
    m_options = options;
    m_real_start = std::chrono::steady_clock::now();
    m_virtual_now = Duration{0};
    take_signals();
}

void Host::take_signals() {
    // A stop request left from an earlier run must not close this one.
    g_stop_requested = 0;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &g_previous_actions[i]);
    m_signals_installed = true;
}

void Host::shutdown() {
    if (m_backend) m_backend->stop_audio();
    // The flag lets the destructor call shutdown() again without putting the old handlers back
    // twice.
    if (m_signals_installed) {
        for (std::size_t i = 0; i < kStopSignals.size(); ++i)
            sigaction(kStopSignals[i], &g_previous_actions[i], nullptr);
        m_signals_installed = false;
    }
}

Duration Host::now() const {
    if (m_options.clock == Clock::virtual_) return m_virtual_now;
    // With 2 s of ended pauses, a pause begun at 5 s holds the clock at 3 s. If it ends at 9 s,
    // m_paused_time becomes 6 s and the clock goes on from 3 s.
    return (m_paused ? m_paused_since : real_now()) - m_paused_time;
}

bool Host::toggle_pause(State& state) {
    if (m_paused) {
        m_paused_time += real_now() - m_paused_since;
    } else {
        m_paused_since = real_now();
    }
    m_paused = !m_paused;
    state.sound.set_paused(m_paused);
    return m_paused;
}

void Host::sit_out_pause(State& state) {
    while (m_paused && !m_close && !m_break && !g_stop_requested) {
        present_if_due(state);
        // The cap lets a stop signal be noticed, and keeps the Duration::max() that next_wake may
        // return out of the sum below.
        const Duration until = std::min(real_now() + kLongestSleep, next_wake(state));
        m_backend->wait_events(m_real_start + until);
        take_input(state);
    }
    // Ending the program, or breaking into it, ends the pause.
    if (m_paused) toggle_pause(state);
}

void Host::show_keys(State& state) {
    // A second call would find the pause already on and clear m_keys_paused, and closing the
    // overlay would then leave the program paused.
    if (m_showing_keys) return;
    m_showing_keys = true;
    m_keys_presented = false;
    m_keys_paused = !m_paused;
    if (m_keys_paused) toggle_pause(state);
}

void Host::close_keys(State& state) {
    m_showing_keys = false;
    // A pause the user made before the overlay stays. m_paused is tested as well because toggling
    // a pause that has already ended would start a new one.
    if (m_keys_paused && m_paused) toggle_pause(state);
    m_dirty = true;  // the program's picture again
}

void Host::take_input(State& state) {
    for (InputEvent& event : m_backend->pump()) {
        // Any key closes the key overlay, and is spent on it.
        if (m_showing_keys && event.kind != InputEvent::Kind::close) {
            close_keys(state);
            continue;
        }
        switch (event.kind) {
        case InputEvent::Kind::key:
            if (!m_paused) state.keyboard.push(std::move(event.key_string));
            break;
        case InputEvent::Kind::break_key: request_break(); break;
        case InputEvent::Kind::close: request_close(); break;
        case InputEvent::Kind::hotkey: hotkey(state, event.hotkey); break;
        }
    }
}

void Host::hotkey(State& state, Hotkey key) {
    act_on_hotkey(key, {.backend = *m_backend,
                        .sound = state.sound,
                        .no_sound_device = state.no_sound_device,
                        .toggle_pause = [&] { return toggle_pause(state); },
                        .show_keys = [&] { show_keys(state); },
                        .shown = m_picture,
                        .screenshot_name = m_options.screenshot_name,
                        .screenshot_folder = m_options.screenshot_folder});
}

void Host::poll(State& state) {
    take_input(state);
    if (m_paused) sit_out_pause(state);
    run_due_actions(state);
    if (g_stop_requested) m_close = true;
    if (m_close) {
        // end_program leaves by throwing ProgramExit after its waits. Those waits poll here with
        // m_close still set, and state.ending keeps it from being entered a second time.
        if (!state.ending) end_program(state, 0, EndKind::closed);
        // Already ending: cut end_program's wait for the sound short.
        state.sound.silence();
    }
    present_if_due(state);
}

void Host::at_time(Duration at, std::function<void(State&)> action) {
    m_timed_actions.emplace(at, std::move(action));
}

void Host::run_due_actions(State& state) {
    while (!m_timed_actions.empty() && m_timed_actions.begin()->first <= now()) {
        // Taken out of the map before it runs, so an action that throws is not run again, and one
        // that adds further actions does not disturb the loop.
        auto action = std::move(m_timed_actions.begin()->second);
        m_timed_actions.erase(m_timed_actions.begin());
        action(state);
    }
}

std::optional<Duration> Host::until_next_action() const {
    if (m_timed_actions.empty()) return std::nullopt;
    return m_timed_actions.begin()->first - now();
}

// The phase is on from 0 ms, off from 270 ms and on again from 540 ms.
bool Host::blink_on(Duration at) const { return (at / kBlinkHalfPeriod) % 2 == 0; }

Duration Host::real_now() const { return std::chrono::steady_clock::now() - m_real_start; }

void Host::present_if_due(State& state) {
    if (!m_options.presents) return;
    // Kept in m_dirty because the frame may not be due yet, and the change must survive the return
    // below.
    m_dirty = state.screen.take_changed() || m_dirty;
    Duration t = real_now();
    if (t < m_next_frame) return;
    if (m_showing_keys) {
        // Over the picture last shown, which is what the user left.
        if (m_keys_presented) return;
        m_backend->present(draw_key_overlay(m_picture, state.key_guide));
        m_keys_presented = true;
        m_next_frame = t + kFramePeriod;
        return;
    }
    bool blink = blink_on(t);
    if (!m_dirty && (blink == m_shown_blink_on || !something_blinks(state))) return;
    render(state.screen, state.text, blink, m_picture);
    m_backend->present(m_picture);
    m_dirty = false;
    m_shown_blink_on = blink;
    m_next_frame = t + kFramePeriod;
}

Duration Host::next_wake(const State& state) const {
    if (!m_options.presents) return Duration::max();
    if (m_showing_keys) return m_keys_presented ? Duration::max() : m_next_frame;
    if (m_dirty) return m_next_frame;
    if (!something_blinks(state)) return Duration::max();
    // The start of the next blink phase: at 600 ms, 600 / 270 is 2 in whole numbers, so the flip
    // comes at 3 * 270 = 810 ms.
    Duration flip = (real_now() / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod;
    // Waking before m_next_frame would be for nothing, since present_if_due shows no frame until
    // then.
    return std::max(flip, m_next_frame);
}

void Host::sleep_for(State& state, Duration duration) {
    // The target is on the console clock, so time spent paused does not count towards it. A zero
    // duration still polls once.
    Duration target = now() + duration;
    wait(state, [&]() -> std::optional<Duration> {
        Duration t = now();
        if (t >= target) return std::nullopt;
        return target - t;
    });
}

// A break request does not end the wait by itself: it only sets m_break, and `remaining` has to
// look at that if the wait is to stop.
void Host::wait(State& state, const std::function<std::optional<Duration>()>& remaining) {
    for (;;) {
        poll(state);
        std::optional<Duration> left = remaining();
        if (!left) return;
        // At least 1 ns, so that the virtual clock moves on each round and the clamp below has a
        // valid range.
        Duration step = std::max(*left, Duration{1});
        // With 10 ms left and an action 3 ms away, the step is 3 ms; an action already overdue
        // makes it 1 ns.
        if (auto action = until_next_action()) step = std::clamp(*action, Duration{1}, step);
        Duration longest = kLongestSleep;
        if (m_options.clock == Clock::virtual_) {
            // The virtual clock takes the whole step at once, however short the real sleep below
            // is. Without a window there is no sleep at all.
            m_virtual_now += step;
            if (!m_options.presents) continue;
            longest = kTurboSleep;
        }
        Duration t = real_now();
        Duration until = std::min(t + std::min(step, longest), next_wake(state));
        m_backend->wait_events(m_real_start + until);
    }
}

}  // namespace console::detail
