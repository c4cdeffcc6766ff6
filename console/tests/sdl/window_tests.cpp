// The window backend: where the picture goes, which key strings the keys give, and a real
// window under Xvfb (when Xvfb is installed) showing a presented picture and taking keys.
#include "backend/backend.h"
#include "backend/key_map.h"
#include "backend/layout.h"
#include "client_messages.h"
#include "window_manager.h"

#include "display/render.h"
#include "display/sharp_scale.h"
#include "session/hotkeys.h"
#include "sound/sound.h"
#include "system/screenshot.h"
#include <console/program.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console::detail {

// For readable failures.
std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
    return out << r.width << "x" << r.height << " at (" << r.x << ", " << r.y << ")";
}
std::ostream& operator<<(std::ostream& out, const WindowShape& s) {
    return out << s.width << "x" << s.height << (s.fullscreen ? ", full screen" : ", in a window");
}

namespace {

using Scaling = WindowOptions::Scaling;

// A key string of two bytes, zero and then the code: ext(72) is a zero byte and "H". The
// initializer list keeps the leading zero, where a C string would end; the cast turns codes above
// 127, such as 134, into one byte.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// --- Layout ---------------------------------------------------------------------------------

struct LayoutCase {
    LayoutRequest request;
    // The frame's x, y, width and height in the output, then the size of the whole-factor picture
    // before any smoothing.
    PictureLayout expected;
};

// Example: 320x200 in 1920x1080 takes a 4:3 frame of full height, 1080 * 4 / 3 = 1440 wide, at x =
// (1920 - 1440) / 2 = 240. The largest whole factors that fit are 4 across and 5 down, so the
// scaled picture is 1280x1000. Since a factor stays at least 1, integer scaling of 640x400 in
// 300x200 gives a negative corner: (300 - 640) / 2 = -170.
TEST(WindowLayout, EveryModeFillsTheSameFrameLetterboxed) {
    const LayoutCase cases[] = {
        // 4:3 window: every picture fills it; whole factors first, then smoothed.
        {{320, 200, 1280, 960}, {{0, 0, 1280, 960}, 1280, 800}},
        {{640, 200, 1280, 960}, {{0, 0, 1280, 960}, 1280, 800}},
        {{640, 350, 1280, 960}, {{0, 0, 1280, 960}, 1280, 700}},
        {{640, 400, 1280, 960}, {{0, 0, 1280, 960}, 1280, 800}},
        // Wide and tall windows: bars at the sides, or above and below.
        {{320, 200, 1920, 1080}, {{240, 0, 1440, 1080}, 1280, 1000}},
        {{640, 400, 800, 1000}, {{0, 200, 800, 600}, 640, 400}},
        {{640, 400, 1000, 400}, {{233, 0, 533, 400}, 640, 400}},
        // Smaller than the picture: shrunk smoothly, never below one factor.
        {{640, 400, 300, 200}, {{16, 0, 267, 200}, 640, 400}},
        // A frame of exact multiples needs no smoothing.
        {{320, 200, 1280, 800, Scaling::sharp, true}, {{0, 0, 1280, 800}, 1280, 800}},
        // Square pixels: the picture's own proportions.
        {{640, 200, 1280, 960, Scaling::sharp, true}, {{0, 280, 1280, 400}, 1280, 400}},
        {{640, 400, 1280, 960, Scaling::sharp, true}, {{0, 80, 1280, 800}, 1280, 800}},
        // Integer scaling: the whole-factor picture itself, centred.
        {{320, 200, 1280, 960, Scaling::integer}, {{0, 80, 1280, 800}, 1280, 800}},
        {{640, 350, 1280, 960, Scaling::integer}, {{0, 130, 1280, 700}, 1280, 700}},
        {{320, 200, 1920, 1080, Scaling::integer}, {{320, 40, 1280, 1000}, 1280, 1000}},
        {{640, 400, 300, 200, Scaling::integer}, {{-170, -100, 640, 400}, 640, 400}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.request.picture_width << "x" << c.request.picture_height << " in "
                     << c.request.output_width << "x" << c.request.output_height);
        const PictureLayout got = layout_picture(c.request);
        EXPECT_EQ(got.frame, c.expected.frame);
        EXPECT_EQ(got.scaled_width, c.expected.scaled_width);
        EXPECT_EQ(got.scaled_height, c.expected.scaled_height);
    }
}

// In the first case 200 rows go 4 times into 960 and leave 160 over, so 1280x800 has to be
// stretched to 1280x960. In the other two the scaled picture is already as large as the frame.
TEST(WindowLayout, SmoothingOnlyWhenTheFactorsDoNotFill) {
    EXPECT_TRUE(layout_picture({320, 200, 1280, 960}).needs_smoothing());
    EXPECT_FALSE(layout_picture({320, 200, 1280, 960, Scaling::integer}).needs_smoothing());
    EXPECT_FALSE(layout_picture({640, 400, 1280, 800, Scaling::sharp, true}).needs_smoothing());
}

// A size that fits is returned as it is; a larger one shrinks in proportion. For 4:3 the result is
// 4k x 3k: in 1600x1136, k is 1136 / 3 = 378, hence 1512x1134. In 1366x2000 the width decides: k
// is 1366 / 4 = 341, hence 1364x1023.
TEST(WindowLayout, AskedSizeIsFittedToTheScreen) {
    const struct {
        WindowSize asked;
        WindowSize room;
        WindowSize expected;
    } cases[] = {
        {{1280, 960}, {1600, 1136}, {1280, 960}},  // fits
        {{1600, 1136}, {1600, 1136}, {1600, 1136}},
        {{2000, 1500}, {1600, 1136}, {1512, 1134}},  // 4:3 stays exactly 4:3
        {{2000, 1500}, {1024, 704}, {936, 702}},
        {{4000, 3000}, {1366, 2000}, {1364, 1023}},
        {{2000, 1000}, {1600, 1136}, {1600, 800}},  // other proportions kept as near as pixels go
        {{1000, 3000}, {1600, 1136}, {378, 1136}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_window(c.asked, c.room), c.expected)
            << c.asked.width << "x" << c.asked.height << " in " << c.room.width << "x"
            << c.room.height;
    }
}

// --- Keys -----------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    KeyPress press;
    std::optional<InputEvent> expected;
};

std::optional<InputEvent> gives(std::string s) { return InputEvent::key(std::move(s)); }

