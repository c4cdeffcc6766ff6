// The terminal a program runs on: standard input and output in raw mode, its size, the
// signals that concern it (a resize, a suspend and the return from it), and standard error
// held back while the program has the screen.
#pragma once

#include <dosten/outcome.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace console::detail {

struct TerminalSize {
    int columns = 80;
    int rows = 25;
};

class TerminalDevice {
public:
    TerminalDevice() = default;
    ~TerminalDevice() { close(); }
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Takes standard input and output, which must be a terminal: raw mode (no echo, no
    // line editing, Ctrl+C and Ctrl+Z as bytes), the handlers of SIGWINCH, SIGTSTP and SIGCONT,
    // and standard error held when it goes to a terminal. `leave` is what puts the terminal
    // back from the program's screen, written before a suspend. Fails with the reason when
    // standard input or output is no terminal.
    dosten::Done open(std::string leave);
    // What puts the terminal back from now on.
    void set_leave(std::string_view leave);
    // Puts the modes, the handlers and standard error back, and writes what standard error
    // was given meanwhile.
    void close();

    // Writes all the bytes; false (and nothing more written from then on) once the terminal
    // is gone.
    bool write(std::string_view bytes);
    // The bytes typed (or answered) so far, without waiting.
    std::string read_available();
    // The terminal hung up or its input ended.
    bool gone() const { return m_gone; }
    // Sleeps until input comes, a signal of the terminal's or a stop signal arrives (also one
    // that came just before), or the deadline.
    void wait(std::chrono::steady_clock::time_point deadline);
    TerminalSize size() const;
    // The character the terminal erases with, as its modes were at open(): what its
    // Backspace key sends.
    unsigned char erase_character() const;

    // Suspends the program as Ctrl+Z does in a shell: the terminal put back, the process
    // stopped until the shell's fg. On return the modes are the program's again; the screen
    // must be painted anew.
    void suspend();
    // The terminal changed size since the last call.
    bool take_resized();
    // The program came back from a stop (fg) since the last call: the modes are its own
    // again, and the screen must be painted anew.
    bool take_resumed();

private:
    void enter_raw_mode();

    void hold_errors();
    void release_errors();

    bool m_open = false;
    bool m_gone = false;
    // Standard error goes into a pipe meanwhile, read into memory by a thread of its own (a
    // file would come under the program's file size limit, and a full pipe would block).
    int m_real_errors = -1;  // standard error as it was
    std::thread m_error_reader;
    std::string m_held_errors;  // the reader's until it is joined
};

}  // namespace console::detail
