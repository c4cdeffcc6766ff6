/*
 * Streams float samples to disk as 16-bit PCM without knowing their number in advance. open writes
 * a header with zero sizes to reserve its place, write appends and counts the samples, and close
 * goes back to the start and writes the header again with the final count. An error during write
 * stays in the stream's state until close reports it.
 */
#include "sound/wav_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace console::detail {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint16_t kBytesPerSample = 2;
// A RIFF size field is 32 bits: stop adding samples before it would overflow.
constexpr std::uint32_t kMaxSamples =
    (std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) / kBytesPerSample;

template <typename T>
void put_le(std::ofstream& file, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        file.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

bool WavWriter::open(const std::filesystem::path& path, int sample_rate) {
    (void)close();
    m_file.open(path, std::ios::binary | std::ios::trunc);
    if (!m_file) {
        return false;
    }
    m_sample_rate = sample_rate;
    m_samples = 0;
    write_header();
    return static_cast<bool>(m_file);
}

void WavWriter::write_header() {
    std::uint32_t data_bytes = m_samples * kBytesPerSample;
    m_file.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes, the tag and this field itself: 1000 samples give
    // 36 + 2000 = 2036.
    put_le<std::uint32_t>(m_file, kHeaderBytes - 8 + data_bytes);
    m_file.write("WAVEfmt ", 8);
    put_le<std::uint32_t>(m_file, 16);  // format chunk size
    put_le<std::uint16_t>(m_file, 1);   // PCM
    put_le<std::uint16_t>(m_file, 1);   // mono
    put_le<std::uint32_t>(m_file, static_cast<std::uint32_t>(m_sample_rate));
    put_le<std::uint32_t>(m_file, static_cast<std::uint32_t>(m_sample_rate) * kBytesPerSample);
    put_le<std::uint16_t>(m_file, kBytesPerSample);
    put_le<std::uint16_t>(m_file, 16);  // bits per sample
    m_file.write("data", 4);
    put_le<std::uint32_t>(m_file, data_bytes);
}

void WavWriter::write(std::span<const float> samples) {
    if (!m_file.is_open()) {
        return;
    }
    std::array<char, 2 * 1024> buffer;
    // Samples beyond the limit are dropped without setting an error.
    std::size_t room = kMaxSamples - m_samples;
    samples = samples.first(std::min(samples.size(), room));
    while (!samples.empty()) {
        std::size_t n = std::min(samples.size(), buffer.size() / kBytesPerSample);
        for (std::size_t i = 0; i < n; ++i) {
            float clipped = std::clamp(samples[i], -1.0f, 1.0f);
            // Scaling by 32767 keeps both ends in range: -1 becomes -32767 and 1 becomes 32767.
            auto value = static_cast<std::int16_t>(std::lrint(clipped * 32767.0f));
            auto bits = static_cast<std::uint16_t>(value);
            buffer[2 * i] = static_cast<char>(bits & 0xFF);
            buffer[2 * i + 1] = static_cast<char>(bits >> 8);
        }
        m_file.write(buffer.data(), static_cast<std::streamsize>(n * kBytesPerSample));
        m_samples += static_cast<std::uint32_t>(n);
        samples = samples.subspan(n);
    }
}

bool WavWriter::close() {
    if (!m_file.is_open()) {
        return true;
    }
    m_file.seekp(0);
    write_header();
    // Closing flushes what is still buffered and can itself fail, so the result is tested only
    // afterwards.
    m_file.close();
    // The stream's failure sticks from the first refused write on.
    return !m_file.fail();
}

}  // namespace console::detail
