#include "backend/terminal/terminal_device.h"

#include "system/stop_signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace console::detail {
namespace {

constexpr std::array kTerminalSignals = {SIGWINCH, SIGTSTP, SIGCONT};

// Shared with the signal handlers.
int g_wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
termios g_saved_modes{};
char g_leave[512];
std::size_t g_leave_length = 0;
std::array<struct sigaction, kTerminalSignals.size()> g_previous_actions;

void write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Leaves errno as it was: a write into a full pipe fails and sets it, and the code the
// signal came into may be about to read it.
void wake() {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void on_resize(int) {
    g_resized = 1;
    wake();
}

void on_suspend(int);

void catch_suspend() {
    struct sigaction action {};
    action.sa_handler = on_suspend;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
}

// The terminal put back as the shell left it, then the stop itself: SIGTSTP at its default,
// raised here and taken as soon as this handler returns.
void on_suspend(int) {
    const int saved_errno = errno;
    write_all(STDOUT_FILENO, g_leave, g_leave_length);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
    std::raise(SIGTSTP);
    errno = saved_errno;
}

void on_continue(int) {
    catch_suspend();
    g_continued = 1;
    wake();
}

}  // namespace

dosten::Done TerminalDevice::open(std::string leave) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        return dosten::Failure{"standard input and output are not a terminal"};
    if (::tcgetattr(STDIN_FILENO, &g_saved_modes) != 0)
        return dosten::Failure{std::string("cannot read the terminal's modes: ") +
                               std::strerror(errno)};
    if (::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return dosten::Failure{std::string("cannot make a pipe: ") + std::strerror(errno)};
    set_leave(leave);
    g_resized = 0;
    g_continued = 0;
    for (std::size_t i = 0; i < kTerminalSignals.size(); ++i)
        sigaction(kTerminalSignals[i], nullptr, &g_previous_actions[i]);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_resize;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_continue;
    sigaction(SIGCONT, &action, nullptr);
    catch_suspend();
    enter_raw_mode();
    if (::isatty(STDERR_FILENO)) hold_errors();
    m_open = true;
    m_gone = false;
    return {};
}

void TerminalDevice::set_leave(std::string_view leave) {
    // Not half changed under a suspend handler that this thread runs meanwhile.
    sigset_t suspend, previous;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &suspend, &previous);
    g_leave_length = std::min(leave.size(), sizeof g_leave);
    std::memcpy(g_leave, leave.data(), g_leave_length);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void TerminalDevice::enter_raw_mode() {
    termios modes = g_saved_modes;
    modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_cflag |= CS8;
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
}

void TerminalDevice::close() {
    if (!m_open) return;
    m_open = false;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
    for (std::size_t i = 0; i < kTerminalSignals.size(); ++i)
        sigaction(kTerminalSignals[i], &g_previous_actions[i], nullptr);
    ::close(g_wake_pipe[0]);
    ::close(g_wake_pipe[1]);
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
    release_errors();
}

// Lines for standard error would land in the middle of the program's screen: they wait until
// the terminal is put back.
void TerminalDevice::hold_errors() {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    m_real_errors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (m_real_errors < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return;
    }
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[1]);
    // The signals are the program thread's: the reader is started with all of them blocked.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    m_error_reader = std::thread([this, from = pipe_fds[0]] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(from, buffer, sizeof buffer)) != 0;) {
            if (n > 0) m_held_errors.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR) break;
        }
        ::close(from);
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void TerminalDevice::release_errors() {
    if (m_real_errors < 0) return;
    // The pipe's last writing end closes: the reader reads to its end.
    ::dup2(m_real_errors, STDERR_FILENO);
    ::close(m_real_errors);
    m_real_errors = -1;
    m_error_reader.join();
    write_all(STDERR_FILENO, m_held_errors.data(), m_held_errors.size());
    m_held_errors.clear();
}

bool TerminalDevice::write(std::string_view bytes) {
    while (!m_gone && !bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
            continue;
        }
        if (n <= 0) {
            m_gone = true;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return !m_gone;
}

std::string TerminalDevice::read_available() {
    std::string out;
    while (!m_gone) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 0) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            m_gone = true;  // hung up: the end of the input, or EIO
        } else {
            break;
        }
    }
    return out;
}

void TerminalDevice::wait(std::chrono::steady_clock::time_point deadline) {
    const auto now = std::chrono::steady_clock::now();
    if (deadline <= now) return;
    // Beyond poll's longest timeout: as long as that, and the caller waits again.
    const auto timeout_ms = std::min<std::chrono::milliseconds::rep>(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count(), INT_MAX);
    // A signal's handler writes into a pipe polled here, so that one that came after the
    // caller last looked and before the poll began still ends the wait at once.
    std::array<pollfd, 3> fds = {{{g_wake_pipe[0], POLLIN, 0},
                                  {StopSignals::wake_fd(), POLLIN, 0},
                                  {STDIN_FILENO, POLLIN, 0}}};
    // Once the terminal is gone its input would wake the wait at once, for ever.
    ::poll(fds.data(), m_gone ? 2 : 3, static_cast<int>(timeout_ms));
    for (const pollfd& woken : {fds[0], fds[1]}) {
        if (!(woken.revents & POLLIN)) continue;
        char buffer[64];
        while (::read(woken.fd, buffer, sizeof buffer) > 0) {
        }
    }
}

TerminalSize TerminalDevice::size() const {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {};
    return {size.ws_col, size.ws_row};
}

unsigned char TerminalDevice::erase_character() const { return g_saved_modes.c_cc[VERASE]; }

void TerminalDevice::suspend() {
    g_continued = 0;
    std::raise(SIGTSTP);
    // Without a shell that stops it (the process group has no parent in the session to
    // resume it), the stop is dropped and the program goes on at once.
    if (!g_continued) {
        catch_suspend();
        g_continued = 1;
    }
}

bool TerminalDevice::take_resized() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

bool TerminalDevice::take_resumed() {
    if (!g_continued) return false;
    g_continued = 0;
    enter_raw_mode();
    return true;
}

}  // namespace console::detail
