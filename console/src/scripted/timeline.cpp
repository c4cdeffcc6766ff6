/*
 * Keeps one list of events that is either played back or added to, with m_next as the border
 * between what the run has reached and what still lies ahead. enter_point counts the point and
 * picks out the events due there; read_clock and recorded_file_failure then search just that
 * stretch. When playing stops, the unreached tail is dropped and note appends from the same place.
 */
#include "scripted/timeline.h"

namespace console::detail {

Timeline::Timeline(ReplayRecord header) : m_record(std::move(header)) {
    m_record.events.clear();
    m_record.end_point = 0;
}

void Timeline::play(ReplayRecord record) {
    m_record = std::move(record);
    m_moments.clear();
    m_next = 0;
    m_due_from = 0;
    m_point = 0;
    m_playing = true;
}

void Timeline::take_over() {
    if (!m_playing) return;
    m_playing = false;
    m_record.events.resize(m_next);
}

std::span<const ReplayEvent> Timeline::enter_point() {
    ++m_point;
    if (!m_playing) return {};
    if (m_point > m_record.end_point) {
        take_over();
        return {};
    }
    // The events must be sorted by point: one left behind would stop m_next there for the rest of
    // the replay.
    m_due_from = m_next;
    while (m_next < m_record.events.size() && m_record.events[m_next].point == m_point) ++m_next;
    return std::span(m_record.events).subspan(m_due_from, m_next - m_due_from);
}

void Timeline::note(ReplayEvent::Kind kind, std::string text, std::int64_t number) {
    if (m_playing) return;
    m_record.events.push_back(
        {.point = m_point, .kind = kind, .text = std::move(text), .number = number});
    m_next = m_record.events.size();
}

Duration Timeline::read_clock(Duration live) {
    if (m_playing) {
        for (std::size_t i = m_due_from; i < m_next; ++i) {
            const ReplayEvent& event = m_record.events[i];
            if (event.kind == ReplayEvent::Kind::clock) {
                // With 5 s recorded and 2 s live the offset is 3 s, so a live read at 2.5 s after
                // the replay gives 5.5 s.
                m_clock_offset = Duration{event.number} - live;
                return Duration{event.number};
            }
        }
    }
    const Duration read = live + m_clock_offset;
    note(ReplayEvent::Kind::clock, {}, read.count());
    return read;
}

const ReplayEvent* Timeline::recorded_file_failure() const {
    if (!m_playing) return nullptr;
    for (std::size_t i = m_due_from; i < m_next; ++i)
        if (m_record.events[i].kind == ReplayEvent::Kind::file_failure) return &m_record.events[i];
    return nullptr;
}

void Timeline::mark_time(Duration now) {
    constexpr Duration kMomentSpacing = std::chrono::milliseconds{250};
    if (m_moments.empty() || now - m_moments.back().time >= kMomentSpacing)
        m_moments.push_back({m_point, now});
}

ReplayRecord Timeline::record_until(Duration at) const {
    std::uint64_t point = 0;
    for (const Moment& moment : m_moments) {
        // Moments at 0, 250 and 500 ms with `at` 400 ms choose the second one's point; with none
        // early enough the cut is at point 0.
        if (moment.time > at) break;
        point = moment.point;
    }
    ReplayRecord out = record();
    while (!out.events.empty() && out.events.back().point > point) out.events.pop_back();
    out.end_point = point;
    return out;
}

void Timeline::note_command() {
    if (!m_first_command) m_first_command = m_point;
}

bool Timeline::can_play_back(const ReplayRecord& record) const {
    // A command at point 12 lets a record ending at 11 play, but not one ending at 12.
    return !m_first_command || record.end_point < *m_first_command;
}

ReplayRecord Timeline::record() const {
    ReplayRecord out = m_record;
    // While playing, the list still holds events ahead of the current point, which are not yet
    // part of this run.
    out.events.resize(m_next);
    out.end_point = m_point;
    return out;
}

}  // namespace console::detail
