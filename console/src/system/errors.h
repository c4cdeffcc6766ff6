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
    kPermissionDenied = 70,  // a file another program has locked
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// A console operation that can raise a run-time error, named in the report's message as the
// console's API spells it; the location of the failing statement is the program's call site
// (State::call_site).
struct Operation {
    std::string_view name;
};

// Every such operation: Op::draw_path.
namespace Op {
inline constexpr Operation set_screen_mode{"set_screen_mode"};
inline constexpr Operation set_colors{"set_colors"};
inline constexpr Operation plot_point{"plot_point"};
inline constexpr Operation erase_point{"erase_point"};
inline constexpr Operation draw_line{"draw_line"};
inline constexpr Operation draw_box{"draw_box"};
inline constexpr Operation fill_box{"fill_box"};
inline constexpr Operation draw_circle{"draw_circle"};
inline constexpr Operation flood_fill{"flood_fill"};
inline constexpr Operation draw_path{"draw_path"};
inline constexpr Operation save_block{"save_block"};
inline constexpr Operation put_block{"put_block"};
inline constexpr Operation locate{"locate"};
inline constexpr Operation print_using{"print_using"};
inline constexpr Operation print_spaces{"print_spaces"};
inline constexpr Operation tab_to{"tab_to"};
inline constexpr Operation screen_char{"screen_char"};
inline constexpr Operation set_key_text{"set_key_text"};
inline constexpr Operation peek_byte{"peek_byte"};
inline constexpr Operation tone{"tone"};
inline constexpr Operation play_tune{"play_tune"};
inline constexpr Operation open_output{"open_output"};
inline constexpr Operation write_line{"write_line"};
inline constexpr Operation write_png{"write_png"};
}  // namespace Op

// The operation's name as the console's API spells it ("draw_path").
std::string_view op_name(Operation op);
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
