// Drives A: to F: over host folders. Each drive keeps its own current directory, and every
// DOS path resolves inside its drive's folder: "\" and "/" both separate names, ".." stops
// at the drive's root, and a symbolic link that leads out of the folder is treated as if it
// were not there. The commands reach the host only through resolve_folder or resolve_split
// and then open_folder, which hold that rule.
#pragma once

#include "dos/open_folder.h"

#include <console/program.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

inline constexpr int kDriveCount = 6;  // A: .. F:

struct DriveSetup {
    std::optional<std::filesystem::path> root;  // none: the drive is not mapped
    bool create_on_use = false;                 // the default folders of A: and B:
};

struct DriveOptions {
    std::array<DriveSetup, kDriveCount> drives;
    // The folder the program was started in: C:'s current directory when it lies inside
    // C:'s folder.
    std::filesystem::path start_folder;
};

// DOSTEN_DRIVE_A .. DOSTEN_DRIVE_F. By default C: is "/", A: and B: are folders under
// $XDG_DATA_HOME/dosten (default ~/.local/share/dosten), made on first use, and D: to F:
// are not mapped. XDG_DATA_HOME and HOME are taken from the settings when given there.
DriveOptions drive_options_from(const SettingsMap& settings,
                                const std::filesystem::path& start_folder);

// A folder on a drive: the host names of the folders from the drive's root down.
struct Location {
    int drive = 2;
    std::vector<std::string> parts;
    bool operator==(const Location&) const = default;
};

// One entry of a folder as DOS shows it.
struct DirEntry {
    std::string host_name;
    std::string dos_name;  // the 8.3 name in capitals, or the alias of a long name
    bool directory = false;
    bool hidden = false;  // a dot name: not listed, not matched by wildcards
    std::uintmax_t size_bytes = 0;
    std::time_t modified = 0;
};

// True when the entry's DOS name is an alias, not its host name's own 8.3 form.
bool has_alias(const DirEntry& entry);

// The entry of a listing that a name names: by host name (exact first, then ignoring case)
// or by the DOS name shown for it.
std::optional<DirEntry> find_entry(const std::vector<DirEntry>& entries, std::string_view name);

enum class PathError { none, invalid_drive, not_found, access_denied };

class Drives {
public:
    explicit Drives(DriveOptions options);

    int current_drive() const { return m_current; }
    // Makes the drive current; false (and nothing changed) when it cannot be used.
    bool select(int drive);
    // Mapped, and its folder there (the default folders are made here on first use).
    bool usable(int drive);

    // The drive's current directory; if a host program removed it, its nearest parent.
    Location current_location(int drive);
    Location current_location() { return current_location(m_current); }
    void set_current_location(const Location& location);

    std::filesystem::path host_path(const Location& location) const;
    std::string dos_path(const Location& location) const;  // "C:\DOS\GAMES"

    // Sorted, folders first. Entries that are neither folders nor plain files, and links
    // that lead out of the drive's folder, are left out; a temporary file whose maker is
    // gone (a COPY killed outright) is removed. None when the folder cannot be read (errno
    // set).
    std::optional<std::vector<DirEntry>> listing(const Location& folder) const;
    // The listing, or no entries where the folder cannot be read.
    std::vector<DirEntry> list(const Location& folder) const;
    // find_entry over the folder's listing.
    std::optional<DirEntry> find(const Location& folder, std::string_view name) const;

    // "A:\GAMES", "..\..", "sub", "\", "a:/games", "games.": an existing folder inside the
    // drive. Each name is taken as typed_name takes it; one of dots alone is none.
    std::optional<Location> resolve_folder(std::string_view dos_path, PathError& error);

    // "A:\GAMES\*.TXT" -> the folder A:\GAMES and "*.TXT". The last part is taken as
    // typed_name takes it (it may be empty, a wildcard pattern or a new name); it is never
    // dots alone (a path that ends so is none, unless "." or ".." name the folder), nor
    // holds a separator.
    struct Split {
        Location folder;
        std::string last;
    };
    std::optional<Split> resolve_split(std::string_view dos_path, PathError& error);

    // The folder opened, none when it cannot be opened or, its links followed at the moment
    // of the open, it does not lie in the drive's folder.
    std::optional<OpenFolder> open_folder(const Location& folder) const;

private:
    struct Drive {
        DriveSetup setup;
        std::vector<std::string> parts;  // the current directory
        std::filesystem::path canonical_root;
        bool ready = false;
    };

    std::optional<int> take_drive_prefix(std::string_view& dos_path, PathError& error);
    std::optional<Location> walk(Location from, std::string_view relative, PathError& error) const;

    std::array<Drive, kDriveCount> m_drives;
    int m_current = 2;
    std::filesystem::path m_start_folder;
};

}  // namespace console::detail
