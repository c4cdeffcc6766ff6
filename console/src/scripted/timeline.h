// The run's timeline: every run records what its program reads from outside, point by point
// (scripted/replay_record.h); a run started from a replay plays those events back at the
// same points instead, until they run out or the user takes over, and records on from
// there. The session counts the points and carries the events out; this class keeps them.
#pragma once

#include "scripted/replay_record.h"
#include "system/time.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace console::detail {

class Timeline {
public:
    // Records from the start, under the program's name, variant and shaping settings.
    explicit Timeline(ReplayRecord header);

    // Plays `record` back from the start (its header should be this run's).
    void play(ReplayRecord record);
    bool playing() const { return m_playing; }
    // Playing stops at the current point: from here on the events are the live ones.
    void take_over();

    // A new point. While playing, the events recorded at it, in order (the caller carries
    // them out); playing ends once the record's end is passed.
    std::span<const ReplayEvent> enter_point();
    std::uint64_t point() const { return m_point; }

    // Notes a live event at the current point; nothing while playing (the record has it).
    void note(ReplayEvent::Kind kind, std::string text = {}, std::int64_t number = 0);

    // The console clock as the program reads it: while playing, the time recorded at this
    // point; else `live`, moved on by the difference of the last played read, so that the
    // time runs on smoothly after a replay.
    Duration read_clock(Duration live);
    // The file failure recorded at this point while playing, if any.
    const ReplayEvent* recorded_file_failure() const;

    // The run until now: its events and the current point as the end.
    ReplayRecord record() const;

    // The console clock at the current point, kept every quarter of a second or so of it, so
    // that the run can be cut where the clock read `at` (rewinding).
    void mark_time(Duration now);
    // The run until the last point at which the clock stood at `at` or before.
    ReplayRecord record_until(Duration at) const;

    // Notes that the program ran a command at the current point. A replay does not run
    // commands again, so a record of this run that reaches that point cannot be played to
    // its end: `can_play_back` says whether `record` (this run's) stops short of it.
    void note_command();
    bool can_play_back(const ReplayRecord& record) const;

private:
    ReplayRecord m_record;
    std::size_t m_next = 0;      // the next event to play, or the number of events recorded
    std::size_t m_due_from = 0;  // the events of the current point, while playing
    std::uint64_t m_point = 0;
    bool m_playing = false;
    Duration m_clock_offset{0};
    struct Moment {
        std::uint64_t point;
        Duration time;
    };
    std::vector<Moment> m_moments;
    std::optional<std::uint64_t> m_first_command;  // the point of the first command run
};

}  // namespace console::detail
