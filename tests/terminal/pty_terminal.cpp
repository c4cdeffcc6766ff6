/*
 * Runs a program on a pseudo-terminal and plays the terminal's part with libvterm. What the
 * program writes goes through read_some into m_output and into the emulator, whose answers to
 * terminal queries are typed back to the program. Reading, reaping and the deadline meet in
 * read_until, on which read_until_contains and wait_exit are built; m_reaped and m_status keep
 * what it learned about the end. emulate needs no live run: it plays recorded output into a new
 * terminal and returns the cells as characters and colours.
 */
#include "pty_terminal.h"

#include <vterm.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace terminal_testing {
namespace {

// The colour is taken as a copy because the conversion overwrites it: a palette index becomes red,
// green and blue, packed here as 0xRRGGBB.
std::uint32_t rgb_of(VTermScreen* screen, VTermColor colour) {
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return std::uint32_t{colour.rgb.red} << 16 | std::uint32_t{colour.rgb.green} << 8 |
           colour.rgb.blue;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // For U+2588 the three bytes are E2, 96 and 88: the top 4 bits, then 6 and 6.
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void on_output(const char* bytes, std::size_t length, void* user) {
    static_cast<std::string*>(user)->append(bytes, length);
}

// A libvterm terminal with the alternate screen.
struct Vterm {
    VTerm* vt;
    VTermScreen* screen;
    std::string answers;

    Vterm(int columns, int rows) : vt(vterm_new(rows, columns)) {
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        // libvterm keeps the address of answers, so a Vterm must stay where it was built.
        vterm_output_set_callback(vt, on_output, &answers);
    }
    ~Vterm() { vterm_free(vt); }
    void take(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
};

}  // namespace

struct PtyRun::Emulator : Vterm {
    using Vterm::Vterm;
};

std::string Screen::text(int row) const {
    std::string out;
    for (int c = 0; c < columns; ++c) {
        const ScreenCell& cell = at(row, c);
        if (cell.ch.empty()) out.push_back(' ');
        for (char32_t ch : cell.ch) append_utf8(out, ch);
    }
    return out;
}

Screen emulate(const std::string& output, int columns, int rows, std::string* answers) {
    Vterm term(columns, rows);
    term.take(output);
    Screen out{columns, rows, {}};
    out.cells.resize(static_cast<std::size_t>(columns * rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(term.screen, {r, c}, &cell);
            ScreenCell& mine = out.cells[static_cast<std::size_t>(r * columns + c)];
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
                mine.ch.push_back(static_cast<char32_t>(cell.chars[i]));
            mine.foreground = rgb_of(term.screen, cell.fg);
            mine.background = rgb_of(term.screen, cell.bg);
            // The reverse attribute leaves the cell's own colours alone, so they are swapped here
            // to give what a viewer sees.
            if (cell.attrs.reverse) std::swap(mine.foreground, mine.background);
        }
    }
    if (answers) *answers = term.answers;
    return out;
}

PtyRun::PtyRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int columns, int rows, const std::string& folder,
               unsigned long file_size_limit_bytes)
    : m_emulator(new Emulator(columns, rows)) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // forkpty gives the child a session of its own, with the terminal as its controlling terminal
    // and as descriptors 0 to 2, already at the asked size.
    m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid < 0) throw std::runtime_error("no pseudo-terminal");
    if (m_pid == 0) {
        std::vector<char*> args, env;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        env.push_back(nullptr);
        // Ignored and blocked signals would stay so through execve, so the program gets the
        // defaults whatever the test runner had set.
        for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Two statuses tell a failed start apart in wait_exit: 126 when the folder cannot be
        // entered, 127 when execve fails.
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        // 0 means no limit. The hard limit can go down as well, since this runs in the child
        // alone.
        if (file_size_limit_bytes > 0) {
            const rlimit limit{file_size_limit_bytes, file_size_limit_bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
}

PtyRun::~PtyRun() {
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0) ::close(m_master);
    delete m_emulator;
}

void PtyRun::type(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(m_master, bytes.data() + at, bytes.size() - at);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

void PtyRun::resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

void PtyRun::read_some(int timeout_ms) {
    if (m_master < 0) return;
    pollfd in{m_master, POLLIN, 0};
    if (::poll(&in, 1, timeout_ms) <= 0) return;
    char buffer[65536];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) return;
    const std::string bytes(buffer, static_cast<std::size_t>(n));
    m_output += bytes;
    m_emulator->take(bytes);
    // A program that asks the terminal something may wait for the reply, so it is sent at once. It
    // is cleared afterwards, or the next read would send it again.
    if (!m_emulator->answers.empty()) {
        const std::string own = "\x1b[?1;2c";  // libvterm's device attributes
        if (const auto at = m_emulator->answers.find(own);
            at != std::string::npos && !m_attributes.empty())
            m_emulator->answers.replace(at, own.size(), m_attributes);
        type(m_emulator->answers);
        m_emulator->answers.clear();
    }
}

bool PtyRun::read_until(const std::function<bool(const std::string&)>& done,
                        std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done(m_output)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        read_some(20);
        if (!m_reaped) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        } else {
            pollfd in{m_master, POLLIN, 0};
            // Once the child is reaped, silence or a hang-up is taken as the end of its output:
            // one last read, then done decides without waiting out the deadline.
            if (::poll(&in, 1, 0) <= 0 || (in.revents & POLLHUP)) {
                read_some(0);
                return done(m_output);
            }
        }
    }
    return true;
}

bool PtyRun::read_until_contains(const std::string& text, std::chrono::milliseconds deadline,
                                 std::size_t from) {
    return read_until(
        [&](const std::string& output) {
            return output.size() > from && output.find(text, from) != std::string::npos;
        },
        deadline);
}

int PtyRun::wait_exit(std::chrono::milliseconds deadline) {
    // Reading goes on during the wait, since a program that fills the terminal's buffer would
    // block and not get to its exit.
    read_until([&](const std::string&) { return m_reaped; }, deadline);
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_reaped = true;
        return -1;
    }
    // What was written before the end and not read yet.
    for (int i = 0; i < 100; ++i) {
        pollfd in{m_master, POLLIN, 0};
        if (::poll(&in, 1, 0) <= 0 || !(in.revents & POLLIN)) break;
        read_some(0);
    }
    return m_status;
}

void PtyRun::hang_up() {
    ::close(m_master);
    // With -1 later reads do nothing, and the destructor does not close a number that may by then
    // name another file.
    m_master = -1;
}

bool PtyRun::in_line_mode() const {
    termios modes{};
    if (m_master < 0 || ::tcgetattr(m_master, &modes) != 0) return false;
    return (modes.c_lflag & ECHO) && (modes.c_lflag & ICANON) && (modes.c_lflag & ISIG);
}

std::string before_leaving(const std::string& output) {
    // The last switch back from the alternate screen is cut off with all that follows, so that
    // emulate shows the program's final picture and not the restored main screen. Output without
    // such a switch comes back whole.
    const std::size_t at = output.rfind("\x1b[?1049l");
    return at == std::string::npos ? output : output.substr(0, at);
}

}  // namespace terminal_testing
