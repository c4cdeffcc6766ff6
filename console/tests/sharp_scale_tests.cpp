// Sharp scaling: whole-factor nearest-neighbour enlargement, then a linear stretch to the
// output, done in one pass with per-column and per-row taps.
#include "display/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace console::detail {

std::ostream& operator<<(std::ostream& out, const SharpTap& tap) {
    return out << "{" << tap.source << ", " << tap.next_weight << "}";
}

namespace {

constexpr std::uint32_t k = 0x000000, w = 0xFFFFFF, g = 0x808080;

TEST(SharpScale, TapsCopyAndBlendOnlyAtTheSeams) {
    struct Case {
        int picture_size, output_size;
        std::vector<SharpTap> expected;
    };
    const Case cases[] = {
        // Whole factors: every output pixel copies one picture pixel.
        {2, 4, {{0, 0}, {0, 0}, {1, 0}, {1, 0}}},
        {1, 3, {{0, 0}, {0, 0}, {0, 0}}},
        // No whole factor: a plain linear stretch, held at the ends.
        {2, 3, {{0, 0}, {0, 128}, {1, 0}}},
        // Twice to 4, then 4 to 5: one seam pixel, half and half.
        {2, 5, {{0, 0}, {0, 0}, {0, 128}, {1, 0}, {1, 0}}},
        // Three times to 6, then 6 to 7: the seam pixel sits midway.
        {2, 7, {{0, 0}, {0, 0}, {0, 0}, {0, 128}, {1, 0}, {1, 0}, {1, 0}}},
        // Twice to 6, then 6 to 7: the two seams, 165/256 and 91/256 of the way across.
        {3, 7, {{0, 0}, {0, 0}, {0, 165}, {1, 0}, {1, 91}, {2, 0}, {2, 0}}},
        // Smaller than the picture: sampled linearly between picture pixels.
        {4, 2, {{0, 128}, {2, 128}}},
        {4, 1, {{1, 128}}},
        {0, 4, {}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture_size << " to " << c.output_size);
        EXPECT_EQ(sharp_taps(c.picture_size, c.output_size), c.expected);
    }
}

// For the window's real sizes: the taps walk the picture in order, from its first pixel to
// its last when enlarging, with at most two blended output pixels per seam.
TEST(SharpScale, TapsOfTheWindowsSizesWalkThePictureInOrder) {
    const std::pair<int, int> sizes[] = {{200, 960},  {400, 960},  {350, 960},
                                         {320, 1333}, {640, 1333}, {200, 720},
                                         {640, 960},  {400, 1080}, {640, 533}};
    for (const auto& [picture_size, output_size] : sizes) {
        SCOPED_TRACE(testing::Message() << picture_size << " to " << output_size);
        const std::vector<SharpTap> taps = sharp_taps(picture_size, output_size);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(output_size));
        const bool enlarged = output_size >= picture_size;
        if (enlarged) {
            EXPECT_EQ(taps.front(), (SharpTap{0, 0}));
            EXPECT_EQ(taps.back(), (SharpTap{picture_size - 1, 0}));
        }
        int blended = 0;
        for (std::size_t i = 1; i < taps.size(); ++i) {
            const auto at = [](const SharpTap& t) {
                return t.source * static_cast<int>(kFullWeight) + static_cast<int>(t.next_weight);
            };
            EXPECT_LE(at(taps[i - 1]), at(taps[i])) << "output pixel " << i;
            EXPECT_LT(taps[i].next_weight, kFullWeight);
            if (taps[i].next_weight != 0) ++blended;
        }
        if (enlarged) {
            EXPECT_LE(blended, 2 * (picture_size - 1));
        }
    }
}

TEST(SharpScale, BlendMixesEachChannelRounded) {
    struct Case {
        std::uint32_t a, b, weight, expected;
    };
    const Case cases[] = {
        {0xFF0000, 0x0000FF, 128, 0x800080},
        {0x00FF00, 0xFF00FF, 128, 0x808080},  // no carry from one channel into the next
        {0x000000, 0xFFFFFF, 1, 0x010101},
        {0x000000, 0xFFFFFF, 255, 0xFEFEFE},
        {0xFFFFFF, 0xFFFFFF, 200, 0xFFFFFF},
        {0x102030, 0x102030, 77, 0x102030},
        {0x123456, 0xABCDEF, 0, 0x123456},
        {0xAA5500, 0x0055AA, 64, 0x80552B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.a << " " << c.b << " " << std::dec << c.weight);
        EXPECT_EQ(blend_pixels(c.a, c.b, c.weight), c.expected);
    }
}

// Rows of every length up to a few vector widths, so that both the wide path and the tail count.
TEST(SharpScale, BlendingRowsMixesEachPixelAsBlendDoes) {
    std::vector<std::uint32_t> a(19), b(19);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        b[i] = static_cast<std::uint32_t>((i + 7) * 40503u * 2654435761u) & 0xFFFFFF;
    }
    a[3] = 0xFFFFFF;
    b[3] = 0xFFFFFF;
    a[5] = 0x000000;
    b[5] = 0xFFFFFF;
    for (std::uint32_t weight : {1u, 64u, 128u, 200u, 255u}) {
        for (std::size_t count = 0; count <= a.size(); ++count) {
            SCOPED_TRACE(testing::Message() << "weight " << weight << ", " << count << " pixels");
            std::vector<std::uint32_t> out(a.size() + 1, 0xEEEEEEEE);
            blend_rows(a.data(), b.data(), weight, out.data(), count);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], blend_pixels(a[i], b[i], weight)) << "pixel " << i;
            EXPECT_EQ(out[count], 0xEEEEEEEEu) << "written past the row";
        }
    }
}

