// One program's run on the console, from opening the backend to the end: it takes the
// input (keys, Ctrl-Break, close, the hotkeys) between the waits, holds a pause, and owns
// end_program's steps and their order.
#pragma once

#include "backend/backend.h"
#include "display/render.h"
#include "scripted/replay_record.h"
#include "system/clock.h"
#include "system/errors.h"
#include "system/presenter.h"
#include "system/stop_signals.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace console::detail {

struct State;

// Thrown on the program's thread to run the program again from its start up to the end of
// `record` (a saved moment, or the run rewound), and on from there.
struct LoadRequest {
    ReplayRecord record;
    std::string note;  // what the title says once the moment is back: "(slot 3)"
};

enum class EndKind {
    normal,  // end_program: waits until the queued sound has played
    closed,  // window closed, Ctrl-C, a signal: silences the sound at once
    error,   // a run-time error: silences the sound; its report stays in a window until a key
};

class Session {
public:
    explicit Session(State& state);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    struct Options {
        ConsoleClock::Kind clock = ConsoleClock::Kind::virtual_;
        LocalTime start_of_day{};  // the time of day at clock 0
        bool presents = true;      // false: the backend shows nothing, so nothing is rendered
        // The screenshot key's files: NAME-YYYYMMDD-HHMMSS.png in the folder (empty: the
        // user's pictures folder).
        std::string screenshot_name = "dosten";
        std::filesystem::path screenshot_folder;
        // The run first catches up with the replay its timeline plays: on the virtual clock,
        // showing nothing and taking no input, until the replay's end; then the clock and
        // the presenting above take over, and this runs.
        std::function<void()> after_catching_up;
    };

    // Starts the clock, the presenter and the waiter on the backend. Catches SIGINT, SIGTERM
    // and SIGHUP as close requests from now on.
    void open(std::unique_ptr<Backend> backend, const Options& options);

    Backend& backend() { return *m_backend; }
    // The backend, for the next run of the program in the same window (loading a moment).
    std::unique_ptr<Backend> release_backend() { return std::move(m_backend); }

    // The replay being caught up with has run out: the run goes on as Options say.
    void caught_up();

    // The waiter's poll: takes waiting input (keys into the keyboard, Ctrl-Break, close,
    // the hotkeys), runs the timed actions that are due and presents the picture if it
    // changed and a frame is due. Never blocks but for a pause. A close request ends the
    // program (through end_program) from here.
    void poll();

    bool break_requested() const { return m_break; }
    void clear_break() { m_break = false; }
    // Ctrl-Break and a close as a replay plays them back, or a used-up key script's break.
    void request_break() { m_break = true; }
    void request_close() { m_close = true; }

    // A run-time error's report on the screen stays in sight until a key (one typed before
    // it does not count), Ctrl-Break, the key script's next key or end, or the window's close.
    void keep_report();

    // Alt+Pause: while paused, poll() sleeps in the backend until the pause ends (or a close
    // or Ctrl-Break ends it), the console clock stands still and the sound holds. True when
    // paused now.
    bool toggle_pause();
    bool paused() const;

    // Ctrl+F1: the key overlay over the program, frozen as by the pause, until any key,
    // which the program does not get. The program's screen is not touched.
    void show_keys();
    bool showing_keys() const { return m_showing_keys; }

    // end_program has begun.
    bool ending() const { return m_ending; }
    // The end of every program, in order: the end handlers (once), the sound (waited for or
    // silenced), the files closed, the final dumps, a run-time error's report kept in sight
    // (in a window), the start-up text mode put back (variant 1), the last screen left
    // standing (variant 2, in a window); then throws
    // ProgramExit{status}. Entered again while ending (a handler that fails, a close request
    // during the sound wait), it skips the steps already done.
    [[noreturn]] void end(int status, EndKind kind);
    // The display connection is gone inside a platform call, from which no way leads back to
    // the program: ends it on the spot as a closed window ends it (the end handlers, the
    // sound silenced, the files closed, the final dumps) but for the steps that show
    // something, and exits the process with status 1.
    [[noreturn]] void end_without_display();

private:
    // The backend's events: keys to the keyboard (dropped while paused), Ctrl-Break and
    // close to their flags, the hotkeys acted on.
    void take_input();
    void hotkey(Hotkey key);
    void sit_out_pause();
    void close_keys();
    // Ctrl+F2 and Ctrl+F3 ask for a slot: the next key chooses it (a digit) or takes the
    // next free one (saving) or the latest (loading), and is spent on it.
    enum class Choosing { nothing, save_slot, load_slot };
    void choose_slot(const std::string& key);
    void save_moment(std::optional<int> slot);
    void load_moment(std::optional<int> slot);
    void rewind();  // back five seconds, unless a command stands between

    // The console's screen as the presenter shows it.
    class ScreenPicture : public PictureSource {
    public:
        explicit ScreenPicture(State& state) : m_state(state) {}
        bool take_changed() override;
        bool blinks() const override;
        void render(bool blink_on, Picture& out) const override;

    private:
        State& m_state;
    };

    State& m_state;
    ScreenPicture m_picture;
    std::unique_ptr<Backend> m_backend;
    Options m_options;
    StopSignals m_signals;
    bool m_break = false;
    bool m_close = false;
    bool m_showing_keys = false;
    bool m_keys_paused = false;  // the overlay made the pause, and ends it
    bool m_ending = false;
    int m_end_steps_done = 0;
    bool m_catching_up = false;
    Choosing m_choosing = Choosing::nothing;
};

// The backend pulling the sound's samples on its audio thread, from start() until this
// goes (or stop()).
class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput() { stop(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // False when there is no audio device.
    [[nodiscard]] bool start(Backend& backend, AudioSource& source);
    void stop();

private:
    Backend* m_backend = nullptr;
};

// Writes the report (variant 1: on the screen, "Error" + number_text(code) + " at pgm-ctr:"
// + number_text(location), the location being the source line of the failing call; variant
// 2: a message of its own with that line), one line on standard error (with the host's
// message, if any), then ends the program with the error number as status.
[[noreturn]] void fatal_error(State& state, ErrorCode code, Operation where,
                              const std::string& host_message = {});

// The session's end: Session::end.
[[noreturn]] void end_program(State& state, int status, EndKind kind = EndKind::normal);

}  // namespace console::detail
