// The small built-ins (CD, VER, ECHO, CLS, MD, RD), the table of all of them, and the
// argument and file-selection rules they share.
#include "dos/commands.h"

#include "dos/dos_names.h"
#include "dos/host_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace console::detail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_drive_only(std::string_view word) { return word.size() == 2 && word[1] == ':'; }

// A folder the user may enter: inside the drive and searchable by this process.
bool enterable(const Drives& drives, const Location& folder) {
    // Testing "." relative to the opened descriptor checks that very folder, not whatever its path
    // names a moment later. AT_EACCESS uses the effective user, the one that counts when files are
    // opened.
    const std::optional<OpenFolder> open = drives.open_folder(folder);
    return open && ::faccessat(open->fd(), ".", X_OK, AT_EACCESS) == 0;
}

// Without a word it prints the current folder. Otherwise the target must resolve, and then be
// enterable, before the current location changes, so a failed CD leaves it as it was.
void cd_command(CommandContext& context, const Arguments& arguments) {
    if (!no_switches(context.terminal, arguments)) return;
    Drives& drives = context.drives;
    if (arguments.words.empty()) {
        context.terminal.write(drives.dos_path(drives.current_location()) + "\n");
        return;
    }
    const std::string& target = arguments.words.front();
    PathError error = PathError::none;
    const std::optional<Location> folder = drives.resolve_folder(target, error);
    if (!folder) {
        report_path_error(context.terminal, error, "Invalid directory");
    } else if (is_drive_only(target)) {
        // A bare drive such as D: only reports the folder it resolves to; it does not move there.
        context.terminal.write(drives.dos_path(*folder) + "\n");
    } else if (!enterable(drives, *folder)) {
        context.terminal.write("Access denied\n");
    } else {
        drives.set_current_location(*folder);
    }
}

void ver_command(CommandContext& context, const Arguments&) {
    context.terminal.write("\nMS-DOS Version " +
                           dosten::platform::version_text(context.options.version) + "\n\n");
}

// Works on the raw text, not the parsed words, so quotes, slashes and inner spacing are printed as
// typed. A leading dot is dropped and the rest printed, which makes "ECHO." an empty line. ON and
// OFF print nothing.
void echo_command(CommandContext& context, const Arguments& arguments) {
    const std::string& text = arguments.text;
    const std::string_view trimmed = trim(text);
    if (!text.empty() && text.front() == '.') {
        context.terminal.write(text.substr(1) + "\n");
    } else if (trimmed.empty()) {
        context.terminal.write("ECHO is on\n");
    } else if (!equal_ignoring_case(trimmed, "on") && !equal_ignoring_case(trimmed, "off")) {
        context.terminal.write(text.substr(1) + "\n");  // the separator after ECHO is not echoed
    }
}

void cls_command(CommandContext& context, const Arguments&) { context.terminal.clear_screen(); }

// Prints its own message on failure, so callers just return. Only presence is checked: MD and RD
// use the first word and ignore further ones.
bool required(CommandContext& context, const Arguments& arguments) {
    if (!no_switches(context.terminal, arguments)) return false;
    if (!arguments.words.empty()) return true;
    context.terminal.write("Required parameter missing\n");
    return false;
}

// Only an invalid drive has its own message; bad names, device names, names already taken and host
// errors share one. Once created, the folder gets its times from the clock in the options.
void md_command(CommandContext& context, const Arguments& arguments) {
    if (!required(context, arguments)) return;
    PathError error = PathError::none;
    const auto split = context.drives.resolve_split(arguments.words.front(), error);
    if (!split && error == PathError::invalid_drive) {
        report_path_error(context.terminal, error, "");
        return;
    }
    // The test of split comes first because the later ones dereference it. A bad name leaves
    // folder empty, which in turn stops the condition below before it touches split.
    const bool bad_name =
        !split || !valid_new_name(split->last) || device_named(split->last) != Device::none;
    const std::optional<OpenFolder> folder =
        bad_name ? std::nullopt : context.drives.open_folder(split->folder);
    if (!folder || context.drives.find(split->folder, split->last) ||
        ::mkdirat(folder->fd(), split->last.c_str(), 0777) != 0) {
        context.terminal.write("Unable to create directory\n");
        return;
    }
    ::utimensat(folder->fd(), split->last.c_str(), clock_times(context.options).data(),
                AT_SYMLINK_NOFOLLOW);
}

