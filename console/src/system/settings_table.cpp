/*
 * Builds the text of a settings file from the table of settings and writes it to the user's
 * settings folder on request. The text is the fixed header followed by one block a setting, with
 * its meaning above its default. Writing returns 0 or 1 like an exit status and reports the
 * outcome on the standard streams.
 */
#include "system/settings_table.h"

#include <console/program.h>
#include <dosten/platform/settings_file.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <system_error>

namespace console {
namespace detail {
namespace {

constexpr std::string_view kFileHeader =
    "# dosten settings. Each line NAME=VALUE; a line starting with # is a comment.\n"
    "# Every setting is shown commented out at its default: remove the # to change it.\n"
    "# An environment variable of the same name wins over this file.\n";

void append_commented(std::string& out, std::string_view text) {
    while (!text.empty()) {
        // Text without a final newline ends at its size; the same limit on remove_prefix below
        // keeps it from cutting more than is left.
        const auto end = std::min(text.find('\n'), text.size());
        out += "# ";
        out += text.substr(0, end);
        out += '\n';
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

}  // namespace

std::string settings_file_text() {
    std::string out(kFileHeader);
    for (const SettingInfo& setting : setting_table()) {
        out += '\n';
        append_commented(out, setting.meaning);
        out += "#";
        out += setting.name;
        out += '=';
        out += setting.default_value;
        out += '\n';
    }
    return out;
}

}  // namespace detail

int write_settings_file() {
    const auto path = dosten::platform::settings_file_path();
    if (!path) {
        std::cerr << "dosten: no settings folder: neither XDG_CONFIG_HOME nor HOME is set\n";
        return 1;
    }
    std::error_code error;
    // An existing file is left as it is, which keeps the user's changes, and counts as success.
    if (std::filesystem::exists(*path, error)) {
        std::cout << "dosten: the settings file is there already: " << path->string() << '\n';
        return 0;
    }
    std::filesystem::create_directories(path->parent_path(), error);
    std::ofstream file(*path, std::ios::binary);
    file << detail::settings_file_text();
    // Closing flushes the text, so the test below also sees a write that fails only now, as well
    // as a file that never opened.
    file.close();
    if (!file) {
        std::cerr << "dosten: cannot write " << path->string() << '\n';
        return 1;
    }
    std::cout << "dosten: wrote " << path->string() << '\n';
    return 0;
}

}  // namespace console