// Modifiers select other codes for the same key: F1 is 59, Shift+F1 is 84. Shift leaves Down as it
// is but makes Tab an extended key. Ctrl with a letter gives its place in the alphabet: a is 1, z
// is 26 (0x1a).
TEST(WindowKeys, PhysicalKeysGivePcKeyStrings) {
    const KeyCase cases[] = {
        {"Enter", {.key = PcKey::enter}, gives("\r")},
        {"keypad Enter", {.key = PcKey::kp_enter}, gives("\r")},
        {"Ctrl+Enter", {.key = PcKey::enter, .ctrl = true}, gives("\n")},
        {"Esc", {.key = PcKey::escape}, gives("\x1b")},
        {"Backspace", {.key = PcKey::backspace}, gives("\b")},
        {"Tab", {.key = PcKey::tab}, gives("\t")},
        {"Shift+Tab", {.key = PcKey::tab, .shift = true}, gives(ext(15))},
        {"Up", {.key = PcKey::up}, gives(ext(72))},
        {"Left", {.key = PcKey::left}, gives(ext(75))},
        {"Right", {.key = PcKey::right}, gives(ext(77))},
        {"Down", {.key = PcKey::down}, gives(ext(80))},
        {"Shift+Down", {.key = PcKey::down, .shift = true}, gives(ext(80))},
        {"Ctrl+Left", {.key = PcKey::left, .ctrl = true}, gives(ext(115))},
        {"Home", {.key = PcKey::home}, gives(ext(71))},
        {"End", {.key = PcKey::end}, gives(ext(79))},
        {"PgUp", {.key = PcKey::page_up}, gives(ext(73))},
        {"PgDn", {.key = PcKey::page_down}, gives(ext(81))},
        {"Ins", {.key = PcKey::insert}, gives(ext(82))},
        {"Del", {.key = PcKey::del}, gives(ext(83))},
        {"F1", {.key = PcKey::f1}, gives(ext(59))},
        {"F9", {.key = PcKey::f9}, gives(ext(67))},
        {"F10", {.key = PcKey::f10}, gives(ext(68))},
        {"Shift+F1", {.key = PcKey::f1, .shift = true}, gives(ext(84))},
        {"Alt+F10", {.key = PcKey::f10, .alt = true}, gives(ext(113))},
        {"F12", {.key = PcKey::f12}, gives(ext(134))},
        {"Ctrl+A", {.key = PcKey::letter, .letter = 'a', .ctrl = true}, gives("\x01")},
        {"Ctrl+Z", {.key = PcKey::letter, .letter = 'z', .ctrl = true}, gives("\x1a")},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translate_key(c.press), c.expected);
    }
}

// Shift inverts Num Lock: with the lock on, Shift+KP8 is Up (72); with it off, Shift+KP8 types
// "8". KP5 has no arrow or editing role, so without the lock it gives nothing.
TEST(WindowKeys, KeypadFollowsNumLock) {
    const KeyCase cases[] = {
        {"KP8", {.key = PcKey::kp8}, gives(ext(72))},
        {"KP2", {.key = PcKey::kp2}, gives(ext(80))},
        {"KP4", {.key = PcKey::kp4}, gives(ext(75))},
        {"KP6", {.key = PcKey::kp6}, gives(ext(77))},
        {"KP7", {.key = PcKey::kp7}, gives(ext(71))},
        {"KP9", {.key = PcKey::kp9}, gives(ext(73))},
        {"KP1", {.key = PcKey::kp1}, gives(ext(79))},
        {"KP3", {.key = PcKey::kp3}, gives(ext(81))},
        {"KP0", {.key = PcKey::kp0}, gives(ext(82))},
        {"KP.", {.key = PcKey::kp_period}, gives(ext(83))},
        {"KP5", {.key = PcKey::kp5}, {}},
        {"Num Lock KP8", {.key = PcKey::kp8, .num_lock = true}, gives("8")},
        {"Num Lock KP0", {.key = PcKey::kp0, .num_lock = true}, gives("0")},
        {"Num Lock KP5", {.key = PcKey::kp5, .num_lock = true}, gives("5")},
        {"Num Lock KP.", {.key = PcKey::kp_period, .num_lock = true}, gives(".")},
        {"Num Lock Shift+KP8",
         {.key = PcKey::kp8, .shift = true, .num_lock = true},
         gives(ext(72))},
        {"Shift+KP8", {.key = PcKey::kp8, .shift = true}, gives("8")},
        {"KP-", {.key = PcKey::kp_minus}, gives("-")},
        {"Num Lock KP+", {.key = PcKey::kp_plus, .num_lock = true}, gives("+")},
        {"KP*", {.key = PcKey::kp_multiply}, gives("*")},
        {"KP/", {.key = PcKey::kp_divide}, gives("/")},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translate_key(c.press), c.expected);
    }
}

// A window key becomes an event of its own kind in place of a key string. Auto-repeat counts for
// volume and rewind, which work in steps, but not for F11, PrintScreen, mute, pause and the key
// list: a held F11 would flip the window back and forth. Plain F5 and F9 still go to the program.
TEST(WindowKeys, WindowKeysAndBreakNeverReachTheProgram) {
    // clang-format off
    const KeyCase cases[] = {
        {"F11", {.key = PcKey::f11}, InputEvent::window_key(Hotkey::toggle_fullscreen)},
        {"Shift+F11", {.key = PcKey::f11, .shift = true}, InputEvent::window_key(Hotkey::toggle_fullscreen)},
        {"Alt+Enter", {.key = PcKey::enter, .alt = true}, InputEvent::window_key(Hotkey::toggle_fullscreen)},
        {"Alt+keypad Enter", {.key = PcKey::kp_enter, .alt = true}, InputEvent::window_key(Hotkey::toggle_fullscreen)},
        {"held F11 repeating", {.key = PcKey::f11, .repeat = true}, {}},
        {"PrintScreen", {.key = PcKey::print_screen}, InputEvent::window_key(Hotkey::screenshot)},
        {"Ctrl+F5", {.key = PcKey::f5, .ctrl = true}, InputEvent::window_key(Hotkey::screenshot)},
        {"held PrintScreen repeating", {.key = PcKey::print_screen, .repeat = true}, {}},
        {"F5", {.key = PcKey::f5}, gives(ext(63))},
        {"Ctrl+Break", {.key = PcKey::pause, .ctrl = true}, InputEvent::break_key()},
        {"Ctrl+C", {.key = PcKey::letter, .letter = 'c', .ctrl = true}, InputEvent::break_key()},
        {"Pause", {.key = PcKey::pause}, {}},
        {"Ctrl+F7", {.key = PcKey::f7, .ctrl = true}, InputEvent::window_key(Hotkey::toggle_mute)},
        {"held Ctrl+F7 repeating", {.key = PcKey::f7, .ctrl = true, .repeat = true}, {}},
        {"Ctrl+F8", {.key = PcKey::f8, .ctrl = true}, InputEvent::window_key(Hotkey::volume_down)},
        {"held Ctrl+F8 repeating", {.key = PcKey::f8, .ctrl = true, .repeat = true}, InputEvent::window_key(Hotkey::volume_down)},
        {"Ctrl+F9", {.key = PcKey::f9, .ctrl = true}, InputEvent::window_key(Hotkey::volume_up)},
        {"F9", {.key = PcKey::f9}, gives(ext(67))},
        {"Alt+F9", {.key = PcKey::f9, .alt = true}, gives(ext(112))},
        {"Alt+Pause", {.key = PcKey::pause, .alt = true}, InputEvent::window_key(Hotkey::toggle_pause)},
        {"Ctrl+F1", {.key = PcKey::f1, .ctrl = true}, InputEvent::window_key(Hotkey::show_keys)},
        {"held Ctrl+F1 repeating", {.key = PcKey::f1, .ctrl = true, .repeat = true}, {}},
        {"Alt+F1", {.key = PcKey::f1, .alt = true}, gives(ext(104))},
        {"held Alt+Pause repeating", {.key = PcKey::pause, .alt = true, .repeat = true}, {}},
        {"Ctrl+F2", {.key = PcKey::f2, .ctrl = true}, InputEvent::window_key(Hotkey::save_moment)},
        {"Ctrl+F3", {.key = PcKey::f3, .ctrl = true}, InputEvent::window_key(Hotkey::load_moment)},
        {"Ctrl+Backspace", {.key = PcKey::backspace, .ctrl = true}, InputEvent::window_key(Hotkey::rewind)},
        {"held Ctrl+Backspace repeating", {.key = PcKey::backspace, .ctrl = true, .repeat = true}, InputEvent::window_key(Hotkey::rewind)},
        // Letters without Ctrl come as typed text, in the user's layout.
        {"A", {.key = PcKey::letter, .letter = 'a'}, {}},
        {"Alt+A", {.key = PcKey::letter, .letter = 'a', .alt = true}, {}},
        {"an unknown key", {.key = PcKey::none}, {}},
    };
    // clang-format on
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translate_key(c.press), c.expected);
    }
}

