// The built-ins that change or show files: DEL, COPY, TYPE, REN. They act on plain files
// only, never on folders, and never follow a name out of its drive's folder.
#include "dos/commands.h"

#include "dos/dos_names.h"
#include "dos/host_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <utility>

namespace console::detail {

namespace fs = std::filesystem;

namespace {

constexpr char kEndOfFile = 0x1A;  // Ctrl-Z ends a text file for TYPE
constexpr std::size_t kChunkBytes = 4096;

std::vector<DirEntry> plain_files(const FileSet& set) {
    std::vector<DirEntry> files;
    for (const DirEntry& entry : set.entries)
        if (!entry.directory) files.push_back(entry);
    return files;
}

std::string count_line(std::size_t count, std::string_view what) {
    char text[64];
    std::snprintf(text, sizeof text, "%9zu file(s) %s\n", count, std::string(what).c_str());
    return text;
}

bool confirm_all(DosTerminal& terminal) {
    terminal.write("All files in directory will be deleted!\n");
    for (;;) {
        terminal.write("Are you sure (Y/N)?");
        const std::string answer = terminal.read_line();
        const std::size_t first = answer.find_first_not_of(" \t");
        const char letter = first == std::string::npos ? '\0' : answer[first];
        if (letter == 'y' || letter == 'Y') return true;
        if (letter == 'n' || letter == 'N') return false;
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copy_bytes(int from, int to) {
    char buffer[kChunkBytes];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0 || !write_all(to, buffer, static_cast<std::size_t>(got))) return false;
    }
}

// Copies into a new file beside the target and renames it over the target, so that a
// failed copy (a full disk, say) leaves the old target as it was.
bool copy_file_safely(const fs::path& source, const fs::path& target) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) return false;
    std::string temporary = (target.parent_path() / ".dosten-copy-XXXXXX").string();
    FileDescriptor out(::mkstemp(temporary.data()));
    if (out.get() < 0) return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    bool ok = copy_bytes(in.get(), out.get()) && ::fchmod(out.get(), info.st_mode & 07777) == 0;
    ::futimens(out.get(), times);  // DOS keeps the file's date; not worth failing for
    ok = ::close(out.release()) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

struct CopyTarget {
    Location folder;
    std::string name;  // empty or a pattern: the source's own name, as DOS does
};

std::optional<CopyTarget> copy_target(CommandContext& context, const Arguments& arguments) {
    Drives& drives = context.drives;
    if (arguments.words.size() < 2) return CopyTarget{drives.current_location(), ""};
    const std::string& text = arguments.words[1];
    PathError error = PathError::none;
    if (std::optional<Location> folder = drives.resolve_folder(text, error))
        return CopyTarget{std::move(*folder), ""};
    if (error != PathError::invalid_drive) {
        if (std::optional<Drives::Split> split = drives.resolve_split(text, error))
            return CopyTarget{std::move(split->folder), std::move(split->last)};
    }
    report_path_error(context.terminal, error, "Invalid directory");
    return std::nullopt;
}

enum class CopyResult { copied, onto_itself, failed };

// DOS's read-only attribute: no write permission for anyone.
bool read_only(const fs::path& file) {
    std::error_code ec;
    const fs::perms perms = fs::status(file, ec).permissions();
    return !ec && (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
                      fs::perms::none;
}

// `written`: the files this COPY has made so far. Two host names that differ only in case
// ("notes.txt", "NOTES.TXT") are two files, so the second does not overwrite the first.
CopyResult copy_one(CommandContext& context, const fs::path& source, const CopyTarget& target,
                    const DirEntry& entry, std::set<fs::path>& written) {
    Drives& drives = context.drives;
    const fs::path folder = drives.host_path(target.folder);
    std::string name = target.name.empty()       ? entry.host_name
                       : has_wildcards(target.name) ? apply_name_pattern(target.name, entry.host_name)
                                                    : target.name;
    if (std::optional<DirEntry> existing = drives.find(target.folder, name)) {
        if (existing->directory) return CopyResult::failed;
        // DOS names ignore case: overwrite that file, unless this copy made it.
        if (!written.contains(folder / existing->host_name)) name = existing->host_name;
    }
    const fs::path destination = folder / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destination, ec)) && !drives.inside(target.folder.drive, destination))
        return CopyResult::failed;
    if (fs::exists(destination, ec) && fs::equivalent(source, destination, ec))
        return CopyResult::onto_itself;
    if (fs::exists(destination, ec) && read_only(destination)) return CopyResult::failed;
    if (!copy_file_safely(source, destination)) return CopyResult::failed;
    written.insert(destination);
    return CopyResult::copied;
}

}  // namespace

