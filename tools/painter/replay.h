// A picture file of the paint editor drawn again and written as a PNG: painter-replay's
// work, and the browser page's download of a picture as PNG.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace painter {

// Draws the picture file read from the stream, each line as it is read, on a headless
// 640x200 two-colour screen and writes the picture to `png` as Console::write_png does
// (whole or not at all): the 640x200 pixels as they are, or with
// `monitor_aspect` as a 4:3 monitor showed them, 640x480. The status: 0 done; 1 the PNG
// cannot be written; 2 a malformed picture file, read no further than its first fault; with
// the reason in `error` ("line 3: ..." for a fault).
int replay_to_png(std::istream& picture, const std::filesystem::path& png, bool monitor_aspect,
                  std::string& error);

}  // namespace painter
