// A build without the terminal backend (the page's) has no terminal to run in.
#include "backend/backend.h"

namespace console::detail {

bool terminal_at_hand() { return false; }

dosten::Outcome<std::unique_ptr<Backend>> make_terminal_backend(const TerminalOptions&) {
    return dosten::Failure{"the page has no terminal"};
}

}  // namespace console::detail
