// Tune parsing in both variants and the square-wave synthesizer.
#include "sound/synth.h"
#include "sound/tune.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace dosten::bench {
namespace {

using namespace console::detail;
using console::Variant;

// Every kind of command: tempo, length, octave, articulation, notes with sharps, flats,
// lengths and dots, note numbers, octave steps and rests.
constexpr const char* kTuneBar =
    "t160 l8 o3 ml c d e f g4 a#16 b-16 > c2. < mn p8 n20 n44 ms e e f+ g. l16 o2 a b > c d p4 ";

std::string long_tune() {
    std::string tune;
    for (int i = 0; i < 50; ++i) tune += kTuneBar;
    return tune;
}

void BM_parse_tune(benchmark::State& state) {
    const Variant variant = state.range(0) == 1 ? Variant::one : Variant::two;
    const std::string tune = long_tune();
    std::int64_t entries = 0;
    for (auto _ : state) {
        MusicState music;
        const TuneResult result =
            parse_tune(tune, music, variant, [&](const SoundEntry&) { ++entries; });
        if (!result.ok) {
            state.SkipWithError("the tune has an error");
            return;
        }
    }
    state.counters["notes/s"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(tune.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_parse_tune)->Arg(1)->Arg(2)->ArgName("variant");

constexpr int kSampleRate = 48000;
// One audio buffer of 20 ms.
constexpr std::size_t kBufferSamples = kSampleRate / 50;

// range(0): the divisor held for every buffer (36: silence; 2711: 440 Hz; 271: 4.4 kHz).
void BM_synth_steady(benchmark::State& state) {
    SquareSynth synth;
    std::vector<float> buffer(kBufferSamples);
    const auto divisor = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        synth.render(buffer, divisor, kSampleRate, 0.5f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(kBufferSamples),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_synth_steady)->Arg(36)->Arg(2711)->Arg(271)->ArgName("divisor");

// A new note, or a gap, in every short buffer: the loudness ramps at each edge.
void BM_synth_note_changes(benchmark::State& state) {
    SquareSynth synth;
    constexpr std::uint16_t kNotes[] = {2711, 36, 4560, 1355, 36, 9121};
    std::vector<float> buffer(kSampleRate / 1000 * 5);
    std::size_t n = 0;
    for (auto _ : state) {
        synth.render(buffer, kNotes[n++ % std::size(kNotes)], kSampleRate, 0.5f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(buffer.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_synth_note_changes);

}  // namespace
}  // namespace dosten::bench
