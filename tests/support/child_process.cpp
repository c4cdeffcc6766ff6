/*
 * Starts programs with posix_spawn under chosen streams, folder, terminal and limits, and follows
 * them through a process descriptor that turns readable when the process ends. Child's constructor
 * spawns, its polling methods watch a file or /proc meanwhile, and wait reaps the child and
 * collects its status, error text and terminal output. A child not reaped by then is killed and
 * reaped in the destructor. in_forked_child goes another way: it runs a function in a copy of this
 * process and gets its text back through a pipe. The rest prepares environments, files and scratch
 * folders.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test_support {
namespace {

// The list points into the strings' own buffers, so they must outlive it and stay unchanged; the
// closing null pointer is how exec finds the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// The limit is set in this process around the spawn (the child inherits it); SIGXFSZ is
// left at its default in the child by POSIX_SPAWN_SETSIGDEF.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::optional<unsigned long> bytes) {
        if (!bytes) return;
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        // Only the soft limit is lowered: an unprivileged process can raise it again up to the
        // hard limit, but could not bring back a lowered hard one.
        limit.rlim_cur = *bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        m_set = true;
    }
    ~FileSizeLimit() {
        if (m_set) setrlimit(RLIMIT_FSIZE, &m_saved);
    }

private:
    rlimit m_saved{};
    bool m_set = false;
};

}  // namespace

// A pseudo-terminal whose slave side this process keeps open, so that what the child
// wrote stays readable on the master side after the child is gone.
class PseudoTerminal {
public:
    PseudoTerminal() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            m_slave_name = ::ptsname(m_master);
            m_slave = ::open(m_slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        // m_slave is still -1 whichever step failed. The master is closed here because the
        // destructor does not run for a constructor that throws.
        if (m_slave < 0) {
            if (m_master >= 0) ::close(m_master);
            throw std::runtime_error("no pseudo-terminal");
        }
        termios modes{};
        ::tcgetattr(m_slave, &modes);
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes as written, no CR added
        ::tcsetattr(m_slave, TCSANOW, &modes);
    }
    ~PseudoTerminal() {
        ::close(m_slave);
        ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slave_name() const { return m_slave_name; }

    // Everything written to it so far.
    std::string drain() const {
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        // With the slave held open the master never reports an end, so the read has to fail with
        // EAGAIN once nothing is left, instead of blocking.
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slave_name;
};

Child::Child(const ChildOptions& options) : m_started(std::chrono::steady_clock::now()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.terminal == ChildOptions::Terminal::pseudo) {
        m_terminal = std::make_unique<PseudoTerminal>();
        // Opened after the child's setsid, without O_NOCTTY: it becomes its controlling terminal.
        posix_spawn_file_actions_addopen(&actions, 0, m_terminal->slave_name().c_str(), O_RDWR, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, options.stdin_path.c_str(), O_RDONLY, 0);
    }
    int output_pipe[2] = {-1, -1};
    if (options.stdout_to_closed_pipe) {
        if (::pipe2(output_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        ::close(output_pipe[0]);
        // The reading end is gone before the child starts, so already its first write finds no
        // reader. The copy made by dup2 is not close-on-exec and stays open in the program.
        posix_spawn_file_actions_adddup2(&actions, output_pipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    int error_pipe[2] = {-1, -1};
    if (options.stderr_path.empty()) {
        if (::pipe2(error_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        m_errors = error_pipe[0];
        posix_spawn_file_actions_adddup2(&actions, error_pipe[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, options.stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // File actions run in the order they were added: with the change of folder last, relative
    // stream paths are resolved in this process's folder, while a relative argv[0] is looked up in
    // the new one.
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals and the blocked mask pass through exec, so both are reset; otherwise the
    // child's behaviour would depend on how the test runner was started.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.terminal != ChildOptions::Terminal::inherited) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<std::string> argv = options.argv;
    std::vector<std::string> env = options.environment;
    int error = 0;
    {
        FileSizeLimit limit(options.file_size_limit_bytes);
        error = posix_spawn(&m_pid, argv.at(0).c_str(), &actions, &attributes,
                            pointers(argv).data(), pointers(env).data());
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Only the child may hold the writing ends now: with a copy open here, the read in wait would
    // never reach the end of the error pipe.
    if (error_pipe[1] >= 0) ::close(error_pipe[1]);
    if (output_pipe[1] >= 0) ::close(output_pipe[1]);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
}

Child::~Child() {
    // Once wait has reaped the child, its pid may belong to another process and must not be
    // signalled.
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_pidfd >= 0) ::close(m_pidfd);
    if (m_errors >= 0) ::close(m_errors);
}

void Child::send(int signal_number) const { ::kill(m_pid, signal_number); }

ChildResult Child::wait(std::chrono::milliseconds deadline) {
    ChildResult result;
    pollfd ready{m_pidfd, POLLIN, 0};
    // Zero from poll means that the deadline passed with the child still running. The kill lets
    // the wait4 below return soon, normally with SIGKILL as the signal beside timed_out.
    if (::poll(&ready, 1, static_cast<int>(deadline.count())) == 0) {
        result.timed_out = true;
        ::kill(m_pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(m_pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    // What the child wrote is in the pipe still (a few lines; far below its capacity).
    char buffer[4096];
    for (ssize_t got; m_errors >= 0 && (got = ::read(m_errors, buffer, sizeof buffer)) > 0;)
        result.errors.append(buffer, static_cast<std::size_t>(got));
    if (m_terminal) result.terminal = m_terminal->drain();
    result.wall = std::chrono::steady_clock::now() - m_started;
    result.max_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

bool Child::wait_for_output(const std::filesystem::path& path, std::uintmax_t bytes,
                            std::chrono::milliseconds deadline) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        // On an error file_size returns the largest uintmax_t, which would pass the comparison, so
        // ec has to be checked too. With bytes at 0 it is enough that the file exists, which is
        // how WindowManager waits for its ready file.
        if (std::filesystem::file_size(path, ec) >= bytes && !ec) return true;
        pollfd ended{m_pidfd, POLLIN, 0};
        // The poll is both the 5 ms pause between two looks and the check whether the child has
        // ended.
        if (::poll(&ended, 1, 5) != 0) return false;
    }
    return false;
}

bool Child::wait_until_catching(int signal_number, std::chrono::milliseconds deadline) const {
    const std::string status_file = "/proc/" + std::to_string(m_pid) + "/status";
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream status(status_file);
        for (std::string line; std::getline(status, line);) {
            if (!line.starts_with("SigCgt:")) continue;
            // The mask is hexadecimal, with signal n at bit n - 1: SIGTERM is 15, so a mask of
            // 4000 has its bit 14 set and counts as catching it.
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if ((caught >> (signal_number - 1)) & 1) return true;
        }
        pollfd ended{m_pidfd, POLLIN, 0};
        if (::poll(&ended, 1, 5) != 0) return false;
    }
    return false;
}

ChildResult run_child(const ChildOptions& options, std::chrono::milliseconds deadline) {
    Child child(options);
    return child.wait(deadline);
}

std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& remove) {
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = name_of(entry);
        const bool replaced = std::any_of(set.begin(), set.end(),
                                          [&](const std::string& s) { return name_of(s) == name; });
        const bool removed = std::find(remove.begin(), remove.end(), name) != remove.end();
        if (!replaced && !removed) env.push_back(entry);
    }
    // The new entries go in last and are not checked against `remove`. With DISPLAY=:0 inherited
    // and DISPLAY=:5 in `set`, the result holds only DISPLAY=:5.
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

ForkReport in_forked_child(const std::function<std::string()>& body) {
    // The child's exit status carries the outcome: 0 when the body returned, 77 for CannotArrange,
    // 1 for a std::exception.
    constexpr int kSkipped = 77;
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe for the child");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::close(fds[0]);
        int status = 0;
        std::string text;
        try {
            text = body();
        } catch (const CannotArrange& failure) {
            text = failure.why;
            status = kSkipped;
        } catch (const std::exception& error) {
            text = error.what();
            status = 1;
        }
        // The text is sent before _exit, which ends the copy without running the test program's
        // exit handlers or flushing stdio buffers copied from the parent.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = ::write(fds[1], text.data() + done, text.size() - done);
            if (written <= 0) break;
            done += static_cast<std::size_t>(written);
        }
        ::_exit(status);
    }
    ::close(fds[1]);
    // The pipe is read to its end before waitpid: with a text larger than the pipe holds, the
    // child would otherwise block in write while the parent waited for it to end.
    ForkReport report;
    char buffer[4096];
    for (ssize_t got;
         (got = ::read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0) report.text.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    report.skipped = WIFEXITED(status) && WEXITSTATUS(status) == kSkipped;
    report.failed = !report.skipped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return report;
}

void become_unprivileged_user() {
    if (::geteuid() != 0) return;  // unprivileged already
    // The order matters: setuid comes last, because after it the process may no longer change its
    // groups. setgroups drops root's supplementary groups, which would go on granting access.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0 ||
        ::setuid(kUnprivilegedUser) != 0)
        throw CannotArrange{"cannot change to an unprivileged user"};
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dosten-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Error codes are used because a destructor must not throw. A folder inside gets its
    // permissions before the iterator enters it, since the descent happens at the increment.
    std::error_code ec;
    // A read-only folder left by a test is made writable again first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace test_support