// True also when both are the same folder. Whole path parts are compared, so A contains A\B but
// not AB. The size test must come before std::equal, which would otherwise read past the end of
// the shorter inner path.
bool is_within(const Location& outer, const Location& inner) {
    return outer.drive == inner.drive && inner.parts.size() >= outer.parts.size() &&
           std::equal(outer.parts.begin(), outer.parts.end(), inner.parts.begin());
}

void rd_command(CommandContext& context, const Arguments& arguments) {
    if (!required(context, arguments)) return;
    const std::string& target = arguments.words.front();
    PathError error = PathError::none;
    const std::optional<Location> folder = context.drives.resolve_folder(target, error);
    if (!folder && error == PathError::invalid_drive) {
        report_path_error(context.terminal, error, "");
        return;
    }
    // Compares with the current folder of the target's own drive, which need not be the current
    // drive. Removing a parent of that folder is refused too. The root, with no parts, is left to
    // the final message.
    if (folder && !folder->parts.empty() &&
        is_within(*folder, context.drives.current_location(folder->drive))) {
        context.terminal.write("Attempt to remove current directory - " + target + "\n");
        return;
    }
    // AT_REMOVEDIR makes unlinkat act like rmdir: the host refuses a plain file or a folder that
    // is not empty, so neither needs a check here.
    const auto remove = [&](const Location& removed) {
        Location parent = removed;
        parent.parts.pop_back();
        const std::optional<OpenFolder> open = context.drives.open_folder(parent);
        return open && ::unlinkat(open->fd(), removed.parts.back().c_str(), AT_REMOVEDIR) == 0;
    };
    // The order matters: remove takes the last part off the path, which must not be empty.
    if (!folder || folder->parts.empty() || !remove(*folder))
        context.terminal.write("Invalid path, not directory,\nor directory not empty\n");
}

struct BuiltinName {
    std::string_view name;
    Builtin run;
};

// Aliases are separate rows with the same handler. Names are compared without regard to case, and
// the first match wins.
constexpr std::array kBuiltins{
    BuiltinName{"cd", cd_command},     BuiltinName{"chdir", cd_command},
    BuiltinName{"dir", dir_command},   BuiltinName{"ver", ver_command},
    BuiltinName{"del", del_command},   BuiltinName{"erase", del_command},
    BuiltinName{"copy", copy_command}, BuiltinName{"type", type_command},
    BuiltinName{"cls", cls_command},   BuiltinName{"echo", echo_command},
    BuiltinName{"md", md_command},     BuiltinName{"mkdir", md_command},
    BuiltinName{"rd", rd_command},     BuiltinName{"rmdir", rd_command},
    BuiltinName{"ren", ren_command},   BuiltinName{"rename", ren_command},
};

}  // namespace

// Returns nullptr for a name that is not a built-in, so the result must be tested before it is
// called.
Builtin find_builtin(std::string_view name) {
    for (const BuiltinName& builtin : kBuiltins)
        if (equal_ignoring_case(builtin.name, name)) return builtin.run;
    return nullptr;
}

// Splits the text in one pass while keeping it whole in arguments.text. For example, a.txt/p "my
// file" gives the words a.txt and my file and the switch P. A slash ends the word before it even
// without a blank; inside quotes, blanks and slashes are ordinary characters.
Arguments parse_arguments(std::string_view text) {
    Arguments arguments;
    arguments.text = std::string(text);
    std::string word;
    bool in_word = false, quoted = false, is_switch = false;
    // in_word, not the length of word, decides whether something is stored. Repeated blanks
    // therefore add nothing, while "" adds an empty word and a lone slash an empty switch.
    const auto finish = [&] {
        if (in_word) (is_switch ? arguments.switches : arguments.words).push_back(word);
        word.clear();
        in_word = is_switch = false;
    };
    for (char c : text) {
        if (quoted) {
            if (c == '"') quoted = false;
            else word.push_back(c);
        } else if (c == '"') {
            quoted = in_word = true;
        } else if (is_blank(c)) {
            finish();
        } else if (c == '/') {
            finish();
            in_word = is_switch = true;
        } else {
            word.push_back(is_switch ? to_upper_ascii(std::string(1, c))[0] : c);
            in_word = true;
        }
    }
    // Stores the last word, which no blank ended; an unclosed quote also ends here.
    finish();
    return arguments;
}

