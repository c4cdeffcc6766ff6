// A build without the terminal backend (the page's) has no terminal to run in.
#include "backend/backend.h"

namespace console::detail {

bool terminal_at_hand() { return false; }

std::unique_ptr<Backend> make_terminal_backend(const TerminalOptions&, std::string& error) {
    error = "the page has no terminal";
    return nullptr;
}

}  // namespace console::detail
