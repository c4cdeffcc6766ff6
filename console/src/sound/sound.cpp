#include "sound/sound.h"

#include "system/waiter.h"

#include <algorithm>
#include <array>

namespace console::detail {

namespace {

constexpr int kWavRate = 48000;
constexpr std::size_t kScratchSamples = 4096;
// Loudness at volume 1: a square wave at half of full scale is plenty on any speaker.
constexpr float kLoudest = 0.5f;
// DOSTEN_SPEAKER_FILTER's cut-off: it takes the edge off the square wave's harmonics and
// leaves the notes of the tunes, all below it, their loudness.
constexpr double kSpeakerCutoffHz = 4000;
// A callback silent this long means the device is gone.
constexpr std::chrono::milliseconds kCallbackStall{500};

// An engine tick lasts kPitCyclesPerEngineTick / kPitCyclesPerSecond s, that many times the
// rate in samples.
constexpr std::int64_t kTickNumerator = kPitCyclesPerEngineTick;
constexpr std::int64_t kTickDenominator = kPitCyclesPerSecond;

// a * b / c without overflow for the large a of long runs (b * c stays small).
std::int64_t mul_div(std::int64_t a, std::int64_t b, std::int64_t c, bool round_up) {
    std::int64_t whole = a / c;
    std::int64_t rest = a % c;
    std::int64_t part = rest * b;
    return whole * b + part / c + (round_up && part % c != 0 ? 1 : 0);
}

std::int64_t first_sample_of_tick(std::uint64_t tick, int rate) {
    return mul_div(static_cast<std::int64_t>(tick), kTickNumerator * rate, kTickDenominator, true);
}

std::uint64_t ticks_at_sample(std::int64_t sample, int rate) {
    return static_cast<std::uint64_t>(
        mul_div(sample, kTickDenominator, kTickNumerator * rate, false));
}

std::int64_t samples_at(Duration time, int rate) {
    return mul_div(time.count(), rate, std::nano::den, false);
}

}  // namespace

void Sound::queue(Waiter& waiter, const SoundEntry& entry) {
    while (!try_queue(entry, waiter.clock().now())) {
        wait_for(waiter, WaitFor::room);
    }
}

void Sound::wait_for(Waiter& waiter, WaitFor condition) {
    waiter.wait([&] { return time_until(condition, waiter.clock().now()); });
}

bool Sound::finish(Waiter& waiter) {
    wait_for(waiter, WaitFor::idle);
    return stop(waiter.clock().now());
}

void Sound::silence() {
    std::lock_guard lock(m_mutex);
    m_engine.stop();
}

bool Sound::try_queue(const SoundEntry& entry, Duration now) {
    std::lock_guard lock(m_mutex);
    catch_up(now);
    bool was_running = m_engine.running();
    if (!m_engine.push(entry)) {
        return false;
    }
    if (!was_running) {
        m_origin = now;
        m_ticks_done = 0;
        m_callback_samples = 0;
    }
    if (logging) {
        log.push_back(entry);
    }
    return true;
}

std::optional<Duration> Sound::time_until(WaitFor condition, Duration now) {
    std::lock_guard lock(m_mutex);
    catch_up(now);
    auto ticks = m_engine.ticks_until(condition);
    if (!ticks) {
        return std::nullopt;
    }
    if (m_drive == DriveMode::callback) {
        // The callback runs ahead and behind in buffers; the waiter asks again after this.
        return static_cast<std::int64_t>(*ticks) * kEngineTick;
    }
    return m_origin + static_cast<std::int64_t>(m_ticks_done + *ticks) * kEngineTick - now;
}

bool Sound::stop(Duration now) {
    std::lock_guard lock(m_mutex);
    catch_up(now);
    m_engine.stop();
    if (m_wav.is_open()) {
        // Let the last note fade out rather than end the file on a step.
        while (m_synth.fading()) {
            std::array<float, 64> tail;
            m_synth.render(tail, kSilentDivisor, kWavRate, amplitude());
            m_wav.write(tail);
        }
        return m_wav.close();
    }
    return true;
}

void Sound::use_audio_callback(bool yes) {
    std::lock_guard lock(m_mutex);
    if (yes && !m_wav.is_open()) {
        m_last_render = std::chrono::steady_clock::now();
        drive(DriveEvent::callback_started);
    } else {
        drive(DriveEvent::callback_stopped);
    }
}

void Sound::drive(DriveEvent event) {
    const DriveStep step = drive_step(m_drive, event);
    m_drive = step.next;
    // The callback counts its samples on from the tick the engine has reached.
    if (step.take_over) m_callback_rate = 0;
    if (step.rebase) m_rebase_pending = true;
}

bool Sound::set_wav_output(const std::filesystem::path& path) {
    std::lock_guard lock(m_mutex);
    if (!m_wav.open(path, kWavRate)) {
        return false;
    }
    m_wav_path = path;
    m_wav_samples = 0;
    drive(DriveEvent::wav_output);
    return true;
}

void Sound::set_volume(float volume) {
    std::lock_guard lock(m_mutex);
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

float Sound::volume() const {
    std::lock_guard lock(m_mutex);
    return m_volume;
}

void Sound::set_muted(bool muted) {
    std::lock_guard lock(m_mutex);
    m_muted = muted;
}

bool Sound::muted() const {
    std::lock_guard lock(m_mutex);
    return m_muted;
}

void Sound::set_paused(bool paused) {
    std::lock_guard lock(m_mutex);
    m_paused = paused;
}

void Sound::set_speaker_filter(bool on) {
    std::lock_guard lock(m_mutex);
    m_synth.set_low_pass(on ? kSpeakerCutoffHz : 0);
}

float Sound::amplitude() const { return m_muted ? 0.0f : m_volume * kLoudest; }

void Sound::catch_up(Duration now) {
    if (m_drive == DriveMode::callback) {
        if (!m_engine.running() ||
            std::chrono::steady_clock::now() - m_last_render < kCallbackStall) {
            return;
        }
        drive(DriveEvent::stall);
    }
    if (m_rebase_pending) {
        m_rebase_pending = false;
        m_origin = now;
        m_ticks_done = 0;
    }
    if (m_engine.running()) {
        auto target =
            static_cast<std::uint64_t>(std::max(now - m_origin, Duration{0}) / kEngineTick);
        while (m_ticks_done < target && m_engine.running()) {
            std::uint64_t step = std::min(target - m_ticks_done, m_engine.ticks_until_change());
            auto end = m_origin + static_cast<std::int64_t>(m_ticks_done + step) * kEngineTick;
            synthesize_until(end, m_engine.sounding_divisor());
            m_engine.advance(step);
            m_ticks_done += step;
        }
    }
    if (!m_engine.running()) {
        synthesize_until(now, kSilentDivisor);
    }
}

void Sound::synthesize_until(Duration at, std::uint16_t divisor) {
    if (!m_wav.is_open()) {
        return;
    }
    m_scratch.resize(kScratchSamples);
    std::int64_t target = samples_at(at, kWavRate);
    while (m_wav_samples < target) {
        auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(target - m_wav_samples, kScratchSamples));
        std::span<float> out(m_scratch.data(), n);
        m_synth.render(out, divisor, kWavRate, amplitude());
        m_wav.write(out);
        m_wav_samples += static_cast<std::int64_t>(n);
    }
}

void Sound::render(std::span<float> samples, int sample_rate) {
    std::size_t pos = 0;
    while (pos < samples.size()) {
        std::lock_guard lock(m_mutex);
        m_last_render = std::chrono::steady_clock::now();
        drive(DriveEvent::callback_came);  // back after a stall
        if (m_drive != DriveMode::callback) {
            std::fill(samples.begin() + static_cast<std::ptrdiff_t>(pos), samples.end(), 0.0f);
            return;
        }
        if (m_paused) {
            // The sounding note fades out as at its end; the engine stays where it is.
            m_synth.render(samples.subspan(pos), kSilentDivisor, sample_rate, amplitude());
            return;
        }
        Chunk chunk = callback_step(samples.size() - pos, sample_rate);
        m_synth.render(samples.subspan(pos, chunk.samples), chunk.divisor, sample_rate,
                       amplitude());
        pos += chunk.samples;
    }
}

bool Sound::sounding() const {
    std::lock_guard lock(m_mutex);
    return m_engine.running() || m_synth.fading();
}

// The next stretch of samples with one divisor, up to the next change in the engine.
Sound::Chunk Sound::callback_step(std::size_t max_samples, int sample_rate) {
    if (sample_rate != m_callback_rate) {
        m_callback_rate = sample_rate;
        m_callback_samples = first_sample_of_tick(m_ticks_done, sample_rate);
    }
    if (!m_engine.running()) {
        return {max_samples, kSilentDivisor};
    }
    std::uint64_t boundary = m_ticks_done + m_engine.ticks_until_change();
    // At least one sample, so that an entry of no length is passed over by the next tick
    // rather than stalling the callback.
    std::int64_t until_boundary =
        std::max<std::int64_t>(first_sample_of_tick(boundary, sample_rate) - m_callback_samples, 1);
    auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(until_boundary, static_cast<std::int64_t>(max_samples)));
    std::uint16_t divisor = m_engine.sounding_divisor();
    m_callback_samples += static_cast<std::int64_t>(n);
    std::uint64_t ticks = ticks_at_sample(m_callback_samples, sample_rate);
    m_engine.advance(ticks - m_ticks_done);
    m_ticks_done = ticks;
    return {n, divisor};
}

}  // namespace console::detail