void del_command(CommandContext& context, const Arguments& arguments) {
    if (!no_switches(context.terminal, arguments)) return;
    if (arguments.words.empty()) {
        context.terminal.write("Required parameter missing\n");
        return;
    }
    PathError error = PathError::none;
    const std::optional<FileSet> set = select_entries(context.drives, arguments.words.front(), error);
    if (!set) {
        report_path_error(context.terminal, error, "File not found");
        return;
    }
    const std::vector<DirEntry> files = plain_files(*set);
    if (files.empty()) {
        context.terminal.write("File not found\n");
        return;
    }
    if (matches_everything(set->pattern) && !confirm_all(context.terminal)) return;
    const fs::path folder = context.drives.host_path(set->folder);
    for (const DirEntry& file : files) {
        std::error_code ec;
        if (!fs::remove(folder / file.host_name, ec))
            context.terminal.write("Access denied - " + shown_name(file) + "\n");
    }
}

void copy_command(CommandContext& context, const Arguments& arguments) {
    DosTerminal& out = context.terminal;
    if (!no_switches(out, arguments)) return;
    if (arguments.words.empty() || arguments.words.size() > 2) {
        out.write(arguments.words.empty() ? "Required parameter missing\n"
                                          : "Too many parameters - " + arguments.words[2] + "\n");
        return;
    }
    PathError error = PathError::none;
    const std::optional<FileSet> set = select_entries(context.drives, arguments.words[0], error);
    const std::vector<DirEntry> files = set ? plain_files(*set) : std::vector<DirEntry>{};
    if (files.empty()) {
        report_path_error(out, error, "File not found - " + arguments.words[0]);
        out.write(count_line(0, "copied"));
        return;
    }
    const std::optional<CopyTarget> target = copy_target(context, arguments);
    if (!target) return out.write(count_line(0, "copied"));
    if (files.size() > 1 && !target->name.empty() && !has_wildcards(target->name)) {
        out.write("Cannot copy several files into one file\n" + count_line(0, "copied"));
        return;
    }
    const bool show_names = files.size() > 1 || has_wildcards(set->pattern);
    std::size_t copied = 0;
    std::set<fs::path> written;
    for (const DirEntry& file : files) {
        if (show_names) out.write(shown_name(file) + "\n");
        const CopyResult result = copy_one(context, context.drives.host_path(set->folder) / file.host_name,
                                           *target, file, written);
        if (result == CopyResult::onto_itself) {
            out.write("File cannot be copied onto itself\n");
            break;
        }
        if (result == CopyResult::failed) out.write("Access denied - " + shown_name(file) + "\n");
        if (result == CopyResult::copied) ++copied;
    }
    out.write(count_line(copied, "copied"));
}

void type_command(CommandContext& context, const Arguments& arguments) {
    DosTerminal& out = context.terminal;
    if (!no_switches(out, arguments)) return;
    if (arguments.words.empty()) return out.write("Required parameter missing\n");
    const std::string& name = arguments.words.front();
    PathError error = PathError::none;
    const std::optional<Drives::Split> split = context.drives.resolve_split(name, error);
    const std::optional<DirEntry> entry =
        split && !split->last.empty() && !has_wildcards(split->last)
            ? context.drives.find(split->folder, split->last)
            : std::nullopt;
    if (!entry || entry->directory) {
        report_path_error(out, error, "File not found - " + name);
        return;
    }
    const fs::path path = context.drives.host_path(split->folder) / entry->host_name;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return out.write("Access denied - " + name + "\n");
    HostTextDecoder decoder;
    char buffer[kChunkBytes];
    for (ssize_t got; (got = ::read(file.get(), buffer, sizeof buffer)) > 0;) {
        const std::string_view chunk(buffer, static_cast<std::size_t>(got));
        const std::size_t end = chunk.find(kEndOfFile);
        out.write(decoder.feed(chunk.substr(0, end)));
        if (end != std::string_view::npos) break;
        if (out.take_break()) return out.write("^C\n");
    }
    out.write(decoder.flush());
}

void ren_command(CommandContext& context, const Arguments& arguments) {
    DosTerminal& out = context.terminal;
    if (!no_switches(out, arguments)) return;
    if (arguments.words.size() < 2) return out.write("Required parameter missing\n");
    const std::string& new_name = arguments.words[1];
    if (new_name.find_first_of("\\:/") != std::string::npos || new_name == "." || new_name == "..")
        return out.write("Invalid parameter - " + new_name + "\n");
    PathError error = PathError::none;
    const std::optional<FileSet> set = select_entries(context.drives, arguments.words[0], error);
    const std::vector<DirEntry> files = set ? plain_files(*set) : std::vector<DirEntry>{};
    if (files.empty()) {
        report_path_error(out, error, "Duplicate file name or file not found");
        return;
    }
    const fs::path folder = context.drives.host_path(set->folder);
    for (const DirEntry& file : files) {
        const std::string target =
            has_wildcards(new_name) ? apply_name_pattern(new_name, file.host_name) : new_name;
        const std::optional<DirEntry> existing = context.drives.find(set->folder, target);
        std::error_code ec;
        const bool taken = existing ? existing->host_name != file.host_name
                                    : fs::exists(fs::symlink_status(folder / target, ec));
        if (target.empty() || taken) {
            out.write("Duplicate file name or file not found\n");
            continue;
        }
        fs::rename(folder / file.host_name, folder / target, ec);
        if (ec) out.write("Access denied - " + shown_name(file) + "\n");
    }
}

}  // namespace console::detail
