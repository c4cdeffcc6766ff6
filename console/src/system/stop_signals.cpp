#include "system/stop_signals.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace console::detail {
namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_stop_requested = 0;
int g_wake_pipe[2] = {-1, -1};
std::array<struct sigaction, kStopSignals.size()> g_previous_actions;

void on_stop_signal(int) {
    g_stop_requested = 1;
    // A write into a full pipe fails and sets errno, which the code the signal came into may
    // be about to read.
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

void StopSignals::install() {
    g_stop_requested = 0;
    // Without the pipe a wait sees a signal at its own next wake.
    if (::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &g_previous_actions[i]);
    m_installed = true;
}

void StopSignals::restore() {
    if (!m_installed) return;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &g_previous_actions[i], nullptr);
    if (g_wake_pipe[0] >= 0) {
        ::close(g_wake_pipe[0]);
        ::close(g_wake_pipe[1]);
    }
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
    m_installed = false;
}

bool StopSignals::requested() const { return g_stop_requested != 0; }

int StopSignals::wake_fd() { return g_wake_pipe[0]; }

}  // namespace console::detail
