/*
 * Checks the key queue by itself, then the reads a program makes through a console. The first half
 * pushes keys into a bare Keyboard and drains it, comparing the order, the function-key texts and
 * the limit on waiting keys. The second half runs a body on a scripted console, where lines such
 * as "type a", "key f9" and "polls 2" supply what read_key and wait_key return. The bodies leave
 * their results in variables captured by reference, because a script that runs out ends the
 * program inside a read.
 */
#include <console/testing.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "session/console_state.h"
#include "text/keyboard.h"

namespace console::detail {
namespace {

// Asks has_waiting before each take, so the list holds just what was waiting, with no empty string
// at its end.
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
    keyboard.push(extended_key(console::keys::scan::up));
    keyboard.push("\r");
    keyboard.push(extended_key(console::keys::scan::f1));
    // An extended key is a zero character and then its scan code: 72 for up, 59 for F1. The braces
    // build both characters; a C string would end at the zero.
    const std::vector<std::string> want{"a", std::string{'\0', 72}, "\r", std::string{'\0', 59}};
    EXPECT_EQ(take_all(keyboard), want);
}

// The key number counts the function keys from 1 while pressed holds a scan code, so F9 is 9 in
// one and 67 (59 + 8) in the other.
struct KeyTextCase {
    int key_number;
    std::string text;
    std::string pressed;
    std::vector<std::string> want;
};

// A text takes the place of its key and comes out one character a take. The last case sets 18
// characters and gets 15 back, "0" to "e", so a longer text loses its end.
TEST(Keyboard, FunctionKeyTexts) {
    const KeyTextCase cases[] = {
        {9, "Z", extended_key(67), {"Z"}},
        {10, "X", extended_key(console::keys::scan::f10), {"X"}},
        {1, "run\r", extended_key(console::keys::scan::f1), {"r", "u", "n", "\r"}},
        {1,
         "",
         extended_key(console::keys::scan::f1),
         {extended_key(console::keys::scan::f1)}},  // no text: the key itself
        {2,
         "abc",
         extended_key(console::keys::scan::f1),
         {extended_key(console::keys::scan::f1)}},  // another key's text
        {1,
         "0123456789abcdefgh",
         extended_key(console::keys::scan::f1),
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
    // Scan code 61 is F3 (59 + 2). Its "o" and "k" are both unread when "q" is pushed, and still
    // come first.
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

// The keyboard holds 15 waiting keys, as the PC's BIOS did, and drops the keys pressed while
// they wait; a function-key text being given out does not count against them.
TEST(Keyboard, HoldsFifteenWaitingKeysAndDropsFurtherOnes) {
    struct Case {
        bool function_key_text_pending;
        std::vector<std::string> want;
    };
    const std::string letters = "abcdefghijklmnopqrst";  // 20 keys pressed
    std::vector<std::string> fifteen;
    for (char c : letters.substr(0, 15)) fifteen.emplace_back(1, c);
    // With the text the program gets 18 strings: "k", "e", "y", then "a" to "o". If the pending
    // "ey" took places in the queue, only 13 letters would fit.
    std::vector<std::string> after_text = {"k", "e", "y"};
    after_text.insert(after_text.end(), fifteen.begin(), fifteen.end());
    for (const auto& c : {Case{false, fifteen}, Case{true, after_text}}) {
        Keyboard keyboard;
        std::vector<std::string> got;
        if (c.function_key_text_pending) {
            keyboard.set_key_text(1, "key");
            keyboard.push(extended_key(console::keys::scan::f1));
            got.push_back(keyboard.take());  // "k": "ey" is pending
        }
        // No key is read between these pushes, so "p" to "t" find 15 waiting and are lost.
        for (char key : letters) keyboard.push(std::string(1, key));
        const auto rest = take_all(keyboard);
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, c.want) << c.function_key_text_pending;
    }
}

TEST(Keyboard, TakesKeysAgainOnceOneIsRead) {
    Keyboard keyboard;
    // The sixteenth "a" is dropped, the take leaves 14, and "b" fills the fifteenth place.
    for (int i = 0; i < 16; ++i) keyboard.push("a");
    EXPECT_EQ(keyboard.take(), "a");
    keyboard.push("b");
    keyboard.push("c");  // dropped: 15 wait again
    std::vector<std::string> want(14, "a");
    want.push_back("b");
    EXPECT_EQ(take_all(keyboard), want);
}

// --- read_key and wait_key on the headless console ---------------------------------------

testing::RunResult run(std::string_view script, std::function<void(Console&)> body) {
    // The script is only a view, so a string built in the call to run lasts just until run
    // returns.
    return testing::run_scripted({"keys_test", Variant::one}, std::move(body), script);
}

TEST(ReadKey, KeyStringsOfTheScript) {
    std::vector<std::string> got;
    // Eight reads match the script one for one: four named keys, the typed "a", two empty strings
    // for "polls 2", and enter. F9 reads as "Z" because its text is set before the first read.
    const auto r = run("key f9 f1 up esc\ntype a\npolls 2\nkey enter", [&](Console& c) {
        c.set_key_text(9, "Z");
        for (int i = 0; i < 8; ++i) got.push_back(c.read_key());
    });
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<std::string> want{"Z",
                                        extended_key(console::keys::scan::f1),
                                        extended_key(console::keys::scan::up),
                                        "\x1b",
                                        "a",
                                        "",
                                        "",
                                        "\r"};
    EXPECT_EQ(got, want);
}

// A key script is no keyboard: a line of any length reaches the program key by key.
TEST(ReadKey, LongScriptLinesLoseNoKey) {
    // 40 letters and 20 named keys are both more than the 15 a Keyboard holds, so a line pushed
    // into one at once would lose its end.
    std::string typed;
    for (int i = 0; i < 40; ++i) typed += static_cast<char>('A' + i % 26);
    std::string named_script = "key";
    for (int i = 0; i < 20; ++i) named_script += i % 2 ? " up" : " f2";
    std::string got_typed;
    std::vector<std::string> got_named;
    run("type " + typed + "\n" + named_script + "\ntype !", [&](Console& c) {
        for (std::size_t i = 0; i < typed.size(); ++i) got_typed += c.read_key();
        for (int i = 0; i < 20; ++i) got_named.push_back(c.read_key());
        // A key lost or doubled earlier would shift this read away from "!".
        EXPECT_EQ(c.read_key(), "!");
    });
    EXPECT_EQ(got_typed, typed);
    std::vector<std::string> want_named;
    for (int i = 0; i < 20; ++i)
        want_named.push_back(extended_key(i % 2 ? console::keys::scan::up : 60));
    EXPECT_EQ(got_named, want_named);
}

TEST(ReadKey, UsedUpScriptOrCtrlBreakEndsTheProgram) {
    for (const std::string_view script : {"", "type a", "key ctrl-break"}) {
        int reads = 0;
        const auto r = run(script, [&](Console& c) {
            // The loop has no exit of its own; read_key has to end the program. Only reads that
            // return are counted, hence 1 for "type a" and 0 for the others.
            for (;;) {
                c.read_key();
                ++reads;
                // Leaves the body at the fifth returned read, so a script that fails to end the
                // program fails the test instead of looping for ever.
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
    // Three empty polls cost three ticks and the read that finds "q" adds none, so the wait lies
    // from 3 up to, but not including, 4 ticks. The console's own clock measures it.
    run("polls 3\ntype q", [&](Console& c) {
        const Duration start = state_of(c).clock.now();
        key = c.wait_key();
        waited = state_of(c).clock.now() - start;
    });
    EXPECT_EQ(key, "q");
    EXPECT_GE(waited, 3 * kClockTick);
    EXPECT_LT(waited, 4 * kClockTick);
}

TEST(WaitKey, FunctionKeyTextComesOneCharacterACall) {
    std::string got;
    run("key f2", [&](Console& c) {
        // One press of F2 serves all four waits.
        c.set_key_text(2, "dir\r");
        for (int i = 0; i < 4; ++i) got += c.wait_key();
    });
    EXPECT_EQ(got, "dir\r");
}

}  // namespace
}  // namespace console::detail
