/*
 * Takes the console from opening its backend, through input, pauses, saves and loads, to the
 * ordered end of the program. The waiter calls poll, which takes input, sits out a pause, runs due
 * actions and turns a close or a stop signal into the end. Going to another moment leaves the
 * program by throwing LoadRequest, and ending it by throwing ProgramExit; a lost display exits the
 * process instead. While a loaded moment is being caught up with, the clock is virtual, nothing is
 * presented and input is left alone until caught_up.
 */
#include "session/session.h"

#include "scripted/dumper.h"
#include "session/display_ops.h"
#include "session/hotkeys.h"
#include "session/key_overlay.h"
#include "session/saves.h"
#include "session/state.h"
#include "session/text_ops.h"
#include "session/timeline_ops.h"
#include "text/text_render.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace console::detail {
namespace {

// Why a moment after the program's first command cannot be kept or gone back to.
constexpr std::string_view kAfterACommand = "the program ran a command, which no moment runs again";

// The report on the screen, on a row of its own in light grey on black.
void show_report(State& state, const std::string& line) {
    state.text.colours = {};
    // A new line only when the cursor is not already at the start of a row, so that no blank row
    // comes before the report.
    if (state.text.column != 1) new_line(state);
    write_text(state, line);
}

// end_program's steps, in order; each runs once however often the end is entered.
void run_end_handlers(State& state, EndKind) {
    for (const auto& handler : state.end_handlers) handler();
}

// Only a normal end lets the sound play out. That wait runs on the waiter, so poll still runs
// during it and can silence the sound when the user closes the window.
void stop_sound(State& state, EndKind kind) {
    if (kind != EndKind::normal) {
        state.sound.silence();
    } else if (!state.sound.finish(state.waiter)) {
        write_error_line(state.program_name + ": cannot write the sound to " +
                         state.sound.wav_path().string());
    }
}

// A failure is reported but does not stop the end: the dumps and the replay are still to be
// written.
void close_files(State& state, EndKind) {
    if (const FileDone closed = state.files.close_all(); !closed)
        write_error_line(state.program_name + ": closing a file: " + closed.error());
}

void write_final_dumps(State& state, EndKind) {
    if (state.dumper) state.dumper->final();
}

void write_replay(State& state, EndKind) {
    if (!state.record_file) return;
    if (const dosten::Done written =
            write_replay_file(state.record_file->string(), state.timeline.record());
        !written)
        write_error_line(state.program_name + ": DOSTEN_RECORD: " + written.error());
}

// The PC's screen kept a run-time error's report after the program had ended; a window
// that closed at once would take it away unseen.
void keep_error_report(State& state, EndKind kind) {
    if (kind == EndKind::error && state.presenter.shows_picture()) state.session.keep_report();
}

// The PC's start-up screen is mode 0 with the colour switch on; variant 1 puts it back.
void restore_start_mode(State& state, EndKind) {
    if (state.variant == Variant::one) select_mode(state, 0, 1);
}

// Variant 2 leaves its last screen standing, as the PC did under the DOS prompt; a window
// that closed at once would take it away unseen ("Thank you for play!!!", an error report).
// So the window keeps it for a few seconds, or until a key.
void leave_last_screen(State& state, EndKind kind) {
    // The wait's callback gives the time still to go, or nullopt to stop waiting. With the clock
    // at 10 s on entry `until` is 13 s, so at 12 s it gives 1 s and from 13 s on nullopt. An error
    // end is left out here because keep_error_report has already held its screen.
    constexpr Duration kLastScreenTime = std::chrono::seconds{3};
    if (state.variant != Variant::two || kind != EndKind::normal ||
        !state.presenter.shows_picture())
        return;
    const Duration until = state.clock.now() + kLastScreenTime;
    state.waiter.wait([&]() -> std::optional<Duration> {
        if (state.keyboard.has_waiting() || state.session.break_requested()) return std::nullopt;
        const Duration left = until - state.clock.now();
        if (left <= Duration{0}) return std::nullopt;
        return left;
    });
}

// One step of the end. `shows` marks those that end_without_display must pass over.
struct EndStep {
    void (*run)(State&, EndKind);
    bool shows;  // shows something, which needs the display
};

// The order matters: the program's own handlers run first, while its files are still open, and an
// error report is held on the screen before restore_start_mode changes the mode under it.
constexpr EndStep kEndSteps[] = {
    {run_end_handlers, false},  {stop_sound, false},       {close_files, false},
    {write_final_dumps, false}, {write_replay, false},     {keep_error_report, true},
    {restore_start_mode, true}, {leave_last_screen, true},
};

}  // namespace

