/*
 * Checks key scripts in two stages: the text is parsed into steps or refused with a one-line
 * error, and the steps are then played to a program that finds its keyboard empty. The parsing
 * tests compare step lists and messages directly. The running tests go through a fixture that
 * parses the script, asks it for an answer at each empty read, drains the keyboard and notes the
 * snapshots asked for.
 */
#include "scripted/key_script.h"
#include "text/keyboard.h"

#include <gtest/gtest.h>

namespace console::detail {
namespace {

// A script that does not parse fails the test here but still returns, as an empty list, so the
// caller goes on and may report a second mismatch.
std::vector<ScriptStep> parsed(std::string_view text) {
    auto steps = parse_key_script(text, "keys.txt");
    EXPECT_TRUE(steps) << steps.error();
    return steps ? *std::move(steps) : std::vector<ScriptStep>{};
}

// Takes one string per key press, so an arrow from extended_key fills one entry just as a letter
// does.
ScriptKeys keys(std::initializer_list<std::string> k) { return ScriptKeys{k}; }

// Neighbouring keys of a line share one step, but ctrl-break stands alone: "key up ctrl-break
// down" gives three steps. Only the first blank after type separates, so further blanks, trailing
// ones and a # are typed. Blank lines and lines starting with # leave no step, and the \r of a
// \r\n ending is dropped.
TEST(KeyScriptParse, EveryLineKind) {
    struct Case {
        const char* text;
        std::vector<ScriptStep> want;
    };
    // clang-format off
    const Case cases[] = {
        {"type abc", {keys({"a", "b", "c"})}},
        {"type  two blanks ", {keys({" ", "t", "w", "o", " ", "b", "l", "a", "n", "k", "s", " "})}},
        {"type 5\\r", {keys({"5", "\r"})}},
        {"type \\e\\b\\t\\\\", {keys({"\x1b", "\b", "\t", "\\"})}},
        {"type \\x41\\xe0\\xFF", {keys({"A", "\xe0", "\xff"})}},
        {"type #not a comment", {keys({"#", "n", "o", "t", " ", "a", " ", "c", "o", "m", "m", "e", "n", "t"})}},
        {"key up down left right", {keys({extended_key(72), extended_key(80), extended_key(75), extended_key(77)})}},
        {"key home end pgup pgdn ins del",
         {keys({extended_key(71), extended_key(79), extended_key(73), extended_key(81), extended_key(82), extended_key(83)})}},
        {"key f1 f9 f10", {keys({extended_key(59), extended_key(67), extended_key(68)})}},
        {"key enter esc space backspace", {keys({"\r", "\x1b", " ", "\b"})}},
        {"key  up\t down ", {keys({extended_key(72), extended_key(80)})}},
        {"key ctrl-break", {ScriptBreak{}}},
        {"key up ctrl-break down", {keys({extended_key(72)}), ScriptBreak{}, keys({extended_key(80)})}},
        {"polls 1", {ScriptPolls{1}}},
        {"polls 250", {ScriptPolls{250}}},
        {"snap title", {ScriptSnap{"title"}}},
        {"snap level-2_end.v1", {ScriptSnap{"level-2_end.v1"}}},
        {"snap title at 2.5", {ScriptTimedSnap{"title", std::chrono::milliseconds{2500}}}},
        {"snap t at 0", {ScriptTimedSnap{"t", Duration{0}}}},
        {"snap t at 12.000001", {ScriptTimedSnap{"t", std::chrono::microseconds{12'000'001}}}},
        {"# a comment\n\n   \ntype x\r\n#type y", {keys({"x"})}},
        {"type a\nsnap s\npolls 2\nkey esc\n", {keys({"a"}), ScriptSnap{"s"}, ScriptPolls{2}, keys({"\x1b"})}},
        {"", {}},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.want) << c.text;
}

TEST(KeyScriptParse, BadLinesNameFileLineAndProblem) {
    struct Case {
        const char* text;
        const char* want;  // the start of the message
    };
    const Case cases[] = {
        {"press x", "keys.txt:1: unknown command \"press\""},
        {"type a\nTYPE b", "keys.txt:2: unknown command \"TYPE\""},
        {"# fine\ntype", "keys.txt:2: type needs text"},
        {"type ", "keys.txt:1: type needs text"},
        {"type a\\", "keys.txt:1: a \\ at the end"},
        {"type \\q", "keys.txt:1: unknown escape \\q"},
        {"type \\x4", "keys.txt:1: \\x needs two hexadecimal digits"},
        {"type \\xg0", "keys.txt:1: \\x needs two hexadecimal digits"},
        {"type \\x00", "keys.txt:1: \\x00 is not a key"},
        {"key", "keys.txt:1: key needs at least one key name"},
        {"key  ", "keys.txt:1: key needs at least one key name"},
        {"\n\nkey up F1", "keys.txt:3: unknown key name \"F1\""},
        {"key f11", "keys.txt:1: unknown key name \"f11\""},
        {"key enter,esc", "keys.txt:1: unknown key name \"enter,esc\""},
        {"polls", "keys.txt:1: polls needs a whole number"},
        {"polls 0", "keys.txt:1: polls needs a whole number"},
        {"polls -3", "keys.txt:1: polls needs a whole number"},
        {"polls 2x", "keys.txt:1: polls needs a whole number"},
        {"polls 99999999999", "keys.txt:1: polls needs a whole number"},
        {"snap", "keys.txt:1: snap needs a name"},
        {"snap ../up", "keys.txt:1: snap needs a name"},
        {"snap a/b", "keys.txt:1: snap needs a name"},
        {"snap two words", "keys.txt:1: snap needs a name"},
        {"snap t at", "keys.txt:1: snap needs a name"},
        {"snap t at ", "keys.txt:1: snap needs a name"},
        {"snap t at 2.", "keys.txt:1: snap needs a name"},
        {"snap t at .5", "keys.txt:1: snap needs a name"},
        {"snap t at -1", "keys.txt:1: snap needs a name"},
        {"snap t at 1e3", "keys.txt:1: snap needs a name"},
        {"snap t at 0.0000001", "keys.txt:1: snap needs a name"},
        {"snap t at 9999999", "keys.txt:1: snap needs a name"},
        {"snap t at 2 3", "keys.txt:1: snap needs a name"},
        {"snap t after 2", "keys.txt:1: snap needs a name"},
        {"  type x", "keys.txt:1: unknown command \"\""},
    };
    for (const auto& c : cases) {
        const auto steps = parse_key_script(c.text, "keys.txt");
        // Stops before error() would be asked of a parse that succeeded.
        ASSERT_FALSE(steps) << c.text;
        const std::string& error = steps.error();
        // Only the start is compared, so the table need not repeat any explanation that follows
        // it.
        EXPECT_TRUE(error.starts_with(c.want)) << c.text << " -> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A binary or huge script is refused with a line a terminal can show.
TEST(KeyScriptParse, BadWordsAreShownShortAndPrintable) {
    // The length 4 is given because the bytes contain a NUL, at which a plain literal would end.
    // Unprintable bytes come out as \x and two digits, and a word of 100000 letters as its first
    // 32 and "...".
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\x01\x02\0z", 4), "keys.txt:1: unknown command \"\\x01\\x02\\x00z\"\n"},
        {std::string(100000, 'w'),
         "keys.txt:1: unknown command \"" + std::string(32, 'w') + "...\"\n"},
        {"key up " + std::string(100000, 'k'),
         "keys.txt:1: unknown key name \"" + std::string(32, 'k') + "...\"\n"},
        {"type \\\x7f", "keys.txt:1: unknown escape \\\\x7F\n"},
    };
    for (const auto& [text, want] : cases) {
        const auto steps = parse_key_script(text, "keys.txt");
        ASSERT_FALSE(steps);
        // Compared whole, unlike the table above: a prefix would not notice text left over after
        // the cut word.
        EXPECT_EQ(steps.error() + "\n", want);
    }
}

// The script answers empty keyboard reads, as read_key asks it.
class KeyScriptRun : public ::testing::Test {
protected:
    using Answer = KeySource::Answer;

