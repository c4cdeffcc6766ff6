// The points of the run's timeline (scripted/timeline.h): each call of the program's that
// looks outside or may wait enters one, and there the events played back are carried out.
#pragma once

#include "system/time.h"

#include <string>

namespace console::detail {

struct State;

// A new point: while a replay plays, its keys go to the keyboard, its Ctrl-Break and close
// to the session and its snapshots are taken.
void enter_point(State& state);

// A snapshot (a key script's "snap" line, or one played back), noted on the timeline.
void take_snap(State& state, const std::string& name);

// A live key, Ctrl-Break or close during a replay: the user plays on from here.
void take_over(State& state);

// A point at which the program reads the time of day: the recorded one while playing.
LocalTime read_time_of_day(State& state);

}  // namespace console::detail
