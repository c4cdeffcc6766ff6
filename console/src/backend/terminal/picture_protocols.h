// Pictures in the terminal's own graphics: sixel, or the kitty graphics protocol, for
// terminals that said they have them.
#pragma once

#include <optional>
#include <string>

namespace console::detail {

struct Picture;

// Where a 4:3 picture goes in a terminal of `columns` x `rows` cells of `cell_width_px` x
// `cell_height_px`: as large as fits, centred.
struct PicturePlace {
    int top = 0;  // cells, 0-based
    int left = 0;
    int columns = 0;
    int rows = 0;
    int width_px = 0;  // the picture's size on the screen
    int height_px = 0;
};
PicturePlace place_picture(int columns, int rows, int cell_width_px, int cell_height_px);

// The picture enlarged (or reduced) to width x height pixels, each taking the colour of the
// picture's pixel under its top left corner, as one sixel image; nullopt when the picture
// has more colours than sixel's 256 registers.
std::optional<std::string> sixel_image(const Picture& picture, int width, int height);

// The picture at its own size as the kitty graphics protocol's image `id`, shown over
// `columns` x `rows` cells from the cursor, which stays where it is.
std::string kitty_image(const Picture& picture, int id, int columns, int rows);

}  // namespace console::detail
