// Faults of a desktop session, on an Xvfb server of the test's own: no audio device (the
// program says so once and runs silently on unchanged timing), the window closed by the
// window manager (an orderly end_program that writes the painter's pending stroke) and the
// display connection lost (the pending stroke written all the same); and a saved moment
// brought back in the window.
#include "child_process.h"
#include "png_image.h"
#include "window_manager.h"

#include <console/program.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::ChildOptions;
using test_support::ScratchFolder;
using test_support::WindowManager;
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
            .argv = {"/bin/sh", "-c",
                     "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>\"$0\"",
                     number_file.string()},
            .environment = test_support::environment_with({})});
        if (!m_server->wait_for_output(number_file, 2, 20s)) return;
        std::string number = test_support::read_file(number_file);
        number.erase(number.find_last_not_of("\n") + 1);
        m_display = ":" + number;
        m_manager = std::make_unique<WindowManager>(m_display, 20s);
    }

    // Whether the X server started and its window manager takes windows.
    bool ready() const { return m_manager && m_manager->ready(); }
    const std::string& display() const { return m_display; }
    // The X server goes away, as a crashed or ended session takes it.
    void stop_server() { m_server.reset(); }

    // xdotool's answer, its first line.
    std::string xdotool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        const std::string text = output_of(arguments);
        return text.substr(0, text.find('\n'));
    }

    // What an X client run on this display writes to its standard output.
    std::string output_of(const std::vector<std::string>& argv) const {
        const fs::path out = m_folder.path() / "output";
        test_support::run_child(
            {.argv = argv,
             .environment = test_support::environment_with({"DISPLAY=" + m_display}),
             .stdout_path = out},
            10s);
        return test_support::read_file(out);
    }

private:
    ScratchFolder m_folder;
    std::unique_ptr<Child> m_server;
    std::unique_ptr<WindowManager> m_manager;
    std::string m_display;
};

class WindowFaults : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (on_path("Xvfb") && on_path("openbox") && on_path("xdotool"))
            s_desktop = std::make_unique<Desktop>();
    }
    static void TearDownTestSuite() { s_desktop.reset(); }
    void SetUp() override {
        if (!s_desktop) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed for a real window";
        ASSERT_TRUE(s_desktop->ready()) << "Xvfb or openbox did not start";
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
    const console::SettingsMap common = {{"DOSTEN_SPEED", "turbo"},
                                         {"DOSTEN_CLOCK", "1994-05-31 06:22:00"}};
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
    for (const Case& c :
         {Case{"on", "worm: no sound device, so no sound; the program keeps its timing\n"},
          Case{"off", ""}}) {
        ScratchFolder folder;
        const fs::path script = folder.path() / "keys";
        std::ofstream(script) << "# the first read of the keyboard ends the program\n";
        const test_support::ChildResult result = test_support::run_child(
            {.argv = {WORM_PROGRAM},
             .environment = test_support::environment_with(
                 {"DISPLAY=" + s_desktop->display(), "SDL_AUDIODRIVER=no-such-driver",
                  "DOSTEN_VIDEO=window", "DOSTEN_SPEED=real",
                  std::string("DOSTEN_AUDIO=") + c.audio, "DOSTEN_SCRIPT=" + script.string(),
                  "XDG_CONFIG_HOME=" + folder.path().string(),
                  "XDG_STATE_HOME=" + folder.path().string()}),
             .folder = folder.path(),
             .stderr_path = {}},
            20s);
        EXPECT_EQ(result.exit_status, 0) << c.audio << ": " << result.errors;
        EXPECT_EQ(result.errors, c.errors) << c.audio;
    }
}

