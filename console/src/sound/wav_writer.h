// A WAV file of 16-bit mono PCM, written as the samples come.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace console::detail {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { (void)close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or empties) the file; false when the host refuses.
    [[nodiscard]] bool open(const std::filesystem::path& path, int sample_rate);
    bool is_open() const { return m_file.is_open(); }
    // Samples -1..1, clipped. A write the host refuses (a full disk) is told by close().
    void write(std::span<const float> samples);
    // Fills in the header's sizes and closes the file; false when a sample or the header
    // could not be written. True when no file is open.
    [[nodiscard]] bool close();

private:
    void write_header();

    std::ofstream m_file;
    int m_sample_rate = 0;
    std::uint32_t m_samples = 0;
};

}  // namespace console::detail
