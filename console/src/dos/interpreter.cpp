#include "dos/interpreter.h"

#include "dos/commands.h"
#include "dos/dos_names.h"
#include "dos/host_command.h"

#include <algorithm>

namespace console::detail {

namespace {

constexpr std::string_view kBlanks = " \t";
// The characters that end a command's name, as COMMAND.COM splits "dir/w" and "cd..".
constexpr std::string_view kNameEnd = " \t/\\.,;=+\"";

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

DosOptions dos_options_from(const SettingsMap& settings) {
    DosOptions options;
    std::error_code ec;
    options.drives = drive_options_from(settings, std::filesystem::current_path(ec));
    options.version = dosten::platform::dos_version_from(settings);
    return options;
}

DosInterpreter::DosInterpreter(DosOptions options)
    : m_options(std::move(options)), m_drives(m_options.drives) {}

void DosInterpreter::run(std::string_view command_line, DosTerminal& terminal) {
    if (trim(command_line).empty()) {
        interactive(terminal);
    } else {
        execute(command_line, terminal);
    }
}

bool DosInterpreter::execute(std::string_view line, DosTerminal& terminal) {
    const std::string_view command = trim(line);
    if (command.empty()) return true;
    if (command.size() == 2 && command[1] == ':') {
        const int drive = to_upper_ascii(command.substr(0, 1))[0] - 'A';
        if (!m_drives.select(drive)) terminal.write("Invalid drive specification\n");
        return true;
    }
    const std::size_t name_end = std::min(command.find_first_of(kNameEnd), command.size());
    const std::string_view name = command.substr(0, name_end);
    if (equal_ignoring_case(name, "exit")) return false;
    if (const Builtin builtin = name.empty() ? nullptr : find_builtin(name)) {
        CommandContext context{m_drives, terminal, m_options};
        try {
            builtin(context, parse_arguments(command.substr(name_end)));
        } catch (const std::filesystem::filesystem_error& error) {
            terminal.write(std::string(error.code().message()) + "\n");
        }
        return true;
    }
    run_host_command(m_options.shell, m_drives.host_path(m_drives.current_location()), command,
                     terminal);
    return true;
}

void DosInterpreter::interactive(DosTerminal& terminal) {
    terminal.write("\nMS-DOS Version " + dosten::platform::version_text(m_options.version) +
                   " (dosten)\nType EXIT to return to the program.\n\n");
    for (;;) {
        terminal.write(m_drives.dos_path(m_drives.current_location()) + ">");
        const std::string line = terminal.read_line();
        if (!execute(line, terminal)) return;
        if (!trim(line).empty()) terminal.write("\n");
    }
}

}  // namespace console::detail
