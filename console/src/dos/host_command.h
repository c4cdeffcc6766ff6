// A command line run by the host shell, its output shown as it arrives.
#pragma once

#include "dos/interpreter.h"
#include "dos/open_folder.h"
#include "system/files.h"

#include <optional>
#include <string>
#include <string_view>

namespace console::detail {

// Runs `shell -c line` in the open folder (the child changes to its descriptor, so the
// folder's path swapped for a link meanwhile does not lead it elsewhere), with standard
// input closed and standard output and error shown on the terminal as they arrive, until
// the shell ends. Ctrl-Break (the terminal's take_break) kills the shell's process group.
// Programs the shell leaves running in the background are not waited for. A shell that cannot be
// started fails with the host's reason: ENOENT for a shell or a folder that is missing, or
// where there is no host shell at all.
HostDone run_host_command(const std::string& shell, const std::optional<OpenFolder>& folder,
                          std::string_view line, DosTerminal& terminal);

}  // namespace console::detail
