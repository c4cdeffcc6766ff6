// The files a program has open; end_program closes them.
#pragma once

#include "system/errors.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace console::detail {

// Why the host refused a file operation: the report's error number and the host's words.
struct FileFailure {
    ErrorCode code;
    std::string message;
};

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, as on a full disk,
// instead of SIGXFSZ ending the program. Called before every file the console writes.
void let_file_size_limit_fail_writes();
// True for the errors of a write that found no room: a full disk, a quota, the size limit.
bool is_out_of_space(int error);

class Files {
public:
    // Creates (or empties) a text file; its number (from 1) in `number`.
    [[nodiscard]] std::optional<FileFailure> open_output(const std::filesystem::path& path,
                                                         int& number);
    // Writes the text and CR LF to the host at once. A line that fails leaves nothing of
    // itself in the file.
    [[nodiscard]] std::optional<FileFailure> write_line(int number, std::string_view text);
    // Closes every open file; a failure to write out what was left is reported.
    [[nodiscard]] std::optional<FileFailure> close_all();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::map<int, std::unique_ptr<std::FILE, Closer>> m_open;
    int m_next_number = 1;
};

}  // namespace console::detail
