/*
 * Scales a picture as if each pixel were first repeated a whole number of times and the result
 * then stretched linearly, without ever storing that enlarged picture. set_sizes works out, for
 * each output column and row, which picture pixel it takes and how much of the next one to mix in.
 * scale_rows applies these taps across and then down, for any run of output rows, so set_sizes
 * must have been called with the size of the picture passed.
 */
#include "backend/sdl/sharp_scale.h"

#include <algorithm>
#include <cstring>

namespace console::detail {

// Two pixels over five: factor 2, enlarged 4, and q runs 0, 7, 15, 23, 30. The sources come out as
// 0, 0, 0, 1, 1, and only the middle pixel gets a weight, 128, an even mix of both.
std::vector<SharpTap> sharp_taps(int picture_size, int output_size) {
    if (picture_size <= 0 || output_size <= 0) return {};
    const std::int64_t factor = std::max(1, output_size / picture_size);
    const std::int64_t enlarged = picture_size * factor;
    const std::int64_t out = output_size;
    std::vector<SharpTap> taps(static_cast<std::size_t>(output_size));
    for (int i = 0; i < output_size; ++i) {
        // The centre of output pixel i, in enlarged pixels, is q / (2 * out) - 1/2 from the
        // centre of the first; held at the ends, rounded to 1/256.
        const std::int64_t q = std::clamp<std::int64_t>((2 * i + 1) * enlarged - out, 0, 2 * out * (enlarged - 1));
        // Adding out, half the divisor, rounds to the nearest step.
        const std::int64_t position = (q * kFullWeight + out) / (2 * out);
        const std::int64_t lower = position / kFullWeight;
        const std::int64_t upper = std::min(lower + 1, enlarged - 1);
        SharpTap& tap = taps[static_cast<std::size_t>(i)];
        tap.source = static_cast<int>(lower / factor);
        // A weight is set only where the upper neighbour lies in another picture pixel; as upper
        // stops at the last one, source + 1 then exists.
        if (upper / factor != tap.source) tap.next_weight = static_cast<std::uint32_t>(position % kFullWeight);
    }
    return taps;
}

// Unchanged sizes return at once, so this can be called before every draw.
void SharpScaler::set_sizes(int picture_width, int picture_height, int output_width, int output_height) {
    if (picture_width == m_picture_width && picture_height == m_picture_height &&
        output_width == this->output_width() && output_height == this->output_height()) {
        return;
    }
    m_picture_width = picture_width;
    m_picture_height = picture_height;
    m_columns = sharp_taps(picture_width, output_width);
    m_rows = sharp_taps(picture_height, output_height);
    m_next_row.assign(m_columns.size(), 0);
}

void SharpScaler::scale_row(const std::uint32_t* picture_row, std::uint32_t* out) const {
    for (const SharpTap& column : m_columns) {
        std::uint32_t pixel = picture_row[column.source];
        if (column.next_weight != 0) pixel = blend_pixels(pixel, picture_row[column.source + 1], column.next_weight);
        *out++ = pixel;
    }
}

// The pointer out is the place of first_row, not of the frame's top; rows past the output's end
// are left unwritten.
void SharpScaler::scale_rows(const Picture& picture, int first_row, int row_count, std::uint32_t* out,
                             std::size_t pitch_pixels) {
    const std::size_t width = m_columns.size();
    const int end = std::min(first_row + row_count, output_height());
    auto picture_row = [&](int y) { return picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width); };
    for (int y = first_row; y < end; ++y, out += pitch_pixels) {
        const SharpTap& row = m_rows[static_cast<std::size_t>(y)];
        // Most rows repeat the one above them.
        if (y > first_row && m_rows[static_cast<std::size_t>(y) - 1].source == row.source &&
            m_rows[static_cast<std::size_t>(y) - 1].next_weight == 0) {
            // The row above can be copied only if it is in this buffer and nothing was blended
            // into it.
            std::memcpy(out, out - pitch_pixels, width * sizeof(std::uint32_t));
        } else {
            scale_row(picture_row(row.source), out);
        }
        if (row.next_weight == 0) continue;
        // The single m_next_row buffer is overwritten for each blended row.
        scale_row(picture_row(row.source + 1), m_next_row.data());
        for (std::size_t x = 0; x < width; ++x) out[x] = blend_pixels(out[x], m_next_row[x], row.next_weight);
    }
}

}  // namespace console::detail
