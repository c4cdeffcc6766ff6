/*
 * Checks the sound code from the bottom up: the tick-counting queue engine, the same engine driven
 * by a clock, the square wave synthesizer, WAV output, rendering from an audio callback, and at
 * last whole programs on the headless console. Time in the clock tests is a plain value that the
 * helpers move on by what time_until answers, so expected times are exact sums of ticks. Signals
 * are judged by cutting the samples into audible stretches and counting zero crossings. The
 * whole-program tests leave their clock readings in globals, which the test compares after the
 * run.
 */
#include "session/console_state.h"
#include "sound/drive_mode.h"
#include "sound/engine.h"
#include "sound/sound.h"
#include "sound/synth.h"
#include "sound/wav_writer.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace console::detail {
namespace {

// An entry is a timer divisor, a length in engine ticks and a silent gap after it. The divisor is
// the PC timer's 1193182 Hz over the pitch, cut to a whole number: 1193182 / 900 = 1325.8 gives
// 1325.
constexpr SoundEntry kTone900{1325, 96, 0};   // tone(900, 3)
// The length grows by 32 ticks for each unit of the second tone argument: 3 gives the 96 above, 4
// gives 128.
constexpr SoundEntry kTone500{2386, 128, 0};  // tone(500, 4)

// A tick lasts 2048 timer periods, about 1.716 ms or 82.4 samples at 48 kHz.
Duration ticks(std::int64_t n) { return n * kEngineTick; }

// --- The engine, in ticks ------------------------------------------------------------------

TEST(SoundEngine, IdleEngineTakesTheFirstEntryAtItsFirstTick) {
    SoundEngine engine;
    EXPECT_FALSE(engine.running());
    ASSERT_TRUE(engine.push(kTone900));
    ASSERT_TRUE(engine.push(kTone500));
    EXPECT_TRUE(engine.running());
    EXPECT_EQ(engine.waiting(), 2u);
    EXPECT_EQ(engine.sounding_divisor(), kSilentDivisor);
    // The first tick on an idle engine only takes the entry; its length is counted from there.
    // This is the leading 1 in sums such as 1 + 96 + 128 in the later tests.
    engine.advance(1);
    EXPECT_EQ(engine.waiting(), 1u);
    EXPECT_EQ(engine.sounding_divisor(), 1325);
    EXPECT_EQ(engine.ticks_until_change(), 96u);
    engine.advance(95);
    EXPECT_EQ(engine.sounding_divisor(), 1325);
    // The tick that ends one entry also takes the next, so only the first entry after idling costs
    // an extra tick.
    engine.advance(1);  // back to back
    EXPECT_EQ(engine.sounding_divisor(), 2386);
    EXPECT_EQ(engine.waiting(), 0u);
    engine.advance(127);
    EXPECT_TRUE(engine.running());
    engine.advance(1);
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(engine.sounding_divisor(), kSilentDivisor);
}

// With length 5 and gap 3 the entry fills 8 ticks after the one that takes it, and the engine
// counts as running until the gap is over as well.
TEST(SoundEngine, GapIsSilentAndCountsTowardsTheEntry) {
    SoundEngine engine;
    ASSERT_TRUE(engine.push({1000, 5, 3}));
    engine.advance(1);
    EXPECT_EQ(engine.ticks_until_change(), 5u);
    engine.advance(5);
    EXPECT_EQ(engine.sounding_divisor(), kSilentDivisor);
    EXPECT_EQ(engine.ticks_until_change(), 3u);
    engine.advance(3);
    EXPECT_FALSE(engine.running());
}

TEST(SoundEngine, EntriesOfNoLengthPassAtOnce) {
    SoundEngine engine;
    ASSERT_TRUE(engine.push({1000, 0, 0}));
    ASSERT_TRUE(engine.push({2000, 0, 0}));
    ASSERT_TRUE(engine.push({3000, 4, 0}));
    // One tick passes over both empty entries and takes the third, so an entry without length or
    // gap costs no time of its own.
    engine.advance(1);
    EXPECT_EQ(engine.sounding_divisor(), 3000);
    EXPECT_EQ(engine.ticks_until(WaitFor::idle), 4u);

    SoundEngine only_empty;
    ASSERT_TRUE(only_empty.push({1000, 0, 0}));
    // Even an empty entry keeps the engine running until a tick has taken it, hence 1 and not 0 or
    // nullopt.
    EXPECT_EQ(only_empty.ticks_until(WaitFor::idle), 1u);
    only_empty.advance(1);
    EXPECT_FALSE(only_empty.running());
}

TEST(SoundEngine, FullQueueRefusesUntilTheEngineTakesAnEntry) {
    SoundEngine engine;
    for (std::size_t i = 0; i < kQueueCapacity; ++i) {
        ASSERT_TRUE(engine.push(kTone900));
    }
    EXPECT_FALSE(engine.push(kTone500));
    EXPECT_EQ(engine.waiting(), kQueueCapacity);
    // The entry being sounded does not count as waiting, so a place comes free as soon as the
    // first one is taken.
    EXPECT_EQ(engine.ticks_until(WaitFor::room), 1u);
    engine.advance(1);
    // An answer of nullopt means that the condition holds now; a number is the ticks still to go.
    EXPECT_EQ(engine.ticks_until(WaitFor::room), std::nullopt);
    ASSERT_TRUE(engine.push(kTone500));
    EXPECT_EQ(engine.ticks_until(WaitFor::room), 96u);  // the first one must end
}

// The three waits differ in what may be left once the queue is empty: idle wants nothing, tune_end
// at most 10 ticks of sound with the gap not counted, tone_turn at most 1 tick with the gap
// counted. For {1000, 20, 50} after 12 ticks, one went to taking the entry and 11 to sound. The 9
// ticks of sound left satisfy tune_end, while idle is still 1 + 70 - 12 = 59 away.
TEST(SoundEngine, WaitConditions) {
    struct Case {
        std::vector<SoundEntry> queued;
        std::uint64_t advanced;
        WaitFor condition;
        std::optional<std::uint64_t> want;
    };
    const std::vector<Case> cases = {
        {{}, 0, WaitFor::idle, std::nullopt},
        {{}, 0, WaitFor::tune_end, std::nullopt},
        {{}, 0, WaitFor::tone_turn, std::nullopt},
        {{kTone900, kTone500}, 0, WaitFor::idle, 1 + 96 + 128},
        {{kTone900, kTone500}, 0, WaitFor::tune_end, 1 + 96 + 118},
        {{kTone900, kTone500}, 0, WaitFor::tone_turn, 1 + 96 + 127},
        {{kTone900, kTone500}, 50, WaitFor::tune_end, 1 + 96 + 118 - 50},
        {{kTone900}, 87, WaitFor::tune_end, std::nullopt},  // 10 ticks of sound left
        {{kTone900}, 86, WaitFor::tune_end, 1},
        {{kTone900}, 96, WaitFor::tone_turn, std::nullopt},  // 1 tick left
        {{kTone900}, 95, WaitFor::tone_turn, 1},
        {{{1000, 20, 50}}, 12, WaitFor::tune_end, std::nullopt},  // in the gap soon after
        {{{1000, 20, 50}}, 12, WaitFor::idle, 59},
        {{{1000, 20, 50}}, 0, WaitFor::tone_turn, 70},
        {{{1000, 5, 0}}, 0, WaitFor::tune_end, 1},  // holds once it is taken
        {{{1000, 1, 0}}, 0, WaitFor::tone_turn, 1},
    };
    for (const auto& [queued, advanced, condition, want] : cases) {
        SoundEngine engine;
        for (const auto& e : queued) {
            ASSERT_TRUE(engine.push(e));
        }
        engine.advance(advanced);
        EXPECT_EQ(engine.ticks_until(condition), want)
            << queued.size() << " entries, " << advanced << " ticks, condition "
            << static_cast<int>(condition);
        // Moving on by the answer makes the condition hold.
        if (want) {
            // This ties the answer to the engine: a number that is too small fails here, and one
            // that is too large fails the comparison above.
            engine.advance(*want);
            EXPECT_EQ(engine.ticks_until(condition), std::nullopt);
        }
    }
}

TEST(SoundEngine, StopDropsEverything) {
    SoundEngine engine;
    ASSERT_TRUE(engine.push(kTone900));
    ASSERT_TRUE(engine.push(kTone500));
    engine.advance(10);
    engine.stop();
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(engine.waiting(), 0u);
    EXPECT_EQ(engine.ticks_until(WaitFor::idle), std::nullopt);
}

// --- Sound on the console clock --------------------------------------------------------------

// What Waiter::wait does on the virtual clock: sleep exactly what is asked, ask again.
Duration wait_on_clock(Sound& sound, WaitFor condition, Duration now) {
    // Asking again is needed because one answer need not be the final one. The limit of ten rounds
    // turns a wait that never ends into a failed test instead of a hang. The return value is the
    // time at which the condition first held, or the given time if it held already.
    for (int rounds = 0; auto left = sound.time_until(condition, now); ++rounds) {
        EXPECT_GT(*left, Duration{0});
        EXPECT_LT(rounds, 10) << "the wait does not converge";
        if (rounds >= 10) {
            break;
        }
        now += *left;
    }
    return now;
}

Duration queue_on_clock(Sound& sound, const SoundEntry& entry, Duration now) {
    // The entry is offered again after each wait for room, so it goes in exactly once, and the
    // returned time is when it got its place. A caller that queues several entries must pass that
    // time on to the next call.
    while (!sound.try_queue(entry, now)) {
        now = wait_on_clock(sound, WaitFor::room, now);
    }
    return now;
}

TEST(SoundClock, TonesReturnAtOnceAndSoundBackToBack) {
    Sound sound;
    // Logging has to be on before the first entry is queued for the comparison below to find both.
    sound.logging = true;
    EXPECT_TRUE(sound.try_queue(kTone900, Duration{0}));
    EXPECT_TRUE(sound.try_queue(kTone500, Duration{0}));
    EXPECT_EQ(sound.log, (std::vector<SoundEntry>{kTone900, kTone500}));
    // The second starts when the first ends; both have ended 1 + 96 + 128 ticks on.
    EXPECT_EQ(sound.time_until(WaitFor::tone_turn, ticks(1 + 96 + 10)), ticks(127) - ticks(10));
    EXPECT_EQ(wait_on_clock(sound, WaitFor::idle, Duration{0}), ticks(1 + 96 + 128));
}

// Waits land exactly on the engine tick where they hold, wherever the engine started.
TEST(SoundClock, WaitsLandOnTheTick) {
    // The start times fall on and off multiples of the tick. An engine that counted on a fixed
    // grid from time zero would end early for the uneven ones, so the cases show that the count
    // begins at the moment the first entry is queued.
    struct Case {
        Duration start;
        WaitFor condition;
        std::int64_t want_ticks;  // after start
    };
    const std::vector<Case> cases = {
        {Duration{0}, WaitFor::idle, 1 + 96 + 128},
        {Duration{12345}, WaitFor::idle, 1 + 96 + 128},
        {ticks(7) + Duration{999}, WaitFor::tune_end, 1 + 96 + 118},
        {Duration{5'000'000'000}, WaitFor::tone_turn, 1 + 96 + 127},
    };
    for (const auto& [start, condition, want_ticks] : cases) {
        Sound sound;
        ASSERT_TRUE(sound.try_queue(kTone900, start));
        ASSERT_TRUE(sound.try_queue(kTone500, start));
        Duration end = wait_on_clock(sound, condition, start);
        EXPECT_EQ(end - start, ticks(want_ticks)) << start.count();
        EXPECT_EQ(sound.time_until(condition, end), std::nullopt);
        // A second, untouched sound is asked once at a single nanosecond before the end. It must
        // answer exactly one nanosecond, which shows that the wait is not rounded to whole ticks
        // and that the condition did not hold earlier. The first sound cannot serve, as its time
        // has already moved past that point.
        Sound twin;
        ASSERT_TRUE(twin.try_queue(kTone900, start));
        ASSERT_TRUE(twin.try_queue(kTone500, start));
        EXPECT_EQ(twin.time_until(condition, end - Duration{1}), Duration{1});
    }
}

TEST(SoundClock, ThirtyThirdEntryWaitsUntilTheFirstHasStarted) {
    Sound sound;
    for (std::size_t i = 0; i < kQueueCapacity; ++i) {
        ASSERT_TRUE(sound.try_queue(kTone900, Duration{0}));
    }
    EXPECT_FALSE(sound.try_queue(kTone500, Duration{0}));
    // One nanosecond short of the first tick nothing has been taken yet, so the queue is still
    // full.
    EXPECT_FALSE(sound.try_queue(kTone500, ticks(1) - Duration{1}));
    EXPECT_EQ(sound.time_until(WaitFor::room, Duration{0}), ticks(1));
    // At tick 1 the first tone leaves the queue and this entry fills the place at once, so the
    // queue is full again for the next call.
    EXPECT_EQ(queue_on_clock(sound, kTone500, Duration{0}), ticks(1));
    // The 34th waits for the end of the first tone.
    EXPECT_EQ(queue_on_clock(sound, kTone500, ticks(1)), ticks(1 + 96));
}

// A long background tune loses nothing: each note waits for a place.
TEST(SoundClock, LongRunQueuesEveryEntryInOrder) {
    Sound sound;
    sound.logging = true;
    Duration now{0};
    std::vector<SoundEntry> want;
    for (std::uint16_t i = 0; i < 200; ++i) {
        // The divisors run from 100 to 299 without repeats, so a lost, doubled or swapped entry
        // shows in the log. Lengths go through 3 to 7 and gaps through 0 to 2 in cycles of
        // different size, which mixes the pairs.
        SoundEntry e{static_cast<std::uint16_t>(100 + i), 3u + i % 5,
                     static_cast<std::uint16_t>(i % 3)};
        want.push_back(e);
        now = queue_on_clock(sound, e, now);
    }
    EXPECT_EQ(sound.log, want);
    // The sum starts at 1 for the tick that takes the first entry. The waits for room keep entries
    // queued throughout, so the engine never idles in between and no further tick is added.
    std::int64_t total = 1;
    for (const auto& e : want) {
        total += e.duration + e.gap;
    }
    EXPECT_EQ(wait_on_clock(sound, WaitFor::idle, now), ticks(total));
}

TEST(SoundClock, EngineRestartsAfterIdling) {
    Sound sound;
    ASSERT_TRUE(sound.try_queue(kTone900, Duration{0}));
    // By tick 500 the first tone, over after 97 ticks, is long gone. The odd 77 ns make sure that
    // the restart counts from the new entry's own time and not from the old tick grid.
    Duration later = ticks(500) + Duration{77};
    EXPECT_EQ(sound.time_until(WaitFor::idle, later), std::nullopt);
    ASSERT_TRUE(sound.try_queue(kTone500, later));
    EXPECT_EQ(wait_on_clock(sound, WaitFor::idle, later), later + ticks(1 + 128));
}

TEST(SoundClock, SilenceDropsTheQueue) {
    Sound sound;
    ASSERT_TRUE(sound.try_queue(kTone900, Duration{0}));
    ASSERT_TRUE(sound.try_queue(kTone500, Duration{0}));
    sound.silence();
    EXPECT_EQ(sound.time_until(WaitFor::idle, ticks(2)), std::nullopt);
}

// --- Synthesizer -------------------------------------------------------------------------------

constexpr int kRate = 48000;

std::vector<float> synthesize(SquareSynth& synth, std::uint16_t divisor, std::size_t n,
                              float amplitude = 0.5f) {
    // The synth is passed in by the caller because its phase, ramp and filter carry over from one
    // call to the next; the edge test renders a note and its fade in separate calls.
    std::vector<float> out(n);
    synth.render(out, divisor, kRate, amplitude);
    return out;
}

// Rising zero crossings per second over the samples.
double measured_hz(std::span<const float> samples, int rate) {
    // The first crossing only marks the start, and each later one completes a period. Crossings at
    // samples 10, 63 and 116 give 2 periods over 106 samples, so 2 * 48000 / 106 = 905.7 Hz.
    // Measuring between crossings keeps a partial period at either end out of the result.
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0) {
                first = static_cast<int>(i);
            } else {
                ++crossings;
            }
            last = static_cast<int>(i);
        }
    }
    // With fewer than two crossings there is no full period, and the division below would have a
    // zero divisor.
    if (crossings == 0) {
        return 0;
    }
    return crossings * static_cast<double>(rate) / (last - first);
}

