#include "dos/interpreter.h"

#include "dos/commands.h"
#include "dos/dos_names.h"
#include "dos/host_command.h"
#include "dos/redirection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace console::detail {

namespace {

constexpr std::string_view kBlanks = " \t";
// The characters that end a command's name, as COMMAND.COM splits "dir/w", "cd.." and
// "ver>v.txt".
constexpr std::string_view kNameEnd = " \t/\\.,;=+\"<>|";

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The interpreter's words for a command that could not start: the shell or the folder
// missing (or no host shell), the folder not to be entered, or the host's own reason.
std::string start_failure_message(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENOEXEC: return "Bad command or file name\n";
    case EACCES:
    case EPERM: return "Access denied\n";
    default: return std::string("Bad command or file name - ") + std::strerror(error) + "\n";
    }
}

}  // namespace

DosOptions dos_options_from(const SettingsMap& settings, dosten::platform::DosVersion version) {
    DosOptions options;
    std::error_code ec;
    options.drives = drive_options_from(settings, std::filesystem::current_path(ec));
    options.version = version;
    return options;
}

DosInterpreter::DosInterpreter(DosOptions options)
    : m_options(std::move(options)), m_drives(m_options.drives) {}

void DosInterpreter::run(std::string_view command_line, DosTerminal& terminal) {
    if (trim(command_line).empty()) {
        interactive(terminal);
    } else {
        execute(command_line, Source::program, terminal);
    }
}

bool DosInterpreter::execute(std::string_view line, Source source, DosTerminal& terminal) {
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
        const RedirectedArguments arguments = take_redirection(command.substr(name_end));
        std::unique_ptr<RedirectedOutput> redirected;
        if (arguments.redirection) {
            redirected = RedirectedOutput::open(m_drives, *arguments.redirection, terminal);
            if (!redirected) return true;
        }
        CommandContext context{m_drives, redirected ? *redirected : terminal, m_options, source};
        try {
            builtin(context, parse_arguments(arguments.arguments));
        } catch (const std::filesystem::filesystem_error& error) {
            context.terminal.write(std::string(error.code().message()) + "\n");
        }
        if (redirected) redirected->finish(clock_times(m_options));
        return true;
    }
    if (const HostDone ran = run_host_command(
            m_options.shell, m_drives.open_folder(m_drives.current_location()), command, terminal);
        !ran)
        terminal.write(start_failure_message(ran.failure().number));
    return true;
}

namespace {

// The prompt's terminal: it remembers whether what was written last ends in a blank line,
// so that a command's output and the next prompt are parted by one blank line, not two.
class PromptTerminal final : public DosTerminal {
public:
    explicit PromptTerminal(DosTerminal& screen) : m_screen(screen) {}
    void write(std::string_view text) override {
        for (char c : text) m_tail = {m_tail[1], c};
        m_screen.write(text);
    }
    // A cleared screen needs no blank line before the prompt on its top row.
    void clear_screen() override {
        m_tail = {'\n', '\n'};
        m_screen.clear_screen();
    }
    std::string read_line() override {
        m_tail = {'\0', '\n'};  // the line editor's Enter
        return m_screen.read_line();
    }
    bool take_break() override { return m_screen.take_break(); }
    bool ends_in_blank_line() const { return m_tail[0] == '\n' && m_tail[1] == '\n'; }

private:
    DosTerminal& m_screen;
    std::array<char, 2> m_tail{};  // the last two characters written
};

}  // namespace

void DosInterpreter::interactive(DosTerminal& screen) {
    PromptTerminal terminal(screen);
    terminal.write("\nMS-DOS Version " + dosten::platform::version_text(m_options.version) +
                   " (dosten)\nType EXIT to return to the program.\n\n");
    for (;;) {
        terminal.write(m_drives.dos_path(m_drives.current_location()) + ">");
        const std::string line = terminal.read_line();
        if (!execute(line, Source::prompt, terminal)) return;
        if (!trim(line).empty() && !terminal.ends_in_blank_line()) terminal.write("\n");
    }
}

}  // namespace console::detail
