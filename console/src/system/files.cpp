#include "system/files.h"

#include <cerrno>
#include <cstring>

namespace console::detail {
namespace {

FileFailure failure_from_errno(int error) {
    ErrorCode code = kPathFileAccessError;
    switch (error) {
        case ENOENT: case ENOTDIR: code = kPathNotFound; break;
        case ENOSPC: case EDQUOT: case EFBIG: code = kDiskFull; break;
        case ENAMETOOLONG: case EINVAL: case EILSEQ: code = kBadFileName; break;
        default: break;
    }
    return {code, std::strerror(error)};
}

}  // namespace

std::optional<FileFailure> Files::open_output(const std::filesystem::path& path, int& number) {
    if (path.empty()) return FileFailure{kBadFileName, "empty file name"};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return failure_from_errno(errno);
    number = m_next_number++;
    m_open[number].reset(file);
    return std::nullopt;
}

std::optional<FileFailure> Files::write_line(int number, std::string_view text) {
    auto it = m_open.find(number);
    if (it == m_open.end()) return FileFailure{kBadFileNumber, "file not open"};
    std::FILE* file = it->second.get();
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fputs("\r\n", file) == EOF || std::fflush(file) != 0)
        return failure_from_errno(errno);
    return std::nullopt;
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
