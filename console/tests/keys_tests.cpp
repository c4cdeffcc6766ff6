#include <console/testing.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "testing/console_state.h"
#include "text/keyboard.h"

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
        {1, "", extended_key(kScanF1), {extended_key(kScanF1)}},     // no text: the key itself
        {2, "abc", extended_key(kScanF1), {extended_key(kScanF1)}},  // another key's text
        {1,
         "0123456789abcdefgh",
         extended_key(kScanF1),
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

// --- read_key and wait_key on the headless console ---------------------------------------

testing::RunResult run(std::string_view script, std::function<void(Console&)> body) {
    return testing::run_scripted({"keys_test", Variant::one}, std::move(body), script);
}

TEST(ReadKey, KeyStringsOfTheScript) {
    std::vector<std::string> got;
    const auto r = run("key f9 f1 up esc\ntype a\npolls 2\nkey enter", [&](Console& c) {
        c.set_key_text(9, "Z");
        for (int i = 0; i < 8; ++i) got.push_back(c.read_key());
    });
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<std::string> want{
        "Z", extended_key(kScanF1), extended_key(kScanUp), "\x1b", "a", "", "", "\r"};
    EXPECT_EQ(got, want);
}

TEST(ReadKey, UsedUpScriptOrCtrlBreakEndsTheProgram) {
    for (const std::string_view script : {"", "type a", "key ctrl-break"}) {
        int reads = 0;
        const auto r = run(script, [&](Console& c) {
            for (;;) {
                c.read_key();
                ++reads;
                ASSERT_LT(reads, 5);
            }
        });
        EXPECT_EQ(r.exit_code, 0) << script;
        EXPECT_EQ(reads, script == "type a" ? 1 : 0) << script;
    }
}

// wait_key returns the key at the end of the empty reads, a clock tick after each of them.
TEST(WaitKey, SleepsAClockTickBetweenEmptyReads) {
    std::string key;
    Duration waited{};
    run("polls 3\ntype q", [&](Console& c) {
        const Duration start = state_of(c).host.now();
        key = c.wait_key();
        waited = state_of(c).host.now() - start;
    });
    EXPECT_EQ(key, "q");
    EXPECT_GE(waited, 3 * kClockTick);
    EXPECT_LT(waited, 4 * kClockTick);
}

TEST(WaitKey, FunctionKeyTextComesOneCharacterACall) {
    std::string got;
    run("key f2", [&](Console& c) {
        c.set_key_text(2, "dir\r");
        for (int i = 0; i < 4; ++i) got += c.wait_key();
    });
    EXPECT_EQ(got, "dir\r");
}

}  // namespace
}  // namespace console::detail
