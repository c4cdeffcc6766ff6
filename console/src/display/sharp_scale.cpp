/*
 * Scales a Picture to another size so that picture pixels stay crisp and only the seams between
 * them are blended. sharp_taps works out, for one axis, which picture pixel each output pixel
 * shows and how much of the next one is mixed in. SharpScaler keeps those tables between calls:
 * set_sizes must run first, then scale_rows scales the needed picture rows across into two cached
 * slots and copies or blends them downwards. Because scale_rows overwrites those slots, one scaler
 * must not serve two calls at the same time.
 */
#include "display/sharp_scale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace console::detail {

// Works in integers throughout. For 2 picture pixels on 5 output pixels the factor is 2 and the
// enlarged size 4; the positions come out as 0, 179, 384, 589 and 768 in 1/256ths, giving sources
// 0, 0, 0, 1, 1 with a weight of 128 on the middle pixel only.
std::vector<SharpTap> sharp_taps(int picture_size, int output_size) {
    if (picture_size <= 0 || output_size <= 0) return {};
    const std::int64_t factor = std::max(1, output_size / picture_size);
    const std::int64_t enlarged = picture_size * factor;
    const std::int64_t out = output_size;
    std::vector<SharpTap> taps(static_cast<std::size_t>(output_size));
    for (int i = 0; i < output_size; ++i) {
        // The centre of output pixel i, in enlarged pixels, is q / (2 * out) - 1/2 from the
        // centre of the first; held at the ends, rounded to 1/256.
        const std::int64_t q =
            std::clamp<std::int64_t>((2 * i + 1) * enlarged - out, 0, 2 * out * (enlarged - 1));
        // Adding out, half of the divisor, rounds to nearest instead of down.
        const std::int64_t position = (q * kFullWeight + out) / (2 * out);
        const std::int64_t lower = position / kFullWeight;
        // Held at the last enlarged pixel, so a non-zero weight is never given to the last picture
        // pixel. Code that reads source + 1 relies on this.
        const std::int64_t upper = std::min(lower + 1, enlarged - 1);
        SharpTap& tap = taps[static_cast<std::size_t>(i)];
        tap.source = static_cast<int>(lower / factor);
        // Two enlarged pixels cut from the same picture pixel have the same colour, so no blend is
        // needed and the weight stays 0.
        if (upper / factor != tap.source)
            tap.next_weight = static_cast<std::uint32_t>(position % kFullWeight);
    }
    return taps;
}

void blend_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
                std::uint32_t* out, std::size_t count) {
    std::size_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane: c * 256 + 128 still fits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(kFullWeight - weight));
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i half = _mm_set1_epi16(0x80);
    auto mix = [&](__m128i pa, __m128i pb) {
        const __m128i sum = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(pa, keep), _mm_mullo_epi16(pb, take)), half);
        // The shift must be the logical one: sums reach 65408, which a signed 16-bit lane would
        // take as negative.
        return _mm_srli_epi16(sum, 8);
    };
    for (; x + 4 <= count; x += 4) {
        // Unaligned loads, since a and b may start at an arbitrary pixel.
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i low = mix(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
        // The unused top byte comes out as a blend of the inputs' top bytes: keep it clear.
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0xFFFFFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), mixed);
    }
#endif
    // Finishes the last 0 to 3 pixels after the vector loop, or does the whole row where SSE2 is
    // not available. Both paths round alike, so a pixel's result does not depend on its column.
    for (; x < count; ++x) out[x] = blend_pixels(a[x], b[x], weight);
}

namespace {

// With the factor fixed at compile time the inner loop has a constant length; for factor 2, in[3]
// goes to out[6] and out[7].
template <int kFactor>
void repeat_pixels(const std::uint32_t* in, int count, std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < kFactor; ++j) out[kFactor * i + j] = in[i];
    }
}

}  // namespace