TEST(SquareSynth, PitchIsTheTimerFrequency) {
    for (std::uint16_t divisor : {18078, 9642, 1325, 2386, 1193, 150}) {
        SquareSynth synth;
        // One second of samples keeps the error of whole-sample crossings far inside the 0.2
        // percent allowed, even for the lowest note at 66 Hz.
        auto out = synthesize(synth, divisor, kRate);
        double want = kPitHz / divisor;
        EXPECT_NEAR(measured_hz(out, kRate), want, want * 0.002) << divisor;
    }
}

TEST(SquareSynth, SilentDivisorsAndMuteGiveSilence) {
    struct Case {
        std::uint16_t divisor;
        float amplitude;
    };
    // 36 is the PC's silence; 37 (32 kHz) has nothing below the Nyquist frequency.
    for (const auto& [divisor, amplitude] :
         {Case{36, 0.5f}, Case{0, 0.5f}, Case{37, 0.5f}, Case{1000, 0.0f}}) {
        SquareSynth synth;
        auto out = synthesize(synth, divisor, 2000, amplitude);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; })) << divisor;
    }
}

TEST(SquareSynth, LoudnessFollowsTheAmplitude) {
    SquareSynth synth;
    auto out = synthesize(synth, 2386, 4800, 0.3f);
    float peak = 0;
    for (float s : out) {
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_NEAR(peak, 0.3f, 0.01f);
}

// The speaker filter: a one-pole low-pass, so a high note loses loudness and a low one
// keeps it, and the pitch stays.
TEST(SquareSynth, SpeakerFilterSoftensHighNotesOnly) {
    // Only the second half of the samples is looked at, so that the starting ramp and the settling
    // of the filter do not count towards the peak.
    auto peak_after_start = [](std::uint16_t divisor, bool filtered) {
        SquareSynth synth;
        if (filtered) synth.set_low_pass(4000);
        auto out = synthesize(synth, divisor, kRate, 0.5f);
        float peak = 0;
        for (std::size_t i = out.size() / 2; i < out.size(); ++i)
            peak = std::max(peak, std::fabs(out[i]));
        return peak;
    };
    const struct {
        std::uint16_t divisor;
        float lowest_share;
        float highest_share;
    } cases[] = {
        {9121, 0.95f, 1.05f},  // 131 Hz
        {1193, 0.80f, 1.00f},  // 1 kHz
        {150, 0.40f, 0.80f},   // 8 kHz
    };
    for (const auto& c : cases) {
        // Dividing by the unfiltered peak leaves just the effect of the filter. A one-pole
        // low-pass with its corner at 4 kHz passes a 1 kHz sine at 0.97 and an 8 kHz one at about
        // 0.45; the bounds leave room around these, since a square wave is not a pure sine.
        const float share = peak_after_start(c.divisor, true) / peak_after_start(c.divisor, false);
        EXPECT_GE(share, c.lowest_share) << c.divisor;
        EXPECT_LE(share, c.highest_share) << c.divisor;
    }
    SquareSynth synth;
    synth.set_low_pass(4000);
    auto out = synthesize(synth, 2386, kRate);
    EXPECT_NEAR(measured_hz(out, kRate), kPitHz / 2386, kPitHz / 2386 * 0.002);
}

// No step at the start or end of a note: the level moves by a small part of the full
// swing per sample until the ramp is through.
TEST(SquareSynth, NoteEdgesRamp) {
    SquareSynth synth;
    const float amplitude = 0.5f;
    auto start = synthesize(synth, 2386, 24, amplitude);
    // The ramp takes 48 samples, 1 ms at this rate. Sample 0 may reach 1/48 of the amplitude,
    // about 0.0104, and the 24 samples here cover half of the way up.
    for (std::size_t i = 0; i < start.size(); ++i) {
        EXPECT_LE(std::fabs(start[i]), amplitude * (i + 1) / 48.0f + 1e-6f) << i;
    }
    // These samples are thrown away; they bring the note past its ramp so that the fade starts
    // from full level.
    synthesize(synth, 2386, 1000, amplitude);
    // A silent divisor starts the fade of the note that was sounding, and the samples have to be
    // rendered for it to end. From sample 48 on the output must be exactly zero.
    auto end = synthesize(synth, kSilentDivisor, 100, amplitude);
    EXPECT_NE(end[0], 0.0f);  // fading, not cut
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_LE(std::fabs(end[i]), amplitude * (48 - i) / 48.0f + 1e-6f) << i;
    }
    EXPECT_TRUE(std::all_of(end.begin() + 48, end.end(), [](float s) { return s == 0; }));
    EXPECT_FALSE(synth.fading());
}

