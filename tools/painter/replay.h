// A picture file of the paint editor drawn again and written as a PNG: painter-replay's
// work, and the browser page's download of a picture as PNG.
#pragma once

#include <dosten/outcome.h>

#include <filesystem>
#include <iosfwd>
#include <string>

namespace painter {

// Why a replay wrote no PNG: the exit status that says so (1 a file cannot be read or
// written, or the replay was stopped; 2 bad arguments or a malformed picture file) and the
// reason.
struct ReplayFailure {
    int status;
    std::string message;
};
using ReplayDone = dosten::Outcome<void, ReplayFailure>;

// Draws the picture file read from the stream, each line as it is read, on a headless
// 640x200 two-colour screen and writes the picture to `png` as Console::write_png does
// (whole or not at all): the 640x200 pixels as they are, or with
// `monitor_aspect` as a 4:3 monitor showed them, 640x480. Fails with status 1 when the PNG
// cannot be written or the replay is stopped before the picture's end, 2 for a malformed
// picture file, read no further than its first fault ("line 3: ..."), or the status of a
// run that ended otherwise (with no reason of its own).
ReplayDone replay_to_png(std::istream& picture, const std::filesystem::path& png,
                         bool monitor_aspect);

}  // namespace painter
