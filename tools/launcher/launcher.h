// The dosten launcher: a text-mode menu of the suite's programs. run() shows the menu and
// ends with the user's choice in the menu's state; main() runs the chosen program and
// shows the menu again, until Esc.
#pragma once

#include <console/console.h>
#include <console/program.h>
#include <dosten/outcome.h>
#include <suite/programs.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace launcher {

using Entry = suite::Program;

// The programs of the suite, in the menu's order.
std::span<const Entry> entries();

// Whether the program writes one line to standard output and opens no window: the menu
// shows that line.
bool prints_a_line(const Entry& entry);

// What the menu shows beside the programs and what it left for main().
struct MenuState {
    std::size_t selected = 0;  // index into entries()
    std::string status;        // the line under the menu: the last program's result
    bool run_chosen = false;   // Enter: run entries()[selected]; Esc leaves it false
};

// Shows the menu as `state` has it and leaves the choice there.
void run(console::Console& c, MenuState& state);

// The programs sit in one folder: the launcher's own in the build (build/bin); installed,
// LIBEXECDIR/dosten beside the launcher's bin/.
std::filesystem::path program_folder();

// dosten NAME [ARGS]: runs the program `argv[0]` of the folder in this process's place, with
// the arguments after it. Returns only when it cannot be started: 1, with the reason on
// standard error.
int run_in_place(const std::filesystem::path& folder, char** argv);

// How a program ran: its exit status and, for a program that prints a line, that line (its
// first).
struct Ran {
    int status;
    std::string output;
};

// Runs the program in the folder and waits for it; fails with the reason when it could not
// be started.
dosten::Outcome<Ran> run_and_wait(const std::filesystem::path& folder, const Entry& entry);

// Whether the console runs without a window with these settings (DOSTEN_VIDEO=headless, or
// a key script with DOSTEN_VIDEO unset). A headless menu only names its choice: running
// the program would hand it the same key script, and the menu after it would choose again.
bool runs_headless(const console::SettingsMap& settings);

// The status line after a program ran.
std::string status_after(const Entry& entry, const dosten::Outcome<Ran>& ran);

}  // namespace launcher
