#include "text/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace console::detail {
namespace {

std::vector<std::string> take_all(Keyboard& keyboard) {
    std::vector<std::string> out;
    while (keyboard.has_waiting()) out.push_back(keyboard.take());
    return out;
}

TEST(Keyboard, EmptyKeyboardGivesEmptyString) {
    Keyboard keyboard;
    EXPECT_FALSE(keyboard.has_waiting());
    EXPECT_EQ(keyboard.take(), "");
}

TEST(Keyboard, KeysComeInOrderAsOneOrTwoCharacters) {
    Keyboard keyboard;
    keyboard.push("a");
    keyboard.push(extended_key(kScanUp));
    keyboard.push("\r");
    keyboard.push(extended_key(kScanF1));
    const std::vector<std::string> want{"a", std::string{'\0', 72}, "\r", std::string{'\0', 59}};
    EXPECT_EQ(take_all(keyboard), want);
}

struct KeyTextCase {
    int key_number;
    std::string text;
    std::string pressed;
    std::vector<std::string> want;
};

TEST(Keyboard, FunctionKeyTexts) {
    const KeyTextCase cases[] = {
        {9, "Z", extended_key(67), {"Z"}},
        {10, "X", extended_key(kScanF10), {"X"}},
        {1, "run\r", extended_key(kScanF1), {"r", "u", "n", "\r"}},
        {1, "", extended_key(kScanF1), {extended_key(kScanF1)}},  // no text: the key itself
        {2, "abc", extended_key(kScanF1), {extended_key(kScanF1)}},  // another key's text
        {1, "0123456789abcdefgh", extended_key(kScanF1),
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        Keyboard keyboard;
        keyboard.set_key_text(c.key_number, c.text);
        keyboard.push(c.pressed);
        EXPECT_EQ(take_all(keyboard), c.want) << c.key_number << " " << c.text;
    }
}

// A function key's text is given out in full before the keys pressed after it.
TEST(Keyboard, PendingTextComesBeforeLaterKeys) {
    Keyboard keyboard;
    keyboard.set_key_text(3, "ok");
    keyboard.push(extended_key(61));
    keyboard.push("q");
    EXPECT_EQ(take_all(keyboard), (std::vector<std::string>{"o", "k", "q"}));
}

TEST(Keyboard, TextCanBeReplaced) {
    Keyboard keyboard;
    keyboard.set_key_text(9, "Z");
    keyboard.set_key_text(9, "W");
    keyboard.push(extended_key(67));
    EXPECT_EQ(keyboard.take(), "W");
}

}  // namespace
}  // namespace console::detail
