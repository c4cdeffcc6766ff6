/*
 * Sends bytes to standard output with bare write calls and turns a failure into a report. Output
 * and report share write_all, so a short write is continued in either case. A RuntimeOutput has to
 * exist before the first write, because its constructor makes signals that would end the process
 * come back as write errors.
 */
#include <dosten/platform/runtime_output.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace dosten::platform {
namespace {

// Writes everything or reports failure; a write cut short by a signal goes on.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A return of 0 also counts as failure, since going on without progress could loop for
        // ever.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

RuntimeOutput::RuntimeOutput() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool RuntimeOutput::write(std::string_view bytes, std::uint16_t location) {
    if (write_all(STDOUT_FILENO, bytes)) return true;
    report_runtime_error(kDiskWriteError, location);
    return false;
}

void report_runtime_error(int error_number, std::uint16_t location) {
    char report[64];
    const int length = std::snprintf(report, sizeof report, "Runtime error %03d at 0000:%04X.\r\n",
                                     error_number, static_cast<unsigned>(location));
    const std::string_view text(report, static_cast<std::size_t>(length));
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        const bool shown = write_all(terminal, text);
        ::close(terminal);
        if (shown) return;
    }
    // Reached when the terminal cannot be opened and also when it opens but the write to it fails.
    write_all(STDERR_FILENO, text);
}

}  // namespace dosten::platform