    // The callback holds the fixture's address, so the script must not outlive the test it was
    // made in.
    KeyScript script(std::string_view text) {
        return KeyScript(parsed(text),
                         [this](const std::string& name) { m_snaps.push_back(name); });
    }

    // What each of `reads` empty reads gets: the answer and the keys then waiting.
    std::vector<std::string> answers(KeyScript& s, int reads) {
        std::vector<std::string> out;
        for (int i = 0; i < reads; ++i) {
            // Each pass stands for one read by the program. The keys are all taken out before the
            // next pass, so that read finds the keyboard empty again.
            Answer a = s.on_empty_read(m_keyboard);
            // Keys are appended whatever the answer was, so a key queued along with "none" or
            // "end" would spoil the match.
            std::string text = a == Answer::keys_queued ? "keys:"
                               : a == Answer::no_key    ? "none"
                                                        : "end";
            while (m_keyboard.has_waiting()) text += m_keyboard.take();
            out.push_back(text);
        }
        return out;
    }

    Keyboard m_keyboard;
    std::vector<std::string> m_snaps;  // the snapshots the script asked for
};

// Read 1 queues "ab", reads 2 to 4 use up the three polls, and read 5 passes through the snap to
// the esc line. Once the steps run out, every further read here gets "end".
TEST_F(KeyScriptRun, LinesRunUpToTheNextThatQueuesOrAnswers) {
    KeyScript s = script("# start\ntype ab\npolls 3\nsnap here\nkey esc\n");
    std::vector<std::string> want = {"keys:ab", "none", "none", "none", "keys:\x1b", "end", "end"};
    EXPECT_EQ(answers(s, 7), want);
    EXPECT_EQ(m_snaps, std::vector<std::string>{"here"});
}

// A line longer than the keyboard holds is handed over as the keyboard empties.
TEST_F(KeyScriptRun, LongLinesAreHandedOverAsTheKeyboardHasRoom) {
    const std::string typed(40, 'x');
    KeyScript s = script("type " + typed + "\ntype y");
    // The 40 keys go out as 15, 15 and 10. The third read has room left, yet "y" waits for the
    // fourth because it belongs to the next step.
    std::vector<std::string> want = {"keys:" + std::string(15, 'x'), "keys:" + std::string(15, 'x'),
                                     "keys:" + std::string(10, 'x'), "keys:y", "end"};
    EXPECT_EQ(answers(s, 5), want);
}

// The break waits for the read after "up", so the program gets that key first. It is also final:
// neither "down" nor the next line is ever queued.
TEST_F(KeyScriptRun, CtrlBreakEndsAfterTheKeysBeforeIt) {
    KeyScript s = script("key up ctrl-break down\ntype never");
    std::vector<std::string> want = {"keys:" + extended_key(72), "end", "end"};
    EXPECT_EQ(answers(s, 3), want);
}

// With no steps the very first answer is "end", not "none", so a program that loops until a key
// comes is not left waiting.
TEST_F(KeyScriptRun, EmptyScriptEndsTheFirstRead) {
    KeyScript s = script("# nothing but comments\n");
    EXPECT_EQ(answers(s, 2), (std::vector<std::string>{"end", "end"}));
}

}  // namespace
}  // namespace console::detail