// --- WAV files ---------------------------------------------------------------------------------

struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<float> samples;
};

// Reads n bytes, at most 4, as a little-endian number, starting from the last byte since that is
// the highest: 80 BB 00 00 in hex is 48000. The caller must have checked that the bytes are there.
std::uint32_t le(const std::vector<char>& bytes, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        // Without the cast to unsigned char a byte of 0x80 or more would be sign-extended where
        // char is signed and set all the higher bits.
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// Expects the plain 44-byte header with the samples right behind it, and reads each field at its
// fixed offset; a file with further chunks would fail the checks.
Wav read_wav(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    Wav wav;
    // The ASSERT macros cannot be used in a function that returns a value, so a short file is
    // reported here and then left by hand, before the reads below would run past its end.
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) {
        return wav;
    }
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    // The RIFF size leaves out the 8 bytes of its own tag and length, while the data size further
    // down counts only what follows the whole header.
    EXPECT_EQ(le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(le(bytes, 20, 2), 1u);  // PCM
    wav.channels = static_cast<int>(le(bytes, 22, 2));
    wav.rate = static_cast<int>(le(bytes, 24, 4));
    wav.bits = static_cast<int>(le(bytes, 34, 2));
    EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
    std::uint32_t data = le(bytes, 40, 4);
    EXPECT_EQ(data, bytes.size() - 44);
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        auto v = static_cast<std::int16_t>(le(bytes, i, 2));
        // The cast to int16_t above restores the sign; 32767 maps to 1.0.
        wav.samples.push_back(v / 32767.0f);
    }
    return wav;
}