// The menu, which opens its window anew each time a program it ran ends, says so once.
TEST_F(WindowFaults, NoAudioDeviceIsSaidOnceByTheMenu) {
    ScratchFolder folder;
    Child menu({.argv = {MENU_PROGRAM},
                .environment = test_support::environment_with(
                    {"DISPLAY=" + s_desktop->display(), "SDL_AUDIODRIVER=no-such-driver",
                     "DOSTEN_VIDEO=window", "DOSTEN_SPEED=real", "DOSTEN_AUDIO=on",
                     "XDG_CONFIG_HOME=" + folder.path().string(),
                     "XDG_STATE_HOME=" + folder.path().string()}),
                .folder = folder.path(),
                .stderr_path = {}});
    const std::string window =
        s_desktop->xdotool({"search", "--sync", "--pid", std::to_string(menu.pid())});
    ASSERT_FALSE(window.empty());
    s_desktop->xdotool({"windowactivate", "--sync", window});
    s_desktop->xdotool({"key", "End", "Return"});  // pctype, the last program: a line, no window
    // Esc until the menu, back after pctype, takes one and ends (a zombie, not yet reaped).
    const auto ended = [&] {
        std::ifstream stat("/proc/" + std::to_string(menu.pid()) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto state = line.rfind(") ");
        return state == std::string::npos || line.compare(state + 2, 1, "Z") == 0;
    };
    for (int tries = 0; tries < 200 && !ended(); ++tries) {
        s_desktop->xdotool({"key", "Escape"});
        std::this_thread::sleep_for(100ms);
    }
    const auto result = menu.wait(20s);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.errors,
              "dosten: no sound device, so no sound; the program keeps its timing\n");
}

