/*
 * Maps drive letters to folders of the host and turns typed DOS paths into a Location: a drive
 * number and the host names of the folders below that drive's root. A path first loses its drive
 * prefix, then is walked part by part from the root or the drive's remembered folder, listing a
 * folder only where the typed spelling is not a host folder's. A drive's root is resolved by
 * usable(), so that must succeed before a Location on the drive becomes a host path.
 */
#include "dos/drives.h"

#include "dos/dos_names.h"
#include "system/whole_file.h"

#include <dosten/platform/user_folders.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace console::detail {

namespace fs = std::filesystem;

namespace {

constexpr int kDriveA = 0;
constexpr int kDriveB = 1;
constexpr int kDriveC = 2;

// An empty setting counts as unset, so the environment is asked next; with neither, the result is
// empty.
std::string setting_or_environment(const SettingsMap& settings, const std::string& name) {
    if (auto it = settings.find(name); it != settings.end() && !it->second.empty())
        return it->second;
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

std::optional<fs::path> data_home(const SettingsMap& settings) {
    using dosten::platform::UserFolder;
    return dosten::platform::user_folder(
        UserFolder::data,
        setting_or_environment(settings, dosten::platform::variable_of(UserFolder::data)),
        setting_or_environment(settings, "HOME"));
}

constexpr std::string_view kSeparators = "\\/";

bool is_separator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// Compares DOS names, so these must be filled in before sorting.
bool entry_order(const DirEntry& a, const DirEntry& b) {
    if (a.directory != b.directory) return a.directory;
    return a.dos_name < b.dos_name;
}

}  // namespace

// A drive with neither a setting nor a default keeps an empty root, which usable() refuses, so
// letters after C exist only when set.
DriveOptions drive_options_from(const SettingsMap& settings, const fs::path& start_folder) {
    DriveOptions options;
    options.start_folder = start_folder;
    const std::optional<fs::path> data = data_home(settings);
    for (int drive = 0; drive < kDriveCount; ++drive) {
        const char letter = static_cast<char>('A' + drive);
        DriveSetup& setup = options.drives[static_cast<std::size_t>(drive)];
        const auto it = settings.find(std::string("DOSTEN_DRIVE_") + letter);
        if (it != settings.end() && !it->second.empty()) {
            // A relative value is joined to the start folder, an absolute one replaces it: from
            // /home/u, "disk" gives /home/u/disk and "/mnt/x" stays /mnt/x.
            setup.root = fs::absolute(start_folder / it->second);
        } else if (drive == kDriveC) {
            setup.root = "/";
        } else if ((drive == kDriveA || drive == kDriveB) && data) {
            setup.root = *data / "dosten" / std::string(1, static_cast<char>('a' + drive));
            setup.create_on_use = true;
        }
    }
    return options;
}

Drives::Drives(DriveOptions options) : m_start_folder(std::move(options.start_folder)) {
    for (int drive = 0; drive < kDriveCount; ++drive)
        m_drives[static_cast<std::size_t>(drive)].setup =
            options.drives[static_cast<std::size_t>(drive)];
    // The call also fills in the canonical root read below.
    if (usable(kDriveC)) {
        std::error_code ec;
        const fs::path start = fs::canonical(m_start_folder, ec);
        // Root "/" and start "/home/u" give "home/u", so C starts with the parts "home" and "u". A
        // start outside the root begins with ".." and is passed over; one equal to the root gives
        // ".", which adds no part.
        const fs::path relative = start.lexically_relative(m_drives[kDriveC].canonical_root);
        if (!ec && !relative.empty() && *relative.begin() != "..") {
            Location location{kDriveC, {}};
            for (const fs::path& part : relative)
                if (part != ".") location.parts.push_back(part.string());
            m_drives[kDriveC].parts = std::move(location.parts);
        }
        return;
    }
    for (int drive = 0; drive < kDriveCount; ++drive) {
        if (usable(drive)) {
            m_current = drive;
            break;
        }
    }
}

// The first success stores the canonical root; later calls only check that this folder is still
// there and do not create it again. A failed attempt leaves ready false, so the next call tries
// anew.
bool Drives::usable(int drive) {
    if (drive < 0 || drive >= kDriveCount) return false;
    Drive& d = m_drives[static_cast<std::size_t>(drive)];
    if (!d.setup.root) return false;
    std::error_code ec;
    if (d.ready) return fs::is_directory(d.canonical_root, ec);
    if (d.setup.create_on_use) fs::create_directories(*d.setup.root, ec);
    if (!fs::is_directory(*d.setup.root, ec)) return false;
    d.canonical_root = fs::canonical(*d.setup.root, ec);
    d.ready = !ec;
    return d.ready;
}

bool Drives::select(int drive) {
    if (!usable(drive)) return false;
    m_current = drive;
    return true;
}

// The remembered folder may be gone by now, so this climbs until one opens: C:\A\B without B gives
// C:\A, which is then remembered instead. The root is returned untested. The drive number is used
// as an index unchecked.
Location Drives::current_location(int drive) {
    Drive& d = m_drives[static_cast<std::size_t>(drive)];
    Location location{drive, d.parts};
    while (!location.parts.empty() && !open_folder(location)) location.parts.pop_back();
    d.parts = location.parts;
    return location;
}

// Stored unchecked; current_location() tests the folder when it is read back.
void Drives::set_current_location(const Location& location) {
    m_drives[static_cast<std::size_t>(location.drive)].parts = location.parts;
}

// The parts must be host names, since they are joined as they stand.
fs::path Drives::host_path(const Location& location) const {
    fs::path path = m_drives[static_cast<std::size_t>(location.drive)].canonical_root;
    for (const std::string& part : location.parts) path /= part;
    return path;
}

// An alias depends on the other names in its folder, so each level is listed to learn its part's
// DOS name; a part not found there is shown in ASCII capitals.
std::string Drives::dos_path(const Location& location) const {
    std::string text = std::string(1, static_cast<char>('A' + location.drive)) + ":\\";
    Location folder{location.drive, {}};
    for (std::size_t i = 0; i < location.parts.size(); ++i) {
        const std::optional<DirEntry> entry = find(folder, location.parts[i]);
        // The root text already ends in a backslash: "C:\", then "C:\A\B".
        if (i > 0) text += '\\';
        text += entry ? entry->dos_name : to_upper_ascii(location.parts[i]);
        folder.parts.push_back(location.parts[i]);
    }
    return text;
}

std::optional<OpenFolder> Drives::open_folder(const Location& folder) const {
    return OpenFolder::open(host_path(folder),
                            m_drives[static_cast<std::size_t>(folder.drive)].canonical_root);
}

std::optional<std::vector<DirEntry>> Drives::listing(const Location& folder) const {
    const std::optional<OpenFolder> open = open_folder(folder);
    // fdopendir takes over the descriptor it gets and closedir closes it, so a second one is
    // opened; the folder's own stays usable for the status and unlink calls.
    const int readable = open ? ::openat(open->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* listing = readable >= 0 ? ::fdopendir(readable) : nullptr;
    if (!listing) {
        // After a failed fdopendir the descriptor still belongs to this function.
        if (readable >= 0) ::close(readable);
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        const std::optional<struct stat> own = open->own_status(name);
        // What a copy killed outright left behind is taken away when its maker is gone.
        if (own && S_ISREG(own->st_mode) && abandoned_temporary(name)) {
            ::unlinkat(open->fd(), item->d_name, 0);
            continue;
        }
        // A link counts as what it leads to, when that lies in the drive; a dangling one
        // or one that leads out is not there.
        const std::optional<struct stat> info =
            own && S_ISLNK(own->st_mode) ? open->status(name) : own;
        if (!info) continue;
        const bool directory = S_ISDIR(info->st_mode);
        if (!directory && !S_ISREG(info->st_mode)) continue;  // devices, pipes, sockets
        DirEntry entry;
        entry.host_name = std::string(name);
        entry.directory = directory;
        entry.hidden = entry.host_name.front() == '.';
        // Folders count as 0 bytes, so a sum over the entries adds up files alone.
        entry.size_bytes = directory ? 0 : static_cast<std::uintmax_t>(info->st_size);
        entry.modified = info->st_mtime;
        entries.push_back(std::move(entry));
    }
    ::closedir(listing);
    std::vector<std::string> names;
    for (const DirEntry& entry : entries) names.push_back(entry.host_name);
    // The names come back in the order given, so they are handed out by index before the sort
    // moves the entries. Hidden entries take part too, as aliases must differ from theirs.
    const std::vector<std::string> dos_names = short_names(names);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].dos_name = dos_names[i];
    std::sort(entries.begin(), entries.end(), entry_order);
    return entries;
}

// An unreadable folder looks empty here; listing() tells the two apart.
std::vector<DirEntry> Drives::list(const Location& folder) const {
    return listing(folder).value_or(std::vector<DirEntry>{});
}

// True without an 8.3 form, as an empty optional differs from any string, and also where another
// entry shows that form, as for "readme.txt" beside "README.TXT".
bool has_alias(const DirEntry& entry) {
    return eight_three_name(entry.host_name) != entry.dos_name;
}

// Each pass covers the whole list before a looser one starts, so "readme.txt" and "README.TXT" in
// one folder are each found by their exact spelling, and a host name wins over another entry's
// alias.
std::optional<DirEntry> find_entry(const std::vector<DirEntry>& entries, std::string_view name) {
    const auto by = [&](auto same) -> std::optional<DirEntry> {
        const auto it = std::find_if(entries.begin(), entries.end(), same);
        return it == entries.end() ? std::nullopt : std::optional<DirEntry>(*it);
    };
    if (auto hit = by([&](const DirEntry& e) { return e.host_name == name; })) return hit;
    if (auto hit = by([&](const DirEntry& e) { return equal_ignoring_case(e.host_name, name); }))
        return hit;
    return by([&](const DirEntry& e) { return equal_ignoring_case(e.dos_name, name); });
}

std::optional<DirEntry> Drives::find(const Location& folder, std::string_view name) const {
    return find_entry(list(folder), name);
}

// "d:X" gives drive 3 and leaves "X" in the caller's view. A sign that is no letter falls out of
// range, as "1:" gives -16, and usable() refuses it.
std::optional<int> Drives::take_drive_prefix(std::string_view& dos_path, PathError& error) {
    int drive = m_current;
    if (dos_path.size() >= 2 && dos_path[1] == ':') {
        const char letter = static_cast<char>(to_upper_ascii(dos_path.substr(0, 1))[0]);
        drive = letter - 'A';
        dos_path.remove_prefix(2);
    }
    if (!usable(drive)) {
        error = PathError::invalid_drive;
        return std::nullopt;
    }
    return drive;
}

std::optional<Location> Drives::walk(Location from, std::string_view relative,
                                     PathError& error) const {
    // Set first, so that each early return reports it; cleared only once the whole path has
    // opened.
    error = PathError::not_found;
    std::size_t start = 0;
    // "A\B" is cut at 1 and 3, then start is 4 and the loop ends. A trailing separator yields one
    // empty part, which is skipped.
    while (start <= relative.size()) {
        const std::size_t end =
            std::min(relative.find_first_of(kSeparators, start), relative.size());
        const std::string_view typed = relative.substr(start, end - start);
        start = end + 1;
        if (typed.empty() || typed == ".") continue;
        if (typed == "..") {
            // At the root ".." stays at the root.
            if (!from.parts.empty()) from.parts.pop_back();
            continue;
        }
        // The length is given because the literal begins with a NUL, which would otherwise end it
        // at once.
        if (typed.find_first_of(std::string_view("\0*?:", 4)) != std::string_view::npos)
            return std::nullopt;
        const std::string part = typed_name(typed);
        if (part.empty()) return std::nullopt;  // dots or blanks alone
        // The exact host name needs no listing of the folder; other spellings do.
        std::error_code ec;
        if (fs::is_directory(host_path(from) / part, ec)) {
            from.parts.emplace_back(part);
            continue;
        }
        const std::optional<DirEntry> entry = find(from, part);
        if (!entry || !entry->directory) return std::nullopt;
        // The host's spelling is kept, not the typed one, so that host_path() leads to the folder.
        from.parts.push_back(entry->host_name);
    }
    if (!open_folder(from)) return std::nullopt;
    error = PathError::none;
    return from;
}

// "C:\X" starts at the root, "C:X" at the folder remembered for C, even while another drive is
// current.
std::optional<Location> Drives::resolve_folder(std::string_view dos_path, PathError& error) {
    const std::optional<int> drive = take_drive_prefix(dos_path, error);
    if (!drive) return std::nullopt;
    if (!dos_path.empty() && is_separator(dos_path.front()))
        return walk({*drive, {}}, dos_path, error);
    return walk(current_location(*drive), dos_path, error);
}

// The last part is not looked up, so it may be a new name or a pattern: "A:\X\*.TXT" gives the
// folder X and "*.TXT". An empty last part means that the whole path names a folder.
std::optional<Drives::Split> Drives::resolve_split(std::string_view dos_path, PathError& error) {
    std::string_view rest = dos_path;
    const std::optional<int> drive = take_drive_prefix(rest, error);
    if (!drive) return std::nullopt;
    const std::size_t slash = rest.find_last_of(kSeparators);
    // The separator stays with the folder text, so "\FILE" leaves "\" and starts at the root, not
    // in the current folder.
    std::string_view folder_text = slash == std::string_view::npos ? "" : rest.substr(0, slash + 1);
    std::string last(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
    if (last == "." || last == "..") {
        folder_text = rest;
        last.clear();
    } else if (!last.empty()) {
        last = typed_name(last);
        if (last.empty()) {  // dots or blanks alone
            error = PathError::not_found;
            return std::nullopt;
        }
    }
    const Location from = (!folder_text.empty() && is_separator(folder_text.front()))
                              ? Location{*drive, {}}
                              : current_location(*drive);
    // An empty folder text walks no part and gives the starting folder itself.
    std::optional<Location> folder = walk(from, folder_text, error);
    if (!folder) return std::nullopt;
    return Split{std::move(*folder), std::move(last)};
}

}  // namespace console::detail