class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test processes that run at the same time
        // out of each other's directories. TearDown deletes the directory with all it holds, so
        // files must be read within the test.
        m_dir = std::filesystem::temp_directory_path() /
                ("dosten-sound-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

TEST_F(SoundFiles, WavWriterWritesSixteenBitMono) {
    WavWriter wav;
    ASSERT_TRUE(wav.open(m_dir / "a.wav", 48000));
    std::vector<float> samples = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
    wav.write(samples);
    EXPECT_TRUE(wav.close());
    Wav back = read_wav(m_dir / "a.wav");
    EXPECT_EQ(back.rate, 48000);
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(back.bits, 16);
    // Half level is 16383.5 and comes out as 16384; values beyond full scale are held at 1 and -1
    // instead of wrapping round. The tolerance of 1e-4 is about three steps of the 16-bit scale.
    std::vector<float> want = {0.0f, 1.0f, -1.0f, 16384 / 32767.0f, 1.0f, -1.0f};
    ASSERT_EQ(back.samples.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(back.samples[i], want[i], 1e-4f) << i;
    }
    // The directory does not exist, and open reports that instead of creating it.
    EXPECT_FALSE(wav.open(m_dir / "missing" / "b.wav", 48000));
}

// Every mode under every event: where the engine's driver goes, and whether the callback
// takes over the count or the clock restarts it.
TEST(SoundDriveMode, EveryTransition) {
    using enum DriveMode;
    using enum DriveEvent;
    // All 15 pairs of three modes and five events are listed. The clock restarts the count exactly
    // when the callback loses the lead, and the callback takes over when it is started or when it
    // comes back after a stall. In clock mode a callback that merely comes changes nothing.
    const struct {
        DriveMode from;
        DriveEvent event;
        DriveMode to;
        bool take_over;
        bool rebase;
    } cases[] = {
        {clock, callback_started, callback, true, false},
        {callback, callback_started, callback, true, false},
        {stalled, callback_started, callback, true, false},
        {clock, callback_stopped, clock, false, false},
        {callback, callback_stopped, clock, false, true},
        {stalled, callback_stopped, clock, false, false},
        {clock, wav_output, clock, false, false},
        {callback, wav_output, clock, false, true},
        {stalled, wav_output, clock, false, false},
        {clock, stall, clock, false, false},
        {callback, stall, stalled, false, true},
        {stalled, stall, stalled, false, false},
        {clock, callback_came, clock, false, false},
        {callback, callback_came, callback, false, false},
        {stalled, callback_came, callback, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.from) << " on " << static_cast<int>(c.event));
        const DriveStep step = drive_step(c.from, c.event);
        EXPECT_EQ(step.next, c.to);
        EXPECT_EQ(step.take_over, c.take_over);
        EXPECT_EQ(step.rebase, c.rebase);
    }
}

