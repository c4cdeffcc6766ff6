// DIR in the DOS 6 look: the volume and directory lines, one line an entry (or five
// columns with /W), the count of entries, the bytes they hold and the bytes free.
#include "dos/commands.h"
#include "dos/dos_names.h"
#include "dos/host_text.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace console::detail {

namespace {

constexpr std::size_t kWideColumns = 5;
constexpr std::size_t kWideColumnWidth = 16;
constexpr std::size_t kSummaryWidth = 32;  // "bytes" and "bytes free" line up after it

std::string pad_right(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string pad_left(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// "05-31-94  6:22a".
std::string date_and_time(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
    return text;
}

// "COMMAND  COM        54,645 05-31-94   6:22a", and the host name after it where the
// DOS name is an alias.
std::string entry_line(const DirEntry& entry) {
    const NameParts parts = entry.dos_name == "." || entry.dos_name == ".."
                                ? NameParts{entry.dos_name, {}}
                                : split_extension(entry.dos_name);
    std::string line = pad_right(parts.base, 8) + ' ' + pad_right(parts.extension, 3);
    line += entry.directory ? std::string(" <DIR>        ")
                            : pad_left(with_thousands(entry.size_bytes), 14);
    line += ' ' + date_and_time(entry.modified);
    const bool alias = entry.dos_name != "." && entry.dos_name != ".." && has_alias(entry);
    if (alias) line += ' ' + host_name_to_cp866(entry.host_name);
    return line;
}

std::string wide_name(const DirEntry& entry) {
    return entry.directory ? "[" + entry.dos_name + "]" : entry.dos_name;
}

void write_wide(DosTerminal& terminal, const std::vector<DirEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool row_end = i % kWideColumns == kWideColumns - 1 || i + 1 == entries.size();
        terminal.write(row_end ? wide_name(entries[i]) + "\n"
                               : pad_right(wide_name(entries[i]), kWideColumnWidth));
    }
}

// A drive's serial number, the same for the drive letter on every host, in every build and
// run, as a disk that stays in the machine: the 32-bit FNV-1a hash of "X:".
std::string serial_number(char letter) {
    std::uint32_t hash = 2166136261u;
    for (const char c : {letter, ':'}) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", hash >> 16, hash & 0xFFFF);
    return text;
}

void write_header(CommandContext& context, const Location& folder) {
    const char letter = static_cast<char>('A' + folder.drive);
    DosTerminal& out = context.terminal;
    if (context.source == Source::prompt) out.write("\n");  // as a typed DIR starts
    out.write(std::string(" Volume in drive ") + letter + " has no label\n");
    out.write(" Volume Serial Number is " + serial_number(letter) + "\n");
    out.write(" Directory of " + context.drives.dos_path(folder) + "\n\n");
}

void write_summary(CommandContext& context, const FileSet& set) {
    std::uintmax_t bytes = 0;
    for (const DirEntry& entry : set.entries) bytes += entry.size_bytes;
    std::error_code ec;
    const std::filesystem::space_info space =
        std::filesystem::space(context.drives.host_path(set.folder), ec);
    const std::string count = pad_left(std::to_string(set.entries.size()), 9) + " file(s)";
    context.terminal.write(pad_right(count, kSummaryWidth - 15) +
                           pad_left(with_thousands(bytes), 15) + " bytes\n");
    context.terminal.write(pad_left(with_thousands(ec ? 0 : space.available), kSummaryWidth) +
                           " bytes free\n");
}

// The "." and ".." entries DOS shows in every folder but the root.
void add_dot_entries(CommandContext& context, FileSet& set) {
    if (set.folder.parts.empty()) return;
    std::vector<DirEntry> dots;
    for (const char* name : {".", ".."}) {
        if (!wildcard_match(set.pattern, name)) continue;
        DirEntry entry;
        entry.host_name = entry.dos_name = name;
        entry.directory = true;
        struct stat info {};
        const std::string folder = context.drives.host_path(set.folder).string();
        entry.modified = ::stat(folder.c_str(), &info) == 0 ? info.st_mtime : 0;
        dots.push_back(entry);
    }
    set.entries.insert(set.entries.begin(), dots.begin(), dots.end());
}

}  // namespace

void dir_command(CommandContext& context, const Arguments& arguments) {
    for (const std::string& name : arguments.switches) {
        if (name != "W") {
            context.terminal.write("Invalid switch - /" + name + "\n");
            return;
        }
    }
    const std::string target = arguments.words.empty() ? "" : arguments.words.front();
    PathError error = PathError::none;
    std::optional<FileSet> set =
        select_entries(context.drives, target, error, BareName::any_extension);
    if (!set) {
        report_path_error(context.terminal, error, "File not found");
        return;
    }
    write_header(context, set->folder);
    add_dot_entries(context, *set);
    if (set->entries.empty()) {
        context.terminal.write("File not found\n");
        return;
    }
    if (arguments.switches.empty()) {
        for (const DirEntry& entry : set->entries) context.terminal.write(entry_line(entry) + "\n");
    } else {
        write_wide(context.terminal, set->entries);
    }
    write_summary(context, *set);
}

}  // namespace console::detail
