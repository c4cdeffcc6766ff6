// The browser has no host shell: a command line that no built-in takes is a program that
// is not there, and the interpreter answers it so.
#include "dos/host_command.h"

#include <cerrno>

namespace console::detail {

HostDone run_host_command(const std::string& /*shell*/, const std::optional<OpenFolder>& /*folder*/,
                          std::string_view /*line*/, DosTerminal& /*terminal*/) {
    return HostError{ENOENT};
}

}  // namespace console::detail
