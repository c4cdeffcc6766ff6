// openbox as the window manager of a test's own X server.
//
// openbox names itself on the root window early in its start. X events it reads into its own
// queue after that, while it is still starting, wait there unseen until the next event wakes
// its event loop: a window mapped then is never shown, and SDL, which waits until its new
// window is shown, waits with it. So a test takes the manager as ready only once it has run
// its start-up command, the last thing it does before its event loop.
#pragma once

#include "child_process.h"

#include <chrono>
#include <memory>
#include <string>

namespace test_support {

class WindowManager {
public:
    // Starts openbox on `display` and waits, at most `deadline`, until it takes windows.
    WindowManager(const std::string& display, std::chrono::milliseconds deadline);

    // False when openbox could not be started, ended, or was not ready in time.
    bool ready() const { return m_ready; }

private:
    ScratchFolder m_folder;
    std::unique_ptr<Child> m_process;
    bool m_ready = false;
};

// Whether openbox is installed.
bool window_manager_installed();

}  // namespace test_support
