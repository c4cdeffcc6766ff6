#include "system/files.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace console::detail {
namespace {

FileFailure failure_from_errno(int error) {
    ErrorCode code = kPathFileAccessError;
    if (is_out_of_space(error)) return {kDiskFull, std::strerror(error)};
    switch (error) {
    case ENOENT:
    case ENOTDIR: code = kPathNotFound; break;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: code = kBadFileName; break;
    default: break;
    }
    return {code, std::strerror(error)};
}

}  // namespace

void let_file_size_limit_fail_writes() { std::signal(SIGXFSZ, SIG_IGN); }

bool is_out_of_space(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::optional<FileFailure> Files::open_output(const std::filesystem::path& path, int& number) {
    if (path.empty()) return FileFailure{kBadFileName, "empty file name"};
    let_file_size_limit_fail_writes();  // a failed write gives the report
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return failure_from_errno(errno);
    // Each line goes to the host in one write, so a failed one can be taken back whole.
    std::setvbuf(file, nullptr, _IONBF, 0);
    number = m_next_number++;
    m_open[number].reset(file);
    return std::nullopt;
}

std::optional<FileFailure> Files::write_line(int number, std::string_view text) {
    auto it = m_open.find(number);
    if (it == m_open.end()) return FileFailure{kBadFileNumber, "file not open"};
    std::FILE* file = it->second.get();
    const std::string line = std::string(text) + "\r\n";
    const off_t start = ::lseek(::fileno(file), 0, SEEK_CUR);
    if (std::fwrite(line.data(), 1, line.size(), file) == line.size()) return std::nullopt;
    // The part of the line that got there is cut off again: the file keeps whole lines.
    const int error = errno;
    std::clearerr(file);
    if (start >= 0 && ::ftruncate(::fileno(file), start) == 0)
        ::lseek(::fileno(file), start, SEEK_SET);
    return failure_from_errno(error);
}

std::optional<FileFailure> Files::close_all() {
    std::optional<FileFailure> failure;
    for (auto& [number, file] : m_open) {
        if (std::fclose(file.release()) != 0 && !failure) failure = failure_from_errno(errno);
    }
    m_open.clear();
    return failure;
}

}  // namespace console::detail
