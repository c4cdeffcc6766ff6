#include "state.h"

#include "backend/headless/dumper.h"
#include "dos/interpreter.h"

namespace console {

Console::Console(std::unique_ptr<detail::State> state) : m(std::move(state)) {}

Console::~Console() = default;

Variant Console::variant() const { return m->variant; }

}  // namespace console