// The volume key's note in the title bar says why there is no volume.
TEST_F(WindowFaults, NoAudioDeviceIsSaidByTheVolumeKeys) {
    ScratchFolder folder;
    const fs::path script = folder.path() / "keys";
    std::ofstream(script) << "polls 2000000000\n";
    Child worm(
        {.argv = {WORM_PROGRAM},
         .environment = test_support::environment_with(
             {"DISPLAY=" + s_desktop->display(), "SDL_AUDIODRIVER=no-such-driver",
              "DOSTEN_VIDEO=window", "DOSTEN_SPEED=real", "DOSTEN_AUDIO=on",
              "DOSTEN_SCRIPT=" + script.string(), "XDG_CONFIG_HOME=" + folder.path().string(),
              "XDG_STATE_HOME=" + folder.path().string()}),
         .folder = folder.path()});
    const std::string window =
        s_desktop->xdotool({"search", "--sync", "--pid", std::to_string(worm.pid())});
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

// --- The window as it was left ----------------------------------------------------------

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How long a window is given to show what a step asked of it; a loaded machine, a sanitizer
// build above all, takes seconds where an idle one takes milliseconds.
constexpr auto kWindowSettles = 20s;

// The worm waiting at its title in a window, with its state folder in `folder`.
class WormWindow {
public:
    WormWindow(const Desktop& desktop, const ScratchFolder& folder,
               const std::vector<std::string>& settings)
        : m_desktop(desktop) {
        const fs::path script = folder.path() / "keys";
        std::ofstream(script) << "polls 2000000000\n";
        std::vector<std::string> environment = {"DISPLAY=" + desktop.display(),
                                                "DOSTEN_VIDEO=window",
                                                "DOSTEN_AUDIO=off",
                                                "DOSTEN_SCRIPT=" + script.string(),
                                                "XDG_CONFIG_HOME=" + folder.path().string(),
                                                "XDG_STATE_HOME=" + folder.path().string()};
        environment.insert(environment.end(), settings.begin(), settings.end());
        m_worm = std::make_unique<Child>(
            ChildOptions{.argv = {WORM_PROGRAM},
                         .environment = test_support::environment_with(environment),
                         .folder = folder.path(),
                         .stderr_path = {}});
        m_window = desktop.xdotool({"search", "--sync", "--pid", std::to_string(m_worm->pid())});
        if (m_window.empty()) return;
        desktop.xdotool({"windowactivate", "--sync", m_window});
        // The window comes before the program takes a stop signal as a request to close:
        // until then SIGTERM ends it at once, without the orderly end the tests look at.
        m_stoppable = m_worm->wait_until_catching(SIGTERM, kWindowSettles);
    }

    // Empty when no window came; with one, the program ready to be stopped in order.
    const std::string& window() const { return m_window; }
    bool stoppable() const { return m_stoppable; }

    // The window's inside, on the screen.
    Geometry geometry() const {
        Geometry g;
        std::istringstream lines(m_desktop.output_of({"/usr/bin/xwininfo", "-id", m_window}));
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string_view name = std::string_view(line).substr(0, colon);
            const int value = std::atoi(line.c_str() + colon + 1);
            if (name == "  Absolute upper-left X") g.x = value;
            if (name == "  Absolute upper-left Y") g.y = value;
            if (name == "  Width") g.width = value;
            if (name == "  Height") g.height = value;
        }
        return g;
    }

    // With the window manager's frame around it (_NET_FRAME_EXTENTS: left, right, top,
    // bottom), once the manager has framed the window; nothing if it has not in time.
    Geometry framed_geometry() const {
        const auto until = std::chrono::steady_clock::now() + kWindowSettles;
        int left = 0, right = 0, top = 0, bottom = 0;
        for (;;) {
            const std::string extents =
                m_desktop.output_of({"/usr/bin/xprop", "-id", m_window, "_NET_FRAME_EXTENTS"});
            const auto equals = extents.find('=');
            if (equals != std::string::npos &&
                std::sscanf(extents.c_str() + equals + 1, "%d, %d, %d, %d", &left, &right, &top,
                            &bottom) == 4)
                break;
            if (std::chrono::steady_clock::now() >= until) return {};
            std::this_thread::sleep_for(20ms);
        }
        const Geometry g = geometry();
        return {g.x - left, g.y - top, g.width + left + right, g.height + top + bottom};
    }

    // The geometry once it is that size, or the last one when the window did not settle.
    Geometry geometry_when(int width, int height) const {
        const auto until = std::chrono::steady_clock::now() + kWindowSettles;
        Geometry g = geometry();
        while ((g.width != width || g.height != height) &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
            g = geometry();
        }
        return g;
    }

    // The title once it is `title`, or the last one when it did not come: a hotkey's note
    // shows that the program has taken the key.
    std::string title_when(const std::string& title) const {
        const auto until = std::chrono::steady_clock::now() + kWindowSettles;
        std::string shown = m_desktop.xdotool({"getwindowname", m_window});
        while (shown != title && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
            shown = m_desktop.xdotool({"getwindowname", m_window});
        }
        return shown;
    }

    // Ended as a desktop ends it at log-out.
    test_support::ChildResult stop() {
        m_worm->send(SIGTERM);
        return m_worm->wait(20s);
    }

private:
    const Desktop& m_desktop;
    std::unique_ptr<Child> m_worm;
    std::string m_window;
    bool m_stoppable = false;
};

