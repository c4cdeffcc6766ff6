/*
 * Parses a key script into steps and plays them back as the answers to empty keyboard reads.
 * parse_key_script cuts the text into lines, and a parser per command appends to one shared list
 * of steps until the first bad line. schedule_timed_snaps puts the timed snapshots on the clock,
 * while KeyScript::on_empty_read walks the list in order and passes over them. Between reads it
 * remembers the next step, how far the current line's keys have been handed over and how many
 * empty polls are still owed.
 */
#include "scripted/key_script.h"

#include "system/waiter.h"

#include <console/keys.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace console::detail {
namespace {

struct KeyName {
    std::string_view name;
    std::string_view key;  // empty: ctrl-break
};

// The script's names of the keys, which are those of console/keys.h.
constexpr KeyName kKeyNames[] = {
    {"up", keys::up},       {"down", keys::down},
    {"left", keys::left},   {"right", keys::right},
    {"home", keys::home},   {"end", keys::end},
    {"pgup", keys::pgup},   {"pgdn", keys::pgdn},
    {"ins", keys::ins},     {"del", keys::del},
    {"enter", keys::enter}, {"esc", keys::esc},
    {"space", keys::space}, {"backspace", keys::backspace},
    {"ctrl-break", ""},     {"f1", keys::f1},
    {"f2", keys::f2},       {"f3", keys::f3},
    {"f4", keys::f4},       {"f5", keys::f5},
    {"f6", keys::f6},       {"f7", keys::f7},
    {"f8", keys::f8},       {"f9", keys::f9},
    {"f10", keys::f10},
};

// A word of the script as a message shows it: at most kShownLength characters, other bytes
// than printable ASCII as \xHH, so that a binary or huge script gives a readable line.
constexpr std::size_t kShownLength = 32;

// The limit counts bytes of the word, not of the result: 32 unprintable bytes become 128
// characters. The cast to unsigned keeps the table index within 0 to 15 for bytes above 0x7F.
std::string shown(std::string_view word) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : word.substr(0, kShownLength)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) text += c;
        else text += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
    return word.size() > kShownLength ? text + "..." : text;
}

std::string quoted(std::string_view word) { return "\"" + shown(word) + "\""; }

// -1 marks a character that is no hex digit; typed_keys uses the same value for a position past
// the end of the text, so one test covers both.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The characters of a "type" line, one key string each; nullopt with the problem.
std::optional<std::vector<std::string>> typed_keys(std::string_view text, std::string& problem) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            keys.emplace_back(1, c);
            continue;
        }
        if (++i == text.size()) {
            problem = "a \\ at the end of the line";
            return std::nullopt;
        }
        switch (text[i]) {
        case 'r': keys.emplace_back("\r"); break;
        case 'e': keys.emplace_back("\x1b"); break;
        case 'b': keys.emplace_back("\b"); break;
        case 't': keys.emplace_back("\t"); break;
        case '\\': keys.emplace_back("\\"); break;
        case 'x': {
            // In a\x1bq, i stands on the x at 2 and the digits at 3 and 4 give 1 * 16 + 11 = 27; i
            // then moves to 4 and the loop's own step goes on to the q.
            int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                problem = "\\x needs two hexadecimal digits";
                return std::nullopt;
            }
            if (high == 0 && low == 0) {
                problem = "\\x00 is not a key (extended keys are named with key)";
                return std::nullopt;
            }
            keys.emplace_back(1, static_cast<char>(high * 16 + low));
            i += 2;
            break;
        }
        default: problem = "unknown escape \\" + shown(text.substr(i, 1)); return std::nullopt;
        }
    }
    if (keys.empty()) problem = "type needs text";
    if (keys.empty()) return std::nullopt;
    return keys;
}

