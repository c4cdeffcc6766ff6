// The built-ins that change or show files: DEL, COPY, TYPE, REN. They act on plain files
// only, never on folders, and never follow a name out of its drive's folder.
#include "dos/commands.h"

#include "dos/dos_names.h"
#include "dos/host_text.h"
#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

namespace console::detail {

namespace {

// Renames an entry within the folder; unless `may_replace`, an entry of the new name is kept
// and the rename fails with EEXIST. Where the C library has no renameat2 (the browser build),
// a look first takes its place.
int rename_in(int folder, const std::string& from, const std::string& to, bool may_replace) {
#ifdef RENAME_NOREPLACE
    return ::renameat2(folder, from.c_str(), folder, to.c_str(),
                       may_replace ? 0 : RENAME_NOREPLACE);
#else
    struct stat info {};
    if (!may_replace && ::fstatat(folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str());
#endif
}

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

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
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
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || !write_all(to, buffer, static_cast<std::size_t>(got))) return false;
    }
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class CopyResult { copied, onto_itself, no_space, failed };

// A new hidden entry of the folder for the copy to fill, made only where no entry is.
FileDescriptor make_temporary(const OpenFolder& folder, std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".dosten-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        // Private while it fills: no one else reads the data before it has its final mode.
        FileDescriptor file = folder.open_for_writing(name, {Existing::refuse, S_IRUSR | S_IWUSR});
        if (file.valid() || errno != EEXIST) return file;
    }
    return FileDescriptor();
}

