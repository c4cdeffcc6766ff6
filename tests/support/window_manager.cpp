#include "window_manager.h"

#include <unistd.h>

namespace test_support {
namespace {

constexpr const char* kOpenbox = "/usr/bin/openbox";

// `text` as one word of a command line that openbox splits the way a shell does.
std::string quoted(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

bool window_manager_installed() { return ::access(kOpenbox, X_OK) == 0; }

WindowManager::WindowManager(const std::string& display, std::chrono::milliseconds deadline) {
    if (!window_manager_installed()) return;
    // openbox runs its start-up command in the home folder: the file is named in full.
    const std::filesystem::path ready_file = m_folder.path() / "ready";
    m_process = std::make_unique<Child>(ChildOptions{
        .argv = {kOpenbox, "--sm-disable", "--startup", "touch " + quoted(ready_file.string())},
        .environment = environment_with({"DISPLAY=" + display})});
    m_ready = m_process->wait_for_output(ready_file, 0, deadline);
}

}  // namespace test_support