// The steps of a "key" line: runs of keys, split at each ctrl-break.
bool named_keys(std::string_view names, std::vector<ScriptStep>& steps, std::string& problem) {
    // Keys gather in `run` until a ctrl-break or the end of the line flushes them: "up down
    // ctrl-break f1" adds the keys up and down, a break, then the key f1. Steps already added stay
    // in the list when a later name is unknown; parse_key_script drops the whole list on failure.
    ScriptKeys run;
    std::size_t count = 0;
    while (true) {
        auto first = names.find_first_not_of(" \t");
        if (first == std::string_view::npos) break;
        names.remove_prefix(first);
        std::string_view name = names.substr(0, names.find_first_of(" \t"));
        names.remove_prefix(name.size());
        auto it = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                               [&](const KeyName& k) { return k.name == name; });
        if (it == std::end(kKeyNames)) {
            problem = "unknown key name " + quoted(name);
            return false;
        }
        // Counted apart from run.keys, because a line of only ctrl-break leaves `run` empty and is
        // still valid.
        ++count;
        if (!it->key.empty()) {
            run.keys.push_back(std::string(it->key));
            continue;
        }
        // std::exchange leaves `run` empty for the next keys. The test keeps an empty ScriptKeys
        // out of the list when a break comes first or follows another.
        if (!run.keys.empty()) steps.push_back(std::exchange(run, {}));
        steps.push_back(ScriptBreak{});
    }
    if (count == 0) {
        problem = "key needs at least one key name";
        return false;
    }
    if (!run.keys.empty()) steps.push_back(std::move(run));
    return true;
}

bool poll_count(std::string_view text, std::vector<ScriptStep>& steps, std::string& problem) {
    int count = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars stops at the first character that does not fit, so the end is compared as well:
    // "3x" and "3 " are refused. A number too large for an int comes back as an error.
    if (ec != std::errc{} || end != text.data() + text.size() || count < 1) {
        problem = "polls needs a whole number of 1 or more";
        return false;
    }
    steps.push_back(ScriptPolls{count});
    return true;
}

// Seconds as whole digits with an optional fraction ("2", "2.5", "0.055"), to the microsecond.
std::optional<Duration> seconds(std::string_view text) {
    constexpr std::size_t kWholeDigits = 6;  // up to 999999 s, some eleven days
    constexpr int kFractionDigits = 6;
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // A point needs digits on both sides: ".5" and "2." are refused, while "2" passes. The length
    // limits keep the result at 999999999999 microseconds or less, well inside a long long.
    if (whole.empty() || whole.size() > kWholeDigits || !digits(whole) || !digits(fraction) ||
        fraction.size() > kFractionDigits || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    long long microseconds = 0;
    for (const char c : whole) microseconds = microseconds * 10 + (c - '0');
    // Missing fraction digits count as zeros, so this loop also does the scaling: "2.5" starts
    // from 2 and takes 5, 0, 0, 0, 0, 0 to reach 2500000.
    for (int i = 0; i < kFractionDigits; ++i)
        microseconds =
            microseconds * 10 + (i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0);
    return std::chrono::microseconds{microseconds};
}

bool snap_name(std::string_view rest, std::vector<ScriptStep>& steps, std::string& problem) {
    const auto blank = rest.find(' ');
    const std::string_view name = rest.substr(0, blank);
    // With no slash allowed and no dot in front, the name can serve as a plain file name once an
    // extension is added.
    bool plain =
        !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.';
        });
    std::optional<Duration> at;
    // After a blank only "at SECONDS" will do: "menu at 2.5" is a snapshot at 2500000
    // microseconds, while "menu 2.5" or a trailing blank is refused.
    if (plain && blank != std::string_view::npos) {
        const std::string_view when = rest.substr(blank + 1);
        if (when.starts_with("at ")) at = seconds(when.substr(3));
        plain = at.has_value();
    }
    if (!plain) {
        problem =
            "snap needs a name of letters, digits, '_', '-' and '.', then nothing or "
            "\"at SECONDS\" (as 2 or 2.5)";
        return false;
    }
    if (at) steps.push_back(ScriptTimedSnap{std::string(name), *at});
    else steps.push_back(ScriptSnap{std::string(name)});
    return true;
}