bool no_switches(DosTerminal& terminal, const Arguments& arguments) {
    if (arguments.switches.empty()) return true;
    terminal.write("Invalid switch - /" + arguments.switches.front() + "\n");
    return false;
}

// Tries the argument as a folder first, meaning everything in it, and then as a folder plus a name
// or pattern. nullopt means the path failed; a set without entries means that nothing matched.
// Read error only after nullopt, since the failed folder attempt may have set it on the way to a
// good result.
std::optional<FileSet> select_entries(Drives& drives, std::string_view argument, PathError& error,
                                      BareName bare) {
    FileSet set;
    if (argument.empty()) {
        set.folder = drives.current_location();
        set.pattern = "*.*";
    } else if (std::optional<Location> folder = drives.resolve_folder(argument, error)) {
        set.folder = std::move(*folder);
        set.pattern = "*.*";
    } else if (error == PathError::invalid_drive) {
        return std::nullopt;
    } else if (std::optional<Drives::Split> split = drives.resolve_split(argument, error)) {
        set.folder = std::move(split->folder);
        set.pattern = split->last.empty() ? "*.*" : split->last;
        // Turns README into README.*, which then takes the wildcard path below.
        if (bare == BareName::any_extension && set.pattern.find('.') == std::string::npos)
            set.pattern += ".*";
    } else {
        return std::nullopt;
    }
    // The set comes back without entries but with the device name as its pattern, so the caller
    // can still recognise it.
    if (device_named(set.pattern) != Device::none) return set;  // a device is no file
    if (!has_wildcards(set.pattern)) {
        if (std::optional<DirEntry> entry = drives.find(set.folder, set.pattern))
            set.entries.push_back(std::move(*entry));
        return set;
    }
    std::optional<std::vector<DirEntry>> listing = drives.listing(set.folder);
    if (!listing) {
        error = PathError::access_denied;
        return std::nullopt;
    }
    for (DirEntry& entry : *listing) {
        // An entry may match by either name but is added once. The hidden flag is tested only
        // here, not for a name given in full.
        if (!entry.hidden && (wildcard_match(set.pattern, entry.host_name) ||
                              wildcard_match(set.pattern, entry.dos_name)))
            set.entries.push_back(std::move(entry));
    }
    return set;
}

// not_found is the caller's wording for every error other than the two named here.
void report_path_error(DosTerminal& terminal, PathError error, std::string_view not_found) {
    switch (error) {
    case PathError::invalid_drive: return terminal.write("Invalid drive specification\n");
    case PathError::access_denied: return terminal.write("Access denied\n");
    default: return terminal.write(std::string(not_found) + "\n");
    }
}

// Access and modification time in the order utimensat expects; one clock reading makes them equal,
// in whole seconds.
std::array<timespec, 2> clock_times(const DosOptions& options) {
    const timespec now{options.clock(), 0};
    return {now, now};
}

std::string with_thousands(std::uintmax_t value) {
    std::string digits = std::to_string(value);
    // Goes from the right, so inserted commas do not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

std::string shown_name(const DirEntry& entry) {
    return has_alias(entry) ? host_name_to_cp866(entry.host_name) : entry.dos_name;
}

// Builds a new name from a wildcard pattern and an old name, treating base and extension
// separately: *.bak applied to report.txt gives report.bak.
std::string apply_name_pattern(std::string_view pattern, std::string_view name) {
    const auto apply = [](std::string_view part_pattern, std::string_view part) {
        std::string out;
        // Positions in pattern and name run in step. A ? takes the character at its own position,
        // or nothing past the end; a * takes the rest from there and ends the part. So a?c*
        // applied to xyz9 gives ayc9.
        for (std::size_t i = 0; i < part_pattern.size(); ++i) {
            if (part_pattern[i] == '*') {
                if (i < part.size()) out += part.substr(i);
                break;
            }
            if (part_pattern[i] != '?') out.push_back(part_pattern[i]);
            else if (i < part.size()) out.push_back(part[i]);
        }
        return out;
    };
    const NameParts pattern_parts = split_extension(pattern);
    const NameParts name_parts = split_extension(name);
    const std::string base = apply(pattern_parts.base, name_parts.base);
    const std::string extension = apply(pattern_parts.extension, name_parts.extension);
    // An empty extension drops the dot as well, so no name ends in a bare dot for lack of one.
    return extension.empty() ? base : base + "." + extension;
}

}  // namespace console::detail
