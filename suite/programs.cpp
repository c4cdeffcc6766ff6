/*
 * Holds the suite's programs as one table built at compile time, and answers questions about its
 * rows. The key, file, option and exit lists come first because the rows of kPrograms hold spans
 * over them; all of it has static storage, so the views and pointers handed out stay good for the
 * whole run. Most answers follow from a row's kind: its command, its names, its manual section,
 * whether it has a window. The order of the rows matters too, since the menu is a prefix of the
 * table, and static_asserts stop the build when that or the summary width is broken.
 */
#include <suite/programs.h>

#include <suite/version.h>

#include <console/window_keys.h>

#include <array>

namespace suite {

namespace {

using console::Variant;

// What a program with a window may end with.
constexpr auto kWindowExits = std::to_array<Item>({
    {"0", "the program ended (also after Ctrl+Break or when the window was closed)"},
    {"1", "no window could be opened"},
    {"2", "a setting or the key script is malformed (named on standard error), or a bad argument"},
    {"other",
     "the error number of a run-time error, after its report on the screen (in a window it stays until a key)"},
});

// For the two utilities, dosver and pctype. There is no 1 here, which in kWindowExits means that
// no window could be opened.
constexpr auto kLineExits = std::to_array<Item>({
    {"0", "the line was written"},
    {"2", "a setting is malformed (named on standard error), or a bad argument"},
    {"101", "standard output could not be written (the disk-write error)"},
});

// A picture file that cannot be read gives 1, while one that is read but malformed gives 2
// together with bad arguments.
constexpr auto kReplayExits = std::to_array<Item>({
    {"0", "the PNG was written"},
    {"1",
     "the picture file could not be read or the PNG not written (the reason on standard "
     "error; an OUT.png already there is kept as it was)"},
    {"2", "bad arguments, or a malformed picture file (named with its line)"},
});

// The programs a replay can bring back (not lister, which acts on the host's files) take
// one, as DOSTEN_REPLAY does.
constexpr std::string_view kPlayBackArguments = "[--replay FILE]";
// The address of this array is itself a mark: takes_replays compares a row's options with it. A
// row that takes --replay must name this very array, as a copy with the same text would not count.
constexpr auto kPlayBackOptions = std::to_array<Item>({
    {"--replay FILE",
     "plays a replay back (one that DOSTEN_RECORD wrote, or a save): at the recorded pace, "
     "until a key takes over"},
});

// On the board of three by three, 1 is the top left cell, 5 the middle one and 9 the bottom right.
constexpr auto kCrosszeroKeys = std::to_array<Item>({
    {"any key", "goes on from the title and the credits, and leaves after the end"},
    {"1 to 9, Enter", "puts the player's mark in that cell, counted from the top left"},
});

constexpr auto kRocketKeys = std::to_array<Item>({
    {"Space", "goes on from each title screen"},
    {"digits, Enter",
     "the start distance of the rocket in metres, then the launch angle in degrees"},
    {"y, n", "another shot, or the end, at \"Repeat(y/n)?\""},
});

// The remark in brackets is the short form; the row's about text says how often the question comes
// back before a new game starts.
constexpr auto kTennisKeys = std::to_array<Item>({
    {"any key", "goes on from the title"},
    {"u, d", "move the bat up, down"},
    {"n, Enter", "ends, at \"like to play again?\" (any other answer asks again)"},
});

// The four diagonal keys and the keypad digits pair up in the order written: Home is 7, End 1,
// PgUp 9, PgDn 3. Keep both lists in step when one changes.
constexpr auto kPainterKeys = std::to_array<Item>({
    {"a name, Enter", "the picture file's name, up to 8 characters (NAME.pcx)"},
    {"cursor keys", "step the pen up, down, left, right"},
    {"Home, End, PgUp, PgDn", "step the pen diagonally (the keypad's 7, 1, 9, 3)"},
    {"Space", "lowers the pen: every step draws"},
    {"minus", "lifts the pen: steps only move"},
    {"Enter", "writes the picture file and leaves"},
});

constexpr auto kRouletteKeys = std::to_array<Item>({
    {"any key", "goes on from the title"},
    {"1 to 6, Enter", "the chamber the player names"},
    {"Esc", "leaves at the end (any other key plays again)"},
});

// Esc works at any moment here, unlike in kRouletteKeys, where it counts at the end of a game.
constexpr auto kLevelsKeys = std::to_array<Item>({
    {"any key", "goes on from the title"},
    {"Left, Right", "move the gun"},
    {"Space", "fires"},
    {"Esc", "leaves at once"},
    {"y, n", "a new game, or the end, at \"Play again(y/n)?\""},
});

constexpr auto kListerKeys = std::to_array<Item>({
    {"h", "the help screen"},
    {"r", "runs a typed command line"},
    {"v", "the DOS version"},
    {"c", "copies all files between A: and C:"},
    {"d", "deletes all files of the current folder"},
    {"e", "to the root folder"},
    {"p", "changes the drive"},
    {"s", "the system information screen"},
    {"Space", "leaves each screen"},
    {"Esc", "leaves the program"},
});

// Ctrl+Break is listed because it is this game's way to leave; kWindowExits gives such an end the
// status 0.
constexpr auto kWormKeys = std::to_array<Item>({
    {"Space", "goes on from the title and after each crash"},
    {"F9, F10", "the left player's worm turns 45 degrees left, right"},
    {"+, -", "the right player's worm turns 45 degrees left, right"},
    {"Ctrl+Break", "leaves"},
});

constexpr auto kMenuKeys = std::to_array<Item>({
    {"Up, Down, Home, End", "choose a program"},
    {"Enter", "runs it; the menu comes back when it ends"},
    {"Esc", "leaves"},
});

constexpr auto kPainterFiles = std::to_array<Item>({
    {"NAME.pcx",
     "the picture, written in the folder the editor was started from: a text file of "
     "graphics path commands with CR LF line ends (not a PCX image); painter-replay "
     "draws it. While one painter has it open another cannot open it (error 70, "
     "Permission denied)"},
});

// The drives fall into three groups by their default: A and B get folders of their own, C is the
// host's root, and D to F do not exist until a variable names a folder for them.
constexpr auto kListerFiles = std::to_array<Item>({
    {"A:, B:",
     "folders under $XDG_DATA_HOME/dosten (a and b), made when first used; "
     "DOSTEN_DRIVE_A and DOSTEN_DRIVE_B choose others"},
    {"C:",
     "the host's root folder, with the start folder as its current directory "
     "(DOSTEN_DRIVE_C chooses another)"},
    {"D: to F:", "none, unless DOSTEN_DRIVE_D to DOSTEN_DRIVE_F name host folders"},
});

// This is the file that kPainterFiles describes from the writing side, so a change of its name or
// format touches both entries.
constexpr auto kReplayFiles = std::to_array<Item>({
    {"NAME.pcx", "a picture file of painter, as it writes it"},
});

constexpr Item kSettingsFile = {
    "$XDG_CONFIG_HOME/dosten/dosten.conf",
    "the settings file of every program (by default ~/.config/dosten/dosten.conf), one NAME=VALUE "
    "a line; the environment wins over it; dosten --config writes it"};

// The weakest of the three sources: a volume kept here gives way to one in the settings file, and
// that one to DOSTEN_VOLUME=20 in the environment.
constexpr Item kWindowStateFile = {
    "$XDG_STATE_HOME/dosten/window",
    "the window as it was left: its size, full screen and the volume (by default "
    "~/.local/state/dosten/window), taken at the next start; the settings and the environment "
    "win over it"};

// The terms are the alternatives of the arguments text in dosten's row, so an option added here
// has to be added there as well.
constexpr auto kMenuOptions = std::to_array<Item>({
    {"NAME [ARGS]",
     "runs the program NAME of the suite with its arguments, without the menu (--list names them)"},
    {"--list", "lists the programs of the menu and their descriptions on standard output"},
    {"--config",
     "writes the settings file with every setting commented out at its default, "
     "unless there is one"},
});

// The aspect option may be left out and the two files may not, as the brackets in the row's
// arguments show. With it the width stays 640 and the height grows from 200 to 480, a factor of
// 2.4.
constexpr auto kReplayArguments = std::to_array<Item>({
    {"--aspect 4:3",
     "the picture as a monitor showed it, 640x480, scaled as the window scales; "
     "without it the 640x200 pixels as they are"},
    {"FILE", "the picture file to draw"},
    {"OUT.png", "where the PNG goes, black and white"},
});

// clang-format off
constexpr auto kPrograms = std::to_array<Program>({
    {"crosszero", "Noughts and crosses", "Cross-and-zero for two players at one keyboard",
     "Cross-and-zero (noughts and crosses) for two players at one keyboard, on a board of text "
     "characters with the figures drawn in graphics.",
     kPlayBackArguments, kPlayBackOptions, Kind::game, Variant::one, "Game;BoardGame;", kCrosszeroKeys, {}, kWindowExits,
     {"dosten crosszero", "plays a game in a window"}},
    {"rocket", "Artillery game", "Rocket shooting: start distance, launch angle, the chase",
     "Rocket shooting: the start distance of a rocket and the launch angle of a flying apparatus, "
     "then the flight and the chase; +50 a hit, -50 a miss, the finale at 500. The last screen "
     "stays three seconds after the end, or until a key.",
     kPlayBackArguments, kPlayBackOptions, Kind::game, Variant::two, "Game;ArcadeGame;", kRocketKeys, {}, kWindowExits,
     {"DOSTEN_PACE=2 dosten rocket", "plays with every pause halved"}},
    {"tennis", "Wall tennis", "Wall tennis for one player: the bat moves with u and d",
     "Wall tennis for one player; every fifth return speeds the ball up. After a miss the game "
     "asks \"like to play again?\" until the answer is n: after any other answer it asks again, "
     "once for every 5 pixels from the ball's last height down to row 190, and "
     "then a new game starts. The last screen stays three seconds after the end, or until a key.",
     kPlayBackArguments, kPlayBackOptions, Kind::game, Variant::two, "Game;SportsGame;", kTennisKeys, {}, kWindowExits,
     {"DOSTEN_SCALE=integer dosten tennis", "plays with square, whole-factor pixels"}},
    {"painter", "Line-drawing editor", "Line drawing with the cursor keys, kept as a picture file",
     "A keyboard-only line-drawing editor on the 640x200 screen; the drawing is kept as a text "
     "file of path commands, NAME.pcx, in the current folder.",
     kPlayBackArguments, kPlayBackOptions, Kind::tool, Variant::one, "Graphics;2DGraphics;", kPainterKeys, kPainterFiles, kWindowExits,
     {"cd ~/Pictures && dosten painter", "draws, and leaves the picture file in ~/Pictures"}},
    {"roulette", "Russian roulette", "Russian roulette for two players with a six-chamber drum",
     "Russian roulette for two players with a six-chamber drum spun anew each turn (Russian texts).",
     kPlayBackArguments, kPlayBackOptions, Kind::game, Variant::one, "Game;", kRouletteKeys, {}, kWindowExits,
     {"DOSTEN_FULLSCREEN=1 dosten roulette", "plays in full screen"}},
    {"levels", "Shooting gallery", "Shooting gallery through levels: the gun moves on the arrows",
     "A shooting gallery through levels: 30 hits finish a level, 90 shots a life, 3 lives, won "
     "at 980 points.",
     kPlayBackArguments, kPlayBackOptions, Kind::game, Variant::one, "Game;ArcadeGame;", kLevelsKeys, {}, kWindowExits,
     {"DOSTEN_VOLUME=20 dosten levels", "plays quietly"}},
    {"lister", "Directory shell", "Listovarix, a menu shell over DOS: list, copy, delete, run",
     "Listovarix, a menu shell over DOS: the listing of the current folder, copying, deleting, "
     "running a command, changing drive, the DOS version and the system information. The one "
     "program without a title screen.",
     "", {}, Kind::tool, Variant::one, "System;FileTools;FileManager;", kListerKeys, kListerFiles, kWindowExits,
     {"DOSTEN_DRIVE_D=~/games dosten lister", "a shell with the folder ~/games as drive D:"}},
    {"worm", "Two-player worm game", "Two worms for two players: every crash counts against you",
     "Two worms on the text screen, steered by two players; every crash is a point against its "
     "player, 30 points lose (Russian texts).",
     kPlayBackArguments, kPlayBackOptions, Kind::game, Variant::one, "Game;ArcadeGame;", kWormKeys, {}, kWindowExits,
     {"DOSTEN_SCRIPT=worm.keys DOSTEN_DUMP=out dosten worm",
      "runs headless with a key script and leaves snapshots in out/"}},
    {"dosver", "DOS version", "One line: the DOS version",
     "Writes one line on standard output: the banner and the DOS version (DOSTEN_DOS_VERSION, "
     "6.22 unless set).",
     "", {}, Kind::utility, Variant::one, "", {}, {}, kLineExits,
     {"DOSTEN_DOS_VERSION=3.30 dosten dosver", "writes the line with version 3.30"}},
    {"pctype", "Computer type", "One line: the computer type from the BIOS model byte",
     "Writes one line on standard output: the banner and the computer type that the BIOS model "
     "byte names (DOSTEN_BIOS, an AT unless set).",
     "", {}, Kind::utility, Variant::one, "", {}, {}, kLineExits,
     {"DOSTEN_BIOS=model=FE dosten pctype", "writes the line of an XT"}},
    {"painter-replay", "Picture replay", "Draws a painter picture file as a PNG",
     "Draws a picture file of painter on the 640x200 two-colour screen, without a window, and "
     "writes the picture as a PNG: the raw 640x200 pixels, or with --aspect 4:3 the 640x480 "
     "picture a monitor showed.",
     "[--aspect 4:3] FILE OUT.png", kReplayArguments, Kind::helper, Variant::one, "", {}, kReplayFiles, kReplayExits,
     {"dosten painter-replay house.pcx house.png", "draws house.pcx into house.png"}},
    {"dosten", "Program menu", "The dosten programs in one menu",
     "The menu of the suite: ten small DOS programs of the early nineties, six games (crosszero, "
     "rocket, tennis, roulette, levels, worm), a keyboard paint program (painter), a menu-driven "
     "directory shell (lister) and two one-line system-information utilities (dosver, pctype), "
     "each in a window of its own with the PC's text screen in code page 866, its CGA and EGA "
     "graphics shown at the monitor's 4:3, its keyboard and the sound of its speaker.",
     "[NAME [ARGS] | --list | --config]", kMenuOptions, Kind::menu, Variant::one, "Game;", kMenuKeys, {}, kWindowExits,
     {"dosten --config", "writes the settings file with every setting at its default"}},
});
// clang-format on

// The window's keys as the console binds them.
constexpr auto kWindowKeys = [] {
    // Sized by the console's own table, so a key added there appears in the help and the documents
    // without a change here.
    std::array<Item, console::kWindowKeys.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = {console::kWindowKeys[i].keys, console::kWindowKeys[i].meaning};
    return keys;
}();

// In the page the screenshot key does what the page's Screenshot button does.
constexpr std::string_view meaning_in_the_page(const console::WindowKey& key) {
    // The row is picked by its action, not by its key or wording, so the page's text still lands
    // on the right row if the screenshot moves to another key.
    if (key.action == console::WindowAction::screenshot)
        return "the picture as shown, downloaded as a PNG file";
    return key.meaning;
}

// The same rows in the same order as kWindowKeys, with the text passed through
// meaning_in_the_page. page_meaning uses that function too, so the list and a single lookup agree.
constexpr auto kPageKeys = [] {
    std::array<Item, console::kWindowKeys.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = {console::kWindowKeys[i].keys, meaning_in_the_page(console::kWindowKeys[i])};
    return keys;
}();

// Leaves out the kinds menu and helper, which are dosten itself and painter-replay.
constexpr bool in_menu(const Program& program) {
    return program.kind == Kind::game || program.kind == Kind::tool ||
           program.kind == Kind::utility;
}

// The menu's programs lead the table.
constexpr std::size_t kMenuCount = 10;
// Checks both directions at once: each of the first kMenuCount rows must belong to the menu and no
// later row may. Row 9, pctype, gives true on both sides; row 10, painter-replay, gives false on
// both. The order among the ten is not checked, though it is the order the menu shows.
constexpr bool menu_leads() {
    for (std::size_t i = 0; i < kPrograms.size(); ++i)
        if (in_menu(kPrograms[i]) != (i < kMenuCount)) return false;
    return true;
}
// An eleventh menu program put at index 10 without raising kMenuCount fails here, because it is in
// the menu while 10 < 10 is false. The numbers written out in texts, such as "ten small DOS
// programs" in dosten's row, have to be changed by hand.
static_assert(menu_leads());

// size() counts bytes, which equals characters as long as the summaries are plain ASCII. A summary
// of 60 passes, one of 61 stops the build.
constexpr bool summaries_fit() {
    for (const Program& program : kPrograms)
        if (program.summary.size() > kSummaryWidth) return false;
    return true;
}
static_assert(summaries_fit(), "the menu shows a summary on one line");

}  // namespace

std::span<const Program> programs() { return kPrograms; }

// Compares the bare command name exactly, case included: "worm" is found, "Worm" and "dosten-worm"
// give nullptr. The helper and the menu are found as well, since the whole table is searched.
const Program* find_program(std::string_view name) {
    for (const Program& program : kPrograms)
        if (program.name == name) return &program;
    return nullptr;
}

// A view of the table's first ten rows, crosszero to pctype, without a copy. It needs no filter
// because menu_leads has proved that the prefix holds the menu's programs and nothing else.
std::span<const Program> menu_programs() { return std::span(kPrograms).first(kMenuCount); }

// The menu's own name must not be prefixed, or it would come out as "dosten dosten". The helper
// gets the prefix like the others: "dosten painter-replay".
std::string command(const Program& program) {
    if (program.kind == Kind::menu) return std::string(program.name);
    return std::string(kSuiteName) + " " + std::string(program.name);
}

// The same rule as command(), but joined with a hyphen so that the result is one word and can
// serve as a file name: "dosten-painter-replay".
std::string suite_name(const Program& program) {
    if (program.kind == Kind::menu) return std::string(program.name);
    return std::string(kSuiteName) + "-" + std::string(program.name);
}

// Not the same set as in_menu: dosten has a window but is not offered in its own menu, while the
// utilities are offered and have none. write_documents makes a desktop entry where this is true.
bool has_window(const Program& program) {
    return program.kind == Kind::game || program.kind == Kind::tool || program.kind == Kind::menu;
}

// The conditional binds more loosely than ||, so either kind gives 6. A tool such as painter is in
// section 1 although it has a window. write_documents also builds the folder name from this
// number, man6 or man1.
int manual_section(const Program& program) {
    return program.kind == Kind::game || program.kind == Kind::menu ? 6 : 1;
}

// Compares addresses, not texts. lister has an empty span, whose data() is null, and
// painter-replay and dosten point at lists of their own, so these give false. console_main asks
// this before it turns --replay FILE into DOSTEN_REPLAY.
bool takes_replays(const Program& program) {
    return program.options.data() == kPlayBackOptions.data();
}

// ConsoleInfo takes these for its key overlay unless its caller passes another list, such as
// page_keys().
std::span<const Item> window_keys() { return kWindowKeys; }

std::span<const Item> page_keys() { return kPageKeys; }

std::string_view page_meaning(const console::WindowKey& key) { return meaning_in_the_page(key); }

// The Item is returned by value, but its two views point at literals, so a caller may keep them.
Item settings_file() { return kSettingsFile; }

Item window_state_file() { return kWindowStateFile; }

// write_documents compares this with the changelog's first release and writes nothing when they
// differ, so both have to be raised together.
std::string_view version() { return kVersion; }

}  // namespace suite
