#include "system/stop_signals.h"

#include <array>
#include <csignal>

namespace console::detail {
namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_stop_requested = 0;
std::array<struct sigaction, kStopSignals.size()> g_previous_actions;

void on_stop_signal(int) { g_stop_requested = 1; }

}  // namespace

void StopSignals::install() {
    g_stop_requested = 0;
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
    m_installed = false;
}

bool StopSignals::requested() const { return g_stop_requested != 0; }

}  // namespace console::detail