// Adds the steps of one line; false with the problem.
bool parse_line(std::string_view line, std::vector<ScriptStep>& steps, std::string& problem) {
    // Tested before the split into words, so all that follows the one blank is text to type,
    // further blanks included.
    if (line.starts_with("type ")) {
        auto keys = typed_keys(line.substr(5), problem);
        if (!keys) return false;
        steps.push_back(ScriptKeys{std::move(*keys)});
        return true;
    }
    auto space = line.find(' ');
    std::string_view command = line.substr(0, space);
    std::string_view rest =
        space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    if (command == "key") return named_keys(rest, steps, problem);
    if (command == "polls") return poll_count(rest, steps, problem);
    if (command == "snap") return snap_name(rest, steps, problem);
    if (command == "type") problem = "type needs text";
    else problem = "unknown command " + quoted(command);
    return false;
}

}  // namespace

dosten::Outcome<std::vector<ScriptStep>> parse_key_script(std::string_view text,
                                                          std::string_view file_name) {
    std::vector<ScriptStep> steps;
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A CR left from a CR LF line end would become one more key on a type line.
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The blank test comes first, which keeps front() off an empty line. Only a # in the first
        // column makes a comment.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
            continue;
        std::string problem;
        if (!parse_line(line, steps, problem))
            return dosten::Failure{std::string(file_name) + ":" + std::to_string(line_number) +
                                   ": " + problem};
    }
    return steps;
}

void schedule_timed_snaps(const std::vector<ScriptStep>& steps, Waiter& waiter,
                          const std::function<void(const std::string&)>& snap) {
    for (const ScriptStep& step : steps) {
        const auto* timed = std::get_if<ScriptTimedSnap>(&step);
        if (!timed) continue;
        // The callback holds its own copies of the function and the name, so `steps` may go away
        // before the clock reaches the time.
        waiter.at_time(timed->at, [snap, name = timed->name] { snap(name); });
    }
}

// `next` belongs to the caller and carries the place between calls: 40 keys with room for 15 each
// time go over as 15, 15 and 10. A full keyboard gives false just as a finished line does, so the
// caller must come with room in it.
bool hand_over(const ScriptKeys& line, std::size_t& next, Keyboard& keyboard) {
    if (next >= line.keys.size()) return false;
    const std::size_t count = std::min(line.keys.size() - next, keyboard.room());
    for (std::size_t i = 0; i < count; ++i) keyboard.push(line.keys[next++]);
    return count > 0;
}

KeySource::Answer KeyScript::on_empty_read(Keyboard& keyboard) {
    // A line already begun goes first; once its keys are used up, hand_over gives false and the
    // later steps get their turn.
    if (m_line && hand_over(*m_line, m_line_next, keyboard)) return Answer::keys_queued;
    if (m_polls_left > 0) {
        --m_polls_left;
        return Answer::no_key;
    }
    while (m_next < m_steps.size()) {
        const ScriptStep& step = m_steps[m_next++];
        if (const auto* keys = std::get_if<ScriptKeys>(&step)) {
            // Points into m_steps, so that list must not change while the script plays.
            m_line = keys;
            m_line_next = 0;
            if (hand_over(*m_line, m_line_next, keyboard)) return Answer::keys_queued;
            continue;
        }
        if (const auto* polls = std::get_if<ScriptPolls>(&step)) {
            // This read is the first of the N: "polls 3" leaves 2 for the reads after it.
            m_polls_left = polls->count - 1;
            return Answer::no_key;
        }
        if (const auto* snap = std::get_if<ScriptSnap>(&step)) {
            // A snapshot answers no read, so the loop goes on and a later step or the script's end
            // gives the answer.
            m_snap(snap->name);
            continue;
        }
        if (std::holds_alternative<ScriptTimedSnap>(step)) continue;  // on the clock's time
        m_next = m_steps.size();  // ctrl-break: nothing after it is read
        break;
    }
    return Answer::exhausted;
}

}  // namespace console::detail