TEST_F(WindowFaults, TheWindowIsKeptAsTheUserLeftIt) {
    ScratchFolder folder;
    const fs::path memory = folder.path() / "dosten" / "window";
    {
        WormWindow worm(*s_desktop, folder, {});
        ASSERT_FALSE(worm.window().empty());
        ASSERT_TRUE(worm.stoppable());
        EXPECT_EQ(worm.geometry_when(640, 480).height, 480);  // the 1024x768 screen's default
        s_desktop->xdotool({"windowsize", worm.window(), "800", "600"});
        EXPECT_EQ(worm.geometry_when(800, 600).width, 800);
        s_desktop->xdotool({"key", "ctrl+F9"});
        EXPECT_EQ(worm.title_when("worm  (volume 60%)"), "worm  (volume 60%)");
        s_desktop->xdotool({"key", "F11"});
        EXPECT_EQ(worm.geometry_when(1024, 768).width, 1024);
        const auto result = worm.stop();
        EXPECT_EQ(result.exit_status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
    }
    const std::string kept = test_support::read_file(memory);
    EXPECT_NE(kept.find("\nDOSTEN_WINDOW_SIZE=800x600\nDOSTEN_FULLSCREEN=1\nDOSTEN_VOLUME=60\n"),
              std::string::npos)
        << kept;
    {
        // Full screen again, and out of it to the size it was left at.
        WormWindow worm(*s_desktop, folder, {});
        ASSERT_TRUE(worm.stoppable());
        EXPECT_EQ(worm.geometry_when(1024, 768).width, 1024);
        s_desktop->xdotool({"key", "F11"});
        EXPECT_EQ(worm.geometry_when(800, 600).width, 800);
        worm.stop();
    }
    const std::string left_windowed = test_support::read_file(memory);
    EXPECT_NE(left_windowed.find("\nDOSTEN_WINDOW_SIZE=800x600\nDOSTEN_FULLSCREEN=0\n"),
              std::string::npos)
        << left_windowed;
    {
        // The environment wins, and what it set is not kept. (A size that fits the screen with
        // its frame: the window manager, placing the window, keeps the frame on the screen.)
        WormWindow worm(*s_desktop, folder, {"DOSTEN_WINDOW_SIZE=1000x600"});
        ASSERT_TRUE(worm.stoppable());
        EXPECT_EQ(worm.geometry_when(1000, 600).width, 1000);
        worm.stop();
    }
    const std::string kept_under_environment = test_support::read_file(memory);
    EXPECT_NE(kept_under_environment.find("\nDOSTEN_WINDOW_SIZE=800x600\n"), std::string::npos)
        << kept_under_environment;
}

// A size larger than the screen is made smaller, 4:3 kept, and the window stays on the screen.
TEST_F(WindowFaults, TooLargeAWindowIsFittedToTheScreen) {
    ScratchFolder folder;
    WormWindow worm(*s_desktop, folder, {"DOSTEN_WINDOW_SIZE=2000x1500"});
    ASSERT_FALSE(worm.window().empty());
    // 1024x768 less room for the title bar and a panel.
    const Geometry inside = worm.geometry_when(936, 702);
    EXPECT_EQ(inside.width, 936);
    EXPECT_EQ(inside.height, 702);
    const Geometry frame = worm.framed_geometry();
    EXPECT_GT(frame.height, inside.height);  // openbox's title bar
    EXPECT_GE(frame.x, 0);
    EXPECT_GE(frame.y, 0);
    EXPECT_LE(frame.x + frame.width, 1024);
    EXPECT_LE(frame.y + frame.height, 768);
}

TEST_F(WindowFaults, DamagedWindowMemoryIsIgnored) {
    for (const std::string& damage :
         {std::string("DOSTEN_WINDOW_SIZE=99999x1\nDOSTEN_FULLSCREEN=yes\n"),
          std::string("\0\xff\xfe garbage without a line end", 30)}) {
        ScratchFolder folder;
        fs::create_directories(folder.path() / "dosten");
        test_support::write_file(folder.path() / "dosten" / "window", damage);
        WormWindow worm(*s_desktop, folder, {});
        ASSERT_FALSE(worm.window().empty());
        ASSERT_TRUE(worm.stoppable());
        const Geometry g = worm.geometry_when(640, 480);
        EXPECT_EQ(g.width, 640);
        EXPECT_EQ(g.height, 480);
        const auto result = worm.stop();
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.errors, "");
    }
}

