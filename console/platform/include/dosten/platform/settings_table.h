// Every setting a program of the suite reads, with its default and meaning: the one list
// behind the documented settings file and the check for misspelt names, shared by the
// console programs and the utilities.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dosten::platform {

struct SettingInfo {
    std::string_view name;
    std::string_view default_value;  // as written in the file; empty: none, or worked out
    std::string_view meaning;        // one or more lines
};

std::span<const SettingInfo> setting_table();

bool is_setting(std::string_view name);

// The table's meaning of the setting on one line, which says what values it takes; empty for
// no setting.
std::string setting_meaning(std::string_view name);

// The setting's default as the table writes it; empty when it has none, or when it is
// worked out from other settings.
std::string_view setting_default(std::string_view name);

}  // namespace dosten::platform