// One press can come both as a key event and as typed text. Where translate_key already gives the
// character, the text has to be dropped, or KP8 would put "88" into the program.
TEST(WindowKeys, KeysWhoseTextTheDesktopAlsoSends) {
    const std::pair<const char*, KeyPress> replaced[] = {
        {"KP8", {.key = PcKey::kp8, .num_lock = true}},
        {"KP-", {.key = PcKey::kp_minus}},
        {"KP/", {.key = PcKey::kp_divide}},
        {"Ctrl+C", {.key = PcKey::letter, .letter = 'c', .ctrl = true}},
    };
    for (const auto& [name, press] : replaced) EXPECT_TRUE(replaces_typed_text(press)) << name;
    // The letters must come through as text, since translate_key gives no string for them. Ctrl
    // with Alt is how AltGr can show up, and AltGr types characters in some layouts. Up has no
    // text to replace.
    const std::pair<const char*, KeyPress> typed[] = {
        {"A", {.key = PcKey::letter, .letter = 'a'}},
        {"Shift+A", {.key = PcKey::letter, .letter = 'a', .shift = true}},
        {"Ctrl+Alt+Q (AltGr)", {.key = PcKey::letter, .letter = 'q', .ctrl = true, .alt = true}},
        {"Up", {.key = PcKey::up}},
    };
    for (const auto& [name, press] : typed) EXPECT_FALSE(replaces_typed_text(press)) << name;
}

// The result has one byte for each character: "я" is 0xEF, "Я" 0x9F, "ё" 0xF1. A character that
// cannot be typed gives an empty string and no replacement character.
TEST(WindowKeys, TypedTextBecomesCodePage866) {
    const std::pair<const char*, std::string> cases[] = {
        {"a", "a"},     {"Z", "Z"},    {" ", " "},   {"~", "~"}, {"Я", "\x9f"},
        {"я", "\xef"},  {"ё", "\xf1"}, {"ab", "ab"}, {"é", ""},  // not in the code page
        {"\u263A", ""},  // the glyph of byte 1 is never typed as a control byte
        {"\x7f", ""},
    };
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(typed_text_to_cp866(typed), expected);
    }
}

// Sets a variable for the length of a scope, then puts the old state back. A guard declared before
// a backend outlives it, as locals are destroyed in reverse order, so the backend opens and closes
// under the same environment.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : m_name(name) {
        // Copied before setenv, which may overwrite or release the text that getenv points to.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        // A variable that was absent is removed again, not left empty: programs can treat the two
        // differently.
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    // Not copied, so the name must outlive the guard; the tests pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// --- Screenshots ----------------------------------------------------------------------------

Picture picture_of(int width, int height, std::vector<std::uint32_t> pixels) {
    return {width, height, std::move(pixels)};
}

// Grey is the even mix of black and white: 255 / 2 = 127.5, rounded up to 0x80. From 2 rows to 5,
// factor 2 first gives k k w w; when 5 rows are spread over those 4, the third alone straddles the
// change, so it alone is grey.
TEST(WindowScreenshot, ScaledByWholeFactorsThenSmoothly) {
    constexpr std::uint32_t k = 0x000000, w = 0xFFFFFF, g = 0x808080;
    struct Case {
        const char* name;
        Picture picture;
        int width, height;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"exact factor", picture_of(2, 1, {k, w}), 4, 1, {k, k, w, w}},
        {"no whole factor: plain smoothing", picture_of(1, 2, {k, w}), 1, 3, {k, g, w}},
        // Twice, then smoothed from 4 to 5 rows: one grey row where a plain stretch has more.
        {"factor 2, then smoothed", picture_of(1, 2, {k, w}), 1, 5, {k, k, g, w, w}},
        {"smaller than the picture", picture_of(4, 1, {k, k, w, w}), 2, 1, {k, w}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture got = scale_sharply(c.picture, c.width, c.height);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        EXPECT_EQ(got.pixels, c.expected);
    }
}

// A folder for one test's files, removed with its contents at the end of the scope. The process id
// keeps test processes that run side by side apart, and the counter does so for two folders in one
// process.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("dosten-window-" + std::to_string(getpid()) + "-" + std::to_string(s_count++))) {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& path() const { return m_path; }

private:
    static inline int s_count = 0;
    std::filesystem::path m_path;
};

// The calls go down the order of precedence: a folder given outright, then XDG_PICTURES_DIR from
// user-dirs.dirs with $HOME replaced by the home folder passed in, then Pictures under that home.
// Each result gets "dosten" added.
TEST(WindowScreenshot, FolderFollowsTheDesktopsPicturesFolder) {
    ScratchFolder config;
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before screenshot_folder looks for it.
    std::ofstream(config.path() / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                    << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                    << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    ScratchFolder empty_config;
    EXPECT_EQ(screenshot_folder("/data/pics", config.path().string(), "/home/u"),
              "/data/pics/dosten");
    EXPECT_EQ(screenshot_folder("", config.path().string(), "/home/u"), "/home/u/Bilder/dosten");
    EXPECT_EQ(screenshot_folder("", empty_config.path().string(), "/home/u"),
              "/home/u/Pictures/dosten");
}

// Width and height from a PNG file's header.
std::pair<int, int> png_size(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A PNG file starts with an 8-byte signature and the first chunk's length and type, 4 bytes
    // each, so the width is at byte 16 and the height at 20. Zeroed first, so that a missing file
    // reads as 0x0.
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    auto be32 = [&](int at) {
        return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST(WindowScreenshot, SavesTheShownAndTheRawPicture) {
    ScratchFolder scratch;
    const std::filesystem::path folder = scratch.path() / "Pictures" / "dosten";
    const Picture picture = picture_of(320, 200, std::vector<std::uint32_t>(320 * 200, 0x00AA00));
    // One time for both calls, so names made from the time alone would collide and the second save
    // has to find another.
    const auto when = std::chrono::system_clock::now();
    const auto first = save_screenshot(picture, folder, "roulette", when);
    ASSERT_TRUE(first) << first.error();
    const auto second = save_screenshot(picture, folder, "roulette", when);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(first->shown.parent_path(), folder);
    EXPECT_TRUE(first->shown.filename().string().starts_with("roulette-"));
    // The shown file has the picture at the 4:3 size, 320x200 brought to 1280x960; the raw file
    // keeps the program's own pixels.
    EXPECT_EQ(png_size(first->shown), std::make_pair(1280, 960));
    EXPECT_EQ(png_size(first->raw), std::make_pair(320, 200));
    EXPECT_NE(first->shown, second->shown) << "a second screenshot replaced the first";
    EXPECT_TRUE(std::filesystem::exists(second->raw));
}

TEST(WindowScreenshot, UnwritableFolderGivesAReason) {
    ScratchFolder scratch;
    // A regular file stands where a folder is needed, so creating "dosten" under it fails even for
    // root, whom permission bits would not stop.
    std::ofstream(scratch.path() / "file") << "x";
    const auto saved = save_screenshot(picture_of(1, 1, {0}), scratch.path() / "file" / "dosten",
                                       "x", std::chrono::system_clock::now());
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().empty());
}

// --- A real window under Xvfb -----------------------------------------------------------------

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    std::size_t start = 0;
    // With "/bin:/usr/bin", 13 characters long, the entries are 0 to 4 and 5 to 13; start is then
    // 14 and the loop ends. The min turns "no more colons" into the end of the string.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A process of the test's own, ended with the test however the test ends.
class ChildProcess {
public:
    // keep_fd: a descriptor the child inherits (all others but 0..2 close on exec anyway).
    static std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& args,
                                               int keep_fd = -1) {
        const pid_t pid = fork();
        if (pid < 0) return nullptr;
        if (pid == 0) {
            // The kernel signals the child when the thread that forked it ends, which covers a
            // test that crashes before the destructor runs. The setting survives exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            // Clears close-on-exec on the child's copy of the descriptor; the parent's copy stays
            // as it was.
            if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
            std::vector<char*> argv;
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            // Reached when the program cannot be started. _exit skips the exit handlers and
            // unwritten buffers copied from the test process, which would otherwise take effect
            // twice; 127 is the shell's code for a command not found.
            _exit(127);
        }
        return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
    }

    ~ChildProcess() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

private:
    // Private, so that spawn is the one way in and m_pid is a real child: kill with 0 or -1 would
    // reach whole groups of processes.
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    pid_t m_pid;
};

// An X server of our own, on a display number it picks itself.
class XvfbServer {
public:
    // Returns once the server accepts clients, or null when it does not come up. Xvfb writes its
    // display number and a newline to the -displayfd descriptor when it is ready, so reading the
    // pipe is also the wait: "7" becomes the display ":7".
    static std::unique_ptr<XvfbServer> start() {
        int fds[2];
        // Close-on-exec keeps the pipe out of other programs; spawn lets the write end through to
        // Xvfb.
        if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
        // The tests' corner and centring numbers rest on this 1600x1200 screen. -noreset keeps the
        // server's state when its last client leaves, as happens between windows.
        auto process = ChildProcess::spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                            "0", "1600x1200x24", "-noreset", "-nolisten", "tcp"},
                                           fds[1]);
        // The parent's write end has to go, or a server that dies without an answer would leave
        // read waiting for an end of file that never comes.
        close(fds[1]);
        std::string number;
        char c = 0;
        while (process && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (number.empty()) return nullptr;
        return std::unique_ptr<XvfbServer>(new XvfbServer(std::move(process), ":" + number));
    }

    const std::string& display() const { return m_display; }

private:
    XvfbServer(std::unique_ptr<ChildProcess> process, std::string display)
        : m_process(std::move(process)), m_display(std::move(display)) {}
    std::unique_ptr<ChildProcess> m_process;
    std::string m_display;
};

