/*
 * Draws the menu, turns keys into a choice and starts programs. run() works on the caller's
 * MenuState and starts nothing itself; the caller passes the chosen entry to run_and_wait(), which
 * starts a child, reads its line through a pipe if it prints one, and waits for it. status_after()
 * turns that outcome into the text the next run() draws under the menu. run_in_place() replaces
 * the launcher's own process instead, so no menu follows it. Both ways of starting take the folder
 * that program_folder() finds.
 */
#include "launcher.h"

#include <console/keys.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace launcher {

namespace {

using console::Console;
namespace keys = console::keys;

const std::span<const Entry> kEntries = suite::menu_programs();

// The screen: white on blue, the chosen line black on cyan, as the PC's menu shells were.
constexpr int kTextColour = 15;
constexpr int kBackColour = 1;
constexpr int kChosenText = 0;
constexpr int kChosenBack = 3;
constexpr int kHintColour = 14;
constexpr int kStatusColour = 10;

constexpr int kScreenColumns = 80;
constexpr int kTitleRow = 2;
// Entry i stands on row 5 + i, so rows 5 to 19 hold at most fifteen entries before the status line
// on row 20.
constexpr int kFirstEntryRow = 5;
constexpr int kNameColumn = 6;
constexpr int kDescriptionColumn = 18;
constexpr int kStatusRow = 20;
constexpr int kHintRow = 23;

constexpr std::string_view kTitle = "D O S T E N   -   the programs";
constexpr std::string_view kHint = "\x18\x19 choose     Enter run     Esc leave";

void colours(Console& c, int foreground, int background) {
    c.set_colors(static_cast<float>(foreground), static_cast<float>(background));
}

void write_at(Console& c, int row, int column, std::string_view text) {
    c.locate(static_cast<float>(row), static_cast<float>(column));
    c.print_text(text);
}

// The text padded with blanks (or cut) to `width` columns.
std::string fitted(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

void draw_entry(Console& c, std::size_t index, bool chosen) {
    const Entry& entry = kEntries[index];
    if (chosen) {
        colours(c, kChosenText, kChosenBack);
    } else {
        colours(c, kTextColour, kBackColour);
    }
    // The name is padded to 18 - 6 = 12 columns so that the summary starts at column 18. The blank
    // added on each side widens the bar, which is why the line is written from column 5.
    const std::string line = fitted(entry.name, kDescriptionColumn - kNameColumn) +
                             fitted(entry.summary, suite::kSummaryWidth);
    write_at(c, kFirstEntryRow + static_cast<int>(index), kNameColumn - 1, " " + line + " ");
}

void draw_menu(Console& c, const MenuState& state) {
    c.set_screen_mode(0);
    colours(c, kTextColour, kBackColour);
    c.clear_screen();
    // Centred, counting columns from 1: the title's 30 characters start at (80 - 30) / 2 + 1 = 26.
    write_at(c, kTitleRow, (kScreenColumns - static_cast<int>(kTitle.size())) / 2 + 1, kTitle);
    for (std::size_t i = 0; i < kEntries.size(); ++i) draw_entry(c, i, i == state.selected);
    colours(c, kStatusColour, kBackColour);
    write_at(c, kStatusRow, kNameColumn, fitted(state.status, kScreenColumns - 2 * kNameColumn));
    colours(c, kHintColour, kBackColour);
    write_at(c, kHintRow, (kScreenColumns - static_cast<int>(kHint.size())) / 2 + 1, kHint);
}

// Redraws just the two lines that change. The new line is drawn last, so when index is already the
// selected one (Home on the first entry) it still ends up highlighted.
void move_to(Console& c, MenuState& state, std::size_t index) {
    draw_entry(c, state.selected, false);
    state.selected = index;
    draw_entry(c, state.selected, true);
}

}  // namespace

std::span<const Entry> entries() { return kEntries; }

bool prints_a_line(const Entry& entry) { return entry.kind == suite::Kind::utility; }

void run(Console& c, MenuState& state) {
    // The state outlives one menu: without this reset, Esc after an earlier Enter would still read
    // as a choice to run.
    state.run_chosen = false;
    // An index past the end falls back to the first entry before it is used for drawing.
    if (state.selected >= kEntries.size()) state.selected = 0;
    draw_menu(c, state);
    // Needs at least one entry, as the size is unsigned and 0 - 1 would wrap. With ten entries, Up
    // on 0 goes to 9 and Down on 9 goes to 0.
    const std::size_t last = kEntries.size() - 1;
    for (;;) {
        const std::string key = c.wait_key();
        if (key == keys::up) {
            move_to(c, state, state.selected == 0 ? last : state.selected - 1);
        } else if (key == keys::down) {
            move_to(c, state, state.selected == last ? 0 : state.selected + 1);
        } else if (key == keys::home) {
            move_to(c, state, 0);
        } else if (key == keys::end) {
            move_to(c, state, last);
        } else if (key == keys::enter) {
            // Set before end_program(), because the loop has no break or return of its own and
            // relies on that call to leave it.
            state.run_chosen = true;
            c.end_program();
        } else if (key == keys::esc) {
            c.end_program();
        }
    }
}

// Starts from the running executable's real location, so neither the working directory nor PATH
// matters. If the link cannot be read, the current directory is used.
std::filesystem::path program_folder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return ".";
    const std::filesystem::path installed = self.parent_path() / INSTALLED_PROGRAMS;
    // The installed folder wins if it exists; otherwise the programs are looked for beside the
    // launcher, as in the build.
    if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal();
    return self.parent_path();
}