// A file that takes no bytes (a full disk): the writer says so when it closes.
TEST(WavWriter, ReportsAWriteTheHostRefuses) {
    // This device can be opened like a file, but every write to it fails with "no space left". It
    // exists on Linux, so other hosts skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    WavWriter wav;
    ASSERT_TRUE(wav.open("/dev/full", 48000));
    const std::vector<float> samples(48000, 0.5f);
    wav.write(samples);
    EXPECT_FALSE(wav.close());
    // The failure is reported once; a further close has nothing to finish and succeeds.
    EXPECT_TRUE(wav.close()) << "nothing open any more";
}

struct Span {
    std::size_t first = 0;
    std::size_t last = 0;  // one past
};

// The stretches where the signal is audible, split at silences of at least `quiet` samples.
std::vector<Span> audible_spans(const std::vector<float>& samples, std::size_t quiet) {
    std::vector<Span> spans;
    // Starting at the limit lets the very first audible sample open a span, and also guarantees
    // that back() below never meets an empty vector. With quiet = 3, the samples 0, .5, .5, 0, .5,
    // 0, 0, 0, .5 give the spans 1 to 5 and 8 to 9, ends not included.
    std::size_t silent_run = quiet;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) < 1e-3f) {
            ++silent_run;
            continue;
        }
        if (silent_run >= quiet) {
            spans.push_back({i, i + 1});
        }
        // Short dips, such as samples near zero inside a wave, fall into the span. So the limit
        // must be longer than those dips and shorter than the gaps that are to separate notes.
        spans.back().last = i + 1;
        silent_run = 0;
    }
    return spans;
}

// The clock-driven WAV: each note at its pitch and for its length, to within a tick.
TEST_F(SoundFiles, WavOnTheClockHasPitchAndLength) {
    // The third entry is a rest, divisor 36, so four entries give three audible spans. With the
    // start near tick 100, the notes are due at ticks 101, 217 and 415.
    const std::vector<SoundEntry> notes = {
        {1325, 96, 20}, {2386, 128, 30}, {36, 40, 0}, {1193, 60, 0}};
    Sound sound;
    ASSERT_TRUE(sound.set_wav_output(m_dir / "clock.wav"));
    Duration start = ticks(100) + Duration{333};
    Duration now = start;
    for (const auto& e : notes) {
        now = queue_on_clock(sound, e, now);
    }
    now = wait_on_clock(sound, WaitFor::idle, now);
    // Stopping finishes the file, so it has to come before the file is read back.
    EXPECT_TRUE(sound.stop(now));

    Wav wav = read_wav(m_dir / "clock.wav");
    const double samples_per_tick = kRate * 2048.0 / kPitHz;
    // The file starts at clock time zero and not at the first note, so its length follows from the
    // end time alone and includes the silence before the start.
    double end_samples = static_cast<double>(now.count()) * kRate / 1e9;
    // and the last note's fade, written in blocks of 64 samples
    EXPECT_NEAR(static_cast<double>(wav.samples.size()), end_samples, 64 + 1);

    auto spans = audible_spans(wav.samples, static_cast<std::size_t>(samples_per_tick));
    ASSERT_EQ(spans.size(), 3u);
    double at_ticks = 1 + static_cast<double>(start.count()) / kEngineTick.count();
    std::size_t span = 0;
    for (const auto& e : notes) {
        // A rest has no span of its own and must not use one up, but its ticks still push back the
        // notes after it.
        if (e.divisor > kSilentDivisor) {
            const Span& s = spans[span++];
            double begin = s.first / samples_per_tick;
            double length = (s.last - s.first) / samples_per_tick;
            EXPECT_NEAR(begin, at_ticks, 1.0) << e.divisor;
            EXPECT_NEAR(length, e.duration, 1.0) << e.divisor;
            std::span<const float> body(wav.samples.data() + s.first, s.last - s.first);
            double want = kPitHz / e.divisor;
            EXPECT_NEAR(measured_hz(body, kRate), want, want * 0.005) << e.divisor;
        }
        at_ticks += e.duration + e.gap;
    }
}

