// Starting a program as a child process for the monkey, fault and utility tests: its
// environment, folder, standard streams, terminal and limits, a wait with a deadline, and
// signals.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class PseudoTerminal;

struct ChildOptions {
    std::vector<std::string> argv;         // argv[0] is the program's path
    std::vector<std::string> environment;  // the whole environment, NAME=VALUE
    std::filesystem::path folder;          // the working folder; empty: this one
    std::filesystem::path stdin_path = "/dev/null";
    std::filesystem::path stdout_path = "/dev/null";
    // Standard output into a pipe whose reading end is closed (stdout_path is not used):
    // every write fails.
    bool stdout_to_closed_pipe = false;
    // Empty: standard error goes through a pipe into ChildResult::errors (no file size
    // limit applies to it then).
    std::filesystem::path stderr_path = "/dev/null";
    std::optional<unsigned long> file_size_limit_bytes;  // RLIMIT_FSIZE
    enum class Terminal {
        inherited,  // this process's controlling terminal, if it has one
        none,       // a session of its own, with no controlling terminal at all
        // A session of its own whose controlling terminal is a fresh pseudo-terminal, also
        // its standard input (stdin_path is not used); what reached it is in
        // ChildResult::terminal.
        pseudo,
    } terminal = Terminal::inherited;
};

struct ChildResult {
    bool timed_out = false;          // killed at the deadline
    std::optional<int> exit_status;  // when it exited
    std::optional<int> signal;       // when a signal ended it
    std::string errors;              // standard error, when it went through the pipe
    std::string terminal;            // what reached the pseudo-terminal, bytes as written
    long max_rss_kb = 0;
    std::chrono::duration<double> wall{0};
};

class Child {
public:
    explicit Child(const ChildOptions& options);  // throws std::runtime_error if it cannot start
    ~Child();                                     // kills and reaps a child still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    void send(int signal_number) const;
    // Waits for the end, at most `deadline`; then kills it with SIGKILL.
    ChildResult wait(std::chrono::milliseconds deadline);
    // True once `path` holds at least `bytes` bytes, waiting at most `deadline` (looked at
    // every few milliseconds), false if the child ended or the deadline passed first.
    bool wait_for_output(const std::filesystem::path& path, std::uintmax_t bytes,
                         std::chrono::milliseconds deadline) const;
    // True once the child catches `signal_number` (a handler of its own, as /proc shows it),
    // waiting at most `deadline`; false if it ended or the deadline passed first.
    bool wait_until_catching(int signal_number, std::chrono::milliseconds deadline) const;

private:
    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_errors = -1;  // the reading end of the standard error pipe
    std::unique_ptr<PseudoTerminal> m_terminal;
    bool m_reaped = false;
    std::chrono::steady_clock::time_point m_started;
};

// Runs to the end (or the deadline).
ChildResult run_child(const ChildOptions& options, std::chrono::milliseconds deadline);

// The environment of this process with the given NAME=VALUE entries put over it and the
// names in `remove` taken out.
std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& remove = {});

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// A fault that a forked child could not set up here (no privilege for it): the test that
// asked for it is skipped.
struct CannotArrange {
    std::string why;
};

struct ForkReport {
    bool skipped = false;  // the body threw CannotArrange; `text` says why
    bool failed = false;   // the body threw something else or the child died; `text` says what
    std::string text;      // what the body returned
};

// Runs the body in a forked child, so that what it changes in its process (a file size
// limit, a mount, its user) stays there, and returns what the body returned.
ForkReport in_forked_child(const std::function<std::string()>& body);

// Makes this process, when it runs as root, the unprivileged user "nobody" (65534), for a
// test of what a user may not do that root may; throws CannotArrange when it cannot.
void become_unprivileged_user();
inline constexpr unsigned kUnprivilegedUser = 65534;

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace test_support