void SharpScaler::set_sizes(int picture_width, int picture_height, int output_width,
                            int output_height) {
    if (picture_width == m_picture_width && picture_height == m_picture_height &&
        output_width == m_output_width && output_height == m_output_height) {
        return;
    }
    m_picture_width = picture_width;
    m_picture_height = picture_height;
    m_output_width = std::max(output_width, 0);
    m_output_height = std::max(output_height, 0);
    // Neighbouring columns that copy the same picture pixel are merged into one run, while each
    // seam column stays a run of its own. Scaling 2 to 5 gives three runs: source 0 twice, the
    // seam at weight 128, source 1 twice.
    m_column_runs.clear();
    for (const SharpTap& column : sharp_taps(picture_width, output_width)) {
        ColumnRun* last = m_column_runs.empty() ? nullptr : &m_column_runs.back();
        if (last && column.next_weight == 0 && last->next_weight == 0 &&
            last->source == column.source) {
            ++last->count;
        } else {
            m_column_runs.push_back({column.source, 1, column.next_weight});
        }
    }
    // On an exact multiple the taps have no seams, so plain repetition gives the same row. 320 to
    // 1280 gives 4; 320 to 1000 leaves a remainder and gives 0, which selects the runs. The max
    // avoids dividing by zero for an empty picture.
    m_repeat_factor = m_output_width % std::max(picture_width, 1) == 0
                          ? m_output_width / std::max(picture_width, 1)
                          : 0;
    m_rows = sharp_taps(picture_height, output_height);
    // Sized here so that scale_row can write a full output row without checking.
    for (ScaledRow& slot : m_scaled)
        slot.pixels.assign(static_cast<std::size_t>(m_output_width), 0);
}

void SharpScaler::scale_row(const std::uint32_t* picture_row, std::uint32_t* out) const {
    // The 4:3 frame at 1280 (or 960, 640) pixels across enlarges 320 and 640 pixels wide
    // pictures by whole factors, with no seams.
    switch (m_repeat_factor) {
    case 1:
        std::memcpy(out, picture_row,
                    static_cast<std::size_t>(m_picture_width) * sizeof(std::uint32_t));
        return;
    case 2: repeat_pixels<2>(picture_row, m_picture_width, out); return;
    case 3: repeat_pixels<3>(picture_row, m_picture_width, out); return;
    case 4: repeat_pixels<4>(picture_row, m_picture_width, out); return;
    default: break;
    }
    for (const ColumnRun& run : m_column_runs) {
        const std::uint32_t pixel = picture_row[run.source];
        if (run.next_weight != 0) {
            *out++ = blend_pixels(pixel, picture_row[run.source + 1], run.next_weight);
        } else {
            // fill_n returns the position after the run, which is where the next run starts.
            out = std::fill_n(out, run.count, pixel);
        }
    }
}

const std::uint32_t* SharpScaler::scaled_picture_row(const Picture& picture, int source) {
    // Rows source and source + 1 are wanted together: they take different slots.
    ScaledRow& slot = m_scaled[static_cast<std::size_t>(source % 2)];
    // Several output rows usually share a picture row, so it is scaled across once and then
    // reused. The returned pointer holds until another source of the same parity takes the slot.
    if (slot.source != source) {
        scale_row(picture.pixels.data() +
                      static_cast<std::size_t>(source) * static_cast<std::size_t>(picture.width),
                  slot.pixels.data());
        slot.source = source;
    }
    return slot.pixels.data();
}

void SharpScaler::scale_rows(const Picture& picture, int first_row, int row_count,
                             std::uint32_t* out, std::size_t pitch_pixels) {
    const std::size_t width = static_cast<std::size_t>(m_output_width);
    // The picture's pixels may have changed since the last call even if its size has not, so no
    // cached row may be carried over.
    for (ScaledRow& slot : m_scaled) slot.source = -1;
    const int end = std::min(first_row + row_count, output_height());
    for (int y = first_row; y < end; ++y, out += pitch_pixels) {
        const SharpTap& row = m_rows[static_cast<std::size_t>(y)];
        const std::uint32_t* upper = scaled_picture_row(picture, row.source);
        // Besides saving work, this keeps the last picture row from asking for a row past the end.
        if (row.next_weight == 0) {
            std::memcpy(out, upper, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* lower = scaled_picture_row(picture, row.source + 1);
        blend_rows(upper, lower, row.next_weight, out, width);
    }
}

// One-off form with its own scaler. Only the size and pixels are carried over; the result has no
// text, characters or key guide.
Picture scale_sharply(const Picture& picture, int width, int height) {
    Picture out{width, height,
                std::vector<std::uint32_t>(static_cast<std::size_t>(width) *
                                           static_cast<std::size_t>(height))};
    SharpScaler scaler;
    scaler.set_sizes(picture.width, picture.height, width, height);
    scaler.scale_rows(picture, 0, height, out.pixels.data(), static_cast<std::size_t>(width));
    return out;
}

}  // namespace console::detail
