// A program run in a pseudo-terminal whose other end is a real terminal emulator (libvterm):
// keys typed into it, the emulator's answers to the program's queries sent back, and its
// screen read cell by cell, at the end or as it stood at any point of the output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace terminal_testing {

struct ScreenCell {
    std::u32string ch;             // empty for a blank never written
    std::uint32_t foreground = 0;  // 0xRRGGBB
    std::uint32_t background = 0;
};

struct Screen {
    int columns = 0;
    int rows = 0;
    std::vector<ScreenCell> cells;
    const ScreenCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
    // The row's characters as UTF-8, a blank as a space.
    std::string text(int row) const;
};

// The screen an emulator shows after taking `output`; what it answers goes to `answers`.
Screen emulate(const std::string& output, int columns, int rows, std::string* answers = nullptr);

class PtyRun {
public:
    // Starts argv[0] with exactly `environment` on a terminal of columns x rows, in
    // `folder` (empty: this one), its files limited to `file_size_limit_bytes` (0: no limit).
    PtyRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
           int columns, int rows, const std::string& folder = {},
           unsigned long file_size_limit_bytes = 0);
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    pid_t pid() const { return m_pid; }
    // The terminal answers the device attributes query with `answers` (which may say more
    // before its own device attributes) instead of the emulator's, as a terminal with more
    // features than libvterm's would.
    void answer_attributes_with(std::string answers) { m_attributes = std::move(answers); }
    void type(const std::string& bytes);
    // The terminal's new size, as a window manager would set it (the program gets SIGWINCH).
    void resize(int columns, int rows);
    // Reads what the program writes (answering its queries as the emulator does) until
    // `done` says so or `deadline` passes; false at the deadline.
    bool read_until(const std::function<bool(const std::string& output)>& done,
                    std::chrono::milliseconds deadline);
    // Reads until the output holds `text` after `from`.
    bool read_until_contains(const std::string& text, std::chrono::milliseconds deadline,
                             std::size_t from = 0);
    // Reads until the program ends; its exit status, or -1 when it did not end in time
    // (then it is killed) or a signal ended it.
    int wait_exit(std::chrono::milliseconds deadline);
    // Closes the terminal's other end, as a dropped connection does.
    void hang_up();
    // The terminal's modes echo and edit lines, as a shell leaves them.
    bool in_line_mode() const;

    const std::string& output() const { return m_output; }

private:
    void read_some(int timeout_ms);

    pid_t m_pid = -1;
    int m_master = -1;
    std::string m_output;
    std::string m_attributes;
    struct Emulator;
    Emulator* m_emulator = nullptr;
    bool m_reaped = false;
    int m_status = -1;
};

// The output up to where the program left its own screen for the last time: the screen it
// showed last.
std::string before_leaving(const std::string& output);

}  // namespace terminal_testing
