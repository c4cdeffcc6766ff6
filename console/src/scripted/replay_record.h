// A replay: a run as its settings and what the program read from outside, each at the point
// of the run where the program first saw it. The programs are deterministic given these, so
// running one again on a replay brings it back to any point of the recorded run.
//
// The file is plain text, one item a line:
//
//   dosten-replay 1                 the format and its version
//   program worm 1                  the program's name and variant
//   set DOSTEN_CLOCK=...            the settings that shape the run (kShapingSettings)
//   DELTA KIND [VALUE]              an event DELTA points after the one before it:
//                                   k HEX      a key string taken from the keyboard, as hex bytes
//                                   t NS       a clock read: the console clock, in nanoseconds
//                                   b          Ctrl-Break seen
//                                   c          the window closed (or a stop signal)
//                                   s NAME     a snapshot taken
//                                   f CODE MSG a file operation the host refused
//   end DELTA                       the last point of the run (or of a save)
//   sum HEX                         FNV-1a (32 bits) of every byte before this line
//
// A point is one call of the program's that looks outside or may wait: a keyboard read, a
// clock read, a pause, a sound, a file operation.
#pragma once

#include <console/program.h>
#include <dosten/outcome.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

// The settings a replay carries and puts over the ones it is played with.
inline constexpr std::string_view kShapingSettings[] = {"DOSTEN_CLOCK", "DOSTEN_PACE",
                                                        "DOSTEN_BIOS", "DOSTEN_DOS_VERSION"};

struct ReplayEvent {
    enum class Kind : char {
        key = 'k',
        clock = 't',
        break_key = 'b',
        close = 'c',
        snap = 's',
        file_failure = 'f',
    };
    std::uint64_t point = 0;
    Kind kind = Kind::key;
    std::string text;         // key: the key string; snap: the name; file_failure: the message
    std::int64_t number = 0;  // clock: nanoseconds; file_failure: the error number
    bool operator==(const ReplayEvent&) const = default;
};

struct ReplayRecord {
    std::string program;
    int variant = 1;
    SettingsMap settings;             // of kShapingSettings only
    std::vector<ReplayEvent> events;  // by point, in the order they happened
    std::uint64_t end_point = 0;      // no event lies beyond it
    bool operator==(const ReplayRecord&) const = default;
};

std::string replay_text(const ReplayRecord& record);

// The record; fails saying what is wrong (at which line) when the text is no replay, a
// newer version, damaged or cut short.
dosten::Outcome<ReplayRecord> parse_replay(std::string_view text);

// The record if it was made by `program` (name and variant); fails with the file's name and
// the reason otherwise.
dosten::Outcome<ReplayRecord> read_replay_file(const std::string& path, std::string_view program,
                                               int variant);

// Writes the replay to a temporary file beside `path` and renames it over `path`, which
// must be a regular file if it is there; fails with the file's name and the reason.
dosten::Done write_replay_file(const std::string& path, const ReplayRecord& record);

}  // namespace console::detail