// What a shell command writes to standard output. Its exit status is dropped, so callers judge by
// the text, empty on failure to start. append takes a length, which keeps the zero bytes in xwd's
// binary output.
std::string run_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 65536> buffer;
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// The whole X screen, as xwd writes it.
struct ScreenShot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
    // Rows lie one after another from the top, so x must be below width: x equal to width would
    // read the first pixel of the next row.
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// Runs xwd on the display and unpacks its dump. Empty when there is no dump, when it is cut short
// or when a pixel is not 3 or 4 bytes; screenshot_when then tries again.
std::optional<ScreenShot> take_screenshot(const std::string& display) {
    const std::string data = run_output("xwd -root -silent -display " + display);
    // The xwd header is a run of 32-bit numbers, most significant byte first; index counts them
    // from 0.
    auto field = [&](int index) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + 4 * index;
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | p[3];
    };
    constexpr int kHeaderFields = 25;
    // Has to come before the first field() call, which reads without a check. An xwd that could
    // not connect ends here with no data.
    if (data.size() < 4 * kHeaderFields) return std::nullopt;
    const std::uint32_t header_size = field(0);
    const int width = static_cast<int>(field(4));
    const int height = static_cast<int>(field(5));
    const bool msb_first = field(7) != 0;
    const std::uint32_t bytes_per_line = field(12);
    const std::uint32_t colours = field(19);
    // The pixels follow the header, whose size includes the window's name, and a colour table of
    // 12 bytes an entry.
    const std::size_t offset = header_size + 12u * colours;
    // Xvfb's 24-bit screen comes as 3-byte pixels in padded lines.
    const std::uint32_t bytes_per_pixel = field(11) / 8;
    if (bytes_per_pixel < 3 || bytes_per_pixel > 4) return std::nullopt;
    if (data.size() < offset + std::size_t{bytes_per_line} * static_cast<std::size_t>(height))
        return std::nullopt;
    ScreenShot shot{width, height, {}};
    shot.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto* pixels = reinterpret_cast<const unsigned char*>(data.data()) + offset;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p =
                pixels + static_cast<std::size_t>(y) * bytes_per_line + bytes_per_pixel * x;
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < bytes_per_pixel; ++i) {
                // With the low byte first, AA 00 00 gives 0x0000AA, blue. With the high byte first
                // in 4-byte pixels, byte 0 goes into the unused top 8 bits, which the mask below
                // removes.
                v |= std::uint32_t{p[i]} << (8 * (msb_first ? bytes_per_pixel - 1 - i : i));
            }
            shot.rgb[static_cast<std::size_t>(y * width + x)] = v & 0xFFFFFF;
        }
    }
    return shot;
}

// The smallest rectangle around the pixels that are not black. The desktop and the bars are black,
// so for a picture without black in it this is the picture's frame.
PixelRect lit_area(const ScreenShot& shot) {
    // The first lit pixel replaces all four values. If nothing is lit, right stays -1 and the
    // result is an empty rectangle.
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.at(x, y) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Takes the backend's input as the console does: the hotkeys acted on (the screenshot of
// `shown`), the rest recorded as the program would see it.
class RecordingInput {
public:
    void take(Backend& backend) {
        for (const InputEvent& event : backend.pump()) {
            switch (event.kind) {
            case InputEvent::Kind::key: events.push_back(event.key_string); break;
            case InputEvent::Kind::break_key: events.push_back("<break>"); break;
            case InputEvent::Kind::close: events.push_back("<close>"); break;
            case InputEvent::Kind::hotkey: hotkey(backend, event.hotkey); break;
            }
        }
    }
    std::vector<std::string> events;
    Picture shown;

private:
    // Leaves a mark, then hands the key to act_on_hotkey, so the window reacts while the test sees
    // which hotkey came. The marks are fixed texts: "<volume -10>" shows the key, not a measured
    // change.
    void hotkey(Backend& backend, Hotkey key) {
        switch (key) {
        case Hotkey::toggle_mute: events.push_back("<mute>"); break;
        case Hotkey::volume_down: events.push_back("<volume -10>"); break;
        case Hotkey::volume_up: events.push_back("<volume 10>"); break;
        case Hotkey::toggle_pause: events.push_back("<pause>"); break;
        case Hotkey::show_keys: events.push_back("<keys>"); break;
        case Hotkey::save_moment: events.push_back("<save>"); break;
        case Hotkey::load_moment: events.push_back("<load>"); break;
        case Hotkey::rewind: events.push_back("<rewind>"); break;
        // No mark for these two, so tests that press F11 or PrintScreen expect an empty list;
        // their effect is looked for on the screen and on disk.
        case Hotkey::toggle_fullscreen:
        case Hotkey::screenshot: break;
        }
        act_on_hotkey(key, {.backend = backend,
                            .sound = m_sound,
                            .toggle_pause = [] { return true; },
                            .show_keys = [] {},
                            .shown = shown,
                            .screenshot_name = "keys-test",
                            .screenshot_folder = {}});
    }
    Sound m_sound;
};

// None of the four colours is black, so lit_area takes in the whole striped picture, edges
// included.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlue = 0x0000AA;
constexpr std::uint32_t kRed = 0xAA0000;
constexpr std::uint32_t kGreen = 0x00AA00;

// Columns alternating white and blue in the upper half, red and green in the lower half:
// every column differs from its neighbours, so any smoothing across columns shows.
Picture striped_picture(int width, int height) {
    Picture picture{width, height,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With an even width the rows end in blue above and green below; the resize and
            // full-screen tests look for these at the right edge.
            const bool even = x % 2 == 0;
            picture.pixels[static_cast<std::size_t>(y * width + x)] =
                y < height / 2 ? (even ? kWhite : kBlue) : (even ? kRed : kGreen);
        }
    }
    return picture;
}

