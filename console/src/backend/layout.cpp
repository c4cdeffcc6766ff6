/*
 * Turns sizes into rectangles by arithmetic alone, keeping no state between calls. Picture layout
 * raises every side to at least one pixel, letterboxes, then derives the whole-factor size from
 * that letterbox; window fitting is independent of it.
 */
#include "backend/layout.h"

#include <algorithm>
#include <cstdint>

namespace console::detail {

namespace {

// The largest rectangle of aspect aspect_w:aspect_h inside the output, centred; a side that
// does not fill the output is rounded to the nearest pixel.
PixelRect letterbox(int output_w, int output_h, int aspect_w, int aspect_h) {
    // Cross-multiplying in 64 bits compares the two aspects exactly and without overflow: for 4:3
    // in 1920x1080, 5760 against 4320 picks full height, width (2 * 4320 + 3) / 6 = 1440 and x =
    // 240.
    const std::int64_t wide = std::int64_t{output_w} * aspect_h;
    const std::int64_t tall = std::int64_t{output_h} * aspect_w;
    PixelRect r;
    if (wide >= tall) {
        r.height = output_h;
        r.width = static_cast<int>((2 * tall + aspect_h) / (2 * aspect_h));
    } else {
        r.width = output_w;
        r.height = static_cast<int>((2 * wide + aspect_w) / (2 * aspect_w));
    }
    r.x = (output_w - r.width) / 2;
    r.y = (output_h - r.height) / 2;
    return r;
}

}  // namespace

PictureLayout layout_picture(const LayoutRequest& q) {
    const int pic_w = std::max(q.picture_width, 1);
    const int pic_h = std::max(q.picture_height, 1);
    const int out_w = std::max(q.output_width, 1);
    const int out_h = std::max(q.output_height, 1);

    const PixelRect frame =
        q.square_pixels ? letterbox(out_w, out_h, pic_w, pic_h) : letterbox(out_w, out_h, 4, 3);
    PictureLayout layout;
    // For 640x350 in a 1440x1080 frame the factors are 2 and 3, giving 1280x1050. A frame smaller
    // than the picture still gets factor 1, so the scaled size then exceeds it.
    layout.scaled_width = pic_w * std::max(1, frame.width / pic_w);
    layout.scaled_height = pic_h * std::max(1, frame.height / pic_h);
    if (q.scaling == WindowOptions::Scaling::sharp) {
        layout.frame = frame;
    } else {
        layout.frame = {(out_w - layout.scaled_width) / 2, (out_h - layout.scaled_height) / 2,
                        layout.scaled_width, layout.scaled_height};
    }
    return layout;
}

WindowSize fit_window(WindowSize asked, WindowSize room) {
    if (asked.width <= room.width && asked.height <= room.height) return asked;
    if (std::int64_t{asked.width} * 3 == std::int64_t{asked.height} * 4) {
        // Counting whole 4x3 units keeps the ratio exact: 1024x768 in a 1000x700 room gives
        // min(250, 233) units, so 932x699.
        const int units = std::max(1, std::min(room.width / 4, room.height / 3));
        return {4 * units, 3 * units};
    }
    const double scale = std::min(static_cast<double>(room.width) / asked.width,
                                  static_cast<double>(room.height) / asked.height);
    return {std::max(1, static_cast<int>(asked.width * scale)),
            std::max(1, static_cast<int>(asked.height * scale))};
}

}  // namespace console::detail