Picture scaled(const Picture& picture, int width, int height) {
    Picture out{width, height,
                std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0x123456)};
    SharpScaler scaler;
    scaler.set_sizes(picture.width, picture.height, width, height);
    scaler.scale_rows(picture, 0, height, out.pixels.data(), static_cast<std::size_t>(width));
    return out;
}

// Made in a function: GCC 12 takes a Picture brace-initialized inside a table of cases for
// uninitialized.
Picture picture_of(int width, int height, std::vector<std::uint32_t> pixels) {
    return Picture{width, height, std::move(pixels)};
}

TEST(SharpScale, TinyPicturesScaled) {
    struct Case {
        const char* name;
        Picture picture;
        int width, height;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"whole factors", picture_of(2, 2, {k, w, w, k}), 4, 2, {k, k, w, w, w, w, k, k}},
        {"stretched across", picture_of(2, 1, {k, w}), 3, 1, {k, g, w}},
        {"stretched both ways", picture_of(2, 2, {k, w, w, k}), 3, 3, {k, g, w, g, g, g, w, g, k}},
        {"twice, then one seam row", picture_of(1, 2, {k, w}), 1, 5, {k, k, g, w, w}},
        {"three times down, stretched across",
         picture_of(2, 2, {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF}),
         3,
         6,
         {0xFF0000, 0x800080, 0x0000FF, 0xFF0000, 0x800080, 0x0000FF, 0xFF0000, 0x800080, 0x0000FF,
          0x00FF00, 0x80FF80, 0xFFFFFF, 0x00FF00, 0x80FF80, 0xFFFFFF, 0x00FF00, 0x80FF80,
          0xFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scaled(c.picture, c.width, c.height).pixels, c.expected);
    }
}

// A picture whose every pixel differs from its neighbours in every channel.
Picture patterned(int width, int height) {
    Picture picture{width, height,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return picture;
}

TEST(SharpScale, BandsOfRowsMakeTheWholeOutput) {
    const Picture picture = patterned(5, 3);
    constexpr int kWidth = 12, kHeight = 11, kPitch = 14;
    const Picture whole = scaled(picture, kWidth, kHeight);
    for (int band_rows : {1, 2, 4, 5, 11}) {
        SCOPED_TRACE(testing::Message() << band_rows << " rows a band");
        SharpScaler scaler;
        scaler.set_sizes(picture.width, picture.height, kWidth, kHeight);
        std::vector<std::uint32_t> band(static_cast<std::size_t>(kPitch * band_rows));
        for (int y = 0; y < kHeight; y += band_rows) {
            constexpr std::uint32_t kUntouched = 0xABCDEF;
            std::fill(band.begin(), band.end(), kUntouched);
            scaler.scale_rows(picture, y, band_rows, band.data(), kPitch);
            for (int row = 0; row < band_rows; ++row) {
                const auto* got = band.data() + row * kPitch;
                if (y + row >= kHeight) {
                    EXPECT_EQ(got[0], kUntouched) << "a row past the output's end was written";
                    continue;
                }
                const auto* want = whole.pixels.data() + (y + row) * kWidth;
                EXPECT_TRUE(std::equal(want, want + kWidth, got)) << "output row " << y + row;
                EXPECT_EQ(got[kWidth], kUntouched) << "the pitch's padding was written";
            }
        }
    }
}

// The reference: the whole-factor enlargement made explicitly, then sampled linearly at
// each output pixel's centre, in floating point.
std::uint32_t reference_pixel(const Picture& picture, int width, int height, int x, int y) {
    const int fx = std::max(1, width / picture.width), fy = std::max(1, height / picture.height);
    const int big_w = picture.width * fx, big_h = picture.height * fy;
    auto big = [&](int bx, int by) {
        return picture.pixels[static_cast<std::size_t>((by / fy) * picture.width + bx / fx)];
    };
    const double u = std::clamp((x + 0.5) * big_w / width - 0.5, 0.0, big_w - 1.0);
    const double v = std::clamp((y + 0.5) * big_h / height - 0.5, 0.0, big_h - 1.0);
    const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
    const int x1 = std::min(x0 + 1, big_w - 1), y1 = std::min(y0 + 1, big_h - 1);
    const double au = u - x0, av = v - y0;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        auto c = [&](std::uint32_t p) { return static_cast<double>((p >> shift) & 0xFF); };
        const double top = c(big(x0, y0)) * (1 - au) + c(big(x1, y0)) * au;
        const double bottom = c(big(x0, y1)) * (1 - au) + c(big(x1, y1)) * au;
        out |= static_cast<std::uint32_t>(std::lround(top * (1 - av) + bottom * av)) << shift;
    }
    return out;
}

TEST(SharpScale, WindowSizesMatchTheEnlargementStretchedLinearly) {
    struct Case {
        int picture_width, picture_height, width, height;
    };
    const Case cases[] = {{640, 400, 1280, 960}, {320, 200, 1280, 960},  {320, 200, 960, 720},
                          {640, 350, 640, 480},  {320, 200, 1333, 1000}, {640, 350, 960, 720},
                          {640, 200, 533, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture_width << "x" << c.picture_height << " to "
                                        << c.width << "x" << c.height);
        const Picture picture = patterned(c.picture_width, c.picture_height);
        const Picture got = scaled(picture, c.width, c.height);
        int worst = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t a = got.pixels[static_cast<std::size_t>(y * c.width + x)];
                const std::uint32_t b = reference_pixel(picture, c.width, c.height, x, y);
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                           static_cast<int>((b >> shift) & 0xFF));
                    worst = std::max(worst, d);
                }
            }
        }
        // Weights in 1/256ths and blending across, then down, in 8 bits: a step off at most.
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
}  // namespace console::detail
