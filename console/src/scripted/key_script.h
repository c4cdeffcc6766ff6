// Key scripts (DOSTEN_SCRIPT): keys and empty reads given to a headless run, line by line,
// whenever the program finds the keyboard empty.
//
//   type TEXT      queues the characters of TEXT (escapes \r \e \b \t \\ \xHH)
//   key NAME...    queues named keys: up down left right home end pgup pgdn ins del
//                  f1..f10 enter esc space backspace ctrl-break
//   polls N        answers N reads with no key (the read that ran the line is the first)
//   snap NAME      writes the snapshot NAME at that moment
//   snap NAME at S writes the snapshot NAME when the console clock reaches S seconds after
//                  the start (S as 2 or 2.5), whatever the program is doing then; where the
//                  line stands in the script does not matter
//   # ...          a comment; blank lines are skipped as well
#pragma once

#include "system/time.h"
#include "text/keyboard.h"

#include <dosten/outcome.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console::detail {

class Waiter;

struct ScriptKeys {
    std::vector<std::string> keys;  // key strings, in order
    bool operator==(const ScriptKeys&) const = default;
};
struct ScriptBreak {
    bool operator==(const ScriptBreak&) const = default;
};
struct ScriptPolls {
    int count;
    bool operator==(const ScriptPolls&) const = default;
};
struct ScriptSnap {
    std::string name;
    bool operator==(const ScriptSnap&) const = default;
};

struct ScriptTimedSnap {
    std::string name;
    Duration at;  // on the console clock
    bool operator==(const ScriptTimedSnap&) const = default;
};

// One thing the script does; a "key" line with ctrl-break splits into keys and a break.
using ScriptStep = std::variant<ScriptKeys, ScriptBreak, ScriptPolls, ScriptSnap, ScriptTimedSnap>;

// The steps of a script, or a failure naming its first bad line: "FILE:LINE: problem".
dosten::Outcome<std::vector<ScriptStep>> parse_key_script(std::string_view text,
                                                          std::string_view file_name);

// A script line's keys are handed to the keyboard as far as it has room, the rest as the
// program takes them, so that no scripted key is dropped however long the line. Gives the
// keys of `line` from `next` on (advancing it); false when none are left.
bool hand_over(const ScriptKeys& line, std::size_t& next, Keyboard& keyboard);

// Gives the script's timed snapshots to the console clock.
void schedule_timed_snaps(const std::vector<ScriptStep>& steps, Waiter& waiter,
                          const std::function<void(const std::string&)>& snap);

class KeyScript : public KeySource {
public:
    // `snap` writes a "snap NAME" line's snapshot.
    using Snap = std::function<void(const std::string& name)>;
    KeyScript(std::vector<ScriptStep> steps, Snap snap)
        : m_steps(std::move(steps)), m_snap(std::move(snap)) {}
    Answer on_empty_read(Keyboard& keyboard) override;

private:
    std::vector<ScriptStep> m_steps;
    Snap m_snap;
    std::size_t m_next = 0;
    const ScriptKeys* m_line = nullptr;  // the line whose keys are being handed over
    std::size_t m_line_next = 0;
    int m_polls_left = 0;
};

}  // namespace console::detail
