// The built-ins that change or show files: DEL, COPY, TYPE, REN. They act on plain files
// only, never on folders, and never follow a name out of its drive's folder.
#include "dos/commands.h"

#include "dos/dos_names.h"
#include "dos/host_text.h"
#include "system/files.h"
#include "system/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

namespace console::detail {

namespace {

// Renames an entry within the folder; unless `may_replace`, an entry of the new name is kept
// and the rename fails with EEXIST. Where the C library has no renameat2 (the browser build),
// a look first takes its place.
HostDone rename_in(int folder, const std::string& from, const std::string& to, bool may_replace) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), may_replace ? 0 : RENAME_NOREPLACE) !=
        0)
        return HostError{errno};
#else
    struct stat info {};
    if (!may_replace && ::fstatat(folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return HostError{EEXIST};
    if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) return HostError{errno};
#endif
    return {};
}

constexpr char kEndOfFile = 0x1A;  // Ctrl-Z ends a text file for TYPE and a join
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

// Copies `from` into `to`: all of it, or `as_text` up to its first Ctrl-Z, as a text file
// is joined.
HostDone copy_data(int from, int to, bool as_text) {
    char buffer[kChunkBytes];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return {};
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return HostError{errno};
        const std::string_view chunk(buffer, static_cast<std::size_t>(got));
        const std::size_t end =
            as_text ? std::min(chunk.find(kEndOfFile), chunk.size()) : chunk.size();
        if (HostDone written = write_all(to, chunk.substr(0, end)); !written) return written;
        if (end < chunk.size()) return {};
    }
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class CopyResult { copied, onto_itself, no_space, failed };

// What a new file gets besides its data.
struct NewFile {
    mode_t mode;                    // its permission bits, under the umask
    std::array<timespec, 2> times;  // last access, last change
};

// Fills a new file beside the target that is renamed over it when complete, so that a
// failed write (a full disk, the file size limit) leaves the old target as it was and no
// part of the new file behind. `fill` writes the data into the descriptor.
CopyResult write_safely(const OpenFolder& folder, const std::string& target, const NewFile& file,
                        const std::function<HostDone(int)>& fill) {
    // The data is written, not privileges: no set-user-ID, set-group-ID or sticky bit, and
    // the umask holds, as for any file the user makes.
    const mode_t mode = file.mode & 0777 & ~current_umask();
    const HostDone replaced = replace_whole(folder.fd(), target, mode, [&](int out) {
        HostDone filled = fill(out);
        if (filled) ::futimens(out, file.times.data());  // the file's date; not worth failing for
        return filled;
    });
    if (replaced) return CopyResult::copied;
    return is_out_of_space(replaced.failure().number) ? CopyResult::no_space : CopyResult::failed;
}

