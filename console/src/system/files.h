// Writing a user's files: the one way a file is opened for writing, and the files a
// program has open (end_program closes them).
#pragma once

#include "system/errors.h"

#include <dosten/outcome.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace console::detail {

// A call to the host that failed, by the errno it set.
struct HostError {
    int number;
};
// Done, or the host's errno of what failed.
using HostDone = dosten::Outcome<void, HostError>;

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    // Closes now; fails when the close reported an error.
    HostDone close();

private:
    int m_fd;
};

// A file opened, or the host's errno of what refused it.
using OpenedFile = dosten::Outcome<FileDescriptor, HostError>;

// DOS's read-only attribute: no write permission for anyone. Such a file is never written,
// emptied or replaced, by root neither.
bool read_only(const struct stat& info);

// The process's umask, read without changing it where the host tells it.
mode_t current_umask();

// What a write does with a file that is there already.
enum class Existing {
    refuse,  // the open fails with EEXIST: only a new file is made
    empty,   // it is emptied
    append,  // the writes go to its end
};

struct WriteRule {
    Existing existing = Existing::empty;
    mode_t new_mode = 0666;  // a new file's permissions, the umask taken off
    // An exclusive advisory lock (flock) on the open file for as long as it is open, taken
    // before the file is emptied: while another open holds it the open fails with
    // EWOULDBLOCK and the file stays as it was.
    bool lock = false;
};

// Opens a file for writing, the one way every writer of a user's file does. `open` opens
// it with the open(2) flags and mode it is given, by the caller's own rule for paths and
// links, and returns the descriptor (-1, errno set, on failure). That open never waits: a
// FIFO without a reader fails at once. A file that was there already is looked at before it
// is opened for writing (`open` is asked for O_PATH first) and again on the opened
// descriptor, before anything empties or writes it: a FIFO, a socket or a device is refused
// (ENXIO), and so is a read-only file (EACCES); then the lock is taken. A failure carries
// the errno of what refused the file.
// A new file is the writer's whatever mode the umask leaves it. The descriptor returned
// blocks as usual, and a write past the file size limit (ulimit -f) fails with EFBIG, as
// on a full disk, instead of SIGXFSZ ending the program.
OpenedFile open_for_writing(const WriteRule& rule,
                            const std::function<int(int flags, mode_t mode)>& open);

// Writes all the bytes, going on after a partial write; fails with the errno of a write
// that failed (ENOSPC when one writes nothing).
HostDone write_all(int fd, std::string_view bytes);
// True for the errors of a write that found no room: a full disk, a quota, the size limit.
bool is_out_of_space(int error);

// Why the host refused a file operation: the report's error number and the host's words.
struct FileFailure {
    ErrorCode code;
    std::string message;
};
// Done, or why a file operation of the program failed.
using FileDone = dosten::Outcome<void, FileFailure>;

class Files {
public:
    // Creates (or empties) a text file and gives its number (from 1). Without `on_host`
    // the file is held: its lines are kept in memory and the host's file is not touched.
    dosten::Outcome<int, FileFailure> open_output(const std::filesystem::path& path,
                                                  bool on_host = true);
    // The held files made on the host with the lines they kept, and written on from here.
    FileDone write_out_held();
    // Writes the text and CR LF to the host at once. A line that fails leaves nothing of
    // itself in the file.
    FileDone write_line(int number, std::string_view text);
    // Closes every open file; a failure to write out what was left is reported.
    FileDone close_all();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using HostFile = std::unique_ptr<std::FILE, Closer>;
    // Created or emptied, locked, unbuffered.
    static dosten::Outcome<HostFile, HostError> open_on_host(const std::filesystem::path& path);
    std::map<int, HostFile> m_open;  // null while held
    struct Held {
        std::filesystem::path path;
        std::string lines;
    };
    std::map<int, Held> m_held;
    int m_next_number = 1;
};

}  // namespace console::detail