// Copies into a new file beside the target and renames it over the target, so that a
// failed copy (a full disk, the file size limit) leaves the old target as it was and no
// part of the copy behind.
CopyResult copy_file_safely(int source, const OpenFolder& folder, const std::string& target) {
    struct stat info {};
    if (::fstat(source, &info) != 0) return CopyResult::failed;
    let_file_size_limit_fail_writes();
    std::string temporary;
    FileDescriptor out = make_temporary(folder, temporary);
    if (!out.valid()) return is_out_of_space(errno) ? CopyResult::no_space : CopyResult::failed;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    // The data is copied, not the privileges: no set-user-ID, set-group-ID or sticky bit,
    // and the umask holds, as for any file the user makes.
    const mode_t mode = info.st_mode & 0777 & ~current_umask();
    bool ok = copy_bytes(source, out.get()) && ::fchmod(out.get(), mode) == 0;
    int error = ok ? 0 : errno;
    ::futimens(out.get(), times);  // DOS keeps the file's date; not worth failing for
    if (!out.close() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::renameat(folder.fd(), temporary.c_str(), folder.fd(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) return CopyResult::copied;
    ::unlinkat(folder.fd(), temporary.c_str(), 0);
    return is_out_of_space(error) ? CopyResult::no_space : CopyResult::failed;
}

struct CopyTarget {
    Location folder;
    std::string name;  // empty or a pattern: the source's own name, as DOS does
    Device device = Device::none;
    // The target folder's entries before the copy: what the copy may overwrite. The files
    // the copy makes are in `written` instead.
    std::vector<DirEntry> entries;
    std::optional<OpenFolder> open;  // the folder, opened once for every file
    bool source_folder = false;      // the same folder as the source's
};

std::optional<CopyTarget> copy_target(CommandContext& context, const Arguments& arguments) {
    Drives& drives = context.drives;
    if (arguments.words.size() < 2) return CopyTarget{drives.current_location(), ""};
    const std::string& text = arguments.words[1];
    PathError split_error = PathError::none;
    std::optional<Drives::Split> split = drives.resolve_split(text, split_error);
    if (split && device_named(split->last) != Device::none)
        return CopyTarget{std::move(split->folder), split->last, device_named(split->last)};
    PathError folder_error = PathError::none;
    if (std::optional<Location> folder = drives.resolve_folder(text, folder_error))
        return CopyTarget{std::move(*folder), ""};
    if (split) return CopyTarget{std::move(split->folder), std::move(split->last)};
    report_path_error(context.terminal, split_error, "Invalid directory");
    return std::nullopt;
}

struct CopySource {
    const OpenFolder& folder;
    const DirEntry& entry;
};

// `written`: the files this COPY has made so far. Two host names that differ only in case
// ("notes.txt", "NOTES.TXT") are two files, so the second does not overwrite the first.
CopyResult copy_one(const CopySource& source, const CopyTarget& target,
                    std::set<std::string>& written) {
    FileDescriptor in = source.folder.open_entry(source.entry.host_name, O_RDONLY);
    struct stat source_info {};
    if (!in.valid() || ::fstat(in.get(), &source_info) != 0 || !S_ISREG(source_info.st_mode))
        return CopyResult::failed;
    if (target.device == Device::nul) return CopyResult::copied;
    if (target.device != Device::none || !target.open) return CopyResult::failed;
    const OpenFolder& folder = *target.open;
    const DirEntry& entry = source.entry;
    std::string name = target.name.empty() ? entry.host_name
                       : has_wildcards(target.name)
                           ? apply_name_pattern(target.name, entry.host_name)
                           : target.name;
    // DOS names ignore case: in the source's own folder its name in other capitals is the
    // source itself.
    if (target.source_folder &&
        (equal_ignoring_case(name, entry.host_name) || equal_ignoring_case(name, entry.dos_name)))
        return CopyResult::onto_itself;
    if (std::optional<DirEntry> existing = find_entry(target.entries, name)) {
        if (existing->directory) return CopyResult::failed;
        // Overwrite that file whatever its capitals, unless this copy made it.
        if (!written.contains(existing->host_name)) name = existing->host_name;
    }
    if (!valid_new_name(name)) return CopyResult::failed;
    if (const std::optional<struct stat> own = folder.own_status(name)) {
        const std::optional<struct stat> there = folder.status(name);
        // Only a plain file, or a link to one inside the drive, is overwritten.
        if (!there || !S_ISREG(there->st_mode) || !(S_ISREG(own->st_mode) || S_ISLNK(own->st_mode)))
            return CopyResult::failed;
        if (same_file(*there, source_info)) return CopyResult::onto_itself;
        if (read_only(*there)) return CopyResult::failed;
    }
    const CopyResult result = copy_file_safely(in.get(), folder, name);
    if (result == CopyResult::copied) written.insert(name);
    return result;
}

}  // namespace

void del_command(CommandContext& context, const Arguments& arguments) {
    DosTerminal& out = context.terminal;
    if (!no_switches(out, arguments)) return;
    if (arguments.words.empty()) return out.write("Required parameter missing\n");
    PathError error = PathError::none;
    const std::optional<FileSet> set =
        select_entries(context.drives, arguments.words.front(), error);
    if (!set) return report_path_error(out, error, "File not found");
    const std::vector<DirEntry> files = plain_files(*set);
    if (files.empty()) return out.write("File not found\n");
    if (matches_everything(set->pattern) && !confirm_all(out)) return;
    const std::optional<OpenFolder> folder = context.drives.open_folder(set->folder);
    for (const DirEntry& file : files) {
        // A read-only file is spared, as DOS spares it, whoever may write the folder.
        const std::optional<struct stat> info =
            folder ? folder->status(file.host_name) : std::nullopt;
        if (!info || read_only(*info) || ::unlinkat(folder->fd(), file.host_name.c_str(), 0) != 0)
            out.write("Access denied - " + shown_name(file) + "\n");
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
    const std::optional<OpenFolder> source_folder =
        files.empty() ? std::nullopt : context.drives.open_folder(set->folder);
    if (!source_folder) {
        report_path_error(out, error, "File not found - " + arguments.words[0]);
        out.write(count_line(0, "copied"));
        return;
    }
    std::optional<CopyTarget> target = copy_target(context, arguments);
    if (!target) return out.write(count_line(0, "copied"));
    if (target->device == Device::none) {
        target->entries = context.drives.list(target->folder);
        target->open = context.drives.open_folder(target->folder);
        struct stat source_info {
        }, target_info{};
        target->source_folder = target->open && ::fstat(source_folder->fd(), &source_info) == 0 &&
                                ::fstat(target->open->fd(), &target_info) == 0 &&
                                same_file(source_info, target_info);
    }
    if (files.size() > 1 && !target->name.empty() && !has_wildcards(target->name) &&
        target->device == Device::none) {
        out.write("Cannot copy several files into one file\n" + count_line(0, "copied"));
        return;
    }
    const bool show_names = files.size() > 1 || has_wildcards(set->pattern);
    std::size_t copied = 0;
    std::set<std::string> written;
    for (const DirEntry& file : files) {
        if (show_names) out.write(shown_name(file) + "\n");
        const CopyResult result = copy_one({*source_folder, file}, *target, written);
        if (result == CopyResult::onto_itself) {
            out.write("File cannot be copied onto itself\n");
            break;
        }
        if (result == CopyResult::no_space) {
            out.write("Insufficient disk space\n");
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
    const Device device = split ? device_named(split->last) : Device::none;
    if (device == Device::nul) return;  // the null device holds nothing
    if (device == Device::other) return out.write("Access denied - " + name + "\n");
    const std::optional<DirEntry> entry =
        split && !split->last.empty() && !has_wildcards(split->last)
            ? context.drives.find(split->folder, split->last)
            : std::nullopt;
    if (!entry || entry->directory)
        return report_path_error(out, error, "File not found - " + name);
    const std::optional<OpenFolder> folder = context.drives.open_folder(split->folder);
    const FileDescriptor file =
        folder ? folder->open_entry(entry->host_name, O_RDONLY) : FileDescriptor();
    if (!file.valid()) return out.write("Access denied - " + name + "\n");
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
    const std::string& typed = arguments.words[1];
    const std::string new_name = typed_name(typed);
    if (typed.find_first_of("\\:/") != std::string::npos || new_name.empty())
        return out.write("Invalid parameter - " + typed + "\n");
    PathError error = PathError::none;
    const std::optional<FileSet> set = select_entries(context.drives, arguments.words[0], error);
    const std::vector<DirEntry> files = set ? plain_files(*set) : std::vector<DirEntry>{};
    const std::optional<OpenFolder> folder =
        files.empty() ? std::nullopt : context.drives.open_folder(set->folder);
    if (!folder) return report_path_error(out, error, "Duplicate file name or file not found");
    // The folder's entries, kept up to date as the files are renamed one after the other.
    std::vector<DirEntry> entries = context.drives.list(set->folder);
    for (const DirEntry& file : files) {
        const std::string target =
            has_wildcards(new_name) ? apply_name_pattern(new_name, file.host_name) : new_name;
        const std::optional<DirEntry> existing = find_entry(entries, target);
        const bool taken = existing ? existing->host_name != file.host_name
                                    : folder->own_status(target).has_value();
        if (!valid_new_name(target) || device_named(target) != Device::none || taken) {
            out.write("Duplicate file name or file not found\n");
            continue;
        }
        // A name in other capitals only is the same entry; any other is never replaced.
        if (rename_in(folder->fd(), file.host_name, target, existing.has_value()) != 0) {
            out.write(errno == EEXIST ? "Duplicate file name or file not found\n"
                                      : "Access denied - " + shown_name(file) + "\n");
            continue;
        }
        for (DirEntry& entry : entries) {
            if (entry.host_name != file.host_name) continue;
            entry.host_name = target;
            entry.dos_name = eight_three_name(target).value_or(entry.dos_name);
        }
    }
}

}  // namespace console::detail
