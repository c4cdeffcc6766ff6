// Random key scripts for monkey runs: ordinary keys, extended and function keys, typed
// lines, empty polls, Esc and Ctrl+Break at random places. The same seed always gives the
// same script (std::mt19937_64 is the same on every platform).
#pragma once

#include <cstdint>
#include <string>

namespace monkey {

inline constexpr int kBreakEvery = 250;

struct ScriptOptions {
    std::uint64_t seed = 1;
    int steps = 1000;        // script lines
    bool ctrl_break = true;  // Ctrl+Break at random places, about one in kBreakEvery lines
};

// A key script in the DOSTEN_SCRIPT format.
std::string make_script(const ScriptOptions& options);

}  // namespace monkey
