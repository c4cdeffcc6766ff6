#include "dos/host_command.h"

#include "dos/host_text.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace console::detail {

namespace {

// How long one wait for output lasts before the window is looked after again.
constexpr int kOutputWaitMs = 20;

// The shell's process: killed with its process group and reaped if the command is left
// early (Ctrl-Break, or the program ending meanwhile).
class ShellProcess {
public:
    ShellProcess(const std::string& shell, const std::optional<OpenFolder>& folder,
                 std::string_view line);
    ~ShellProcess();
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;

    // Done when the shell runs; else why it could not start.
    const HostDone& started() const { return m_started; }

    int output() const { return m_output; }
    // True once the shell has ended (reaped).
    bool ended();
    void kill();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    bool m_reaped = false;
    HostDone m_started;
};

ShellProcess::ShellProcess(const std::string& shell, const std::optional<OpenFolder>& folder,
                           std::string_view line) {
    int pipe_fds[2];
    // A shell that is not there is known without starting a process for it.
    if (!folder || ::access(shell.c_str(), X_OK) != 0 || ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        m_started = HostError{folder ? errno : ENOENT};
        m_reaped = true;
        return;
    }
    m_output = pipe_fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addfchdir_np(&actions, folder->fd());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // What the interpreter ignores for itself (SIGXFSZ: a copy past the size limit fails)
    // is the default again for the command.
    for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGXFSZ})
        sigaddset(&defaults, signal_number);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string command(line);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), command.data(), nullptr};
    const int error = posix_spawn(&m_pid, shell.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_fds[1]);
    if (error != 0) {
        m_started = HostError{error};
        m_reaped = true;
    }
}

ShellProcess::~ShellProcess() {
    if (!m_reaped) {
        kill();
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_output >= 0) ::close(m_output);
}

bool ShellProcess::ended() {
    if (!m_reaped) m_reaped = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
    return m_reaped;
}

void ShellProcess::kill() { ::kill(-m_pid, SIGKILL); }

enum class Read { data, none, closed };

Read read_output(int fd, int wait_ms, HostTextDecoder& decoder, DosTerminal& terminal) {
    pollfd request{fd, POLLIN, 0};
    if (::poll(&request, 1, wait_ms) <= 0) return Read::none;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return got < 0 && errno == EINTR ? Read::none : Read::closed;
    terminal.write(decoder.feed(std::string_view(buffer, static_cast<std::size_t>(got))));
    return Read::data;
}

}  // namespace

HostDone run_host_command(const std::string& shell, const std::optional<OpenFolder>& folder,
                          std::string_view line, DosTerminal& terminal) {
    ShellProcess process(shell, folder, line);
    if (!process.started()) return process.started();
    HostTextDecoder decoder;
    for (;;) {
        const Read read = read_output(process.output(), kOutputWaitMs, decoder, terminal);
        if (read == Read::closed) break;
        if (terminal.take_break()) {
            process.kill();
            terminal.write(decoder.flush() + "^C\n");
            return {};
        }
        // Once the shell has ended, what it left in the pipe is shown, and nothing more is
        // waited for from programs it started in the background.
        if (read == Read::none && process.ended()) {
            while (read_output(process.output(), 0, decoder, terminal) == Read::data) {
            }
            break;
        }
    }
    terminal.write(decoder.flush());
    while (!process.ended()) {
        ::poll(nullptr, 0, kOutputWaitMs);  // the shell closed its output but runs on
        if (terminal.take_break()) process.kill();
    }
    return {};
}

}  // namespace console::detail
