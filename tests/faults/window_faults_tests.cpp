// Faults of a desktop session, on an Xvfb server of the test's own: no audio device (the
// program says so once and runs silently on unchanged timing) and the window closed by the
// window manager (an orderly end_program that writes the painter's pending stroke).
#include "child_process.h"

#include <console/program.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::ChildOptions;
using test_support::ScratchFolder;
namespace fs = std::filesystem;

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Xvfb on a display number it picks itself, with openbox as the window manager.
class Desktop {
public:
    Desktop() {
        const fs::path number_file = m_folder.path() / "display";
        m_server = std::make_unique<Child>(ChildOptions{
            .argv = {"/bin/sh", "-c", "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>\"$0\"",
                     number_file.string()},
            .environment = test_support::environment_with({})});
        if (!m_server->wait_for_output(number_file, 2, 20s)) return;
        std::string number = test_support::read_file(number_file);
        number.erase(number.find_last_not_of("\n") + 1);
        m_display = ":" + number;
        m_manager = std::make_unique<Child>(ChildOptions{
            .argv = {"/usr/bin/openbox"},
            .environment = test_support::environment_with({"DISPLAY=" + m_display})});
        // A window mapped while the manager takes over the screen may never be shown (SDL
        // then waits for it for ever): the tests start once openbox has announced itself.
        for (int tries = 0; tries < 200 && !manager_ready(); ++tries) std::this_thread::sleep_for(50ms);
    }

    const std::string& display() const { return m_display; }

    // xdotool's answer, its last line end taken off.
    std::string xdotool(std::vector<std::string> arguments) const {
        const fs::path out = m_folder.path() / "xdotool";
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        test_support::run_child({.argv = arguments,
                                 .environment = test_support::environment_with({"DISPLAY=" + m_display}),
                                 .stdout_path = out},
                                10s);
        std::string text = test_support::read_file(out);
        return text.substr(0, text.find('\n'));
    }

private:
    bool manager_ready() const {
        const fs::path out = m_folder.path() / "xprop";
        test_support::run_child({.argv = {"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"},
                                 .environment = test_support::environment_with({"DISPLAY=" + m_display}),
                                 .stdout_path = out},
                                10s);
        return test_support::read_file(out).find("window id") != std::string::npos;
    }

    ScratchFolder m_folder;
    std::unique_ptr<Child> m_server;
    std::unique_ptr<Child> m_manager;
    std::string m_display;
};

class WindowFaults : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (on_path("Xvfb") && on_path("openbox") && on_path("xdotool")) s_desktop = std::make_unique<Desktop>();
    }
    static void TearDownTestSuite() { s_desktop.reset(); }
    void SetUp() override {
        if (!s_desktop) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed for a real window";
        ASSERT_FALSE(s_desktop->display().empty()) << "Xvfb did not start";
    }
    static std::unique_ptr<Desktop> s_desktop;
};
std::unique_ptr<Desktop> WindowFaults::s_desktop;

// --- No audio device --------------------------------------------------------------------

