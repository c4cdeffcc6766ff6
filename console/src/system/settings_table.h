// Every setting a program of the suite reads, with its default and meaning: the one list
// behind the documented settings file and the check for misspelt names in it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace console::detail {

struct SettingInfo {
    std::string_view name;
    std::string_view default_value;  // as written in the file; empty: none, or worked out
    std::string_view meaning;        // one or more lines
};

std::span<const SettingInfo> setting_table();

bool is_setting(std::string_view name);

// The documented settings file: a header, then every setting as a commented-out line at
// its default, under its meaning.
std::string settings_file_text();

}  // namespace console::detail