bool Session::ScreenPicture::take_changed() { return m_state.screen.take_changed(); }

// Whether the picture changes with the blink phase alone. A visible cursor settles it without a
// scan; otherwise one text cell with attribute bit 7 set is enough, so 0x87 blinks and 0x07 does
// not.
bool Session::ScreenPicture::blinks() const {
    const State& state = m_state;
    if (state.text.cursor_visible) return true;
    const ModeInfo& mode = state.screen.mode();
    if (!mode.text) return false;
    for (int row = 0; row < mode.rows; ++row)
        for (int column = 0; column < mode.columns; ++column)
            if (state.screen.cell(row, column).attribute & 0x80) return true;
    return false;
}

void Session::ScreenPicture::render(bool blink_on, Picture& out) const {
    detail::render(m_state.screen, m_state.text, blink_on, out);
}

Session::Session(State& state) : m_state(state), m_picture(state) {}

// The backend is stored first, since the presenter and the waiter are handed a reference to it. A
// callback in after_catching_up is what marks this run as one that replays up to a loaded moment;
// the clock kind and the presenting asked for are then held back in m_options until caught_up
// applies them.
void Session::open(std::unique_ptr<Backend> backend, const Options& options) {
    m_backend = std::move(backend);
    m_options = options;
    m_catching_up = static_cast<bool>(options.after_catching_up);
    m_state.clock.start(m_catching_up ? ConsoleClock::Kind::virtual_ : options.clock,
                        options.start_of_day);
    m_state.presenter.open(*m_backend, m_state.clock, m_picture,
                           options.presents && !m_catching_up);
    m_state.waiter.open(*m_backend, m_state.clock, m_state.presenter, [this] { poll(); });
    m_signals.install();
    m_backend->on_display_lost([this] { end_without_display(); });
}

// Ends the catching up once; later calls do nothing. The clock and the presenter get their real
// settings before the callback runs, as run_program's callback starts the sound device and shows
// the note.
void Session::caught_up() {
    if (!m_catching_up) return;
    m_catching_up = false;
    if (m_options.clock == ConsoleClock::Kind::real) m_state.clock.go_real();
    m_state.presenter.set_presents(m_options.presents);
    m_options.after_catching_up();
}

bool Session::paused() const { return m_state.clock.paused(); }

// Clock and sound change together, so the sound does not run on while the console's time stands
// still. Returns the new state.
bool Session::toggle_pause() {
    const bool paused = !m_state.clock.paused();
    m_state.clock.set_paused(paused);
    m_state.sound.set_paused(paused);
    return paused;
}

void Session::sit_out_pause() {
    // Calls take_input and not poll, so due actions stay put while the clock is stopped. The pause
    // key itself arrives through take_input and ends the loop by clearing paused().
    while (paused() && !m_close && !m_break && !m_signals.requested()) {
        m_state.presenter.present_if_due();
        m_state.waiter.sleep_for_input();
        take_input();
    }
    // Ending the program, or breaking into it, ends the pause.
    if (paused()) toggle_pause();
}

