/*
 * Turns a seed into the text of a key script, one line per step. One generator, seeded once, is
 * passed by reference through the helpers, so adding, dropping or reordering a single draw changes
 * the rest of the script that a seed gives. The helpers return a line without its newline, which
 * make_script adds.
 */
#include "monkey_script.h"

#include <array>
#include <random>
#include <string_view>

namespace monkey {
namespace {

constexpr std::array<std::string_view, 22> kKeyNames = {
    "up", "down", "left", "right", "home", "end", "pgup", "pgdn", "ins", "del",   "f1",
    "f2", "f3",   "f4",   "f5",    "f6",   "f7",  "f8",   "f9",   "f10", "enter", "space",
};
// What the programs ask for: numbers, names, answers.
constexpr std::array<std::string_view, 12> kTypedLines = {
    "5", "0", "10", "-1", "2.5", "abc", "y", "n", "pic", "20000", "45", "1,2",
};

using Random = std::mt19937_64;

// Gives 0 to n - 1, so n must be above zero. A plain modulo gives the same numbers everywhere,
// while std::uniform_int_distribution may differ between standard libraries.
int below(Random& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

// One printable character other than the backslash, which starts an escape.
char printable(Random& random) {
    char c = static_cast<char>(' ' + below(random, 95));
    return c == '\\' ? '/' : c;
}

std::string escaped_byte(Random& random) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int byte = 1 + below(random, 255);  // a NUL is no typed key
    // Two digits in every case, the high one first: byte 10 becomes \x0A.
    return std::string("\\x") + kHex[byte / 16] + kHex[byte % 16];
}

std::string typed_text(Random& random) {
    std::string text;
    const int length = 1 + below(random, 6);
    for (int i = 0; i < length; ++i)
        text += below(random, 16) == 0 ? escaped_byte(random) : std::string(1, printable(random));
    return "type " + text;
}

std::string typed_line(Random& random) {
    std::string line(kTypedLines[static_cast<std::size_t>(below(random, kTypedLines.size()))]);
    // One line in four is random text instead. substr(5) cuts off the "type " that typed_text puts
    // in front, because the return adds it again.
    if (below(random, 4) == 0) line = typed_text(random).substr(5);
    return "type " + line + "\\r";
}

std::string named_keys(Random& random) {
    std::string line = "key";
    const int count = 1 + below(random, 4);
    for (int i = 0; i < count; ++i) {
        line += ' ';
        line += kKeyNames[static_cast<std::size_t>(below(random, kKeyNames.size()))];
    }
    return line;
}

std::string step(Random& random) {
    // clang-format off
    switch (below(random, 20)) {
    case 0: case 1: case 2: case 3: case 4: case 5: return typed_text(random);
    case 6: case 7: case 8: case 9: return named_keys(random);
    case 10: case 11: case 12: return typed_line(random);
    case 13: return "key esc";
    case 14: return "key backspace";
    case 15: case 16: return "polls " + std::to_string(1 + below(random, 200));
    default: return "type " + std::string(1, static_cast<char>('a' + below(random, 26)));
    }
    // clang-format on
}

}  // namespace

std::string make_script(const ScriptOptions& options) {
    Random random(options.seed);
    std::string script = "# monkey seed " + std::to_string(options.seed) + "\n";
    for (int i = 0; i < options.steps; ++i) {
        // With ctrl_break off the && makes no draw, so the same seed gives other lines than with
        // it on.
        const bool ctrl_break = options.ctrl_break && below(random, kBreakEvery) == 0;
        script += ctrl_break ? std::string("key ctrl-break") : step(random);
        script += '\n';
    }
    return script;
}

}  // namespace monkey
