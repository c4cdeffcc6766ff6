// Reading a PNG file back as RGB pixels, for tests that check what a program wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace test_support {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row
    // 0xRRGGBB
    std::uint32_t at(int x, int y) const {
        const auto i = static_cast<std::size_t>((y * width + x) * 3);
        return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

// Nothing when the file cannot be read or is no PNG.
std::optional<PngImage> read_png(const std::filesystem::path& path);

}  // namespace test_support
