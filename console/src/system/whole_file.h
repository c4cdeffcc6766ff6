// Writing a file whole or not at all: the new contents fill a private temporary file beside
// the old one, which is renamed over it only once complete. A temporary file's name tells
// which process made it, so that one left behind by a process that was killed is known.
#pragma once

#include "system/files.h"

#include <dosten/outcome.h>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace console::detail {

// A new name for a temporary file of this process: hidden (a dot name), never the same
// twice, and naming its maker.
std::string temporary_name();
// True for a temporary_name whose maker is gone: ended on this machine since, or before
// its last start. One made on another machine, or in another process namespace, is never
// taken for abandoned.
bool abandoned_temporary(std::string_view name);

// Replaces the entry `name` of the open folder `folder` with a file written whole: `fill`
// writes the contents into a new file beside it, readable by its owner alone while it
// fills (0600), which takes `mode` and is renamed over the entry once it is complete and
// closed. An entry another program holds locked (WriteRule::lock) is not replaced
// (EWOULDBLOCK). A failure (of `fill` or of the replacing) carries the errno of what
// failed, with the old entry as it was and nothing of the new file left.
HostDone replace_whole(int folder, const std::string& name, mode_t mode,
                       const std::function<HostDone(int fd)>& fill);

// The same for a path: a link is followed to the file it names, which keeps its
// permissions (a new file has 0666 less the umask). A file there that is not a plain file
// or is read-only is refused and left alone. Fails naming the file and the reason.
dosten::Done replace_file(const std::filesystem::path& path,
                          const std::function<HostDone(int fd)>& fill);

}  // namespace console::detail
