#include "system/errors.h"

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
