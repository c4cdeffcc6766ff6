/*
 * Opens files for writing with checks on what is already there, and keeps the numbered text files
 * a program has open. A failed system call travels up as a HostError with its errno, and Files
 * turns that into a FileFailure with the report's error number. While a file is held, its entry in
 * m_open is null and its lines gather in m_held; write_out_held then makes the real file under the
 * same number.
 */
#include "system/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

namespace console::detail {
namespace {

FileFailure failure_from_errno(int error) {
    ErrorCode code = kPathFileAccessError;
    if (is_out_of_space(error)) return {kDiskFull, std::strerror(error)};
    // A lock held elsewhere arrives as this errno from the non-blocking flock, and strerror's
    // words for it would not tell the user that.
    if (error == EWOULDBLOCK) return {kPermissionDenied, "in use by another program"};
    // ENOENT means a missing path here, not a missing file: the open creates the file itself, so
    // what is absent is a folder on the way to it.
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

FileDescriptor::~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

HostDone FileDescriptor::close() {
    // release() empties m_fd before the result is known, so the destructor cannot close the same
    // number again after a failed close. Closing an empty descriptor counts as done.
    if (m_fd < 0 || ::close(release()) == 0) return {};
    return HostError{errno};
}

bool read_only(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The value is octal and follows a tab, which stoul skips: "Umask:\t0022" gives 022, or 18
        // in decimal.
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    // Without /proc (the browser's file system): set and put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

namespace {

// Fails when the open file is no plain file (ENXIO) or is read-only (EACCES).
HostDone writable(const FileDescriptor& file) {
    struct stat info {};
    // For an invalid descriptor this passes on the errno of the open that made it, so no other
    // call may come between that open and this check.
    if (!file.valid() || ::fstat(file.get(), &info) != 0) return HostError{errno};
    if (!S_ISREG(info.st_mode)) return HostError{ENXIO};
    if (read_only(info)) return HostError{EACCES};
    return {};
}

}  // namespace

OpenedFile open_for_writing(const WriteRule& rule,
                            const std::function<int(int flags, mode_t mode)>& open) {
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
    std::signal(SIGXFSZ, SIG_IGN);
    // Trying O_EXCL first settles whether this call made the file. A new one skips the checks
    // below, so a mode without write bits does not get it refused as read-only.
    FileDescriptor file(open(kFlags | O_CREAT | O_EXCL, rule.new_mode));
    const bool made = file.valid();
    if (!made && errno == EEXIST && rule.existing != Existing::refuse) {
        // Looked at first without being opened for any use (O_PATH), so that a FIFO, a
        // device or a file the caller's rule refuses is never opened for writing.
        if (auto there = writable(FileDescriptor(open(O_PATH | O_CLOEXEC, 0))); !there)
            return there.failure();
        file = FileDescriptor(open(kFlags | (rule.existing == Existing::append ? O_APPEND : 0), 0));
        // Checked again on the opened descriptor, because the path may lead to another file than
        // it did at the first look.
        if (auto opened = writable(file); !opened) return opened.failure();
    }
    // Under Existing::refuse the EEXIST of the first open is still in errno here.
    if (!file.valid()) return HostError{errno};
    if (rule.lock && ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return HostError{errno};
    // Emptied only now, after the checks and the lock. O_TRUNC in the open would have wiped a file
    // that is then refused.
    if (!made && rule.existing == Existing::empty && ::ftruncate(file.get(), 0) != 0)
        return HostError{errno};
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return HostError{errno};
    return file;
}

HostDone write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing would be repeated without end, so it counts as a full disk.
        if (written == 0) return HostError{ENOSPC};
        if (written < 0) return HostError{errno};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

bool is_out_of_space(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

dosten::Outcome<int, FileFailure> Files::open_output(const std::filesystem::path& path,
                                                     bool on_host) {
    if (path.empty()) return FileFailure{kBadFileName, "empty file name"};
    if (!on_host) {
        const int number = m_next_number++;
        m_open[number];
        m_held[number] = {path, {}};
        return number;
    }
    auto file = open_on_host(path);
    if (!file) return failure_from_errno(file.failure().number);
    // The number is taken after the open succeeded, so a failed open uses none up.
    const int number = m_next_number++;
    m_open[number] = std::move(*file);
    return number;
}

dosten::Outcome<Files::HostFile, HostError> Files::open_on_host(const std::filesystem::path& path) {
    // Locked while open: a second program writing the same picture cannot open it.
    auto opened = open_for_writing(
        {.lock = true}, [&](int flags, mode_t mode) { return ::open(path.c_str(), flags, mode); });
    if (!opened) return opened.failure();
    // fdopen takes the descriptor over only when it succeeds. Until release() below, `opened`
    // still owns it and closes it on the failure return.
    HostFile file(::fdopen(opened->get(), "wb"));
    if (!file) return HostError{errno};
    opened->release();
    // Each line goes to the host in one write, so a failed one can be taken back whole.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

FileDone Files::write_out_held() {
    std::optional<FileFailure> failure;
    for (auto& [number, held] : m_held) {
        auto file = open_on_host(held.path);
        // A held file without lines still counts as written: fwrite returns 0, which equals the
        // size.
        const bool written = file && std::fwrite(held.lines.data(), 1, held.lines.size(),
                                                 file->get()) == held.lines.size();
        if (written) {
            m_open[number] = std::move(*file);
            continue;
        }
        const int error = file ? errno : file.failure().number;
        // The loop goes on to the other files after a failure, and the first failure is the one
        // reported, with its path.
        if (!failure) {
            failure = failure_from_errno(error);
            failure->message = held.path.string() + ": " + failure->message;
        }
    }
    m_held.clear();
    if (failure) return *failure;
    return {};
}

FileDone Files::write_line(int number, std::string_view text) {
    auto it = m_open.find(number);
    if (it == m_open.end()) return FileFailure{kBadFileNumber, "file not open"};
    std::FILE* file = it->second.get();
    const std::string line = std::string(text) + "\r\n";
    if (!file) {
        if (auto held = m_held.find(number); held != m_held.end()) held->second.lines += line;
        return {};
    }
    // The stream is unbuffered, so the descriptor's offset is where this line will begin.
    const off_t start = ::lseek(::fileno(file), 0, SEEK_CUR);
    if (std::fwrite(line.data(), 1, line.size(), file) == line.size()) return {};
    // The part of the line that got there is cut off again: the file keeps whole lines.
    const int error = errno;
    std::clearerr(file);
    // If a line starts at 10 and 3 of its bytes got there, the file is cut back to 10. The offset
    // must go back too, or the next line would start at 13 and leave a gap of zero bytes.
    if (start >= 0 && ::ftruncate(::fileno(file), start) == 0)
        ::lseek(::fileno(file), start, SEEK_SET);
    return failure_from_errno(error);
}

FileDone Files::close_all() {
    std::optional<FileFailure> failure;
    for (auto& [number, file] : m_open) {
        // release() keeps Closer from closing the file a second time. `!failure` is tested last so
        // that the files after a failed one are still closed.
        if (file && std::fclose(file.release()) != 0 && !failure)
            failure = failure_from_errno(errno);
    }
    m_open.clear();
    m_held.clear();
    if (failure) return *failure;
    return {};
}

}  // namespace console::detail
