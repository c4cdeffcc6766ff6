/*
 * Turns run-time error numbers into their message texts and sends error lines to standard error,
 * or to a string that the current thread has set as its capture. The capture pointer is per
 * thread, and an ErrorCapture puts the earlier one back when it ends, so captures nest and must
 * end in reverse order.
 */
#include "system/errors.h"

#include <iostream>
#include <utility>

namespace console::detail {
namespace {

constexpr std::pair<ErrorCode, std::string_view> kMessages[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kBadFileNumber, "Bad file number"},
    {kFileNotFound, "File not found"},
    {kDiskFull, "Disk full"},
    {kBadFileName, "Bad file name"},
    {kPermissionDenied, "Permission denied"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

thread_local std::string* t_error_capture = nullptr;

}  // namespace

std::string_view op_name(Operation op) { return op.name; }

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

// Only the sink's address is kept, so the string must outlive this object.
ErrorCapture::ErrorCapture(std::string& sink) : m_previous(t_error_capture) {
    t_error_capture = &sink;
}

ErrorCapture::~ErrorCapture() { t_error_capture = m_previous; }

}  // namespace console::detail
