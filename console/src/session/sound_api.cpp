// Console::tone and Console::play_tune.
#include "session/state.h"
#include "session/timeline_ops.h"
#include "system/errors.h"

namespace console {

using detail::PlayMode;
using detail::WaitFor;

void Console::tone(float frequency_hz, float duration_clock_ticks, CallSite site) {
    // fatal_error is handed no source line, so the site is stored before anything that can fail.
    m->call_site = site;
    detail::enter_point(*m);
    auto entry = detail::tone_entry(m->variant, frequency_hz, duration_clock_ticks);
    if (!entry) {
        detail::fatal_error(*m, detail::kIllegalFunctionCall, detail::Op::tone);
    }
    // Variant 2 lets each tone sound out before the next one starts.
    if (m->variant == Variant::two && m->sound.music.mode == PlayMode::foreground) {
        // The wait comes before the queueing, so it is for the sound already there and not for
        // this tone.
        m->sound.wait_for(m->waiter, WaitFor::tone_turn);
    }
    m->sound.queue(m->waiter, *entry);
}

void Console::play_tune(std::string_view tune, CallSite site) {
    m->call_site = site;
    detail::enter_point(*m);
    auto& sound = m->sound;
    // Each entry that parse_tune passes to the callback is queued at once, under the same waiter
    // that tone uses.
    auto result =
        detail::parse_tune(tune, sound.music, m->variant,
                           [&](const detail::SoundEntry& e) { sound.queue(m->waiter, e); });
    if (!result.ok) {
        detail::fatal_error(*m, detail::kIllegalFunctionCall, detail::Op::play_tune);
    }
    // The mode is read after the parse, so what counts is the value sound.music holds once the
    // tune is through.
    if (sound.music.mode == PlayMode::foreground) {
        sound.wait_for(m->waiter,
                       m->variant == Variant::one ? WaitFor::tune_end : WaitFor::tone_turn);
    }
}

}  // namespace console
