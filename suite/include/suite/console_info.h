// A program of the suite as its console sees it: its name, its variant and, for the key
// overlay (Ctrl+F1), its keys and the window's, all from the table of programs.
#pragma once

#include <console/program.h>
#include <suite/command_line.h>
#include <suite/programs.h>

#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace suite {

class ConsoleInfo {
public:
    // `name` is a program of the table; `window` the keys of the window it runs in.
    explicit ConsoleInfo(std::string_view name, std::span<const Item> window = window_keys())
        : m_name(name) {
        if (const Program* program = find_program(name)) {
            m_variant = program->variant;
            m_keys = key_help(program->keys);
        }
        m_window_keys = key_help(window);
    }

    // Valid for as long as this object.
    console::ProgramInfo info() const { return {m_name, m_variant, m_keys, m_window_keys}; }

private:
    static std::vector<console::KeyHelp> key_help(std::span<const Item> items) {
        std::vector<console::KeyHelp> help;
        for (const Item& item : items) help.push_back({item.term, item.text});
        return help;
    }

    std::string_view m_name;
    console::Variant m_variant = console::Variant::one;
    std::vector<console::KeyHelp> m_keys;
    std::vector<console::KeyHelp> m_window_keys;
};

// The main() of a program of the suite that runs on the console: --help and --version,
// else the program in its window (or headless, as the settings say).
// `NAME --replay FILE` plays FILE back, as DOSTEN_REPLAY=FILE does, where the program takes
// that argument.
inline int console_main(std::string_view name, int argc, char** argv, console::ProgramFn program) {
    const Program* known = find_program(name);
    if (argc == 3 && std::string_view(argv[1]) == "--replay" && known && takes_replays(*known)) {
        ::setenv("DOSTEN_REPLAY", argv[2], 1);
        argc = 1;
    }
    if (const auto answered = answer_arguments(name, argc, argv)) return *answered;
    return console::run_main(ConsoleInfo(name).info(), std::move(program));
}

}  // namespace suite
