#include "utility_runner.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace utility_testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

fs::path make_temp_folder()
{
    std::string pattern = (fs::temp_directory_path() / "dosten-utility-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A pseudo-terminal whose slave side the parent keeps open, so that what the child
// wrote stays readable on the master side after the child is gone.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string slave_name;

    Terminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            slave_name = ::ptsname(master);
            slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        }
        if (slave < 0) {
            ::close(master);
            throw std::runtime_error("no pseudo-terminal");
        }
        termios modes{};
        ::tcgetattr(slave, &modes);
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes as written, no CR added
        ::tcsetattr(slave, TCSANOW, &modes);
    }
    ~Terminal()
    {
        ::close(slave);
        ::close(master);
    }
    std::string drain() const
    {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void start_child(const std::string& program, char* const* environment,
                              int output_fd, int error_fd, const Terminal* terminal)
{
    ::setsid();
    if (terminal != nullptr) {
        const int fd = ::open(terminal->slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        if (fd < 0)
            ::_exit(126);
        ::dup2(fd, STDIN_FILENO);
    } else {
        ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    }
    ::dup2(output_fd, STDOUT_FILENO);
    ::dup2(error_fd, STDERR_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execve(program.c_str(), argv, environment);
    ::_exit(127);
}

int open_output(OutputTarget target, const fs::path& file)
{
    switch (target) {
    case OutputTarget::file:
        return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    case OutputTarget::full_device:
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case OutputTarget::closed_pipe: {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        ::close(ends[0]);
        return ends[1];
    }
    }
    return -1;
}

}  // namespace

UtilityRun run_utility(const std::string& program, const UtilityOptions& options)
{
    const fs::path folder = make_temp_folder();
    if (!options.settings_file.empty()) {
        fs::create_directories(folder / "dosten");
        std::ofstream(folder / "dosten" / "dosten.conf", std::ios::binary) << options.settings_file;
    }
    std::vector<std::string> variables = options.environment;
    variables.push_back("XDG_CONFIG_HOME=" + folder.string());
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    const int output_fd = open_output(options.output, folder / "out");
    const int error_fd = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::optional<Terminal> terminal;
    if (options.with_terminal)
        terminal.emplace();
    if (output_fd < 0 || error_fd < 0)
        throw std::runtime_error("cannot open the child's output");

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
        start_child(program, environment.data(), output_fd, error_fd, terminal ? &*terminal : nullptr);
    ::close(output_fd);
    ::close(error_fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    UtilityRun run;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (options.output == OutputTarget::file)
        run.output = read_file(folder / "out");
    run.errors = read_file(folder / "err");
    if (terminal)
        run.terminal = terminal->drain();
    fs::remove_all(folder);
    return run;
}

}  // namespace utility_testing