// Two programs opened one after the other: the window manager places each, so the second
// does not cover the first; each window's class is the program's name, as its desktop entry's
// StartupWMClass says.
TEST_F(WindowFaults, TwoWindowsOpenSideBySide) {
    ScratchFolder first_folder;
    ScratchFolder second_folder;
    WormWindow first(*s_desktop, first_folder, {"DOSTEN_WINDOW_SIZE=320x240"});
    ASSERT_FALSE(first.window().empty());
    WormWindow second(*s_desktop, second_folder, {"DOSTEN_WINDOW_SIZE=320x240"});
    ASSERT_FALSE(second.window().empty());
    const Geometry a = first.framed_geometry();
    const Geometry b = second.framed_geometry();
    ASSERT_GT(a.width, 320);
    ASSERT_GT(b.width, 320);
    const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                       b.y + b.height <= a.y;
    EXPECT_TRUE(apart) << "the first at " << a.x << "," << a.y << ", the second at " << b.x << ","
                       << b.y;
    EXPECT_EQ(s_desktop->output_of({"/usr/bin/xprop", "-id", first.window(), "WM_CLASS"}),
              "WM_CLASS(STRING) = \"worm\", \"worm\"\n");
}

// --- A run-time error ------------------------------------------------------------------

// The painter's picture cannot be opened (its name is a folder's): the report stays on the
// screen, the window open, until a key; then the program ends with the error's number.
TEST_F(WindowFaults, RunTimeErrorReportStaysUntilAKey) {
    ScratchFolder folder;
    fs::create_directory(folder.path() / "pic.pcx");
    const fs::path script = folder.path() / "keys";
    std::ofstream(script) << "type pic\\r\npolls 2000000000\n";
    const fs::path errors = folder.path() / "errors";
    Child painter(
        {.argv = {PAINTER_PROGRAM},
         .environment = test_support::environment_with(
             {"DISPLAY=" + s_desktop->display(), "DOSTEN_VIDEO=window", "DOSTEN_AUDIO=off",
              "DOSTEN_SCRIPT=" + script.string(), "XDG_CONFIG_HOME=" + folder.path().string(),
              "XDG_STATE_HOME=" + folder.path().string()}),
         .folder = folder.path(),
         .stderr_path = errors});
    const std::string window =
        s_desktop->xdotool({"search", "--sync", "--pid", std::to_string(painter.pid())});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(painter.wait_for_output(errors, 1, kWindowSettles)) << "no report";
    // Before, the window closed within half a second of the report.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(painter.wait_until_catching(SIGTERM, 1s)) << "the program ended by itself";
    s_desktop->xdotool({"windowactivate", "--sync", window});
    s_desktop->xdotool({"key", "x"});
    const auto result = painter.wait(20s);
    EXPECT_EQ(result.exit_status, 75);
    EXPECT_NE(test_support::read_file(errors).find("painter: Error 75 at pgm-ctr: "),
              std::string::npos)
        << test_support::read_file(errors);
}

// --- Closing the window -----------------------------------------------------------------

// The painter's picture with the first steps written and a stroke of two steps still pending,
// and with those two written too.
constexpr std::string_view kStepsWritten = "r1r1r1\r\n bm 163, 100 \r\n";
constexpr std::string_view kPendingStepsWritten = "r1r1r1\r\n bm 163, 100 \r\nd1d1\r\n";

// The painter in a window on `desktop`, drawing into `folder`, once it has written the first
// steps of its picture with two steps pending. `failure` says why when it got no further.
struct PainterWithPendingSteps {
    std::unique_ptr<Child> painter;
    fs::path picture;
    std::string window;
    std::string failure;
};

