// The state behind a Console, for the library's own core (start-up, the command
// interpreter's terminal) and for its tests and tools, which look into it and set it up.
#pragma once

#include <console/console.h>

#include "session/state.h"

namespace console::detail {

struct ConsoleAccess {
    static State& state(Console& console) { return *console.m; }
};

inline State& state_of(Console& console) { return ConsoleAccess::state(console); }

}  // namespace console::detail