// Runs tests against a real X server. One server serves a whole suite, and a test's window is
// closed before TearDownTestSuite ends it. A derived fixture inherits both suite functions, so its
// suite gets a server of its own.
class RealWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returns without a failure, because SetUp decides: a skip when a tool is missing, a
        // failure when the server did not start.
        if (!on_path("Xvfb") || !on_path("xwd")) return;
        s_server = XvfbServer::start();
        if (!s_server) return;
        // SDL in this process and the xdotool commands run as children both find the server
        // through this variable.
        setenv("DISPLAY", s_server->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!on_path("Xvfb") || !on_path("xwd"))
            GTEST_SKIP() << "Xvfb and xwd are needed for a real window";
        ASSERT_NE(s_server, nullptr) << "Xvfb did not start";
    }

    std::unique_ptr<Backend> open_window(const WindowOptions& options) {
        auto backend = make_window_backend(options);
        EXPECT_TRUE(backend) << backend.error();
        return backend ? *std::move(backend) : nullptr;
    }

    // Lets the window settle (mapping, exposes, resizes are asynchronous) until the screen
    // shows what `ready` looks for; the last screenshot either way.
    ScreenShot screenshot_when(Backend& backend,
                               const std::function<bool(const ScreenShot&)>& ready) {
        // Keys that arrive meanwhile are dropped with this recorder, but hotkeys among them are
        // acted on. The full-screen test relies on it: its F11 takes effect here.
        RecordingInput input;
        ScreenShot shot;
        // Fifty rounds of up to 100 ms make about 5 seconds, besides the time for the screenshots.
        for (int attempt = 0; attempt < 50; ++attempt) {
            input.take(backend);
            if (auto taken = take_screenshot(s_server->display())) {
                shot = std::move(*taken);
                if (ready(shot)) break;
            }
            backend.wait_events(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
        }
        return shot;
    }

    // Compares the size and not the position, and returns the last screenshot even when the size
    // never came, so callers measure the frame again.
    ScreenShot settled_screenshot(Backend& backend, int width, int height) {
        return screenshot_when(backend, [&](const ScreenShot& shot) {
            const PixelRect lit = lit_area(shot);
            return lit.width == width && lit.height == height;
        });
    }

    static std::unique_ptr<XvfbServer> s_server;
};

std::unique_ptr<XvfbServer> RealWindow::s_server;

struct PresentCase {
    const char* name;
    int picture_width;
    int picture_height;
    WindowOptions options;
    int frame_width;  // in the initial 1280x960 window
    int frame_height;
};

