#include "dos/open_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace console::detail {

namespace fs = std::filesystem;

namespace {

bool single_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool lies_in(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// True when the path's own entry (a link not followed) is the open descriptor's file.
bool entry_is(const std::string& path, int fd) {
    struct stat there {
    }, open{};
    return ::lstat(path.c_str(), &there) == 0 && ::fstat(fd, &open) == 0 &&
           there.st_dev == open.st_dev && there.st_ino == open.st_ino;
}

// Where the host resolved an open descriptor; empty when it cannot tell or the file is gone.
// The host shows a removed file as its old path followed by " (deleted)"; a name that ends
// so is told from that mark by the entry of that path being the file itself.
fs::path resolved_path(int fd) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t size = ::readlink(link, target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target || target[0] != '/') return {};
    const std::string path(target, static_cast<std::size_t>(size));
    if (path.ends_with(" (deleted)") && !entry_is(path, fd)) return {};
    return fs::path(path);
}

}  // namespace

bool descriptor_inside(int fd, const fs::path& root) {
    const fs::path path = resolved_path(fd);
    return !path.empty() && lies_in(path, root);
}

std::optional<OpenFolder> OpenFolder::open(const fs::path& folder, const fs::path& root) {
    // O_PATH: a folder the user may not read or enter is still found (and refused by the
    // command that needs more of it).
    FileDescriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    fs::path host = resolved_path(fd.get());
    if (host.empty() || !lies_in(host, root)) return std::nullopt;
    return OpenFolder(std::move(fd), std::move(host), root);
}

OpenedFile OpenFolder::open_entry(std::string_view name, int flags) const {
    if (!single_name(name)) return HostError{EINVAL};
    // A pipe or a device at the end of a link does not block the open; such a file is
    // refused, and on the plain files and folders that are not, O_NONBLOCK changes nothing.
    FileDescriptor file(::openat(fd(), std::string(name).c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) return HostError{errno};
    struct stat info {};
    if (!descriptor_inside(file.get(), m_root) || ::fstat(file.get(), &info) != 0)
        return HostError{EXDEV};
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return HostError{EACCES};
    return file;
}

OpenedFile OpenFolder::open_for_writing(std::string_view name, const WriteRule& rule) const {
    if (!single_name(name)) return HostError{EINVAL};
    const std::string entry(name);
    return detail::open_for_writing(rule, [&](int flags, mode_t mode) {
        if (flags & O_CREAT) return ::openat(fd(), entry.c_str(), flags | O_NOFOLLOW, mode);
        // A file that is there, a link followed: kept only when it lies inside.
        FileDescriptor found(::openat(fd(), entry.c_str(), flags));
        if (found.valid() && !descriptor_inside(found.get(), m_root)) {
            errno = EXDEV;
            return -1;
        }
        return found.release();
    });
}

std::optional<struct stat> OpenFolder::status(std::string_view name) const {
    if (!single_name(name)) return std::nullopt;
    FileDescriptor path(::openat(fd(), std::string(name).c_str(), O_PATH | O_CLOEXEC));
    struct stat info {};
    if (!path.valid() || !descriptor_inside(path.get(), m_root) || ::fstat(path.get(), &info) != 0)
        return std::nullopt;
    return info;
}

std::optional<struct stat> OpenFolder::own_status(std::string_view name) const {
    if (!single_name(name)) return std::nullopt;
    struct stat info {};
    if (::fstatat(fd(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

}  // namespace console::detail
