// The sound queue, the engine that plays it, and the music state of play_tune.
//
// One engine plays the queue in the background. It is driven by the audio device's
// callback when the backend pulls samples, and otherwise (headless, no device, a WAV file)
// lazily by the console clock: every query and queue operation first brings it up to the
// clock's time, in whole engine ticks. The program thread waits for it only through
// Waiter::wait, with the exact time the awaited condition needs.
#pragma once

#include "backend/backend.h"
#include "sound/drive_mode.h"
#include "sound/engine.h"
#include "sound/synth.h"
#include "sound/tune.h"
#include "sound/wav_writer.h"
#include "system/settings.h"
#include "system/time.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace console::detail {

class Waiter;

class Sound final : public AudioSource {
public:
    Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // --- The program thread ---

    // Queues the entry; blocks (in the waiter) while kQueueCapacity entries wait.
    void queue(Waiter& waiter, const SoundEntry& entry);
    // Blocks until the condition holds.
    void wait_for(Waiter& waiter, WaitFor condition);
    // end_program's wait: until every queued entry has been played; then silence. False
    // when the WAV file could not be written.
    [[nodiscard]] bool finish(Waiter& waiter);
    // Silence at once, dropping what is queued (a closed window).
    void silence();

    // The same on an explicit console time, for the waiting forms above and for tests.
    // try_queue never blocks: false when the queue is full.
    [[nodiscard]] bool try_queue(const SoundEntry& entry, Duration now);
    // nullopt when the condition holds at `now`; else how long it takes if nothing more
    // is queued (on the clock: exactly, landing on the engine tick where it holds).
    std::optional<Duration> time_until(WaitFor condition, Duration now);
    // Brings the engine up to `now`, silences it and closes the WAV file; false when that
    // file could not be written (a full disk).
    [[nodiscard]] bool stop(Duration now);

    // --- Set-up at start-up ---

    // The engine's samples, for the backend's audio thread.
    AudioSource& audio_source() { return *this; }
    // After the backend started pulling samples: the audio callback drives the engine.
    // Otherwise (headless, no device) the console clock does. A callback that stops coming
    // for half a second (a lost device) hands the engine back to the clock until it comes
    // again.
    void use_audio_callback(bool yes);
    // DOSTEN_AUDIO=wav:FILE: the samples go to a 48 kHz WAV file, on the console clock
    // (the callback is not used while it is set). False when the file cannot be created.
    [[nodiscard]] bool set_wav_output(const std::filesystem::path& path);
    // The file set_wav_output writes; empty without one.
    const std::filesystem::path& wav_path() const { return m_wav_path; }
    void set_volume(float volume);  // 0..1; 0 mutes
    // DOSTEN_SPEAKER_FILTER: a gentle low-pass, as a small speaker in a metal case sounds.
    void set_speaker_filter(bool on);

    // --- The window's hotkeys (program thread) ---

    float volume() const;
    // Muting keeps the volume for unmuting.
    void set_muted(bool muted);
    bool muted() const;
    // Paused, the audio callback plays silence and holds the engine where it is; the
    // clock-driven engine needs nothing, as the console clock stands still meanwhile.
    void set_paused(bool paused);

    // The audio thread: fills `samples` and moves the engine on by as much time.
    void render(std::span<float> samples, int sample_rate) override;
    bool sounding() const override;

    // Carried over from one play_tune call to the next (program thread).
    MusicState music;

    // With logging on, every queued entry in queue order (DOSTEN_DUMP's sound.log). Written
    // by try_queue under the lock, read on the program thread.
    bool logging = false;
    std::vector<SoundEntry> log;

private:
    struct Chunk {
        std::size_t samples;
        std::uint16_t divisor;
    };

    // All of these expect m_mutex held.
    void catch_up(Duration now);
    void synthesize_until(Duration at, std::uint16_t divisor);
    Chunk callback_step(std::size_t max_samples, int sample_rate);
    float amplitude() const;
    void drive(DriveEvent event);

    // The program thread's alone.
    std::filesystem::path m_wav_path;

    // Shared with the audio thread: every member below is read and written only with
    // m_mutex held (render() takes it for each stretch of samples).
    mutable std::mutex m_mutex;
    SoundEngine m_engine;

    DriveMode m_drive = DriveMode::clock;
    // The clock restarts its count at the next catch_up (after the callback drove).
    bool m_rebase_pending = false;
    Duration m_origin{0};            // console time of the engine's tick 0
    std::uint64_t m_ticks_done = 0;  // engine ticks since the origin

    int m_callback_rate = 0;
    std::int64_t m_callback_samples = 0;  // samples rendered since the origin
    std::chrono::steady_clock::time_point m_last_render{};

    SquareSynth m_synth;
    float m_volume = static_cast<float>(default_settings().volume_percent) / 100.0f;
    bool m_muted = false;
    bool m_paused = false;
    WavWriter m_wav;
    std::int64_t m_wav_samples = 0;
    std::vector<float> m_scratch;
};

}  // namespace console::detail