PainterWithPendingSteps start_painter_with_pending_steps(const Desktop& desktop,
                                                         const ScratchFolder& folder) {
    const fs::path script = folder.path() / "keys";
    std::ofstream(script)
        << "type pic\\r\nkey right right right\ntype -\nkey space\nkey down down\n"
           "polls 2000000000\n";
    PainterWithPendingSteps started{
        .painter = std::make_unique<Child>(ChildOptions{
            .argv = {PAINTER_PROGRAM},
            .environment = test_support::environment_with(
                {"DISPLAY=" + desktop.display(), "DOSTEN_VIDEO=window", "DOSTEN_SPEED=turbo",
                 "DOSTEN_AUDIO=off", "DOSTEN_SCRIPT=" + script.string(),
                 "XDG_CONFIG_HOME=" + folder.path().string(),
                 "XDG_STATE_HOME=" + folder.path().string()}),
            .folder = folder.path(),
            .stderr_path = {}}),
        .picture = folder.path() / "pic.pcx",
    };
    if (!started.painter->wait_for_output(started.picture, kStepsWritten.size(), 20s)) {
        started.failure = "no picture file; the painter said: " + started.painter->wait(1s).errors;
        return started;
    }
    started.window =
        desktop.xdotool({"search", "--sync", "--pid", std::to_string(started.painter->pid())});
    return started;
}

TEST_F(WindowFaults, ClosingThePainterWindowWritesItsPendingStroke) {
    ScratchFolder folder;
    const auto [painter, picture, window, failure] =
        start_painter_with_pending_steps(*s_desktop, folder);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_FALSE(window.empty());
    s_desktop->xdotool({"windowactivate", "--sync", window});
    std::this_thread::sleep_for(300ms);     // the two pending steps, as in the signal tests
    s_desktop->xdotool({"key", "alt+F4"});  // openbox closes the focused window
    const auto result = painter->wait(20s);
    ASSERT_FALSE(result.timed_out);
    ASSERT_FALSE(result.signal) << result.errors;
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(test_support::read_file(picture), kPendingStepsWritten);
}

// The display connection lost, by the window system killing the window (XKillClient, as
// xkill does) or by the X server going away: the painter's pending steps are written all the
// same, as when the window is closed.
TEST_F(WindowFaults, LostDisplayConnectionWritesThePaintersPendingStroke) {
    for (const bool server_goes : {false, true}) {
        SCOPED_TRACE(server_goes ? "the server goes away" : "the window is killed");
        // A server of the case's own when it is to go away.
        std::unique_ptr<Desktop> own;
        Desktop* desktop = s_desktop.get();
        if (server_goes) {
            own = std::make_unique<Desktop>();
            ASSERT_TRUE(own->ready()) << "Xvfb or openbox did not start";
            desktop = own.get();
        }
        ScratchFolder folder;
        const auto [painter, picture, window, failure] =
            start_painter_with_pending_steps(*desktop, folder);
        ASSERT_TRUE(failure.empty()) << failure;
        ASSERT_FALSE(window.empty());
        std::this_thread::sleep_for(300ms);  // the two pending steps, as in the close test
        if (server_goes) {
            own->stop_server();
        } else {
            desktop->output_of({"/usr/bin/xkill", "-id", window});
        }
        const auto result = painter->wait(20s);
        ASSERT_FALSE(result.timed_out);
        ASSERT_FALSE(result.signal) << result.errors;
        EXPECT_EQ(result.exit_status, 1) << result.errors;
        EXPECT_NE(result.errors.find(
                      "painter: the connection to the display is lost; the program ends\n"),
                  std::string::npos)
            << result.errors;
        EXPECT_EQ(test_support::read_file(picture), kPendingStepsWritten);
    }
}

// --- Saved moments ----------------------------------------------------------------------

