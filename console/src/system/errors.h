// The fatal run-time error report and the ways a program ends.
#pragma once

#include <string>

namespace console::detail {

struct State;

// Error numbers of the report.
enum ErrorCode : int {
    kIllegalFunctionCall = 5,
    kBadFileName = 52,
    kFileNotFound = 53,
    kDiskFull = 61,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// Where a run-time error happened: the console operation that raised it. Shown as the
// report's "pgm-ctr" location.
enum class Op : int {
    set_screen_mode = 1, set_colors, plot_point, erase_point, draw_line, draw_box, fill_box,
    draw_circle, flood_fill, draw_path, save_block, put_block,
    clear_screen, locate, print_text, print_number, print_using, print_newline, print_spaces,
    tab_to, screen_char, input_line, read_key, set_key_text, timer_seconds, random_number,
    seed_random, date_text, time_text, peek_byte, run_command, end_program, tone, play_tune,
    open_output, write_line,
};

// Thrown by end_program (after its waits) and by the error report; run_program catches it
// and returns the status. Nothing else may catch it.
struct ProgramExit {
    int status;
};

// Writes the report (variant 1: on the screen, "Error" + number_text(code) + " at pgm-ctr:"
// + number_text(location); variant 2: a message of its own), one line on standard error
// (with the host's message, if any), then ends the program with the error number as status.
[[noreturn]] void fatal_error(State& state, ErrorCode code, Op where,
                              const std::string& host_message = {});

}  // namespace console::detail
