// Tune strings (play_tune) in both variants, with the music state carried from one tune to
// the next as it is in a program.
#include "sound/tune.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

constexpr int kTunesPerInput = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace console::detail;
    FuzzedDataProvider input(data, size);
    const auto variant = input.ConsumeBool() ? console::Variant::one : console::Variant::two;
    MusicState music;
    std::uint64_t queued_ticks = 0;
    const auto queue = [&](const SoundEntry& entry) { queued_ticks += entry.duration + entry.gap; };
    for (int i = 0; i < kTunesPerInput && input.remaining_bytes() > 0; ++i) {
        const std::string tune = i + 1 == kTunesPerInput ? input.ConsumeRemainingBytesAsString()
                                                         : input.ConsumeRandomLengthString();
        const TuneResult result = parse_tune(tune, music, variant, queue);
        if (!result.ok && result.error_at > tune.size()) __builtin_trap();  // points into the tune
    }
    tone_entry(variant, input.ConsumeFloatingPoint<float>(), input.ConsumeFloatingPoint<float>());
    return 0;
}
