/*
 * Takes ">" and ">>" out of a command's argument text and gives the command a terminal that writes
 * to a file, to the screen or to nothing. Parsing comes first, then opening, which returns null
 * once it has told the user why it failed. Writes remember the first error without showing it, so
 * finishing must follow the last write: it closes the file and reports that error.
 */
#include "dos/redirection.h"

#include "dos/commands.h"
#include "dos/dos_names.h"
#include "system/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace console::detail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The file name after ">" or ">>": blanks skipped, then up to a blank or another ">"
// outside quotes. `at` moves past it.
std::string take_target(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    // The quotes themselves are dropped and may start inside the name: a" b".txt gives "a b.txt".
    std::string target;
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (is_blank(c) || c == '>' || c == '<' || c == '|')) {
            break;
        } else {
            target.push_back(c);
        }
    }
    return target;
}

}  // namespace

RedirectedArguments take_redirection(std::string_view text) {
    RedirectedArguments result;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        // Quotes stay in the arguments, and a ">" between them is plain text.
        if (c == '"') quoted = !quoted;
        if (quoted || c != '>') {
            result.arguments.push_back(c);
            ++at;
            continue;
        }
        const bool append = at + 1 < text.size() && text[at + 1] == '>';
        at += append ? 2 : 1;
        // A later redirection replaces an earlier one: "x >a >>b" leaves b with append set, and a
        // is never opened. With no name after ">" the target is empty.
        result.redirection = Redirection{take_target(text, at), append};
    }
    return result;
}

std::unique_ptr<RedirectedOutput> RedirectedOutput::open(Drives& drives,
                                                         const Redirection& redirection,
                                                         DosTerminal& screen) {
    PathError error = PathError::none;
    const std::optional<Drives::Split> split = drives.resolve_split(redirection.target, error);
    if (!split) {
        report_path_error(screen, error, "Path not found");
        return nullptr;
    }
    const auto made = [&](Sink sink, FileDescriptor file = FileDescriptor()) {
        return std::unique_ptr<RedirectedOutput>(
            new RedirectedOutput(sink, std::move(file), screen));
    };
    const std::string upper = to_upper_ascii(split->last);
    // Tested after the path is resolved, so a bad folder before CON is still an error.
    if (upper == "CON" || upper.starts_with("CON.")) return made(Sink::screen);
    if (device_named(split->last) == Device::nul) return made(Sink::nothing);
    // When the entry is there already, its host name is used to open it.
    std::string name = split->last;
    if (std::optional<DirEntry> existing = drives.find(split->folder, name))
        name = existing->host_name;
    // A name refused here leaves no folder, which becomes EINVAL below and the same message as a
    // failed open.
    const std::optional<OpenFolder> folder =
        valid_new_name(name) && device_named(name) == Device::none
            ? drives.open_folder(split->folder)
            : std::nullopt;
    // A FIFO, a device, a read-only file or one another program has in use is refused
    // before anything is written to it.
    const WriteRule rule{.existing = redirection.append ? Existing::append : Existing::empty,
                         .lock = true};
    OpenedFile file = folder ? folder->open_for_writing(name, rule) : HostError{EINVAL};
    if (!file) {
        screen.write("File creation error\n");
        return nullptr;
    }
    return made(Sink::file, std::move(*file));
}

void RedirectedOutput::write(std::string_view text) {
    if (m_sink == Sink::screen) return m_screen.write(text);
    // After a failure later text is dropped, so the first error is the one kept.
    if (m_sink == Sink::nothing || m_error != 0) return;
    std::string bytes;
    for (char c : text) {
        // "a\nb" is stored as "a\r\nb", while "\r\n" stays as it is. The flag outlives the call,
        // so a "\r" ending one write and a "\n" starting the next still make one pair.
        if (c == '\n' && !m_after_cr) bytes.push_back('\r');
        bytes.push_back(c);
        m_after_cr = c == '\r';
    }
    if (const HostDone written = write_all(m_file.get(), bytes); !written)
        m_error = written.failure().number;
}

void RedirectedOutput::finish(const std::array<timespec, 2>& times) {
    // Set after the last write, which would change the modification time again, and before the
    // close, while the descriptor is still open.
    if (m_file.valid()) ::futimens(m_file.get(), times.data());
    // A close can fail too; its error counts only when no write failed before it.
    if (const HostDone closed = m_file.close(); !closed && m_error == 0)
        m_error = closed.failure().number;
    if (m_error == 0) return;
    m_screen.write(is_out_of_space(m_error) ? std::string("Insufficient disk space\n")
                                            : std::string(std::strerror(m_error)) + "\n");
}

}  // namespace console::detail
