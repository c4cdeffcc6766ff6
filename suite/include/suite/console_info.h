// A program of the suite as its console sees it: its name and, for the key overlay (Ctrl+F1
// in the window), its keys and the window's from the table of programs.
#pragma once

#include <console/program.h>
#include <suite/programs.h>

#include <span>
#include <string_view>
#include <vector>

namespace suite {

class ConsoleInfo {
public:
    // `name` is a program of the table.
    ConsoleInfo(std::string_view name, console::Variant variant)
        : m_name(name), m_variant(variant) {
        if (const Program* program = find_program(name)) m_keys = key_help(program->keys);
        m_window_keys = key_help(window_keys());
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
    console::Variant m_variant;
    std::vector<console::KeyHelp> m_keys;
    std::vector<console::KeyHelp> m_window_keys;
};

}  // namespace suite
