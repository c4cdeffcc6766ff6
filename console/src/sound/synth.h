// The PC speaker as a band-limited square wave.
#pragma once

#include <cstdint>
#include <span>

namespace console::detail {

// A square wave at 1193182 / divisor Hz. Its edges are smoothed with PolyBLEP, so that the
// high notes do not alias, and its loudness follows a short ramp whenever a note starts or
// stops, so that note edges do not click. Frequency changes keep the phase.
class SquareSynth {
public:
    // Fills `out` with the given divisor sounding (kSilentDivisor and below: silence) at
    // `amplitude` (0..1 of full scale).
    void render(std::span<float> out, std::uint16_t divisor, int sample_rate, float amplitude);
    // Whether the last note is still fading out.
    bool fading() const { return m_gain > 0; }

private:
    double m_phase = 0;  // 0..1 through the period
    double m_step = 0;   // the sounding frequency over the sample rate
    float m_gain = 0;
};

}  // namespace console::detail
