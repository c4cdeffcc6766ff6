// The sound engine: a bounded queue of entries and the entry being played, stepped in whole
// engine ticks. It knows nothing of time or threads; Sound drives it from the audio callback
// or the console clock and guards it with a mutex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace console::detail {

struct SoundEntry {
    std::uint16_t divisor;   // pitch: kPitHz / divisor Hz; 36 and below is silence
    std::uint32_t duration;  // engine ticks of sound
    std::uint16_t gap;       // engine ticks of silence after it
    bool operator==(const SoundEntry&) const = default;
};

inline constexpr std::uint16_t kSilentDivisor = 36;
inline constexpr std::size_t kQueueCapacity = 32;

// The points a caller waits for.
enum class WaitFor {
    room,       // the queue has a free place
    tune_end,   // variant 1's foreground tune: nothing queued, at most 10 ticks of sound left
    tone_turn,  // variant 2: nothing queued, the entry being played has under 2 ticks left
    idle,       // the engine has stopped
};

class SoundEngine {
public:
    // Appends to the queue; false (and nothing queued) when kQueueCapacity entries wait.
    // An idle engine starts and takes the oldest entry at its first tick.
    [[nodiscard]] bool push(const SoundEntry& entry);
    // Moves on by `ticks` engine ticks; stops counting when the engine goes idle.
    void advance(std::uint64_t ticks);
    // Drops the queue and the entry being played.
    void stop();

    bool running() const { return m_running; }
    std::size_t waiting() const { return m_count; }
    // The divisor sounding now: kSilentDivisor while idle, before the first take and in gaps.
    std::uint16_t sounding_divisor() const;
    // Ticks until sounding_divisor() or running() may change (at least 1 while running).
    std::uint64_t ticks_until_change() const;
    // Ticks until the condition holds if nothing more is queued; nullopt when it holds now.
    std::optional<std::uint64_t> ticks_until(WaitFor condition) const;

private:
    const SoundEntry& oldest() const { return m_queue[m_head]; }
    const SoundEntry& newest() const { return m_queue[(m_head + m_count - 1) % kQueueCapacity]; }
    void take_next();
    // Ticks until the newest waiting entry is taken (the queue must not be empty).
    std::uint64_t ticks_until_last_taken() const;
    std::uint64_t current_left() const;

    std::array<SoundEntry, kQueueCapacity> m_queue{};
    std::size_t m_head = 0;
    std::size_t m_count = 0;

    bool m_running = false;
    bool m_playing = false;  // false while running: the first take is due at the next tick
    SoundEntry m_current{};
    std::uint64_t m_elapsed = 0;  // ticks into m_current
};

}  // namespace console::detail
