/*
 * Copies rectangles of pixels out of a graphics screen and combines them back into it. Saving and
 * putting share one bounds test and one pixel order, row by row from the top left, so a saved
 * block goes back without conversion. Both check everything before touching pixels, and both
 * refuse text modes.
 */
#include "display/blocks.h"

#include <algorithm>

namespace console::detail {
namespace {

bool inside(const Screen& screen, PixelPoint p) {
    return p.x >= 0 && p.y >= 0 && p.x < screen.mode().width && p.y < screen.mode().height;
}

std::uint8_t combine(std::uint8_t screen_pixel, std::uint8_t image_pixel, PutAction action,
                     std::uint8_t max_colour) {
    switch (action) {
    case PutAction::exclusive_or: return screen_pixel ^ image_pixel;
    case PutAction::inclusive_or: return screen_pixel | image_pixel;
    case PutAction::and_mask: return screen_pixel & image_pixel;
    case PutAction::copy: return image_pixel;
    // The complement also sets bits above the mode's colours, so the mask removes them: with
    // max_colour 3, pixel 1 becomes 0xFE and then 2.
    case PutAction::inverted_copy: return static_cast<std::uint8_t>(~image_pixel & max_colour);
    }
    return screen_pixel;
}

}  // namespace

std::optional<ImageBlock> save_block(const Screen& screen, PixelPoint corner1, PixelPoint corner2) {
    if (screen.mode().text || !inside(screen, corner1) || !inside(screen, corner2)) {
        return std::nullopt;
    }
    int left = static_cast<int>(std::min(corner1.x, corner2.x));
    int top = static_cast<int>(std::min(corner1.y, corner2.y));
    ImageBlock image;
    // Both corners belong to the block, hence the + 1: x from 10 to 12 gives width 3.
    image.width = static_cast<int>(std::max(corner1.x, corner2.x)) - left + 1;
    image.height = static_cast<int>(std::max(corner1.y, corner2.y)) - top + 1;
    image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
    for (int y = top; y < top + image.height; ++y) {
        for (int x = left; x < left + image.width; ++x) image.pixels.push_back(screen.pixel(x, y));
    }
    return image;
}

bool put_block(Screen& screen, PixelPoint top_left, const ImageBlock& image, PutAction action) {
    if (screen.mode().text || image.width < 1 || image.height < 1 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return false;
    }
    PixelPoint bottom_right{top_left.x + image.width - 1, top_left.y + image.height - 1};
    // With two opposite corners on the screen the whole rectangle is, and the casts to int below
    // lose nothing.
    if (!inside(screen, top_left) || !inside(screen, bottom_right)) return false;
    auto max_colour = static_cast<std::uint8_t>(screen.mode().max_colour);
    auto it = image.pixels.begin();
    for (int dy = 0; dy < image.height; ++dy) {
        for (int dx = 0; dx < image.width; ++dx, ++it) {
            int x = static_cast<int>(top_left.x) + dx;
            int y = static_cast<int>(top_left.y) + dy;
            // Keeps only the mode's colour bits: 200 under max_colour 15 becomes 8.
            auto p = static_cast<std::uint8_t>(*it & max_colour);
            screen.set_pixel_fast(x, y, combine(screen.pixel(x, y), p, action, max_colour));
        }
    }
    return true;
}

}  // namespace console::detail
