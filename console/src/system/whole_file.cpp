#include "system/whole_file.h"

#include "system/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace console::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".dosten-part-";

std::string first_line(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A short digest of a text (FNV-1a, 64 bits); empty for an empty text, which stands for an
// identity the host does not tell.
std::string digest(std::string_view text) {
    if (text.empty()) return {};
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// This machine and the process namespace its process numbers count in.
std::string machine() {
    const std::string id = first_line("/etc/machine-id");
    std::error_code ec;
    const fs::path space = fs::read_symlink("/proc/self/ns/pid", ec);
    return id.empty() || space.empty() ? std::string() : digest(id + " " + space.string());
}

// This start of the machine.
std::string boot() { return digest(first_line("/proc/sys/kernel/random/boot_id")); }

// When the process started, in clock ticks since the machine's start (the 22nd field of
// /proc/PID/stat, after the name in parentheses); empty when it cannot be read.
std::string start_time(const std::string& pid) {
    const std::string stat = first_line("/proc/" + pid + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return {};
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    for (int number = 3; fields >> field; ++number)
        if (number == 22) return field;
    return {};
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::string temporary_name() {
    static std::atomic<unsigned> counter{0};
    const std::string pid = std::to_string(::getpid());
    return std::string(kPrefix) + machine() + "-" + boot() + "-" + pid + "-" + start_time(pid) +
           "-" + std::to_string(++counter);
}

bool abandoned_temporary(std::string_view name) {
    if (!name.starts_with(kPrefix)) return false;
    const std::vector<std::string_view> maker = split(name.substr(kPrefix.size()), '-');
    if (maker.size() != 5 || maker[0].empty() || maker[1].empty() || maker[3].empty()) return false;
    if (maker[0] != machine()) return false;
    const std::string boot_now = boot();
    if (boot_now.empty()) return false;
    if (maker[1] != boot_now) return true;
    const std::string pid(maker[2]);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return false;
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) return true;
    // Still a process of that number: the maker only if it started when the maker did.
    const std::string started = start_time(pid);
    return !started.empty() && started != maker[3];
}

HostDone replace_whole(int folder, const std::string& name, mode_t mode,
                       const std::function<HostDone(int fd)>& fill) {
    // The file there is held locked until it is replaced; one another program has in use
    // (its lock held, as painter holds its picture) is kept, as that program would go on
    // writing into a file no name leads to.
    const FileDescriptor old(
        ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (old.valid() && ::flock(old.get(), LOCK_EX | LOCK_NB) != 0) return HostError{errno};
    const std::string temporary = temporary_name();
    auto file =
        open_for_writing({Existing::refuse, S_IRUSR | S_IWUSR}, [&](int flags, mode_t new_mode) {
            return ::openat(folder, temporary.c_str(), flags | O_NOFOLLOW, new_mode);
        });
    if (!file) return file.failure();
    HostDone done = fill(file->get());
    if (done && ::fchmod(file->get(), mode) != 0) done = HostError{errno};
    if (HostDone closed = file->close(); done && !closed) done = closed;
    if (done && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        done = HostError{errno};
    if (!done) ::unlinkat(folder, temporary.c_str(), 0);
    return done;
}

dosten::Done replace_file(const fs::path& path, const std::function<HostDone(int fd)>& fill) {
    const auto failed = [&](int error) {
        return dosten::Failure{path.string() + ": " +
                               (error == ENXIO         ? "not a plain file"
                                : error == EWOULDBLOCK ? "in use by another program"
                                                       : std::strerror(error))};
    };
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path resolved = fs::canonical(path, ec);
        if (!ec) target = std::move(resolved);
    }
    struct stat there {};
    const bool exists = ::stat(target.c_str(), &there) == 0;
    if (exists && !S_ISREG(there.st_mode)) return failed(ENXIO);
    if (exists && read_only(there)) return failed(EACCES);
    const fs::path parent = target.parent_path();
    const FileDescriptor folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return failed(errno);
    const mode_t mode = exists ? there.st_mode & 0777 : 0666 & ~current_umask();
    if (const HostDone replaced =
            replace_whole(folder.get(), target.filename().string(), mode, fill);
        !replaced)
        return failed(replaced.failure().number);
    return {};
}

}  // namespace console::detail
