// The browser has no host shell: a command line that no built-in takes is answered as the
// DOS command interpreter answers a program it cannot find.
#include "dos/host_command.h"

namespace console::detail {

void run_host_command(const std::string& /*shell*/, const std::optional<OpenFolder>& /*folder*/,
                      std::string_view /*line*/, DosTerminal& terminal) {
    terminal.write("Bad command or file name\n");
}

}  // namespace console::detail
