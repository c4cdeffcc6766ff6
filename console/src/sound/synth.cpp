#include "sound/synth.h"

#include "sound/engine.h"
#include "system/time.h"

#include <cmath>
#include <numbers>

namespace console::detail {

namespace {

// About 1 ms from silence to full loudness and back: short enough to keep the note's
// attack crisp, long enough not to click.
constexpr double kRampSeconds = 0.001;
// A fundamental this close to the Nyquist frequency has no harmonic the output can carry.
constexpr double kHighestStep = 0.45;
// Far below the 16-bit step.
constexpr float kRestLevel = 1e-7f;

// The PolyBLEP correction of a unit step at phase 0, for a phase advancing by `step`.
double poly_blep(double phase, double step) {
    if (phase < step) {
        double t = phase / step;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - step) {
        double t = (phase - 1.0) / step;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double square(double phase, double step) {
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += poly_blep(phase, step);
    double half = phase + 0.5;
    value -= poly_blep(half >= 1.0 ? half - 1.0 : half, step);
    return value;
}

}  // namespace

void SquareSynth::render(std::span<float> out, std::uint16_t divisor, int sample_rate,
                         float amplitude) {
    double step = kPitHz / divisor / sample_rate;
    bool audible = divisor > kSilentDivisor && step < kHighestStep;
    if (audible) {
        if (m_gain == 0) {
            m_phase = 0;
        }
        m_step = step;
    }
    float target = audible ? 1.0f : 0.0f;
    auto ramp = static_cast<float>(1.0 / (kRampSeconds * sample_rate));
    for (float& sample : out) {
        if (m_gain == target && target == 0) {
            sample = 0;
        } else {
            m_gain = target > m_gain ? std::fmin(target, m_gain + ramp)
                                     : std::fmax(target, m_gain - ramp);
            sample = static_cast<float>(square(m_phase, m_step)) * m_gain * amplitude;
            m_phase += m_step;
            if (m_phase >= 1.0) {
                m_phase -= 1.0;
            }
        }
    }
    if (m_cutoff_hz > 0) low_pass(out, sample_rate);
}

void SquareSynth::low_pass(std::span<float> out, int sample_rate) {
    const auto share =
        static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * m_cutoff_hz / sample_rate));
    for (float& sample : out) {
        m_filtered += share * (sample - m_filtered);
        // Below anything audible: the filter has come to rest.
        if (std::fabs(m_filtered) < kRestLevel) m_filtered = 0;
        sample = m_filtered;
    }
}

}  // namespace console::detail
