/*
 * Answers --help and --version for a program of the suite and refuses arguments it does not take.
 * answer_arguments looks the program up by name, then either prints a text and returns an exit
 * status or returns nothing, which tells the caller to go on. The help, version and usage texts
 * are built as strings from the Program record, and answer_arguments alone writes them to a
 * stream.
 */
#include <suite/command_line.h>

#include <algorithm>
#include <iostream>

namespace suite {

namespace {

constexpr std::size_t kLineWidth = 79;
constexpr std::size_t kTermWidth = 24;

// The words of `text` in lines of at most kLineWidth columns, the first line after
// `first` (already that many columns in), the others indented by `indent`.
std::string wrapped(std::string_view text, std::size_t first, std::size_t indent) {
    std::string out;
    std::size_t column = first;
    bool line_start = true;
    // Greedy filling: each word goes on the current line if it fits. Runs of blanks collapse,
    // since they yield empty words that are skipped. An empty text gives a bare newline.
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // The blank after the word goes too; the min keeps the last word, which has none, from
        // removing more than is left.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (word.empty()) continue;
        // The 1 is the blank before the word: at column 74 a word of 4 ends at 79 and stays, one
        // of 5 wraps. A word too long for any line is not split but stands alone on its line.
        if (!line_start && column + 1 + word.size() > kLineWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_start = true;
        }
        if (!line_start) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_start = false;
    }
    return out + '\n';
}

void append_items(std::string& out, std::string_view heading, std::span<const Item> items) {
    if (items.empty()) return;
    out += '\n';
    out += heading;
    out += ":\n";
    for (const Item& item : items) {
        std::string line = "  ";
        line += item.term;
        // The term has two blanks before it and needs two after it, so up to 20 characters share
        // the line with the text. With 21 the sum is 25, and the text starts on the next line at
        // the same column.
        if (line.size() + 2 > kTermWidth) {
            out += line + '\n';
            line.assign(kTermWidth, ' ');
        } else {
            line.resize(kTermWidth, ' ');
        }
        out += line + wrapped(item.text, kTermWidth, kTermWidth);
    }
}

// The command line with --help and --version among its choices: "NAME [--help | --version]",
// "NAME [--list | --config | --help | --version]", "NAME FILE OUT.png | --help | --version".
std::string synopsis(const Program& program) {
    const std::string_view own = program.arguments;
    std::string out = command(program) + " ";
    if (own.empty()) return out + "[--help | --version]";
    // Drops the closing bracket so that the two standard options join the program's own choices
    // inside one pair.
    if (own.starts_with('[') && own.ends_with(']'))
        return out + std::string(own.substr(0, own.size() - 1)) + " | --help | --version]";
    return out + std::string(own) + " | --help | --version";
}

// The argument as the usage line shows it: printable, at most 32 characters, so that no
// argument can write control sequences to the terminal.
std::string shown(std::string_view argument) {
    constexpr std::size_t kShownMax = 32;
    std::string out;
    for (const char ch : argument.substr(0, kShownMax)) {
        const auto byte = static_cast<unsigned char>(ch);
        out += byte >= 0x20 && byte < 0x7F ? ch : '?';
    }
    if (argument.size() > kShownMax) out += "...";
    return out;
}

}  // namespace

std::string help_text(const Program& program) {
    std::string out = std::string(program.name) + ": " + std::string(program.summary) + "\n\n";
    out += "usage: " + synopsis(program) + "\n\n";
    out += wrapped(program.about, 0, 0);
    append_items(out, "Arguments", program.options);
    append_items(out, "Keys", program.keys);
    if (has_window(program)) {
        append_items(out, "Keys of the window (never seen by the program)", window_keys());
        out += "\nCtrl+Break (Ctrl+Pause, Ctrl+C) ends the program at its next key read.\n";
    }
    append_items(out, "Files", program.files);
    out += '\n';
    out += wrapped(
        "Settings: environment variables (DOSTEN_VIDEO, DOSTEN_SCALE, ...), also read "
        "from $XDG_CONFIG_HOME/dosten/dosten.conf (by default "
        "~/.config/dosten/dosten.conf); dosten --config writes that file with every "
        "setting. dosten(6) lists them all.",
        0, 0);
    out +=
        "Manual: man " + std::to_string(manual_section(program)) + " " + suite_name(program) + "\n";
    return out;
}

std::string version_text(const Program& program) {
    return std::string(program.name) + " " + std::string(version()) + "\n";
}

std::string usage_line(const Program& program, std::string_view bad_argument) {
    return std::string(program.name) + ": unknown argument '" + shown(bad_argument) +
           "' (usage: " + synopsis(program) + ")\n";
}

// An empty result means the program should run; a number is the exit status to end with: 0
// answered, 1 output failed, 2 wrong use.
std::optional<int> answer_arguments(std::string_view name, int argc, const char* const* argv,
                                    bool own_arguments) {
    const Program* program = find_program(name);
    if (program == nullptr) {
        std::cerr << name << ": not a program of the suite\n";
        return 2;
    }
    // The two options count only as the sole argument.
    if (argc == 2) {
        const std::string_view argument = argv[1];
        if (argument == "--help") {
            // The flush comes before the stream is tested, so that a failed write, as on a full
            // disk, turns into status 1.
            std::cout << help_text(*program) << std::flush;
            return std::cout ? 0 : 1;
        }
        if (argument == "--version") {
            std::cout << version_text(*program) << std::flush;
            return std::cout ? 0 : 1;
        }
    }
    // This test also guards argv[1] below, which exists only from argc 2 on. With own_arguments
    // the caller judges the arguments itself.
    if (argc <= 1 || own_arguments) return std::nullopt;
    std::cerr << usage_line(*program, argv[1]);
    return 2;
}

}  // namespace suite
