// Standard output of the one-line utilities, written the way their DOS runtime wrote it:
// every write goes to the file at once and is checked, and a failed write ends in the
// runtime's error report on the terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace dosten::platform {

// The runtime's number for a failed write to a file or device, also the exit status.
inline constexpr int kDiskWriteError = 101;

class RuntimeOutput {
public:
    // Ignores SIGPIPE and SIGXFSZ from here on, so that writing to a closed pipe or past
    // the file size limit fails the write and gets the report instead of ending the
    // program without a word.
    RuntimeOutput();

    // Writes all the bytes to standard output, unbuffered. When they do not all get
    // there, writes the report for `location` (an offset in the program, shown as
    // "0000:" and four hexadecimal digits) and returns false; the program then exits
    // with kDiskWriteError.
    bool write(std::string_view bytes, std::uint16_t location);
};

// "Runtime error NNN at 0000:LLLL." and CR LF, written to the controlling terminal when
// the program has one (the report must be seen even when standard output is a file),
// else to standard error.
void report_runtime_error(int error_number, std::uint16_t location);

}  // namespace dosten::platform
