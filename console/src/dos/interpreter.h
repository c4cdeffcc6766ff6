// The command interpreter behind run_command: drives mapped to host folders, the built-in
// commands, and host commands for everything else.
#pragma once

#include "dos/drives.h"

#include <console/program.h>
#include <dosten/platform/platform_settings.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace console::detail {

// Where the interpreter writes and reads: the console screen in a program, a buffer in the
// tests.
class DosTerminal {
public:
    virtual ~DosTerminal() = default;
    // CP866 text at the cursor. "\n" ends a line: the cursor goes to column 1 of the next
    // row, scrolling at the bottom. A lone "\r" goes back to column 1.
    virtual void write(std::string_view text) = 0;
    virtual void clear_screen() = 0;
    // One line edited by the user at the cursor, without its Enter.
    virtual std::string read_line() = 0;
    // Called often while a long command runs, so the window stays alive; true when
    // Ctrl-Break was pressed since, the request being taken by the command it stops.
    virtual bool take_break() = 0;
};

// Where a command line comes from: the program (run_command's line) or the user at the
// interactive prompt.
enum class Source { program, prompt };

struct DosOptions {
    DriveOptions drives;
    dosten::platform::DosVersion version;
    std::string shell = "/bin/sh";
    // Now, for the files and folders the commands make or change: in a program the console
    // clock's time (DOSTEN_CLOCK when set), else the host's.
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

// The drives (DOSTEN_DRIVE_A..F) and the DOS version the programs see; the start folder is
// the process's current directory.
DosOptions dos_options_from(const SettingsMap& settings, dosten::platform::DosVersion version);

class DosInterpreter {
public:
    explicit DosInterpreter(DosOptions options);

    // Runs one command line; an empty line runs the interactive prompt until EXIT. The
    // current drive and each drive's current directory persist from one call to the next.
    // A host command that cannot be started is a message, as an unknown command is.
    void run(std::string_view command_line, DosTerminal& terminal);

    Drives& drives() { return m_drives; }

private:
    // One command line; false for EXIT.
    bool execute(std::string_view line, Source source, DosTerminal& terminal);
    void interactive(DosTerminal& terminal);

    DosOptions m_options;
    Drives m_drives;
};

}  // namespace console::detail
