#include <gtest/gtest.h>

#include "backend/web/web_keys.h"

#include <optional>
#include <string>

namespace console::detail {
namespace {

struct BrowserKeyCase {
    BrowserKey key;
    std::optional<InputEvent> want;  // what the key press itself gives
    std::string typed;               // the text it types, as the page hands it over
};

// The physical key decides, whatever the layout types; Num Lock turns the keypad.
TEST(WebKeys, BrowserKeysAreThePcKeysOfTheirPlace) {
    const BrowserKeyCase cases[] = {
        {{.code = "ArrowUp", .key = "ArrowUp"}, InputEvent::key(std::string{'\0', 72}), ""},
        {{.code = "F10", .key = "F10"}, InputEvent::key(std::string{'\0', 68}), ""},
        {{.code = "Enter", .key = "Enter"}, InputEvent::key("\r"), ""},
        {{.code = "Escape", .key = "Escape"}, InputEvent::key("\x1b"), ""},
        {{.code = "Numpad7", .key = "7", .num_lock = true}, InputEvent::key("7"), "7"},
        {{.code = "Numpad7", .key = "Home"}, InputEvent::key(std::string{'\0', 71}), ""},
        {{.code = "KeyC", .key = "c", .ctrl = true}, InputEvent::break_key(), "c"},
        // A Cyrillic layout: Ctrl with the key where C is still breaks.
        {{.code = "KeyC", .key = "\xd1\x81", .ctrl = true}, InputEvent::break_key(), "\xd1\x81"},
        {{.code = "Pause", .key = "Cancel", .ctrl = true}, InputEvent::break_key(), ""},
        {{.code = "KeyA", .key = "a"}, std::nullopt, "a"},
        {{.code = "KeyF", .key = "\xd0\xb0"}, std::nullopt, "\xd0\xb0"},
        {{.code = "F7", .key = "F7", .ctrl = true},
         InputEvent::window_key(Hotkey::toggle_mute),
         ""},
    };
    for (const BrowserKeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.key.code) + " " + std::string(c.key.key));
        EXPECT_EQ(translate_key(key_press_from_browser(c.key)), c.want);
        EXPECT_EQ(typed_text(c.key), c.typed);
    }
}

}  // namespace
}  // namespace console::detail
