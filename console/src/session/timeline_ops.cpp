/*
 * Ties the timeline to the rest of State: enter_point asks it for the events due and turns them
 * into keyboard input, session requests or snapshots. Playing can end inside enter_point or
 * through take_over, and either way the files held in memory are then written out.
 */
#include "session/timeline_ops.h"

#include "scripted/dumper.h"
#include "session/state.h"
#include "system/errors.h"

namespace console::detail {

namespace {

// The files a replay held in memory become the host's, with what the program wrote to them.
void write_out_held_files(State& state) {
    if (const FileDone written = state.files.write_out_held(); !written)
        fatal_error(state, written.failure().code, Op::open_output, written.error());
}

}  // namespace

void take_over(State& state) {
    if (!state.timeline.playing()) return;
    state.timeline.take_over();
    write_out_held_files(state);
}

void enter_point(State& state) {
    // Taken before the timeline's own enter_point, which can end the playing; the comparison below
    // catches the one call where that happens.
    const bool was_playing = state.timeline.playing();
    const auto events = state.timeline.enter_point();
    state.timeline.mark_time(state.clock.now());
    if (was_playing && !state.timeline.playing()) {
        write_out_held_files(state);
        state.session.caught_up();
    }
    for (const ReplayEvent& event : events) {
        switch (event.kind) {
        case ReplayEvent::Kind::key: state.keyboard.push(event.text); break;
        case ReplayEvent::Kind::break_key: state.session.request_break(); break;
        case ReplayEvent::Kind::close: state.session.request_close(); break;
        case ReplayEvent::Kind::snap: take_snap(state, event.text); break;
        case ReplayEvent::Kind::clock:
        case ReplayEvent::Kind::file_failure: break;  // for the read at this point
        }
    }
}

void take_snap(State& state, const std::string& name) {
    state.timeline.note(ReplayEvent::Kind::snap, name);
    if (state.dumper) state.dumper->snap(name);
}

LocalTime read_time_of_day(State& state) {
    enter_point(state);
    const Duration now = state.timeline.read_clock(state.clock.now());
    // time_of_day() less now() is the time of day at clock zero: at 12:00:10 with the clock at 10
    // s, a timeline value of 7 s gives 12:00:07.
    return state.clock.time_of_day() - state.clock.now() + now;
}

}  // namespace console::detail