// Keys typed ahead are thrown away first, or the report would be dismissed before it was seen.
void Session::keep_report() {
    while (m_state.keyboard.has_waiting()) m_state.keyboard.take();
    // Lets a key script answer in the user's place, so that a scripted run does not wait for ever.
    // It is not asked while a replay plays, and it comes last in the loop's condition, so it is
    // asked only when nothing else has ended the wait.
    const auto script_answers = [&] {
        return m_state.key_source && !m_state.timeline.playing() &&
               m_state.key_source->on_empty_read(m_state.keyboard) != KeySource::Answer::no_key;
    };
    while (!m_close && !m_break && !m_signals.requested() && !m_state.keyboard.has_waiting() &&
           !script_answers()) {
        m_state.presenter.present_if_due();
        m_state.waiter.sleep_for_input();
        take_input();
    }
}

void Session::show_keys() {
    // A second call would find the overlay's own pause and set m_keys_paused to false, and closing
    // the overlay would then leave the program paused.
    if (m_showing_keys) return;
    m_showing_keys = true;
    // The list of saves is rebuilt on each showing, as slots may have been filled since the last
    // one.
    m_state.key_guide.saves.clear();
    if (const auto folder = saves_folder(m_state.program_name)) {
        for (const SavedSlot& saved : saved_slots(*folder))
            m_state.key_guide.saves.push_back(
                {"slot " + std::to_string(saved.slot), "saved " + saved.saved_at});
    }
    m_state.presenter.show_overlay([&guide = m_state.key_guide](const Picture& shown) {
        return draw_key_overlay(shown, guide);
    });
    // Remembers whether the pause is the overlay's own: a program the user had paused before stays
    // paused when the overlay closes.
    m_keys_paused = !paused();
    if (m_keys_paused) toggle_pause();
}

void Session::close_keys() {
    m_showing_keys = false;
    // The pause may have ended already, as when a close makes sit_out_pause lift it; toggling
    // without the paused() check would start a new one.
    if (m_keys_paused && paused()) toggle_pause();
    m_state.presenter.end_overlay();
}

void Session::take_input() {
    if (m_catching_up) return;  // what the user does meanwhile waits for the moment
    // Both choose_slot and hotkey can throw LoadRequest out of this loop, which leaves the later
    // events of the batch unhandled.
    for (InputEvent& event : m_backend->pump()) {
        // Only a plain key answers the slot question. Break, close and hotkeys go on to the cases
        // below, and a second save or load hotkey simply replaces the question.
        if (m_choosing != Choosing::nothing && event.kind == InputEvent::Kind::key) {
            choose_slot(event.key_string);
            continue;
        }
        // Any key closes the key overlay, and is spent on it.
        if (m_showing_keys && event.kind != InputEvent::Kind::close) {
            // Break and hotkeys are spent on the overlay too; only a close goes through to be
            // acted on.
            close_keys();
            continue;
        }
        switch (event.kind) {
        case InputEvent::Kind::key:
            // Keys typed during a pause are dropped, not queued, and do not end it. Break, close
            // and hotkeys still work.
            if (paused()) break;
            take_over(m_state);  // a key during a replay: the user plays on
            m_state.keyboard.push(std::move(event.key_string));
            break;
        case InputEvent::Kind::break_key:
            take_over(m_state);
            // Only a flag: it stays set until whoever acts on it clears it, and meanwhile ends
            // pauses and waits.
            m_break = true;
            break;
        case InputEvent::Kind::close:
            take_over(m_state);
            m_close = true;
            break;
        case InputEvent::Kind::hotkey: hotkey(event.hotkey); break;
        }
    }
}

void Session::choose_slot(const std::string& key) {
    // The question is closed before the answer is acted on, since load_moment may leave by an
    // exception.
    const Choosing choosing = std::exchange(m_choosing, Choosing::nothing);
    m_backend->show_note("", false);
    std::optional<int> slot;
    // "3" gives slot 3. "0", letters and keys of more than one character leave the slot empty,
    // which means the next free slot for a save and the latest for a load. The test relies on slot
    // numbers being single digits.
    if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + kSaveSlots) slot = key[0] - '0';
    if (choosing == Choosing::save_slot) save_moment(slot);
    if (choosing == Choosing::load_slot) load_moment(slot);
}

