// The terminal device's waits, in a child process whose standard input and output are a
// pseudo-terminal of its own.
#include "backend/terminal/terminal_device.h"
#include "system/stop_signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console::detail {
namespace {

using namespace std::chrono_literals;

// Runs `body` in a child on a new pseudo-terminal; its exit status, or -1 when it has not
// ended within `deadline` (it is then killed).
int in_child_on_a_terminal(int (*body)(), std::chrono::seconds deadline) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -2;
    const std::string slave_name = ::ptsname(master);
    const pid_t child = ::fork();
    if (child == 0) {
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0) ::_exit(3);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::_exit(body());
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(master);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    ::close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stop signal that came after the program last looked and before the wait began: the wait
// for the next key, which has no end of its own, must end on it.
int wait_after_a_stop_signal() {
    StopSignals signals;
    signals.install();
    TerminalDevice device;
    if (!device.open({})) return 4;
    std::raise(SIGTERM);
    device.wait(std::chrono::steady_clock::time_point::max());
    return signals.requested() ? 0 : 5;
}

TEST(TerminalDevice, AStopSignalJustBeforeAWaitEndsIt) {
    EXPECT_EQ(in_child_on_a_terminal(wait_after_a_stop_signal, 20s), 0);
}

// A handler that comes between a call that failed and the read of its errno must leave
// errno as it was, also when its write into the full wake pipe fails. More signals than
// the pipe has room for fill it; then one comes just after errno was set.
template <int kSignal>
int errno_kept_over_a_signal() {
    StopSignals signals;
    signals.install();
    TerminalDevice device;
    if (!device.open({})) return 4;
    constexpr int kMoreThanAPipeHolds = 70000;
    for (int i = 0; i < kMoreThanAPipeHolds; ++i) std::raise(kSignal);
    errno = EILSEQ;
    std::raise(kSignal);
    return errno == EILSEQ ? 0 : 5;
}

TEST(TerminalDevice, ItsSignalHandlersKeepErrno) {
    struct Case {
        const char* signal;
        int (*body)();
    };
    for (const Case& c : {Case{"SIGTERM", errno_kept_over_a_signal<SIGTERM>},
                          Case{"SIGWINCH", errno_kept_over_a_signal<SIGWINCH>},
                          Case{"SIGCONT", errno_kept_over_a_signal<SIGCONT>}})
        EXPECT_EQ(in_child_on_a_terminal(c.body, 20s), 0) << c.signal;
}

}  // namespace
}  // namespace console::detail
