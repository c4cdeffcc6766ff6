// The run-time errors: their numbers, the operations that raise them, the exit that
// unwinds a program, and the one way to standard error.
#pragma once

#include <string>
#include <string_view>

namespace console::detail {

// The run-time error numbers of this console's report: 5 for a call with an argument it
// cannot take, the 50s to 70s for what goes wrong with files and paths.
enum ErrorCode : int {
    kIllegalFunctionCall = 5,
    kBadFileNumber = 52,
    kFileNotFound = 53,
    kDiskFull = 61,
    kBadFileName = 64,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// The console operation that raised a run-time error, named in the report's message; the
// location of the failing statement is the program's call site (State::call_site).
enum class Op : int {
    set_screen_mode = 1, set_colors, plot_point, erase_point, draw_line, draw_box, fill_box,
    draw_circle, flood_fill, draw_path, save_block, put_block,
    clear_screen, locate, print_text, print_number, print_using, print_newline, print_spaces,
    tab_to, screen_char, input_line, read_key, set_key_text, timer_seconds, random_number,
    seed_random, date_text, time_text, peek_byte, run_command, end_program, tone, play_tune,
    open_output, write_line,
};

// The operation's name as the console's API spells it ("draw_path").
std::string_view op_name(Op op);
// "Illegal function call", "Disk full", ...
std::string_view error_message(ErrorCode code);

// Thrown by end_program (after its waits) and by the error report; run_program catches it
// and returns the status. Nothing else may catch it.
struct ProgramExit {
    int status;
};

// Every line the console writes to standard error goes through here (a newline is added),
// so that run_scripted can capture it.
void write_error_line(std::string_view line);

// While one exists, write_error_line appends to `sink` instead of writing to stderr.
class ErrorCapture {
public:
    explicit ErrorCapture(std::string& sink);
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

private:
    std::string* m_previous;
};

}  // namespace console::detail