void Session::save_moment(std::optional<int> slot) {
    const auto folder = saves_folder(m_state.program_name);
    if (!folder) {
        m_backend->show_note("(no state folder: set XDG_STATE_HOME or HOME to save)", true);
        return;
    }
    const ReplayRecord record = m_state.timeline.record();
    // Checked before anything is written, so a run that cannot be played back never replaces an
    // earlier save.
    if (!m_state.timeline.can_play_back(record)) {
        m_backend->show_note("(not saved: " + std::string(kAfterACommand) + ")", true);
        return;
    }
    // A slot picked by number is overwritten without asking. Without a number, and with every slot
    // taken, the oldest save is the one replaced.
    const int chosen = slot.value_or(next_free_slot(*folder));
    if (const dosten::Done saved = save_to_slot(*folder, chosen, record)) {
        m_backend->show_note("(saved in slot " + std::to_string(chosen) + ")", true);
    } else {
        m_backend->show_note("(not saved: " + saved.error() + ")", true);
    }
}

void Session::load_moment(std::optional<int> slot) {
    const auto folder = saves_folder(m_state.program_name);
    // The slot stays empty when the folder holds no saves. A number the user picked is not checked
    // here: if that slot is empty, the read below fails and its error becomes the note.
    if (!slot && folder) slot = latest_slot(*folder);
    if (!folder || !slot) {
        m_backend->show_note("(nothing saved yet: Ctrl+F2 saves)", true);
        return;
    }
    auto record = read_replay_file(slot_file(*folder, *slot).string(), m_state.program_name,
                                   m_state.variant == Variant::one ? 1 : 2);
    if (!record) {
        m_backend->show_note("(slot " + std::to_string(*slot) + ": " + record.error() + ")", true);
        return;
    }
    // Unwinds the running program up to run_program, which takes the backend back and starts a new
    // run from this record in the same window. The text is shown as a note once that run has
    // caught up.
    throw LoadRequest{std::move(*record), "(slot " + std::to_string(*slot) + ")"};
}

void Session::rewind() {
    constexpr Duration kRewindTime = std::chrono::seconds{5};
    // Cuts the record five seconds before the present: at 12 s on the console's clock the new run
    // is to catch up to 7 s.
    ReplayRecord record = m_state.timeline.record_until(m_state.clock.now() - kRewindTime);
    if (!m_state.timeline.can_play_back(record)) {
        m_backend->show_note("(no going back: " + std::string(kAfterACommand) + ")", true);
        return;
    }
    throw LoadRequest{std::move(record), "(back 5 s: Ctrl+Backspace goes on back)"};
}

void Session::hotkey(Hotkey key) {
    switch (key) {
    case Hotkey::save_moment:
        // Nothing is saved yet: the next key that take_input sees goes to choose_slot, which does
        // the work. The program runs on meanwhile.
        m_choosing = Choosing::save_slot;
        m_backend->show_note("(save: 1 to 9 picks the slot, any other key the next free one)",
                             false);
        return;
    case Hotkey::load_moment:
        m_choosing = Choosing::load_slot;
        m_backend->show_note("(load: 1 to 9 picks the slot, any other key the latest)", false);
        return;
    case Hotkey::rewind: rewind(); return;
    default: break;
    }
    act_on_hotkey(key, {.backend = *m_backend,
                        .sound = m_state.sound,
                        .no_sound_device = m_state.no_sound_device,
                        .toggle_pause = [&] { return toggle_pause(); },
                        .show_keys = [&] { show_keys(); },
                        .shown = m_state.presenter.shown(),
                        .screenshot_name = m_options.screenshot_name,
                        .screenshot_folder = m_options.screenshot_folder});
}