// The painter in a window, drawn on by xdotool's keys, its screenshots read back. On the
// virtual clock its title tunes take no time, so the keys reach its editor.
class PainterWindow {
public:
    PainterWindow(const Desktop& desktop, const ScratchFolder& folder)
        : m_desktop(desktop), m_shots(folder.path() / "shots") {
        m_painter = std::make_unique<Child>(ChildOptions{
            .argv = {PAINTER_PROGRAM},
            .environment = test_support::environment_with(
                {"DISPLAY=" + desktop.display(), "DOSTEN_VIDEO=window", "DOSTEN_SPEED=turbo",
                 "DOSTEN_AUDIO=off", "DOSTEN_SCREENSHOTS=" + m_shots.string(),
                 "XDG_CONFIG_HOME=" + folder.path().string(),
                 "XDG_STATE_HOME=" + folder.path().string()}),
            .folder = folder.path(),
            .stderr_path = {}});
        m_window = desktop.xdotool({"search", "--sync", "--pid", std::to_string(m_painter->pid())});
        if (!m_window.empty()) desktop.xdotool({"windowactivate", "--sync", m_window});
    }
    ~PainterWindow() {
        m_painter->send(SIGTERM);
        m_painter->wait(20s);
    }
    const std::string& window() const { return m_window; }

    void keys(const std::vector<std::string>& names) const {
        std::vector<std::string> arguments = {"key", "--window", m_window};
        arguments.insert(arguments.end(), names.begin(), names.end());
        m_desktop.xdotool(arguments);
    }

    // The title once it holds `part`, or the last one when it did not come in time.
    std::string title_with(const std::string& part) const {
        const auto until = std::chrono::steady_clock::now() + kWindowSettles;
        std::string shown = m_desktop.xdotool({"getwindowname", m_window});
        while (shown.find(part) == std::string::npos && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
            shown = m_desktop.xdotool({"getwindowname", m_window});
        }
        return shown;
    }

    // The screenshot key's picture, once two taken a little apart agree (the keys before it
    // have been drawn); nothing when none came.
    std::optional<test_support::PngImage> settled_picture() {
        std::optional<test_support::PngImage> last;
        const auto until = std::chrono::steady_clock::now() + kWindowSettles;
        while (std::chrono::steady_clock::now() < until) {
            keys({"ctrl+F5"});
            // Each screenshot's file has a name of its own, which the title shows.
            const auto shown_until = std::chrono::steady_clock::now() + kWindowSettles;
            std::string title = m_last_shot_title;
            while (title == m_last_shot_title && std::chrono::steady_clock::now() < shown_until) {
                std::this_thread::sleep_for(20ms);
                title = title_with("(saved /");
            }
            const auto start = title.find("(saved /");
            if (start == std::string::npos || title == m_last_shot_title) return std::nullopt;
            m_last_shot_title = title;
            const auto picture =
                test_support::read_png(title.substr(start + 7, title.find(')', start) - start - 7));
            if (!picture) return std::nullopt;
            if (last && last->rgb == picture->rgb) return picture;
            last = picture;
            std::this_thread::sleep_for(200ms);
        }
        return std::nullopt;
    }

private:
    const Desktop& m_desktop;
    fs::path m_shots;
    std::unique_ptr<Child> m_painter;
    std::string m_window;
    std::string m_last_shot_title;
};

TEST_F(WindowFaults, ALoadedMomentShowsTheSavedPictureAgain) {
    ScratchFolder folder;
    PainterWindow painter(*s_desktop, folder);
    ASSERT_FALSE(painter.window().empty());
    painter.keys({"p", "i", "c", "Return", "space", "Right", "Right", "Right", "Down", "Down"});
    const auto saved = painter.settled_picture();
    ASSERT_TRUE(saved);
    painter.keys({"ctrl+F2", "1"});
    EXPECT_NE(painter.title_with("(saved in slot 1)").find("(saved in slot 1)"), std::string::npos);
    painter.keys({"Left", "Left", "Up", "Up", "Up"});
    const auto drawn_on = painter.settled_picture();
    ASSERT_TRUE(drawn_on);
    ASSERT_NE(drawn_on->rgb, saved->rgb);
    painter.keys({"ctrl+F3", "1"});
    EXPECT_NE(painter.title_with("(slot 1)").find("(slot 1)"), std::string::npos);
    const auto loaded = painter.settled_picture();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->rgb == saved->rgb) << "the loaded picture is not the saved one";
}

}  // namespace
