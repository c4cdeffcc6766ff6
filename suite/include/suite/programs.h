// What each program of the suite is: its command, what it is in a line and in a paragraph,
// its keys, its files and exit statuses. Written once here; the menu, --help, the manual
// pages, the desktop entries, the software-centre metadata and the README's tables are all
// made from this table.
#pragma once

#include <console/console.h>
#include <console/window_keys.h>

#include <span>
#include <string>
#include <string_view>

namespace suite {

enum class Kind {
    game,     // a game in a window: manual section 6, a desktop entry, in the menu
    tool,     // a tool in a window: section 1, a desktop entry, in the menu
    utility,  // writes one line to standard output: section 1, in the menu, no desktop entry
    menu,     // the suite's own command, the menu: section 6, a desktop entry
    helper,   // a command-line helper of another program: section 1, nothing else
};

// A key, a file or an exit status, and what it means.
struct Item {
    std::string_view term;
    std::string_view text;
};

struct Program {
    std::string_view name;          // the command, as installed
    std::string_view title;         // a few words: the desktop entry's generic name
    std::string_view summary;       // one line, at most kSummaryWidth characters
    std::string_view about;         // a paragraph, for the README and the manual page
    std::string_view arguments;     // the command line after the name ("" for none)
    std::span<const Item> options;  // the arguments' meanings
    Kind kind;
    console::Variant variant;     // the console's: rocket and tennis run on the second
    std::string_view categories;  // the desktop entry's, separated by ';'
    std::span<const Item> keys;   // empty for programs without keys
    std::span<const Item> files;  // what it reads or writes beyond the settings file
    std::span<const Item> exit_statuses;
    Item example;  // a command line and what it does
};

inline constexpr std::size_t kSummaryWidth = 60;

// The suite as a whole, for the package and the software centre; its paragraph is the
// menu's (dosten's) `about`.
inline constexpr std::string_view kSuiteName = "dosten";
inline constexpr std::string_view kSuiteSummary =
    "Ten small DOS programs: six games, a paint program, a shell";

// Every program of the suite: the ten in the menu's order, then painter-replay and dosten.
std::span<const Program> programs();

// The program of that command name, or nullptr.
const Program* find_program(std::string_view name);

// The programs the menu offers, in its order: the games, tools and utilities.
std::span<const Program> menu_programs();

// What the user types to start it: "dosten worm"; the menu is "dosten". Only the menu is on
// the search path; the programs are installed beside each other in a folder of their own.
std::string command(const Program& program);

// The suite's own name for it, which no other software takes: "dosten-worm", the menu's
// "dosten". Its manual page, desktop entry and icon are named so.
std::string suite_name(const Program& program);

// Whether the program opens a window (and so has a desktop entry and an icon).
bool has_window(const Program& program);

// Its manual page's section: 6 for games and the menu, 1 for the rest.
int manual_section(const Program& program);

// Whether the program takes `--replay FILE`, playing a replay back as DOSTEN_REPLAY does.
bool takes_replays(const Program& program);

// The keys of the window, the same in every windowed program.
std::span<const Item> window_keys();

// The same keys in the browser's page, where the screenshot is a download.
std::span<const Item> page_keys();

// What a window key does in the page: its meaning there (console/window_keys.h's row).
std::string_view page_meaning(const console::WindowKey& key);

// The files every program but painter-replay reads besides its own: the settings file, and
// for a windowed program the window as it was left.
Item settings_file();
Item window_state_file();

// The project's version, as CMake and the package give it.
std::string_view version();

}  // namespace suite
