/*
 * Reads a tune one command at a time and turns its notes and rests into sound entries, handing
 * each to the caller's queue before the next command is read. Settings such as tempo and octave go
 * straight into the caller's MusicState, so they affect only what follows and outlast the call. A
 * command that cannot be read throws TuneError, which run turns into the offset where that command
 * began. tone_entry stands apart and uses none of that state.
 */
#include "sound/tune.h"

#include "system/time.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace console::detail {

namespace {

// Timer divisors of octave 0, C to B; octave O halves them O times.
constexpr std::array<std::uint16_t, 12> kOctave0Divisors = {
    18078, 17016, 16070, 15225, 14463, 13559, 12761, 12052, 11418, 10847, 10220, 9642};
// Variant 2: equal-tempered frequencies of octave 8 in Hz, C to B.
constexpr std::array<int, 12> kOctave8Hz = {4186, 4435, 4699, 4978, 5274, 5588,
                                            5920, 6272, 6645, 7040, 7459, 7902};
// Semitones above C of the letters A to G.
constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};

constexpr long kWholeNoteTicksAtTempo1 = 139825;
// Variant 2 counts durations in units of 2/3 engine tick.
constexpr long kV2UnitsAtTempo1 = 96000;
constexpr long kMaxEngineTicks16 = 65535;
constexpr int kMaxOctave = 6;
// Larger than every range; a longer run of digits saturates here instead of overflowing.
constexpr long kNumberCeiling = 1'000'000;

struct TuneError {};

std::uint16_t note_divisor(Variant variant, int octave, int semitone) {
    if (variant == Variant::one) {
        return static_cast<std::uint16_t>(kOctave0Divisors[semitone] >> octave);
    }
    // The table's values serve octave 6 unshifted, and each octave below halves them, rounding to
    // the nearest Hz: C in octave 4 is (4186 + 2) >> 2 = 1047.
    int shift = kMaxOctave - octave;
    int hz =
        shift == 0 ? kOctave8Hz[semitone] : (kOctave8Hz[semitone] + (1 << (shift - 1))) >> shift;
    return static_cast<std::uint16_t>(kPitCyclesPerSecondRounded / static_cast<std::uint32_t>(hz));
}

// A length plus its dots: each dot adds half of the previous addition.
long dotted(long base, int dots) {
    long total = base;
    // Stops once the addition reaches 0, so surplus dots add nothing: a base of 5 with two or more
    // dots is 5 + 2 + 1 = 8.
    for (long add = base / 2; dots > 0 && add > 0; --dots, add /= 2) {
        total += add;
    }
    return total;
}

// A unit gives one and a half ticks, an odd unit's half being dropped: 25 units become 37. The cap
// keeps a gap within its 16-bit field.
long v2_ticks(long units) { return std::min(units + units / 2, kMaxEngineTicks16); }

