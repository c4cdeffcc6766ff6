#include "sound/engine.h"

#include <algorithm>

namespace console::detail {

namespace {

// The foreground tune returns while the last note still has this much sound left, so that
// the program's next tune joins on without a pause.
constexpr std::uint64_t kTuneEndSoundLeft = 10;
// Variant 2 lets the program go on once the entry being played has less than this left.
constexpr std::uint64_t kToneTurnLeft = 2;

std::uint64_t length(const SoundEntry& entry) { return std::uint64_t{entry.duration} + entry.gap; }

}  // namespace

bool SoundEngine::push(const SoundEntry& entry) {
    if (m_count == kQueueCapacity) {
        return false;
    }
    m_queue[(m_head + m_count) % kQueueCapacity] = entry;
    ++m_count;
    if (!m_running) {
        m_running = true;
        m_playing = false;
    }
    return true;
}

void SoundEngine::stop() {
    m_count = 0;
    m_running = false;
    m_playing = false;
    m_elapsed = 0;
}

// Takes the oldest entry, passing over entries of no length at once; goes idle when the
// queue has run empty.
void SoundEngine::take_next() {
    while (m_count > 0) {
        m_current = oldest();
        m_head = (m_head + 1) % kQueueCapacity;
        --m_count;
        m_elapsed = 0;
        m_playing = true;
        if (length(m_current) > 0) {
            return;
        }
    }
    stop();
}

void SoundEngine::advance(std::uint64_t ticks) {
    while (ticks > 0 && m_running) {
        if (!m_playing) {
            --ticks;
            take_next();
            continue;
        }
        std::uint64_t step = std::min(ticks, current_left());
        m_elapsed += step;
        ticks -= step;
        if (current_left() == 0) {
            take_next();
        }
    }
}

std::uint64_t SoundEngine::current_left() const { return length(m_current) - m_elapsed; }

std::uint16_t SoundEngine::sounding_divisor() const {
    if (!m_playing || m_elapsed >= m_current.duration) {
        return kSilentDivisor;
    }
    return m_current.divisor;
}

std::uint64_t SoundEngine::ticks_until_change() const {
    if (!m_running || !m_playing) {
        return 1;
    }
    if (m_elapsed < m_current.duration) {
        return m_current.duration - m_elapsed;
    }
    return current_left();
}

std::uint64_t SoundEngine::ticks_until_last_taken() const {
    std::uint64_t ticks = m_playing ? current_left() : 1;
    for (std::size_t i = 0; i + 1 < m_count; ++i) {
        ticks += length(m_queue[(m_head + i) % kQueueCapacity]);
    }
    return ticks;
}

std::optional<std::uint64_t> SoundEngine::ticks_until(WaitFor condition) const {
    if (!m_running) {
        return std::nullopt;
    }
    // Before the newest entry is taken, the time until then; once it plays, the part of it
    // that must still pass.
    std::uint64_t before = m_count > 0 ? ticks_until_last_taken() : 0;
    const SoundEntry& last = m_count > 0 ? newest() : m_current;
    std::uint64_t done = m_count > 0 ? 0 : m_elapsed;
    std::uint64_t sound_left = last.duration > done ? last.duration - done : 0;
    std::uint64_t left = length(last) - done;

    std::uint64_t after = 0;
    switch (condition) {
    case WaitFor::room:
        if (m_count < kQueueCapacity) {
            return std::nullopt;
        }
        return m_playing ? current_left() : 1;
    case WaitFor::tune_end:
        after = sound_left > kTuneEndSoundLeft ? sound_left - kTuneEndSoundLeft : 0;
        break;
    case WaitFor::tone_turn: after = left >= kToneTurnLeft ? left - (kToneTurnLeft - 1) : 0; break;
    case WaitFor::idle: after = left; break;
    }
    std::uint64_t total = before + after;
    if (total == 0) {
        return std::nullopt;
    }
    return total;
}

}  // namespace console::detail