// --- Sound from the audio callback -------------------------------------------------------------

TEST(SoundCallback, RenderDrivesTheEngine) {
    Sound sound;
    sound.use_audio_callback(true);
    ASSERT_TRUE(sound.try_queue(kTone900, Duration{0}));
    ASSERT_TRUE(sound.try_queue(kTone500, Duration{0}));
    const double samples_per_tick = kRate * 2048.0 / kPitHz;
    auto total = static_cast<std::size_t>(std::ceil((1 + 96 + 128) * samples_per_tick));
    std::vector<float> out(total);
    // Blocks of 480 samples are about 5.8 ticks, so ticks and the change of note fall inside
    // blocks. The last block is cut to what is left.
    for (std::size_t at = 0; at < total; at += 480) {
        std::size_t n = std::min<std::size_t>(480, total - at);
        sound.render(std::span<float>(out.data() + at, n), kRate);
    }
    // The clock's time does not matter: the callback drives.
    EXPECT_EQ(sound.time_until(WaitFor::idle, Duration{0}), std::nullopt);

    auto spans = audible_spans(out, 20);
    ASSERT_EQ(spans.size(), 1u);  // back to back
    EXPECT_NEAR(spans[0].first / samples_per_tick, 1.0, 1.0);
    std::span<const float> first(out.data() + spans[0].first,
                                 static_cast<std::size_t>(96 * samples_per_tick));
    EXPECT_NEAR(measured_hz(first, kRate), kPitHz / 1325, 2.0);
    // The second tone begins at tick 97. Measuring from 98 for 125 ticks stays one tick clear of
    // the change and ends at 223, before the tone does at 225.
    std::span<const float> second(out.data() + static_cast<std::size_t>(98 * samples_per_tick),
                                  static_cast<std::size_t>(125 * samples_per_tick));
    EXPECT_NEAR(measured_hz(second, kRate), kPitHz / 2386, 2.0);
}

// Alt+Pause: the callback plays silence and the engine stays on its tick, so the tone goes
// on for the rest of its length afterwards.
TEST(SoundCallback, PauseHoldsTheEngine) {
    Sound sound;
    sound.use_audio_callback(true);
    ASSERT_TRUE(sound.try_queue(kTone900, Duration{0}));
    const double samples_per_tick = kRate * 2048.0 / kPitHz;
    std::vector<float> played(static_cast<std::size_t>(20 * samples_per_tick));
    sound.render(played, kRate);
    const auto before = sound.time_until(WaitFor::idle, Duration{0});
    sound.set_paused(true);
    // The pause lasts 200 ticks, longer than the rest of the tone, so an engine that went on
    // counting would have become idle and the comparison below would fail.
    std::vector<float> paused(static_cast<std::size_t>(200 * samples_per_tick));
    sound.render(paused, kRate);
    EXPECT_EQ(sound.time_until(WaitFor::idle, Duration{0}), before);
    // A short fade, then nothing.
    const std::span<const float> after_fade(
        paused.begin() + static_cast<std::ptrdiff_t>(kRate / 500), paused.end());
    EXPECT_TRUE(std::all_of(after_fade.begin(), after_fade.end(), [](float s) { return s == 0; }));
    sound.set_paused(false);
    std::vector<float> rest(static_cast<std::size_t>(100 * samples_per_tick));
    sound.render(rest, kRate);
    auto spans = audible_spans(rest, 20);
    ASSERT_EQ(spans.size(), 1u);
    // Of the 20 ticks played, one took the entry and 19 sounded, which leaves 96 - 19 = 77.
    EXPECT_NEAR(static_cast<double>(spans[0].last - spans[0].first) / samples_per_tick, 96 - 20 + 1,
                1.0);  // the first tick was idle
}

TEST(SoundCallback, MuteSilencesAndKeepsTheVolume) {
    Sound sound;
    sound.set_volume(0.7f);
    sound.use_audio_callback(true);
    ASSERT_TRUE(sound.try_queue(kTone900, Duration{0}));
    sound.set_muted(true);
    std::vector<float> out(4800);
    sound.render(out, kRate);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; }));
    EXPECT_FLOAT_EQ(sound.volume(), 0.7f);
    sound.set_muted(false);
    // Both blocks together last about 116 ticks and the tone is over after 97. Even if the count
    // goes on while muted, the first block uses only about 58, so there is still tone left for
    // this one.
    sound.render(out, kRate);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.2f);
}

TEST(SoundCallback, HandsOverToTheClock) {
    Sound sound;
    sound.use_audio_callback(true);
    ASSERT_TRUE(sound.try_queue(kTone900, Duration{0}));
    std::vector<float> out(static_cast<std::size_t>(20 * kRate * 2048.0 / kPitHz));
    sound.render(out, kRate);  // 20 ticks played
    sound.use_audio_callback(false);
    // The clock first shows a time far beyond the length of the tone. The count must go on from
    // where the callback left it, with 77 ticks still to play from here, and not treat the 1000
    // ticks as played.
    Duration now = ticks(1000);
    EXPECT_NE(sound.time_until(WaitFor::idle, now), std::nullopt);
    Duration end = wait_on_clock(sound, WaitFor::idle, now);
    EXPECT_NEAR(static_cast<double>((end - now) / kEngineTick), 96 - 20 + 1, 1.0);
}

