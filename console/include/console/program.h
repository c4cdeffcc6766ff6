// Opening the console for a program and running it to its end.
#pragma once

#include <console/console.h>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace console {

using ProgramFn = std::function<void(Console&)>;

// A key, or a few, and what it does: a line of the key overlay (Ctrl+F1 in the window).
struct KeyHelp {
    std::string_view keys;     // "Left, Right"
    std::string_view meaning;  // "move the gun"
};

struct ProgramInfo {
    std::string_view name;  // as the user starts it: "crosszero", "lister", ...
    Variant variant;
    // What the key overlay lists: the program's own keys, then the window's.
    std::span<const KeyHelp> keys = {};
    std::span<const KeyHelp> window_keys = {};
};

// Settings by name (DOSTEN_VIDEO, DOSTEN_SCRIPT, ...), as in the environment or the
// settings file. A missing name takes its default.
using SettingsMap = std::map<std::string, std::string, std::less<>>;

// Reads the settings from the environment over $XDG_CONFIG_HOME/dosten/dosten.conf.
// A malformed file prints one line naming it, after the program's name, on standard error:
// nullopt.
[[nodiscard]] std::optional<SettingsMap> settings_from_environment(std::string_view program_name);

// Runs the program on a console opened with the settings and returns its exit status:
// 0 after end_program, the error number after a fatal run-time error, 2 when the settings
// or the key script are malformed, 1 when no display can be opened.
int run_program(const ProgramInfo& info, ProgramFn program, const SettingsMap& settings);

// The usual main(): run_program with settings_from_environment(). A bad setting is named
// with the settings file's line where it was set, and the program does not start (2).
int run_main(const ProgramInfo& info, ProgramFn program);

// Writes the documented settings file (every setting commented out at its default) where
// settings_from_environment reads it, unless one is there; says what it did on standard
// output. 0, or 1 (with the reason on standard error) when it cannot be written.
int write_settings_file();

}  // namespace console