float g_after_tune = 0;
void tune_then_clock(console::Console& c) {
    c.play_tune("t120 l4 c d e f g a b");  // 3.5 seconds, in the foreground
    g_after_tune = c.timer_seconds();
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(WindowFaults, NoAudioDeviceMeansSilenceOnTheSameClock) {
    const console::SettingsMap common = {{"DOSTEN_SPEED", "turbo"}, {"DOSTEN_CLOCK", "1994-05-31 06:22:00"}};
    console::SettingsMap headless = common;
    headless["DOSTEN_VIDEO"] = "headless";
    headless["DOSTEN_AUDIO"] = "off";
    ASSERT_EQ(console::run_program({"tune", console::Variant::one}, tune_then_clock, headless), 0);
    const float reference = g_after_tune;
    EXPECT_NEAR(reference, 22920.0f + 3.5f, 0.12f);  // 06:22:00 and the tune, to two clock ticks

    ScopedEnvironment display("DISPLAY", s_desktop->display());
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    console::SettingsMap window = common;
    window["DOSTEN_VIDEO"] = "window";
    window["DOSTEN_AUDIO"] = "on";
    g_after_tune = 0;
    EXPECT_EQ(console::run_program({"tune", console::Variant::one}, tune_then_clock, window), 0);
    EXPECT_EQ(g_after_tune, reference);
}

// A window without a sound device says so once, at start; asked for no sound, it says nothing.
TEST_F(WindowFaults, NoAudioDeviceIsSaidOnceAtStart) {
    struct Case {
        const char* audio;
        const char* errors;
    };
    for (const Case& c : {Case{"on", "worm: no sound device, so no sound; the program keeps its timing\n"},
                          Case{"off", ""}}) {
        ScratchFolder folder;
        const fs::path script = folder.path() / "keys";
        std::ofstream(script) << "# the first read of the keyboard ends the program\n";
        const test_support::ChildResult result = test_support::run_child(
            {.argv = {WORM_PROGRAM},
             .environment = test_support::environment_with(
                 {"DISPLAY=" + s_desktop->display(), "SDL_AUDIODRIVER=no-such-driver", "DOSTEN_VIDEO=window",
                  "DOSTEN_SPEED=real", std::string("DOSTEN_AUDIO=") + c.audio, "DOSTEN_SCRIPT=" + script.string(),
                  "XDG_CONFIG_HOME=" + folder.path().string()}),
             .folder = folder.path(),
             .stderr_path = {}},
            20s);
        EXPECT_EQ(result.exit_status, 0) << c.audio << ": " << result.errors;
        EXPECT_EQ(result.errors, c.errors) << c.audio;
    }
}

// The volume key's note in the title bar says why there is no volume.
TEST_F(WindowFaults, NoAudioDeviceIsSaidByTheVolumeKeys) {
    ScratchFolder folder;
    const fs::path script = folder.path() / "keys";
    std::ofstream(script) << "polls 2000000000\n";
    Child worm({.argv = {WORM_PROGRAM},
                .environment = test_support::environment_with(
                    {"DISPLAY=" + s_desktop->display(), "SDL_AUDIODRIVER=no-such-driver", "DOSTEN_VIDEO=window",
                     "DOSTEN_SPEED=real", "DOSTEN_AUDIO=on", "DOSTEN_SCRIPT=" + script.string(),
                     "XDG_CONFIG_HOME=" + folder.path().string()}),
                .folder = folder.path()});
    const std::string window = s_desktop->xdotool({"search", "--sync", "--pid", std::to_string(worm.pid())});
    ASSERT_FALSE(window.empty());
    s_desktop->xdotool({"windowactivate", "--sync", window});
    s_desktop->xdotool({"key", "ctrl+F9"});
    std::string title;
    for (int tries = 0; tries < 100 && title.find('(') == std::string::npos; ++tries) {
        std::this_thread::sleep_for(20ms);
        title = s_desktop->xdotool({"getwindowname", window});
    }
    EXPECT_EQ(title, "worm  (no sound device)");
}

// --- Closing the window -----------------------------------------------------------------

TEST_F(WindowFaults, ClosingThePainterWindowWritesItsPendingStroke) {
    ScratchFolder folder;
    const fs::path script = folder.path() / "keys";
    std::ofstream(script) << "type pic\\r\nkey right right right\ntype -\nkey space\nkey down down\n"
                             "polls 2000000000\n";
    Child painter({.argv = {PAINTER_PROGRAM},
                   .environment = test_support::environment_with(
                       {"DISPLAY=" + s_desktop->display(), "DOSTEN_VIDEO=window", "DOSTEN_SPEED=turbo",
                        "DOSTEN_AUDIO=off", "DOSTEN_SCRIPT=" + script.string(),
                        "XDG_CONFIG_HOME=" + folder.path().string()}),
                   .folder = folder.path(),
                   .stderr_path = {}});
    const fs::path picture = folder.path() / "pic.pcx";
    if (!painter.wait_for_output(picture, std::string_view("r1r1r1\r\n bm 163, 100 \r\n").size(), 20s))
        FAIL() << "no picture file; the painter said: " << painter.wait(1s).errors;
    const std::string window = s_desktop->xdotool({"search", "--sync", "--pid", std::to_string(painter.pid())});
    ASSERT_FALSE(window.empty());
    s_desktop->xdotool({"windowactivate", "--sync", window});
    std::this_thread::sleep_for(300ms);  // the two pending steps, as in the signal tests
    s_desktop->xdotool({"key", "alt+F4"});  // openbox closes the focused window
    const auto result = painter.wait(20s);
    ASSERT_FALSE(result.timed_out);
    ASSERT_FALSE(result.signal) << result.errors;
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(test_support::read_file(picture), "r1r1r1\r\n bm 163, 100 \r\nd1d1\r\n");
}

}  // namespace