// The audio thread renders while the program thread queues and waits: the log keeps every
// entry, and the engine runs to its end. Run under ThreadSanitizer as well.
TEST(SoundCallback, ConcurrentQueueAndRender) {
    Sound sound;
    sound.logging = true;
    sound.use_audio_callback(true);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> rendered{0};
    std::thread audio([&] {
        std::vector<float> buffer(256);
        while (!done.load()) {
            sound.render(buffer, kRate);
            rendered += static_cast<std::int64_t>(buffer.size());
            std::this_thread::yield();
        }
    });
    // A real clock, as in a window: should the audio thread stall, the clock takes over.
    auto opened = std::chrono::steady_clock::now();
    auto now = [&] { return Duration{std::chrono::steady_clock::now() - opened}; };
    std::vector<SoundEntry> want;
    for (std::uint16_t i = 0; i < 100; ++i) {
        SoundEntry e{static_cast<std::uint16_t>(500 + i), 2, 1};
        want.push_back(e);
        while (!sound.try_queue(e, now())) {
            // The audio thread may make room between the refusal and this question. Then there is
            // nothing to wait for, and the loop simply offers the entry again.
            if (auto left = sound.time_until(WaitFor::room, now())) {
                std::this_thread::sleep_for(*left);
            }
        }
    }
    while (auto left = sound.time_until(WaitFor::idle, now())) {
        std::this_thread::sleep_for(*left);
    }
    // The thread uses locals of this test by reference, so it has to be told to end and joined
    // before the test returns, also when the log is wrong.
    done = true;
    audio.join();
    EXPECT_EQ(sound.log, want);
    // 100 entries of 2 + 1 ticks make 300 ticks, about 24,700 samples.
    EXPECT_GE(rendered.load(), static_cast<std::int64_t>(300 * kRate * 2048.0 / kPitHz));
}

// --- Whole programs on the headless console ----------------------------------------------------

// What a program saw: the clock's time after each call, in engine ticks from its start.
std::vector<double> g_marks;
// The programs below capture nothing, so the start time and the marks reach the test through
// globals. Each program that marks must call start_marks first, which clears what an earlier test
// left behind.
Duration g_start{0};

void start_marks(Console& c) {
    g_marks.clear();
    g_start = state_of(c).clock.now();
}
void mark(Console& c) {
    // The reading is kept as a fraction of ticks, so a return off the tick grid would show in the
    // comparison instead of being rounded away.
    g_marks.push_back(static_cast<double>((state_of(c).clock.now() - g_start).count()) /
                      static_cast<double>(kEngineTick.count()));
}

// Copies field by field, because the run result has its own entry type and the vectors can be
// compared only if both sides share one.
std::vector<testing::SoundLogEntry> log_of(const std::vector<SoundEntry>& entries) {
    std::vector<testing::SoundLogEntry> log;
    for (const auto& e : entries) {
        log.push_back({e.divisor, e.duration, e.gap});
    }
    return log;
}

testing::RunResult run(Variant variant, ProgramFn program, const SettingsMap& extra = {}) {
    return testing::run_scripted({"soundtest", variant}, program, "", extra);
}

