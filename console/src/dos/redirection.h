// Output redirection of the built-in commands: "dir > list.txt", "echo more >> log.txt".
#pragma once

#include "dos/drives.h"
#include "dos/interpreter.h"

#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace console::detail {

struct Redirection {
    std::string target;  // the file's DOS path as typed, quotes taken off
    bool append = false;
};

// The arguments without their redirections, and the last redirection among them (DOS
// writes to the last one named). A ">" inside double quotes is text.
struct RedirectedArguments {
    std::string arguments;
    std::optional<Redirection> redirection;
};
RedirectedArguments take_redirection(std::string_view arguments);

// A terminal that writes to the redirection's file with CR LF line ends, as DOS writes
// them, and reads lines and Ctrl-Break through the screen. "NUL" takes the output and keeps
// nothing; "CON" is the screen itself.
class RedirectedOutput final : public DosTerminal {
public:
    // None, with the message written on `screen`, when the file cannot be made or opened;
    // the file is reached through the drives' path rule like any other.
    static std::unique_ptr<RedirectedOutput> open(Drives& drives, const Redirection& redirection,
                                                  DosTerminal& screen);

    void write(std::string_view text) override;
    void clear_screen() override {}
    std::string read_line() override { return m_screen.read_line(); }
    bool take_break() override { return m_screen.take_break(); }

    // Gives the file the times, closes it; a write that failed meanwhile is reported on the
    // screen.
    void finish(const std::array<timespec, 2>& times);

private:
    enum class Sink { screen, nothing, file };
    RedirectedOutput(Sink sink, FileDescriptor file, DosTerminal& screen)
        : m_sink(sink), m_file(std::move(file)), m_screen(screen) {}

    Sink m_sink;
    FileDescriptor m_file;
    DosTerminal& m_screen;
    bool m_after_cr = false;  // the last byte written was a CR
    int m_error = 0;          // of the first write that failed
};

}  // namespace console::detail