// Every screen pixel across a row shows exactly the colour of the picture column it
// belongs to: the enlargement is by whole factors, without blur between columns.
void expect_sharp_columns(const ScreenShot& shot, const PixelRect& frame, const Picture& picture,
                          int picture_row) {
    // Exact as long as the frame is a multiple of the picture wide: 1280 / 320 = 4 screen pixels a
    // column.
    const int factor = frame.width / picture.width;
    // The middle of the picture row on the screen, away from its neighbours: row 50 of 200 in a
    // frame 960 high is (2 * 50 + 1) * 960 / 400 = 242 below the frame's top.
    const int screen_y = frame.y + (2 * picture_row + 1) * frame.height / (2 * picture.height);
    int wrong = 0;
    for (int dx = 0; dx < picture.width * factor; ++dx) {
        const std::uint32_t expected =
            picture.pixels[static_cast<std::size_t>(picture_row * picture.width + dx / factor)];
        if (shot.at(frame.x + dx, screen_y) != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels off their column's colour on screen row " << screen_y;
}

TEST_F(RealWindow, PresentedPictureFillsTheFrameSharply) {
    // clang-format off
    const PresentCase cases[] = {
        {"mode 1", 320, 200, {.title = "window-test"}, 1280, 960},
        {"mode 2", 640, 200, {.title = "window-test"}, 1280, 960},
        {"mode 9", 640, 350, {.title = "window-test"}, 1280, 960},
        {"text screen", 640, 400, {.title = "window-test"}, 1280, 960},
        {"text screen, GPU renderer", 640, 400, {.title = "window-test", .renderer = WindowOptions::Renderer::gpu}, 1280, 960},
        {"mode 1, software renderer", 320, 200, {.title = "window-test", .renderer = WindowOptions::Renderer::software}, 1280, 960},
        {"mode 1, integer", 320, 200, {.title = "window-test", .scaling = Scaling::integer}, 1280, 800},
        {"mode 9, integer", 640, 350, {.title = "window-test", .scaling = Scaling::integer}, 1280, 700},
        {"mode 2, square pixels", 640, 200, {.title = "window-test", .square_pixels = true}, 1280, 400},
    };
    // clang-format on
    for (const PresentCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Backend> backend = open_window(c.options);
        ASSERT_NE(backend, nullptr);
        const Picture picture = striped_picture(c.picture_width, c.picture_height);
        backend->present(picture);
        const ScreenShot shot = settled_screenshot(*backend, c.frame_width, c.frame_height);
        const PixelRect frame = lit_area(shot);
        // Fatal, because expect_sharp_columns works out its factor and pixel positions from this
        // frame.
        ASSERT_EQ(frame.width, c.frame_width);
        ASSERT_EQ(frame.height, c.frame_height);
        // The frame is centred in the window, which is centred on the 1600x1200 screen.
        EXPECT_EQ(frame.x, (1600 - c.frame_width) / 2);
        EXPECT_EQ(frame.y, (1200 - c.frame_height) / 2);
        // One row with white and blue and one with red and green, both far from the change: of 350
        // rows, 87 and 262, with the change at 175.
        expect_sharp_columns(shot, frame, picture, c.picture_height / 4);
        expect_sharp_columns(shot, frame, picture, 3 * c.picture_height / 4);
    }
}

bool run_quietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string window_id(const std::string& title) {
    // The title is matched from its start, so text that the window adds after it does not matter.
    // There is no waiting for a window to appear: an empty result means none was found.
    std::string id = run_output("xdotool search --name '^" + title + "'");
    if (const auto end = id.find('\n'); end != std::string::npos) id.resize(end);
    return id;
}

int count_colour(const ScreenShot& shot, std::uint32_t colour) {
    return static_cast<int>(std::count(shot.rgb.begin(), shot.rgb.end(), colour));
}

// Ctrl+F1 over a running program: the overlay is on the screen, the key that closes it never
// reaches the program, and the program's picture comes back as it was.
TEST_F(RealWindow, KeyOverlayShowsOverTheProgramUntilAnyKey) {
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is needed to press keys";
    constexpr std::uint32_t kMagenta = 0xAA00AA;  // colour 2 of mode 1's start palette
    const KeyHelp keys[] = {{"a, b", "the test's keys"}};
    const KeyHelp window_keys[] = {{"Ctrl+F1", "these keys"}};
    std::vector<std::string> got;
    ScreenShot before, during, after;
    std::string title;
    std::thread user;
    // Plays the user on a second thread, since run_program keeps the test's own thread busy. It
    // writes title, before, during and after, and the test reads them after the join, so they need
    // no lock.
    auto act_as_user = [&] {
        auto shot_when = [&](const std::function<bool(const ScreenShot&)>& ready) {
            ScreenShot shot;
            for (int tries = 0; tries < 100; ++tries) {
                if (auto taken = take_screenshot(s_server->display())) shot = std::move(*taken);
                if (ready(shot)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return shot;
        };
        // --sync waits until the window exists, and timeout bounds that wait in case it never
        // does.
        std::string id = run_output("timeout 20 xdotool search --sync --name '^overlay-test'");
        id = id.substr(0, id.find('\n'));
        if (id.empty()) {
            kill(getpid(), SIGTERM);  // the console takes it as the window closed
            return;
        }
        // There is no window manager to give the window the keyboard, so xdotool sets the focus
        // itself.
        run_quietly("xdotool mousemove --window " + id + " 100 100 windowfocus --sync " + id);
        title = run_output("xdotool getwindowname " + id);
        // The box is about 240x120 picture pixels, each 4 by 4.8 on the screen, which makes some
        // 550,000 magenta pixels; 100,000 is enough to tell it from a screen not drawn yet.
        before =
            shot_when([](const ScreenShot& shot) { return count_colour(shot, kMagenta) > 100000; });
        run_quietly("xdotool key ctrl+F1");
        during =
            shot_when([](const ScreenShot& shot) { return count_colour(shot, kBlue) > 100000; });
        run_quietly("xdotool key a");
        after =
            shot_when([](const ScreenShot& shot) { return count_colour(shot, kMagenta) > 100000; });
        run_quietly("xdotool key b");
    };
    auto program = [&](Console& c) {
        c.set_screen_mode(1);
        c.fill_box({40, 40}, {280, 160}, 2);
        user = std::thread(act_as_user);
        // Records each key before looking at it, so an "a" that got past the overlay would stand
        // before the "b" that ends the loop.
        for (std::string key; key != "b";) {
            key = c.wait_key();
            got.push_back(key);
        }
    };
    const int status = run_program(
        {"overlay-test", Variant::one, keys, window_keys}, program,
        {{"DOSTEN_VIDEO", "window"}, {"DOSTEN_AUDIO", "off"}, {"DOSTEN_SPEED", "real"}});
    // Not joinable when the program never ran, as when no window could be opened; join would throw
    // then.
    if (user.joinable()) user.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, (std::vector<std::string>{"b"}))
        << "the key that closed the overlay reached the program";
    EXPECT_EQ(title, "overlay-test  (Ctrl+F1: keys)\n");  // the name and the key to the rest
    EXPECT_EQ(count_colour(before, kBlue), 0);
    // The blue box is on the screen; the program's magenta shows only darkened around it.
    EXPECT_GT(count_colour(during, kBlue), 200000);
    EXPECT_EQ(count_colour(during, kMagenta), 0);
    EXPECT_GT(count_colour(during, 0xFFFFFF), 10000);  // the frame and the text
    EXPECT_EQ(after.rgb, before.rgb);
}

TEST_F(RealWindow, ResizedWindowLetterboxesThePicture) {
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is needed to resize the window";
    std::unique_ptr<Backend> backend = open_window({.title = "resize-test"});
    ASSERT_NE(backend, nullptr);
    const Picture picture = striped_picture(320, 200);
    backend->present(picture);
    settled_screenshot(*backend, 1280, 960);
    const std::string id = window_id("resize-test");
    ASSERT_FALSE(id.empty());

    struct Size {
        int window_width, window_height, frame_width, frame_height;
    };
    for (const Size& size :
         {Size{1000, 400, 533, 400}, Size{640, 900, 640, 480}, Size{1280, 960, 1280, 960}}) {
        SCOPED_TRACE(testing::Message() << size.window_width << "x" << size.window_height);
        // Moved to the corner as well, so that screen and window coordinates agree and the frame
        // starts at half the space left: for 1000x400, (1000 - 533) / 2 = 233 across and 0 down.
        ASSERT_TRUE(run_quietly("xdotool windowmove " + id + " 0 0 windowsize " + id + " " +
                                std::to_string(size.window_width) + " " +
                                std::to_string(size.window_height)));
        const ScreenShot shot = settled_screenshot(*backend, size.frame_width, size.frame_height);
        const PixelRect frame = lit_area(shot);
        EXPECT_EQ(frame, (PixelRect{(size.window_width - size.frame_width) / 2,
                                    (size.window_height - size.frame_height) / 2, size.frame_width,
                                    size.frame_height}));
        // The top-left picture pixel is white, its right neighbour blue.
        EXPECT_EQ(shot.at(frame.x, frame.y + frame.height / 8), kWhite);
        EXPECT_EQ(shot.at(frame.x + frame.width - 1, frame.y + frame.height / 8), kBlue);
    }
}

// The size the server gives the window, read by another client (xwininfo).
std::pair<int, int> server_size(const std::string& id) {
    const std::string info = run_output("xwininfo -id " + id);
    const auto number_after = [&](const std::string& label) {
        // A missing label counts as 0, so a failed xwininfo gives 0x0 and the caller keeps asking.
        const auto at = info.find(label);
        return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
    };
    return {number_after("  Width: "), number_after("  Height: ")};
}

// The shape kept at the end is the window's on the server, a resize that the program has not
// read yet (one just before a stop signal) included.
TEST_F(RealWindow, TheShapeIncludesAResizeNotReadYet) {
    if (!on_path("xdotool") || !on_path("xwininfo"))
        GTEST_SKIP() << "xdotool and xwininfo are needed";
    std::unique_ptr<Backend> backend = open_window({.title = "shape-test"});
    ASSERT_NE(backend, nullptr);
    backend->present(striped_picture(320, 200));
    settled_screenshot(*backend, 1280, 960);
    const std::string id = window_id("shape-test");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(backend->window_shape(), (WindowShape{1280, 960, false}));

    ASSERT_TRUE(run_quietly("xdotool windowsize " + id + " 900 500"));
    // Nothing of the backend runs meanwhile: the resize waits unread in its connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server_size(id) != std::pair{900, 500} && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(server_size(id), (std::pair{900, 500})) << "the server did not resize the window";
    // No pump or wait came before this call, so window_shape has to find the new size itself.
    EXPECT_EQ(backend->window_shape(), (WindowShape{900, 500, false}));
}

// SDL's own wait answers an event that ends it by sending the window a wake-up message through a
// second connection, unordered with the first on which the window is later destroyed; a message
// that the server takes after that gets an X error back, which ends the process. A wait that
// pointer motion ends leaves nothing in flight to the window: with no window manager, no other
// client sends it a message either.
TEST_F(RealWindow, AWaitEndedByAnEventSendsTheWindowNothing) {
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is needed to move the pointer";
    std::unique_ptr<Backend> backend = open_window({.title = "wait-test"});
    ASSERT_NE(backend, nullptr);
    backend->present(striped_picture(320, 200));
    settled_screenshot(*backend, 1280, 960);
    const std::string id = window_id("wait-test");
    ASSERT_FALSE(id.empty());

    // Made after the window has settled, so messages from its opening are not counted.
    const ClientMessageCounter messages;
    RecordingInput input;
    for (int move = 0; move < 5; ++move) {
        // The motion comes from a thread because wait_events blocks this one; the 100 ms let the
        // wait begin first. The thread reads move by reference, so the join below has to come
        // before the loop changes it.
        std::thread mover([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Goes 10 pixels further each round, from 100 to 140: a pointer put where it already
            // is makes no motion event.
            run_quietly("xdotool mousemove --window " + id + " " + std::to_string(100 + 10 * move) +
                        " 100");
        });
        backend->wait_events(std::chrono::steady_clock::now() + std::chrono::seconds(5));
        mover.join();
        // Empties the queue, or the next wait could end at once on the old motion.
        input.take(*backend);
    }
    // A message sent is on its way back in a moment.
    for (int settle = 0; settle < 10; ++settle) {
        backend->wait_events(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
        input.take(*backend);
    }
    EXPECT_EQ(messages.count(), 0);
}

// Sends keys with xdotool, then F12 as a marker (a physical key, the same in every layout),
// and returns what reached the program before the marker: nothing may arrive twice, and
// nothing that comes late is missed.
std::vector<std::string> press_keys(Backend& backend, const Picture& shown,
                                    const std::string& keys) {
    EXPECT_TRUE(run_quietly("xdotool key --delay 20 " + keys + " F12")) << keys;
    const std::string marker = ext(134);
    RecordingInput input;
    input.shown = shown;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        // Short waits, so that the 20 second limit is looked at even when nothing comes.
        backend.wait_events(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
        input.take(backend);
        // The marker is pressed last, so once it ends the list the keys before it have arrived. It
        // is taken off and not returned.
        if (!input.events.empty() && input.events.back() == marker) {
            input.events.pop_back();
            return input.events;
        }
    }
    ADD_FAILURE() << "the marker key never arrived after " << keys;
    return input.events;
}

struct KeyRow {
    const char* keys;  // xdotool key names
    // Empty when nothing may reach the program and no mark is left, as for F11 or Num Lock.
    std::vector<std::string> expected;
};

class KeyboardWindow : public RealWindow {
protected:
    void SetUp() override {
        RealWindow::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone; without this
        // check the code below would try to open a window with no server.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is needed to press keys";
        m_backend = open_window({.title = "keys-test"});
        ASSERT_NE(m_backend, nullptr);
        m_shown = striped_picture(640, 400);
        m_backend->present(m_shown);
        settled_screenshot(*m_backend, 1280, 960);
        const std::string id = window_id("keys-test");
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(
            run_quietly("xdotool mousemove --window " + id + " 100 100 windowfocus --sync " + id));
    }

    // The rows share one window and run in order, so Num Lock, full screen and pause carry over
    // from one row to the next.
    void expect_keys(const std::vector<KeyRow>& rows) {
        for (const KeyRow& row : rows) {
            SCOPED_TRACE(row.keys);
            EXPECT_EQ(press_keys(*m_backend, m_shown, row.keys), row.expected);
        }
    }

    std::unique_ptr<Backend> m_backend;
    Picture m_shown;
};

TEST_F(KeyboardWindow, KeysReachTheProgramAsPcKeyStrings) {
    // The first Num_Lock row turns the lock on, and the same four keys then give digits; the
    // second turns it off for the rows after. The minus row expects one string a press, which
    // fails if key and typed text both get through.
    expect_keys({
        {"a", {"a"}},
        {"shift+a", {"A"}},
        {"space", {" "}},
        {"Return", {"\r"}},
        {"KP_Enter", {"\r"}},
        {"Escape", {"\x1b"}},
        {"BackSpace", {"\b"}},
        {"Tab", {"\t"}},
        {"Up Left Right Down", {ext(72), ext(75), ext(77), ext(80)}},
        {"Home End Prior Next Insert Delete",
         {ext(71), ext(79), ext(73), ext(81), ext(82), ext(83)}},
        {"F1 F9 F10", {ext(59), ext(67), ext(68)}},
        // Num Lock is off when the server starts.
        {"KP_Up KP_Home KP_Next KP_Insert", {ext(72), ext(71), ext(81), ext(82)}},
        {"Num_Lock", {}},
        {"KP_Up KP_Home KP_Next KP_Insert", {"8", "7", "3", "0"}},
        {"Num_Lock", {}},
        {"minus KP_Subtract", {"-", "-"}},
        {"plus KP_Add", {"+", "+"}},
        {"ctrl+Pause", {"<break>"}},
        {"ctrl+c", {"<break>"}},
    });
}

TEST_F(KeyboardWindow, SoundAndPauseKeysStayWithTheWindow) {
    expect_keys({
        {"ctrl+F7", {"<mute>"}},
        {"ctrl+F8", {"<volume -10>"}},
        {"ctrl+F9", {"<volume 10>"}},
        {"alt+Pause", {"<pause>"}},
        {"ctrl+F1", {"<keys>"}},
        {"ctrl+F2", {"<save>"}},
        {"ctrl+F3", {"<load>"}},
        {"ctrl+BackSpace", {"<rewind>"}},
        {"F7", {ext(65)}},
    });
    // Alt+Pause was pressed once, so the title still has to say so after the rows that followed.
    const std::string title = run_output("xdotool getwindowname " + window_id("keys-test"));
    EXPECT_NE(title.find("(paused: Alt+Pause goes on)"), std::string::npos) << title;
}

TEST_F(KeyboardWindow, FullScreenKeysStayWithTheWindow) {
    // Both toggles are pressed twice, so the window ends as it began. The letter between the F11
    // presses and the plain Return at the end show that ordinary keys still get through.
    expect_keys({
        {"F11", {}},
        {"a", {"a"}},
        {"F11", {}},
        {"alt+Return", {}},
        {"alt+Return", {}},
        {"Return", {"\r"}},
    });
}

TEST_F(RealWindow, FullScreenFillsTheScreenAndComesBack) {
    if (!on_path("xdotool") || !test_support::window_manager_installed()) {
        GTEST_SKIP() << "xdotool and a window manager (openbox) are needed for full screen";
    }
    // Declared before the backend, so it is running when the window opens and ends after the
    // window has closed.
    const test_support::WindowManager window_manager(s_server->display(), std::chrono::seconds(20));
    ASSERT_TRUE(window_manager.ready()) << "openbox did not start";
    std::unique_ptr<Backend> backend = open_window({.title = "fullscreen-test"});
    ASSERT_NE(backend, nullptr);
    const Picture picture = striped_picture(320, 200);
    backend->present(picture);
    const std::string id = window_id("fullscreen-test");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(run_quietly("xdotool windowactivate --sync " + id + " windowfocus --sync " + id));
    // Full screen: the picture reaches the corners of the 4:3 screen, top-left pixel white
    // and bottom-right green; in a window the desktop's black shows there.
    auto full = [](const ScreenShot& shot) {
        return shot.at(0, 0) == kWhite && shot.at(1599, 1199) == kGreen;
    };
    auto windowed = [](const ScreenShot& shot) {
        return shot.at(0, 0) == 0 && shot.at(1599, 1199) == 0;
    };
    for (const char* keys : {"F11", "alt+Return"}) {
        SCOPED_TRACE(keys);
        // The key waits in the window's connection until screenshot_when pumps it and the toggle
        // is carried out.
        ASSERT_TRUE(run_quietly(std::string("xdotool key ") + keys));
        EXPECT_TRUE(full(screenshot_when(*backend, full)));
        ASSERT_TRUE(run_quietly(std::string("xdotool key ") + keys));
        EXPECT_TRUE(windowed(screenshot_when(*backend, windowed)));
    }
}

TEST_F(KeyboardWindow, ScreenshotKeyWritesFilesAndNamesThemInTheTitle) {
    ScratchFolder pictures;
    // The window is already open, so the folder has to be looked up when the screenshot is taken.
    // This guard goes before pictures does, so the variable is put back before the folder is
    // removed.
    EnvironmentVariable folder("XDG_PICTURES_DIR", pictures.path().string());
    expect_keys({{"Print", {}}, {"ctrl+F5", {}}});
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(pictures.path() / "dosten"))
        files.push_back(entry.path());
    EXPECT_EQ(files.size(), 4u) << "two screenshots, each shown and raw";
    const std::string title = run_output("xdotool getwindowname " + window_id("keys-test"));
    EXPECT_NE(title.find("saved " + (pictures.path() / "dosten").string()), std::string::npos)
        << title;
}

TEST_F(KeyboardWindow, RussianLayoutTypesCodePage866) {
    if (!on_path("setxkbmap")) GTEST_SKIP() << "setxkbmap is needed to switch the layout";
    // Reaches the test's own server through DISPLAY, so the layout of the user's desktop stays as
    // it is.
    ASSERT_TRUE(run_quietly("setxkbmap ru"));
    expect_keys({
        {"Cyrillic_ya shift+Cyrillic_YA", {"\xef", "\x9f"}},
        // Physical keys do not depend on the layout; Ctrl+C is the key where C is in English.
        {"Up F1", {ext(72), ext(59)}},
        {"ctrl+Cyrillic_es", {"<break>"}},
    });
    // Later tests of the suite use the same server. A failed row does not end the test, so this
    // line is still reached.
    run_quietly("setxkbmap us");
}

TEST_F(RealWindow, WaitingEndsWhenAKeyArrivesAndTheKeyStaysForPump) {
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is needed to press keys";
    std::unique_ptr<Backend> backend = open_window({.title = "wait-test"});
    ASSERT_NE(backend, nullptr);
    backend->present(striped_picture(320, 200));
    settled_screenshot(*backend, 1280, 960);
    const std::string id = window_id("wait-test");
    ASSERT_TRUE(
        run_quietly("xdotool mousemove --window " + id + " 100 100 windowfocus --sync " + id));
    // Clears out what came with the mapping and focusing, so that got holds the key alone.
    RecordingInput input;
    input.take(*backend);
    input.events.clear();

    // xdotool has finished before the wait starts, so the wait has to notice a key that is already
    // there.
    ASSERT_TRUE(run_quietly("xdotool key x"));
    // Far beyond anything the key could take: returning before it means the key woke us.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> got;
    while (std::chrono::steady_clock::now() < deadline && got.empty()) {
        backend->wait_events(deadline);
        input.take(*backend);
        got = input.events;
    }
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
    EXPECT_EQ(got, std::vector<std::string>{"x"});
}

// --- Audio ----------------------------------------------------------------------------------

// Counts up from 1 in steps of 1/65536, so the samples show their order.
class RampSource : public AudioSource {
public:
    // Runs on the audio thread while the test calls count() and rate(), hence the mutex in all
    // three.
    void render(std::span<float> samples, int sample_rate) override {
        std::lock_guard lock(m_mutex);
        m_rate = sample_rate;
        // A float holds n / 65536 exactly up to n = 2^24, over 5 minutes at 48000 a second, so the
        // test can compare with ==. Counting up first makes the first sample 1/65536 and not 0.
        for (float& s : samples) s = static_cast<float>(++m_count) / 65536.0f;
    }
    long count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    int rate() {
        std::lock_guard lock(m_mutex);
        return m_rate;
    }

private:
    std::mutex m_mutex;
    long m_count = 0;
    int m_rate = 0;
};

TEST_F(RealWindow, AudioDevicePullsSamplesFromTheSource) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("dosten-window-audio-" + std::to_string(getpid()) + ".raw");
    // SDL's "disk" driver writes the samples to the file named by the next variable, so the test
    // can read back what the device got.
    EnvironmentVariable driver("SDL_AUDIODRIVER", "disk");
    EnvironmentVariable output("SDL_DISKAUDIOFILE", file.string());
    std::unique_ptr<Backend> backend = open_window({.title = "audio-test", .audio_buffer_ms = 20});
    ASSERT_NE(backend, nullptr);
    // Declared after the backend and so destroyed before it: stop_audio has to come before the
    // test ends, or the device could call a source that is gone.
    RampSource source;
    ASSERT_TRUE(backend->start_audio(source));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // 4800 samples are a tenth of a second at 48000 a second, or five buffers of 20 ms.
    while (source.count() < 48000 / 10 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // render must not run once this returns; the count is taken now and compared after 100 ms,
    // time for about five more buffers.
    backend->stop_audio();
    const long pulled = source.count();
    EXPECT_GE(pulled, 48000 / 10);
    EXPECT_EQ(source.rate(), 48000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(source.count(), pulled) << "the source was called after stop_audio";

    // The device got the samples in order, as floats, one channel. While a device is still
    // paused SDL may hand the driver silence, so the ramp may follow some zeros; the ramp
    // itself never holds a zero.
    std::ifstream in(file, std::ios::binary);
    std::vector<float> written(std::filesystem::file_size(file) / sizeof(float));
    in.read(reinterpret_cast<char*>(written.data()),
            static_cast<std::streamsize>(written.size() * sizeof(float)));
    ASSERT_TRUE(in);
    // With 960 zeros in front, for example, written[960] has to be the ramp's first sample,
    // 1/65536. If the file is all zeros, first is the end and got is 0.
    const auto first = std::find_if(written.begin(), written.end(), [](float s) { return s != 0; });
    const auto silence = static_cast<std::size_t>(first - written.begin());
    const std::size_t got = written.size() - silence;
    EXPECT_GT(got, 0u) << silence << " samples of silence and nothing after them";
    // The last samples pulled may not have been written when the device stopped, so fewer is
    // allowed and more is not.
    EXPECT_LE(got, static_cast<std::size_t>(pulled));
    for (std::size_t i = 0; i < got; ++i) {
        ASSERT_EQ(written[silence + i], static_cast<float>(i + 1) / 65536.0f)
            << "sample " << i << " after " << silence << " samples of silence";
    }
    std::filesystem::remove(file);
}

TEST_F(RealWindow, NoAudioDeviceMeansNoAudio) {
    // No SDL driver has this name, so opening the device fails whatever sound hardware the machine
    // has.
    EnvironmentVariable driver("SDL_AUDIODRIVER", "no-such-driver");
    std::unique_ptr<Backend> backend = open_window({.title = "no-audio-test"});
    ASSERT_NE(backend, nullptr);
    RampSource source;
    EXPECT_FALSE(backend->start_audio(source));
    // Also has to work after a failed start, and the source must not have been asked for samples.
    backend->stop_audio();
    EXPECT_EQ(source.count(), 0);
}

TEST(WindowOpening, NoDisplayGivesAReasonInsteadOfAWindow) {
    // No server is expected at this display number, and with the driver fixed to x11 SDL has
    // nothing to fall back on.
    EnvironmentVariable display("DISPLAY", ":65000");
    EnvironmentVariable driver("SDL_VIDEODRIVER", "x11");
    const auto backend = make_window_backend({.title = "nowhere"});
    ASSERT_FALSE(backend);
    EXPECT_FALSE(backend.error().empty());
}

// SDL falls back to its invisible "offscreen" driver when it finds no display; a program
// there would wait for keys that cannot come.
TEST(WindowOpening, InvisibleFallbackIsNoDisplay) {
    EnvironmentVariable display("DISPLAY", ":65000");
    // No socket of this name is expected in the folder set below, so SDL finds no Wayland server
    // either.
    EnvironmentVariable wayland("WAYLAND_DISPLAY", "dosten-no-such-display");
    EnvironmentVariable runtime("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().string());
    // The guard is here to put the old value back; the next line removes the variable altogether,
    // so that SDL goes through its drivers by itself.
    EnvironmentVariable driver("SDL_VIDEODRIVER", "");
    unsetenv("SDL_VIDEODRIVER");
    const auto backend = make_window_backend({.title = "nowhere"});
    ASSERT_FALSE(backend);
    EXPECT_EQ(backend.error(), "no display found");
}

}  // namespace
}  // namespace console::detail
