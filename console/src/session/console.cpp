/*
 * Defines how State and Console are built and destroyed where State is a complete type, as
 * deleting it through a unique_ptr needs; Console takes over the State it is given.
 */
#include "session/state.h"

#include "dos/interpreter.h"
#include "scripted/dumper.h"

namespace console {

namespace detail {

State::State(Variant variant, SettingsMap settings, std::string program_name)
    : variant(variant),
      settings(std::move(settings)),
      program_name(std::move(program_name)),
      screen(variant) {}

State::~State() = default;

}  // namespace detail

Console::Console(std::unique_ptr<detail::State> state) : m(std::move(state)) {}

Console::~Console() = default;

Variant Console::variant() const { return m->variant; }

}  // namespace console