TEST(SoundConsole, TonesReturnAtOnceAndEndProgramWaitsForThem) {
    auto result = run(Variant::one, [](Console& c) {
        start_marks(c);
        c.tone(900, 3);
        mark(c);
        c.tone(500, 4);
        mark(c);
        c.print_text("shown while they sound");
        mark(c);
    });
    EXPECT_EQ(result.exit_code, 0);
    // The clock does not move for a tone that finds room, nor for printing. That both entries are
    // in the log shows that they were queued, not that the program waited.
    EXPECT_EQ(g_marks, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(result.sound, log_of({kTone900, kTone500}));
}

TEST(SoundConsole, ForegroundTuneReturnsWithTenTicksOfSoundLeft) {
    auto result = run(Variant::one, [](Console& c) {
        // The length set here carries over to the next call: n8 is played before l4 is read and so
        // lasts an eighth, 127 + 18 = 145 ticks. At 120 quarters a minute a quarter is 500 ms or
        // 291 ticks, which p4 fills as 255 + 36 with the silent divisor.
        c.play_tune("l8 t120");
        start_marks(c);
        c.play_tune("n8 l4 t120");
        mark(c);
        c.play_tune("t120 p4");
        mark(c);
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.sound, log_of({{12052, 127, 18}, {36, 255, 36}}));
    // n8 is taken at the engine's first tick; p4 follows it at once.
    EXPECT_EQ(g_marks, (std::vector<double>{1 + 127 - 10, 1 + 145 + 255 - 10}));
}

TEST(SoundConsole, BackgroundTunesAndTheTune165) {
    auto result = run(Variant::one, [](Console& c) {
        start_marks(c);
        c.play_tune("mb l8 t165 a b c d4 a b c d4 g e g e f4");
        mark(c);
    });
    EXPECT_EQ(g_marks, (std::vector<double>{0}));
    ASSERT_EQ(result.sound.size(), 13u);
    // Entry 3 is d4. A quarter at tempo 165 is 363.6 ms, 211.9 ticks, and the fraction is dropped.
    EXPECT_EQ(result.sound[3].duration + result.sound[3].gap, 211u);
}

TEST(SoundConsole, ThirtyThirdToneWaitsForTheFirstToStart) {
    auto result = run(Variant::one, [](Console& c) {
        start_marks(c);
        // In variant one a length of 1 is 32 ticks. The first 32 calls fill the queue at time 0,
        // and the last two have to wait.
        for (int i = 0; i < 34; ++i) {
            c.tone(1000, 1);
            mark(c);
        }
    });
    ASSERT_EQ(g_marks.size(), 34u);
    EXPECT_EQ(g_marks[31], 0);
    EXPECT_EQ(g_marks[32], 1);       // the first was taken at the engine's first tick
    EXPECT_EQ(g_marks[33], 1 + 32);  // then the first tone had to end
    EXPECT_EQ(result.sound.size(), 34u);
}

TEST(SoundConsole, ToneWaitsForThePreviousOneInVariantTwo) {
    auto result = run(Variant::two, [](Console& c) {
        start_marks(c);
        c.tone(1000, 1);  // 33 engine ticks
        mark(c);
        c.tone(1000, 1);
        mark(c);
        c.tone(0, 1);
        mark(c);
        c.play_tune("mb");
        c.tone(1000, 1);  // background mode: no wait
        mark(c);
        c.play_tune("mf c");
        mark(c);
    });
    EXPECT_EQ(result.exit_code, 0);
    // Each waits until the one before has under 2 ticks left; the tune's note comes after
    // four tones of 33 ticks and returns with 1 tick of its 262 + 37 left.
    EXPECT_EQ(g_marks, (std::vector<double>{0, 1 + 32, 1 + 32 + 33, 1 + 32 + 33,
                                            1 + 4 * 33 + 262 + 37 - 1}));
    ASSERT_EQ(result.sound.size(), 5u);
    // A pitch of 0 is accepted as a rest: it is logged with the silent divisor and takes its 33
    // ticks like a tone.
    EXPECT_EQ(result.sound[2], (testing::SoundLogEntry{36, 33, 0}));
}

TEST(SoundConsole, TuneErrorsEndTheProgramAfterTheEarlierNotes) {
    struct Case {
        Variant variant;
        ProgramFn program;
        std::size_t notes;
        std::string where;
    };
    // The count is the number of notes before the bad one. They are in the log although the call
    // fails, so a tune is queued as it is read and not checked as a whole first; in the first case
    // c and d remain and f is never reached.
    const std::vector<Case> cases = {
        {Variant::one, [](Console& c) { c.play_tune("c d e# f"); }, 2, "play_tune"},
        {Variant::one, [](Console& c) { c.play_tune("mb c b#"); }, 1, "play_tune"},
        {Variant::one, [](Console& c) { c.play_tune("c-"); }, 0, "play_tune"},
        {Variant::one, [](Console& c) { c.play_tune("t9999999999999999999 c"); }, 0, "play_tune"},
        {Variant::two, [](Console& c) { c.play_tune("f-"); }, 0, "play_tune"},
        {Variant::one, [](Console& c) { c.tone(36, 1); }, 0, "tone"},
        {Variant::one, [](Console& c) { c.tone(440, -1); }, 0, "tone"},
        {Variant::two, [](Console& c) { c.tone(20, 1); }, 0, "tone"},
    };
    for (const auto& [variant, program, notes, where] : cases) {
        auto result = run(variant, program);
        EXPECT_EQ(result.exit_code, 5) << where;
        EXPECT_EQ(result.sound.size(), notes) << where;
        EXPECT_NE(result.error_output.find("in " + where), std::string::npos)
            << result.error_output;
    }
}

TEST(SoundConsole, ErrorReportShowsOnTheScreen) {
    auto result = run(Variant::one, [](Console& c) { c.play_tune("e#"); });
    EXPECT_EQ(result.exit_code, 5);
    bool shown = false;
    // Every row is searched, so the test does not depend on where the report lands on the screen.
    for (const auto& row : result.final_screen.text) {
        shown = shown || row.find("Error 5 at pgm-ctr:") != std::string::npos;
    }
    EXPECT_TRUE(shown);
}

// Takes over the temporary directory and gives the whole-program file tests a suite name of their
// own.
class SoundRuns : public SoundFiles {};

// A long background tune ends the program only when it has played, and the WAV of the run
// holds every note at its pitch and length.
TEST_F(SoundRuns, WavOfARunHasEveryNote) {
    auto wav_path = m_dir / "run.wav";
    auto result = run(Variant::one,
                      [](Console& c) {
                          std::string tune = "mb t200 l16";
                          // Twenty rounds of three notes and the closing tone make 61 entries,
                          // more than the queue holds, so even this background tune has to wait
                          // for places while it is queued.
                          for (int i = 0; i < 20; ++i) {
                              tune += " c e g";
                          }
                          c.play_tune(tune);
                          c.tone(900, 3);
                      },
                      {{"DOSTEN_AUDIO", "wav:" + wav_path.string()}});
    ASSERT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.sound.size(), 61u);

    Wav wav = read_wav(wav_path);
    ASSERT_EQ(wav.rate, kRate);
    const double samples_per_tick = kRate * 2048.0 / kPitHz;
    // The first note is due one tick into the file, the tick that takes it. Each later one follows
    // after the lengths and gaps logged before it, so the log of the run serves as the plan for
    // checking the file.
    double at_ticks = 1;
    double total_ticks = 1;
    for (const auto& e : result.sound) {
        total_ticks += e.duration + e.gap;
    }
    EXPECT_NEAR(wav.samples.size() / samples_per_tick, total_ticks, 1.0);

    auto spans = audible_spans(wav.samples, static_cast<std::size_t>(samples_per_tick));
    ASSERT_EQ(spans.size(), result.sound.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto& e = result.sound[i];
        const Span& s = spans[i];
        EXPECT_NEAR(s.first / samples_per_tick, at_ticks, 1.0) << i;
        EXPECT_NEAR((s.last - s.first) / samples_per_tick, e.duration, 1.0) << i;
        std::span<const float> body(wav.samples.data() + s.first, s.last - s.first);
        // The notes are short and hold few periods, so the whole-sample error of the crossings
        // weighs more, and 1 percent is allowed here.
        EXPECT_NEAR(measured_hz(body, kRate), kPitHz / e.divisor, kPitHz / e.divisor * 0.01) << i;
        at_ticks += e.duration + e.gap;
    }
}

}  // namespace
}  // namespace console::detail
