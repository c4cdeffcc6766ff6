// The documented settings file, written from the suite's one table of settings.
#pragma once

#include <dosten/platform/settings_table.h>

#include <string>
#include <string_view>

namespace console::detail {

using dosten::platform::is_setting;
using dosten::platform::setting_default;
using dosten::platform::setting_meaning;
using dosten::platform::setting_table;
using dosten::platform::SettingInfo;

// The documented settings file: a header, then every setting as a commented-out line at
// its default, under its meaning.
std::string settings_file_text();

}  // namespace console::detail
