// Image blocks: saving a screen rectangle and putting it back with one of five actions.
#pragma once

#include "display/rounding.h"
#include "display/screen.h"

#include <console/console.h>

#include <optional>

namespace console::detail {

// The rectangle between the corners (in either order); nullopt unless it lies wholly on
// the screen.
std::optional<ImageBlock> save_block(const Screen& screen, PixelPoint corner1, PixelPoint corner2);

// Combines each image pixel with the screen pixel under it, the image's top-left pixel at
// top_left. False, drawing nothing, unless the whole image lies on the screen and is well
// formed (a size of at least 1x1 and one colour per pixel).
bool put_block(Screen& screen, PixelPoint top_left, const ImageBlock& image, PutAction action);

}  // namespace console::detail
