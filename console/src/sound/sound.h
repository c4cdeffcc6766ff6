// The sound queue, the engine that plays it, and the music state of play_tune.
#pragma once

#include "backend/backend.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace console::detail {

struct State;

struct SoundEntry {
    std::uint16_t divisor;   // pitch: 1193182 / divisor Hz; 36 is silence
    std::uint32_t duration;  // engine ticks of sound
    std::uint16_t gap;       // engine ticks of silence after it
};

class Sound {
public:
    // TODO(sound): queue, engine, music state.

    // The engine's samples, for the backend's audio thread.
    AudioSource& audio_source();
    // After the backend started pulling samples: the audio callback drives the engine.
    // Otherwise (headless, no device) the console clock does.
    void use_audio_callback(bool yes);
    // DOSTEN_AUDIO=wav:FILE: the samples go to a WAV file, on the console clock.
    void set_wav_output(const std::filesystem::path& path);
    void set_volume(float volume);  // 0..1

    // end_program's wait: until every queued entry has been played; then silence.
    void finish(State& state);
    // Silence at once, dropping what is queued (a closed window).
    void silence();

    // With logging on, every queued entry in queue order (DOSTEN_DUMP's sound.log).
    bool logging = false;
    std::vector<SoundEntry> log;
};

}  // namespace console::detail
