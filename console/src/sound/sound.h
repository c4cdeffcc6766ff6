// The sound queue, the engine that plays it, and the music state of play_tune.
#pragma once

namespace console::detail {

struct State;

class Sound {
public:
    // TODO(sound): queue, engine, music state, audio source, sound log hook.

    // end_program's wait: until every queued entry has been played; then silence.
    void finish(State& state);
};

}  // namespace console::detail
