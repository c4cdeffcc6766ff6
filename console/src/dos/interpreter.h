// The command interpreter behind run_command: drives mapped to host folders, the built-in
// commands, and host commands for everything else.
#pragma once

namespace console::detail {

class DosInterpreter {
public:
    // TODO(dos)
};

}  // namespace console::detail
