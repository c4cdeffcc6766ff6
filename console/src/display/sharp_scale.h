// Sharp scaling: the picture enlarged by whole factors per axis with nearest-neighbour
// sampling, then stretched linearly to the output. Done in one pass: most output pixels copy
// one picture pixel, and only the seams between two picture pixels blend them.
#pragma once

#include "display/render.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace console::detail {

// Blend weights are in 1/256ths.
constexpr std::uint32_t kFullWeight = 256;

// For one output pixel along an axis: the picture pixel it shows and how much of the next
// picture pixel (source + 1) is blended in; next_weight is 0 everywhere but on the seams.
struct SharpTap {
    int source = 0;
    std::uint32_t next_weight = 0;
    bool operator==(const SharpTap&) const = default;
};

// The taps along one axis: the whole-factor enlargement (factor output/picture, at least 1)
// sampled linearly at the centre of each output pixel.
std::vector<SharpTap> sharp_taps(int picture_size, int output_size);

// a and b mixed, b by weight/256, each 8-bit channel rounded to nearest.
inline std::uint32_t blend_pixels(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = kFullWeight - weight;
    const std::uint32_t red_blue =
        ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8;
    const std::uint32_t green =
        ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight + 0x008000u) >> 8;
    return (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
}

// out[i] = blend_pixels(a[i], b[i], weight) for i < count.
void blend_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
                std::uint32_t* out, std::size_t count);

class SharpScaler {
public:
    // Makes the tables for a picture of that size scaled to output_width x output_height;
    // nothing is done when the sizes are those of the last call.
    void set_sizes(int picture_width, int picture_height, int output_width, int output_height);

    int output_width() const { return m_output_width; }
    int output_height() const { return m_output_height; }

    // Output rows first_row .. first_row + row_count - 1 (first_row >= 0; rows past the
    // output's end are left alone) of the picture, of the size given to set_sizes, into `out`,
    // row after row, pitch_pixels apart.
    void scale_rows(const Picture& picture, int first_row, int row_count, std::uint32_t* out,
                    std::size_t pitch_pixels);

private:
    void scale_row(const std::uint32_t* picture_row, std::uint32_t* out) const;
    // Picture row `source` scaled across, made at most once per scale_rows call.
    const std::uint32_t* scaled_picture_row(const Picture& picture, int source);

    // Output columns showing one picture pixel unblended, or a single seam column.
    struct ColumnRun {
        int source = 0;
        int count = 0;
        std::uint32_t next_weight = 0;
    };
    struct ScaledRow {
        int source = -1;
        std::vector<std::uint32_t> pixels;
    };

    int m_picture_width = 0;
    int m_picture_height = 0;
    int m_output_width = 0;
    int m_output_height = 0;
    std::vector<ColumnRun> m_column_runs;
    int m_repeat_factor = 0;  // when every picture pixel becomes that many output pixels across
    std::vector<SharpTap> m_rows;
    std::array<ScaledRow, 2> m_scaled;
};

// The picture in a width x height frame, enlarged as the window does: by whole factors
// per axis with nearest-neighbour sampling, then smoothly to the frame.
Picture scale_sharply(const Picture& picture, int width, int height);

}  // namespace console::detail
