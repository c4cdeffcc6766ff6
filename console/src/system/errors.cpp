#include "system/errors.h"

#include "backend/headless/dumper.h"
#include "display/display_ops.h"
#include "state.h"
#include "text/text_ops.h"

#include <array>
#include <iostream>
#include <utility>

namespace console::detail {
namespace {

constexpr std::array<std::string_view, 36> kOpNames = {
    "set_screen_mode", "set_colors", "plot_point", "erase_point", "draw_line", "draw_box",
    "fill_box", "draw_circle", "flood_fill", "draw_path", "save_block", "put_block",
    "clear_screen", "locate", "print_text", "print_number", "print_using", "print_newline",
    "print_spaces", "tab_to", "screen_char", "input_line", "read_key", "set_key_text",
    "timer_seconds", "random_number", "seed_random", "date_text", "time_text", "peek_byte",
    "run_command", "end_program", "tone", "play_tune", "open_output", "write_line",
};
static_assert(kOpNames.size() == static_cast<std::size_t>(Op::write_line));

constexpr std::pair<ErrorCode, std::string_view> kMessages[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kBadFileNumber, "Bad file number"},
    {kFileNotFound, "File not found"},
    {kDiskFull, "Disk full"},
    {kBadFileName, "Bad file name"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

thread_local std::string* t_error_capture = nullptr;

// The report on the screen, on a row of its own in light grey on black.
void show_report(State& state, const std::string& line) {
    state.text.foreground = 7;
    state.text.background = 0;
    state.text.blink = false;
    if (state.text.column != 1) new_line(state);
    write_text(state, line);
}

// end_program's steps, in order; each runs once however often the end is entered.
void run_end_handlers(State& state, EndKind) {
    for (const auto& handler : state.end_handlers) handler();
}

void stop_sound(State& state, EndKind kind) {
    if (kind != EndKind::normal) {
        state.sound.silence();
    } else if (!state.sound.finish(state)) {
        write_error_line(state.program_name + ": cannot write the sound to " + state.sound.wav_path().string());
    }
}

void close_files(State& state, EndKind) {
    if (auto failure = state.files.close_all())
        write_error_line(state.program_name + ": closing a file: " + failure->message);
}

void write_final_dumps(State& state, EndKind) {
    if (state.dumper) state.dumper->final(state);
}

// The PC's start-up screen is mode 0 with the colour switch on; variant 1 puts it back.
void restore_start_mode(State& state, EndKind) {
    if (state.variant == Variant::one) select_mode(state, 0, 1);
}

// Variant 2 leaves its last screen standing, as the PC did under the DOS prompt; a window
// that closed at once would take it away unseen ("Thank you for play!!!", an error report).
// So the window keeps it for a few seconds, or until a key.
void leave_last_screen(State& state, EndKind kind) {
    constexpr Duration kLastScreenTime = std::chrono::seconds{3};
    if (state.variant != Variant::two || kind != EndKind::normal || !state.host.shows_picture())
        return;
    const Duration until = state.host.now() + kLastScreenTime;
    state.host.wait(state, [&]() -> std::optional<Duration> {
        if (state.keyboard.has_waiting() || state.host.break_requested()) return std::nullopt;
        const Duration left = until - state.host.now();
        if (left <= Duration{0}) return std::nullopt;
        return left;
    });
}

constexpr void (*kEndSteps[])(State&, EndKind) = {
    run_end_handlers, stop_sound,         close_files,
    write_final_dumps, restore_start_mode, leave_last_screen,
};

}  // namespace

std::string_view op_name(Op op) {
    auto index = static_cast<std::size_t>(op) - 1;
    return index < kOpNames.size() ? kOpNames[index] : "?";
}

std::string_view error_message(ErrorCode code) {
    for (const auto& [c, message] : kMessages)
        if (c == code) return message;
    return "Unprintable error";
}

void fatal_error(State& state, ErrorCode code, Op where, const std::string& host_message) {
    const int location = state.call_site.line;
    std::string detail = std::string(error_message(code)) + " in " + std::string(op_name(where));
    if (state.variant == Variant::two) detail += " at line " + std::to_string(location);
    if (!host_message.empty()) detail += ": " + host_message;
    if (state.variant == Variant::one) {
        std::string report = "Error" + number_text(static_cast<float>(code)) + " at pgm-ctr:" +
                             number_text(static_cast<float>(location));
        show_report(state, report);
        write_error_line(state.program_name + ": " + report + " (" + detail + ")");
    } else {
        show_report(state, detail);
        write_error_line(state.program_name + ": " + detail);
    }
    end_program(state, code);
}

void end_program(State& state, int status, EndKind kind) {
    state.ending = true;
    constexpr int kStepCount = static_cast<int>(std::size(kEndSteps));
    while (state.end_steps_done < kStepCount) kEndSteps[state.end_steps_done++](state, kind);
    throw ProgramExit{status};
}

void write_error_line(std::string_view line) {
    if (t_error_capture) {
        t_error_capture->append(line);
        t_error_capture->push_back('\n');
        return;
    }
    std::cerr << line << '\n' << std::flush;
}

ErrorCapture::ErrorCapture(std::string& sink) : m_previous(t_error_capture) {
    t_error_capture = &sink;
}

ErrorCapture::~ErrorCapture() { t_error_capture = m_previous; }

}  // namespace console::detail