// A copy of one file keeps its date, as DOS keeps it.
CopyResult copy_file_safely(int source, const OpenFolder& folder, const std::string& target) {
    struct stat info {};
    if (::fstat(source, &info) != 0) return CopyResult::failed;
    return write_safely(folder, target, {info.st_mode, {info.st_atim, info.st_mtim}},
                        [source](int out) { return copy_data(source, out, false); });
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

// The target COPY names, or (none given) the current folder; it is opened and listed by
// open_target.
std::optional<CopyTarget> copy_target(CommandContext& context,
                                      const std::optional<std::string>& given) {
    Drives& drives = context.drives;
    if (!given) return CopyTarget{drives.current_location(), ""};
    const std::string& text = *given;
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

// The target folder opened and listed, and whether it is the source's folder too.
void open_target(const Drives& drives, const OpenFolder& source_folder, CopyTarget& target) {
    if (target.device != Device::none) return;
    target.entries = drives.list(target.folder);
    target.open = drives.open_folder(target.folder);
    struct stat source_info {
    }, target_info{};
    target.source_folder = target.open && ::fstat(source_folder.fd(), &source_info) == 0 &&
                           ::fstat(target.open->fd(), &target_info) == 0 &&
                           same_file(source_info, target_info);
}

// Why the copy may not write the file `name` of the target folder, or none; `name` becomes
// the entry's own name where it overwrites one. `source`: the file a copy of one file reads,
// which it may not overwrite. `written`: the files this COPY has made so far. Two host names
// that differ only in case ("notes.txt", "NOTES.TXT") are two files, so the second does not
// overwrite the first.
std::optional<CopyResult> refusal(const CopyTarget& target, std::string& name,
                                  const struct stat* source, const std::set<std::string>& written) {
    if (!target.open) return CopyResult::failed;
    if (std::optional<DirEntry> existing = find_entry(target.entries, name)) {
        if (existing->directory) return CopyResult::failed;
        // Overwrite that file whatever its capitals, unless this copy made it.
        if (!written.contains(existing->host_name)) name = existing->host_name;
    }
    if (!valid_new_name(name) || device_named(name) != Device::none) return CopyResult::failed;
    if (const std::optional<struct stat> own = target.open->own_status(name)) {
        const std::optional<struct stat> there = target.open->status(name);
        // Only a plain file, or a link to one inside the drive, is overwritten.
        if (!there || !S_ISREG(there->st_mode) || !(S_ISREG(own->st_mode) || S_ISLNK(own->st_mode)))
            return CopyResult::failed;
        if (source && same_file(*there, *source)) return CopyResult::onto_itself;
        if (read_only(*there)) return CopyResult::failed;
    }
    return std::nullopt;
}

CopyResult copy_one(const CopySource& source, const CopyTarget& target,
                    std::set<std::string>& written) {
    const auto in = source.folder.open_entry(source.entry.host_name, O_RDONLY);
    struct stat source_info {};
    if (!in || ::fstat(in->get(), &source_info) != 0 || !S_ISREG(source_info.st_mode))
        return CopyResult::failed;
    if (target.device == Device::nul) return CopyResult::copied;
    if (target.device != Device::none) return CopyResult::failed;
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
    if (const std::optional<CopyResult> refused = refusal(target, name, &source_info, written))
        return *refused;
    const CopyResult result = copy_file_safely(in->get(), *target.open, name);
    if (result == CopyResult::copied) written.insert(name);
    return result;
}

// COPY's parameters as typed: blanks part them, double quotes group, and a "+" outside
// quotes joins the names on either side into one parameter ("a+b", "a + b"). Each
// parameter is the list of its names.
std::vector<std::vector<std::string>> copy_parameters(std::string_view text) {
    std::vector<std::vector<std::string>> parameters;
    std::string name;
    bool quoted = false, in_name = false, joining = false;
    const auto end_name = [&] {
        if (!in_name) return;
        if (joining && !parameters.empty()) parameters.back().push_back(name);
        else parameters.push_back({name});
        name.clear();
        in_name = joining = false;
    };
    for (char c : text) {
        if (quoted) {
            if (c == '"') quoted = false;
            else name.push_back(c);
        } else if (c == '"') {
            quoted = in_name = true;
        } else if (c == ' ' || c == '\t') {
            end_name();
        } else if (c == '+') {
            end_name();
            joining = true;
        } else {
            name.push_back(c);
            in_name = true;
        }
    }
    end_name();
    return parameters;
}

bool names_null_device(Drives& drives, std::string_view name) {
    PathError error = PathError::none;
    const std::optional<Drives::Split> split = drives.resolve_split(name, error);
    return split && device_named(split->last) == Device::nul;
}

// The files of a join that one source names, in their folder.
struct JoinedFiles {
    OpenFolder folder;
    std::vector<DirEntry> files;
};

// COPY A+B C, COPY *.TXT ONE.TXT and COPY NUL X: the sources one after the other into one
// new file, which takes the clock's time. `as_text`: joined as MS-DOS joins files, each
// source's name shown, each source up to its first Ctrl-Z and one Ctrl-Z at the end.
// Without a target the first source is the target ("COPY A+B" adds B to A).
void join_files(CommandContext& context, const std::vector<std::string>& sources,
                const std::optional<std::string>& target_text, bool as_text) {
    DosTerminal& out = context.terminal;
    Drives& drives = context.drives;
    std::vector<JoinedFiles> joined;
    bool any = false;
    for (const std::string& source : sources) {
        if (names_null_device(drives, source)) {  // adds nothing
            any = true;
            continue;
        }
        PathError error = PathError::none;
        const std::optional<FileSet> set = select_entries(drives, source, error);
        std::vector<DirEntry> files = set ? plain_files(*set) : std::vector<DirEntry>{};
        std::optional<OpenFolder> folder =
            files.empty() ? std::nullopt : drives.open_folder(set->folder);
        if (!folder) {
            report_path_error(out, error, "File not found - " + source);
            continue;
        }
        joined.push_back({std::move(*folder), std::move(files)});
        any = true;
    }
    const std::string& target_shown = target_text ? *target_text : sources.front();
    std::optional<CopyTarget> target = any ? copy_target(context, target_shown) : std::nullopt;
    if (!target) return out.write(count_line(0, "copied"));
    const std::string first = joined.empty() ? "" : joined.front().files.front().host_name;
    std::string name =
        !has_wildcards(target->name) ? target->name : apply_name_pattern(target->name, first);
    if (name.empty()) name = first;
    const Device device = target->device != Device::none ? target->device
                          : name.empty()                 ? Device::nul
                                                         : device_named(name);
    const auto show_sources = [&] {
        for (const JoinedFiles& group : joined)
            for (const DirEntry& entry : group.files) out.write(shown_name(entry) + "\n");
    };
    if (device == Device::nul) {  // takes everything and keeps nothing
        if (as_text) show_sources();
        return out.write(count_line(1, "copied"));
    }
    target->entries = drives.list(target->folder);
    target->open = drives.open_folder(target->folder);
    if (device != Device::none || refusal(*target, name, nullptr, {})) {
        if (as_text) show_sources();
        return out.write("Access denied - " + target_shown + "\n" + count_line(0, "copied"));
    }
    // The target as it was: read again as a later source, it would be gone by then in DOS.
    const std::optional<struct stat> old = target->open->status(name);
    const auto fill = [&](int to) -> HostDone {
        bool first_source = true;
        for (const JoinedFiles& group : joined) {
            for (const DirEntry& entry : group.files) {
                if (as_text) out.write(shown_name(entry) + "\n");
                const auto in = group.folder.open_entry(entry.host_name, O_RDONLY);
                struct stat info {};
                if (!in || ::fstat(in->get(), &info) != 0 || !S_ISREG(info.st_mode)) {
                    out.write("Access denied - " + shown_name(entry) + "\n");
                } else if (old && same_file(info, *old) && !first_source) {
                    out.write("Content of destination lost before copy\n");
                } else if (HostDone copied = copy_data(in->get(), to, as_text); !copied) {
                    return copied;
                }
                first_source = false;
            }
        }
        if (!as_text) return {};
        return write_all(to, std::string_view(&kEndOfFile, 1));
    };
    const std::optional<struct stat> first_info =
        joined.empty() ? std::nullopt : joined.front().folder.status(first);
    const NewFile file{first_info ? first_info->st_mode : mode_t{0666},
                       clock_times(context.options)};
    const CopyResult result = write_safely(*target->open, name, file, fill);
    if (result == CopyResult::no_space) out.write("Insufficient disk space\n");
    if (result == CopyResult::failed) out.write("Access denied - " + target_shown + "\n");
    out.write(count_line(result == CopyResult::copied ? 1 : 0, "copied"));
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
    const std::vector<std::vector<std::string>> parameters = copy_parameters(arguments.text);
    if (parameters.empty()) return out.write("Required parameter missing\n");
    if (parameters.size() > 2 || (parameters.size() == 2 && parameters[1].size() > 1)) {
        const std::string& extra = parameters.size() > 2 ? parameters[2].front() : parameters[1][1];
        return out.write("Too many parameters - " + extra + "\n");
    }
    const std::vector<std::string>& sources = parameters.front();
    const std::optional<std::string> target_text =
        parameters.size() == 2 ? std::optional(parameters[1].front()) : std::nullopt;
    if (sources.size() > 1) return join_files(context, sources, target_text, true);
    if (names_null_device(context.drives, sources.front()))
        return join_files(context, sources, target_text, false);
    PathError error = PathError::none;
    const std::optional<FileSet> set = select_entries(context.drives, sources.front(), error);
    const std::vector<DirEntry> files = set ? plain_files(*set) : std::vector<DirEntry>{};
    const std::optional<OpenFolder> source_folder =
        files.empty() ? std::nullopt : context.drives.open_folder(set->folder);
    if (!source_folder) {
        report_path_error(out, error, "File not found - " + sources.front());
        out.write(count_line(0, "copied"));
        return;
    }
    std::optional<CopyTarget> target = copy_target(context, target_text);
    if (!target) return out.write(count_line(0, "copied"));
    // Many files named by a pattern into one file of a folder: joined.
    if (has_wildcards(set->pattern) && !target->name.empty() && !has_wildcards(target->name) &&
        target->device == Device::none)
        return join_files(context, sources, target_text, true);
    open_target(context.drives, *source_folder, *target);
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
    const OpenedFile file =
        folder ? folder->open_entry(entry->host_name, O_RDONLY) : HostError{ENOENT};
    if (!file) return out.write("Access denied - " + name + "\n");
    HostTextDecoder decoder;
    char buffer[kChunkBytes];
    for (ssize_t got; (got = ::read(file->get(), buffer, sizeof buffer)) > 0;) {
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
        if (const HostDone renamed =
                rename_in(folder->fd(), file.host_name, target, existing.has_value());
            !renamed) {
            out.write(renamed.failure().number == EEXIST
                          ? "Duplicate file name or file not found\n"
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