// Input comes first so that a pause or a close just asked for takes effect in this same call, and
// the pause is sat out before due actions run, so that none of them fires during it.
void Session::poll() {
    take_input();
    if (paused()) sit_out_pause();
    m_state.waiter.run_due_actions();
    if (m_signals.requested() && !m_close) {
        take_over(m_state);  // a stop signal during a replay is the user's
        m_close = true;
    }
    if (m_close) {
        // The end steps wait on the waiter, which calls poll again. m_ending tells that inner call
        // from the first one: the first leaves through end, which throws, so only a poll during
        // the end gets as far as silencing the sound.
        if (!m_ending) {
            m_state.timeline.note(ReplayEvent::Kind::close);
            end(0, EndKind::closed);
        }
        // Already ending: cut end_program's wait for the sound short.
        m_state.sound.silence();
    }
    m_state.presenter.present_if_due();
}

void Session::end(int status, EndKind kind) {
    // The end is a point of its own: the sound's last wait and a snapshot taken during it.
    if (!m_ending) enter_point(m_state);
    m_ending = true;
    // The counter moves on before its step runs, so a step that enters end again does not repeat
    // itself. If a handler in step 0 ends the program, the inner call goes on from step 1 with its
    // own kind, and its exception leaves the outer loop.
    constexpr int kStepCount = static_cast<int>(std::size(kEndSteps));
    while (m_end_steps_done < kStepCount) kEndSteps[m_end_steps_done++].run(m_state, kind);
    throw ProgramExit{status};
}

// Runs when the backend reports its display gone. It takes up the end steps wherever end had got
// to, passing over those that need the display, and uses EndKind::closed so that the sound is cut
// and not waited for.
void Session::end_without_display() {
    constexpr int kLostDisplayStatus = 1;
    write_error_line(m_state.program_name +
                     ": the connection to the display is lost; the program ends");
    m_ending = true;
    constexpr int kStepCount = static_cast<int>(std::size(kEndSteps));
    while (m_end_steps_done < kStepCount) {
        const EndStep& step = kEndSteps[m_end_steps_done++];
        if (!step.shows) step.run(m_state, EndKind::closed);
    }
    // _Exit runs no destructors or exit handlers and need not flush the C streams, so they are
    // flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(kLostDisplayStatus);
}

// Any earlier output is stopped first. The backend is remembered only on success, so stop never
// acts on a device that did not start.
bool AudioOutput::start(Backend& backend, AudioSource& source) {
    stop();
    if (!backend.start_audio(source)) return false;
    m_backend = &backend;
    return true;
}

// May be called at any time, also twice. The pointer does not own the backend, so run_program
// stops the audio before it passes the backend to the next run.
void AudioOutput::stop() {
    if (m_backend) m_backend->stop_audio();
    m_backend = nullptr;
}

// Reports a run-time error on the screen and on the error output, then ends the program with the
// error code as exit status. Variant 2 shows the message itself with the line of the call; variant
// 1 shows only the numbers, and the readable detail goes to the error output in brackets. It does
// not return, as end_program throws.
void fatal_error(State& state, ErrorCode code, Operation where, const std::string& host_message) {
    const int location = state.call_site.line;
    std::string detail = std::string(error_message(code)) + " in " + std::string(op_name(where));
    if (state.variant == Variant::two) detail += " at line " + std::to_string(location);
    if (!host_message.empty()) detail += ": " + host_message;
    if (state.variant == Variant::one) {
        std::string report = "Error" + number_text(static_cast<float>(code)) +
                             " at pgm-ctr:" + number_text(static_cast<float>(location));
        show_report(state, report);
        write_error_line(state.program_name + ": " + report + " (" + detail + ")");
    } else {
        show_report(state, detail);
        write_error_line(state.program_name + ": " + detail);
    }
    end_program(state, code, EndKind::error);
}

// Leaves by throwing ProgramExit; run_on_console counts on that and has no return after its call.
void end_program(State& state, int status, EndKind kind) { state.session.end(status, kind); }

}  // namespace console::detail
