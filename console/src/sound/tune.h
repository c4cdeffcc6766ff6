// The music macro language of play_tune, and the entry of a tone, in both variants.
#pragma once

#include "sound/engine.h"

#include <console/console.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace console::detail {

enum class Articulation { normal, legato, staccato };
enum class PlayMode { foreground, background };

// Carried over from one play_tune call to the next for the whole run.
struct MusicState {
    int tempo = 120;              // quarter notes per minute, 32..255
    int whole_note_ticks = 1165;  // variant 1: 139825 / tempo
    int length = 4;               // 1..64; 4 is a quarter note
    int octave = 4;               // 0..6
    Articulation articulation = Articulation::normal;
    PlayMode mode = PlayMode::foreground;
};

struct TuneResult {
    bool ok = true;
    std::size_t error_at = 0;  // offset of the command that is in error
};

// Reads the tune from left to right, changing `music` as its commands are read and handing
// each note and rest to `queue` at once. At the first error it stops and says where; what
// came before stays queued and set, as on the PC.
TuneResult parse_tune(std::string_view tune, MusicState& music, Variant variant,
                      const std::function<void(const SoundEntry&)>& queue);

// The entry of tone(frequency, clock ticks); nullopt when an argument is out of range.
std::optional<SoundEntry> tone_entry(Variant variant, float frequency_hz,
                                     float duration_clock_ticks);

}  // namespace console::detail
