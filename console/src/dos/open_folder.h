// A folder of a drive held open, and the file descriptors the commands work with. Every
// entry a command reads, makes, renames or removes is reached through an OpenFolder: its
// descriptor was found to lie inside the drive after it was opened, so a folder swapped for
// a link after the path was walked cannot lead anywhere else, and the calls on its entries
// never create anything through a link nor follow one out of the drive.
#pragma once

#include "system/files.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace console::detail {

// True when the open descriptor's file, as the host resolved it, lies in the folder `root`
// (a canonical path) or is that folder.
bool descriptor_inside(int fd, const std::filesystem::path& root);

class OpenFolder {
public:
    // Opens the host folder; none when it cannot be opened or lies outside `root`.
    static std::optional<OpenFolder> open(const std::filesystem::path& folder,
                                          const std::filesystem::path& root);

    // An O_PATH descriptor: for the *at calls, not for reading.
    int fd() const { return m_fd.get(); }
    // Where the folder is on the host, its links resolved.
    const std::filesystem::path& host_path() const { return m_host; }

    // Opens the entry `name` of this folder for reading (open(2) flags). A link is followed
    // only when what it leads to lies in the drive. Fails with the host's errno, or EXDEV
    // for a link leading out of the drive or nowhere, EACCES for what is no plain file or
    // folder.
    OpenedFile open_entry(std::string_view name, int flags) const;
    // Opens the entry for writing as open_for_writing does, a link followed as open_entry
    // follows it; a new entry is made only as a plain entry of this folder, never at the
    // end of a link.
    OpenedFile open_for_writing(std::string_view name, const WriteRule& rule) const;
    // The entry's status, a link followed as open_entry follows it; none when it is
    // missing or leads out of the drive.
    std::optional<struct stat> status(std::string_view name) const;
    // The entry itself, a link not followed.
    std::optional<struct stat> own_status(std::string_view name) const;

private:
    OpenFolder(FileDescriptor fd, std::filesystem::path host, std::filesystem::path root)
        : m_fd(std::move(fd)), m_host(std::move(host)), m_root(std::move(root)) {}

    FileDescriptor m_fd;
    std::filesystem::path m_host;
    std::filesystem::path m_root;
};

}  // namespace console::detail
