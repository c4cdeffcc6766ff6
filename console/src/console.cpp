/*
 * Ties a Console to the state it owns: destroying the Console destroys the State.
 */
#include "state.h"

#include "backend/headless/dumper.h"
#include "dos/interpreter.h"

namespace console {

namespace detail {

State::State(Variant variant_, SettingsMap settings_, std::string program_name_)
    : variant(variant_),
      settings(std::move(settings_)),
      program_name(std::move(program_name_)),
      screen(variant_) {}

// The body runs before the members are destroyed, so shutdown still finds them all.
State::~State() { host.shutdown(); }

}  // namespace detail

Console::Console(std::unique_ptr<detail::State> state) : m(std::move(state)) {}

Console::~Console() = default;

Variant Console::variant() const { return m->variant; }

}  // namespace console
