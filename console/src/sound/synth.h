// The PC speaker as a band-limited square wave.
#pragma once

#include <cstdint>
#include <span>

namespace console::detail {

// A square wave at kPitHz / divisor Hz. Its edges are smoothed with PolyBLEP, so that the
// high notes do not alias, and its loudness follows a short ramp whenever a note starts or
// stops, so that note edges do not click. Frequency changes keep the phase.
class SquareSynth {
public:
    // Fills `out` with the given divisor sounding (kSilentDivisor and below: silence) at
    // `amplitude` (0..1 of full scale).
    void render(std::span<float> out, std::uint16_t divisor, int sample_rate, float amplitude);
    // Whether the last note is still fading out.
    bool fading() const { return m_gain > 0 || m_filtered != 0; }
    // A one-pole low-pass at `cutoff_hz` after the square wave; 0 (the default) for none.
    void set_low_pass(double cutoff_hz) { m_cutoff_hz = cutoff_hz; }

private:
    void low_pass(std::span<float> out, int sample_rate);

    double m_phase = 0;  // 0..1 through the period
    double m_step = 0;   // the sounding frequency over the sample rate
    float m_gain = 0;
    double m_cutoff_hz = 0;
    float m_filtered = 0;  // the low-pass's output so far
};

}  // namespace console::detail