SoundEntry note_entry(const MusicState& music, Variant variant, std::uint16_t divisor, int length,
                      int dots) {
    if (variant == Variant::one) {
        // With the starting state a quarter note has 1165 / 4 = 291 ticks. Normal articulation
        // takes 291 >> 3 = 36 of them as the gap and leaves 255 sounding, so the two add up to the
        // full length.
        long d = dotted(music.whole_note_ticks / length, dots);
        int shift = music.articulation == Articulation::normal     ? 3
                    : music.articulation == Articulation::staccato ? 1
                                                                   : 0;
        long gap = shift == 0 ? 0 : d >> shift;
        return {divisor, static_cast<std::uint32_t>(d - gap), static_cast<std::uint16_t>(gap)};
    }
    // At tempo 120 a quarter note has 96000 / 480 = 200 units: normal gives 175 and 25, which
    // become 262 and 37 ticks. Sound and gap are rounded down separately, so unlike in variant 1
    // their sum can fall short of the full length.
    long d = dotted(kV2UnitsAtTempo1 / (long{music.tempo} * length), dots);
    long sound = d;
    long gap = 0;
    if (music.articulation == Articulation::normal) {
        sound = std::max(1L, d * 7 / 8);
        gap = d / 8;
    } else if (music.articulation == Articulation::staccato) {
        sound = std::max(1L, d * 3 / 4);
        gap = d / 4;
    }
    return {divisor, static_cast<std::uint32_t>(v2_ticks(sound)),
            static_cast<std::uint16_t>(v2_ticks(gap))};
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Keeps references to the music state and the queue function and a view of the tune, so it must
// not outlive the call that supplies them.
class TuneReader {
public:
    TuneReader(std::string_view tune, MusicState& music, Variant variant,
               const std::function<void(const SoundEntry&)>& queue)
        : m_tune(tune), m_music(music), m_variant(variant), m_queue(queue) {}

    TuneResult run() {
        // Separators are skipped before the end test, so trailing blanks or commas end the tune
        // normally and do not reach next_upper, which would throw.
        while (skip_separators(), m_pos < m_tune.size()) {
            m_command_at = m_pos;
            try {
                command(next_upper());
            } catch (const TuneError&) {
                return {false, m_command_at};
            }
        }
        return {};
    }

private:
    // Blanks may stand inside a command, but commas and semicolons may not: "C 8" is C with length
    // 8, while in "C,8" the 8 begins a new command and is an error.
    void skip_blanks() {
        while (m_pos < m_tune.size() && is_blank(m_tune[m_pos])) {
            ++m_pos;
        }
    }
    void skip_separators() {
        while (m_pos < m_tune.size() &&
               (is_blank(m_tune[m_pos]) || m_tune[m_pos] == ',' || m_tune[m_pos] == ';')) {
            ++m_pos;
        }
    }
    char next_upper() {
        skip_blanks();
        if (m_pos == m_tune.size()) {
            throw TuneError{};
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(m_tune[m_pos++])));
    }
    bool at(char c) {
        skip_blanks();
        if (m_pos < m_tune.size() && m_tune[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // The digits at the cursor, if any.
    std::optional<long> number() {
        skip_blanks();
        if (m_pos == m_tune.size() || !std::isdigit(static_cast<unsigned char>(m_tune[m_pos]))) {
            return std::nullopt;
        }
        long value = 0;
        while (m_pos < m_tune.size() && std::isdigit(static_cast<unsigned char>(m_tune[m_pos]))) {
            value = std::min(kNumberCeiling, value * 10 + (m_tune[m_pos++] - '0'));
        }
        return value;
    }
    static int checked(std::optional<long> value, long low, long high) {
        if (!value || *value < low || *value > high) {
            throw TuneError{};
        }
        return static_cast<int>(*value);
    }
    int optional_length() {
        auto value = number();
        return value ? checked(value, 1, 64) : m_music.length;
    }
    int dots() {
        int count = 0;
        while (at('.')) {
            count = std::min(count + 1, 64);
        }
        return count;
    }

    void command(char c) {
        if (c >= 'A' && c <= 'G') {
            return letter_note(kLetterSemitone[c - 'A']);
        }
        switch (c) {
        case 'N': return numbered_note();
        case 'P': {
            // The length is read before the call because C++ leaves the evaluation order of
            // arguments open, and the dots follow the digits in the tune.
            int length = optional_length();
            return play(kSilentDivisor, length, dots());
        }
        case 'L': m_music.length = checked(number(), 1, 64); return;
        case 'T':
            // A rejected number throws before the assignment, so the old tempo stays. Both fields
            // must change together: variant 1 takes its durations from whole_note_ticks, variant 2
            // from tempo.
            m_music.tempo = checked(number(), 32, 255);
            m_music.whole_note_ticks = static_cast<int>(kWholeNoteTicksAtTempo1 / m_music.tempo);
            return;
        case 'O': m_music.octave = checked(number(), 0, kMaxOctave); return;
        case '>': m_music.octave = std::min(m_music.octave + 1, kMaxOctave); return;
        case '<': m_music.octave = std::max(m_music.octave - 1, 0); return;
        case 'M': return music_mode(next_upper());
        default: throw TuneError{};
        }
    }

    void letter_note(int semitone) {
        if (at('#') || at('+')) {
            if (semitone == 4 || semitone == 11) {  // E#, B#
                throw TuneError{};
            }
            ++semitone;
        } else if (at('-')) {
            if (semitone == 0 || semitone == 5) {  // C-, F-
                throw TuneError{};
            }
            --semitone;
        }
        int length = optional_length();
        play(note_divisor(m_variant, m_music.octave, semitone), length, dots());
    }

    void numbered_note() {
        int n = checked(number(), 0, 84);
        // Notes run from 1, C of octave 0, to 84, B of octave 6, whatever O is set to: 58 gives
        // octave 57 / 12 = 4 and semitone 57 % 12 = 9, an A.
        std::uint16_t divisor =
            n == 0 ? kSilentDivisor : note_divisor(m_variant, (n - 1) / 12, (n - 1) % 12);
        play(divisor, m_music.length, dots());
    }

    void music_mode(char c) {
        switch (c) {
        case 'N': m_music.articulation = Articulation::normal; return;
        case 'L': m_music.articulation = Articulation::legato; return;
        case 'S': m_music.articulation = Articulation::staccato; return;
        case 'F': m_music.mode = PlayMode::foreground; return;
        case 'B': m_music.mode = PlayMode::background; return;
        default: throw TuneError{};
        }
    }

    void play(std::uint16_t divisor, int length, int dot_count) {
        m_queue(note_entry(m_music, m_variant, divisor, length, dot_count));
    }

    std::string_view m_tune;
    MusicState& m_music;
    Variant m_variant;
    const std::function<void(const SoundEntry&)>& m_queue;
    std::size_t m_pos = 0;
    std::size_t m_command_at = 0;
};

}  // namespace

TuneResult parse_tune(std::string_view tune, MusicState& music, Variant variant,
                      const std::function<void(const SoundEntry&)>& queue) {
    return TuneReader(tune, music, variant, queue).run();
}

std::optional<SoundEntry> tone_entry(Variant variant, float frequency_hz,
                                     float duration_clock_ticks) {
    constexpr float kMaxClockTicks = 67108864.0f;
    float hz = std::nearbyint(frequency_hz);
    float ticks = duration_clock_ticks;
    // Negated so that NaN, which fails these comparisons, is rejected too.
    if (!(ticks >= 0) || !(hz <= 32767)) {
        return std::nullopt;
    }
    if (variant == Variant::one) {
        if (hz < 37 || ticks > kMaxClockTicks) {
            return std::nullopt;
        }
        auto engine_ticks = std::max(1.0f, std::nearbyint(ticks * 32));
        return SoundEntry{
            static_cast<std::uint16_t>(kPitCyclesPerSecond / static_cast<std::uint32_t>(hz)),
            static_cast<std::uint32_t>(engine_ticks), 0};
    }
    if (hz != 0 && hz < 37) {
        return std::nullopt;
    }
    // The cap is applied while the value is still a float, so a huge or infinite duration cannot
    // overflow the conversion to long. 18.2 clock ticks give 400 units, thus 600 engine ticks.
    auto units = static_cast<long>(std::min(std::nearbyint(ticks * 22), float(kMaxEngineTicks16)));
    std::uint16_t divisor =
        hz == 0 ? kSilentDivisor
                : static_cast<std::uint16_t>(kPitCyclesPerSecond / static_cast<std::uint32_t>(hz));
    return SoundEntry{divisor, static_cast<std::uint32_t>(units + units / 2), 0};
}

}  // namespace console::detail