int run_in_place(const std::filesystem::path& folder, char** argv) {
    const std::string path = (folder / argv[0]).string();
    // On success execv does not return, so the lines below are reached only on failure.
    execv(path.c_str(), argv);
    std::cerr << "dosten: cannot start " << path << ": " << std::strerror(errno) << '\n';
    return 1;
}

namespace {

// The first line of what the child writes to the pipe; the rest is read and dropped so
// that the child never blocks on a full pipe.
std::string first_line_of(int fd) {
    std::string text;
    std::array<char, 512> buffer;
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    const auto end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// Gives the exit status, 128 plus the signal number for a child ended by a signal (signal 9 gives
// 137), or -1 if waiting fails.
int wait_for_child(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

}  // namespace

dosten::Outcome<Ran> run_and_wait(const std::filesystem::path& folder, const Entry& entry) {
    const std::string path = (folder / entry.name).string();
    int pipe_fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Other programs get no pipe and keep the launcher's standard output.
    if (prints_a_line(entry)) {
        if (pipe(pipe_fds) != 0) {
            dosten::Failure failure{std::strerror(errno)};
            posix_spawn_file_actions_destroy(&actions);
            return failure;
        }
        // Runs in the child, in this order: the write end becomes standard output before the
        // original descriptors are closed.
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    }
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself, so the message below uses `failed` and not
    // errno.
    const int failed = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    std::string output;
    if (prints_a_line(entry)) {
        // The parent's write end has to be closed before reading, or the read would never see end
        // of file. Reading comes before waiting, because a child blocked on a full pipe would
        // never end.
        close(pipe_fds[1]);
        if (!failed) output = first_line_of(pipe_fds[0]);
        close(pipe_fds[0]);
    }
    if (failed) return dosten::Failure{path + ": " + std::strerror(failed)};
    return Ran{wait_for_child(child), std::move(output)};
}

bool runs_headless(const console::SettingsMap& settings) {
    auto value = [&](std::string_view name) {
        const auto it = settings.find(name);
        return it == settings.end() ? std::string() : it->second;
    };
    // An empty value counts as unset for both settings. DOSTEN_VIDEO decides when it has a value,
    // so "window" with a script is not headless.
    const std::string video = value("DOSTEN_VIDEO");
    return video == "headless" || (video.empty() && !value("DOSTEN_SCRIPT").empty());
}

std::string status_after(const Entry& entry, const dosten::Outcome<Ran>& ran) {
    const std::string name(entry.name);
    if (!ran) return "cannot start " + ran.error();
    // The printed line is shown only after status 0; a program that failed is reported by its
    // status instead.
    if (prints_a_line(entry) && ran->status == 0) return name + ": " + ran->output;
    if (ran->status == 0) return name + " ended";
    return name + " ended with status " + std::to_string(ran->status);
}

}  // namespace launcher
