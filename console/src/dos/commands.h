// The built-in commands of the interpreter, and what they share.
#pragma once

#include "dos/drives.h"
#include "dos/interpreter.h"

#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

struct CommandContext {
    Drives& drives;
    DosTerminal& terminal;
    const DosOptions& options;
    Source source;
};

// What follows a command's name: the words (double quotes group blanks, "/" starts a
// switch) and the text itself for ECHO.
struct Arguments {
    std::string text;
    std::vector<std::string> words;
    std::vector<std::string> switches;  // in capitals, without the "/": "/w" gives "W"
};
Arguments parse_arguments(std::string_view text);

using Builtin = void (*)(CommandContext& context, const Arguments& arguments);

// The built-in of that name (case ignored), or nullptr.
Builtin find_builtin(std::string_view name);

// DIR and DIR /W.
void dir_command(CommandContext& context, const Arguments& arguments);

// The entries an argument names: a folder (all its entries), "FOLDER\PATTERN" or a name.
// Hidden entries are matched only by their exact name. None when the path does not
// resolve, or (PathError::access_denied) the folder a pattern needs cannot be read.
struct FileSet {
    Location folder;
    std::string pattern;
    std::vector<DirEntry> entries;
};
// A name or pattern without a dot: as it is (DEL, COPY, REN), or with any extension, "NAME"
// as "NAME.*" (DIR).
enum class BareName { as_is, any_extension };
std::optional<FileSet> select_entries(Drives& drives, std::string_view argument, PathError& error,
                                      BareName bare = BareName::as_is);

// The message for a path that did not resolve or a folder that cannot be read.
void report_path_error(DosTerminal& terminal, PathError error, std::string_view not_found);

// The clock's now as a file's two times (last access, last change), for futimens.
std::array<timespec, 2> clock_times(const DosOptions& options);

// "1,234,567".
std::string with_thousands(std::uintmax_t value);

// Writes "Invalid switch - /X" and returns false when any switch was given.
bool no_switches(DosTerminal& terminal, const Arguments& arguments);

// The name a message shows for an entry: its DOS name, or the host name where that is long.
std::string shown_name(const DirEntry& entry);

// DOS's wildcard renaming: "*.BAK" turns "notes.txt" into "notes.BAK"; "?" keeps the
// character at its place.
std::string apply_name_pattern(std::string_view pattern, std::string_view name);

void del_command(CommandContext& context, const Arguments& arguments);
void copy_command(CommandContext& context, const Arguments& arguments);
void type_command(CommandContext& context, const Arguments& arguments);
void ren_command(CommandContext& context, const Arguments& arguments);

}  // namespace console::detail
