// The settings as a program finds them on the host: the DOSTEN_* environment variables
// over the settings file $XDG_CONFIG_HOME/dosten/dosten.conf (default ~/.config/...).
#pragma once

#include <dosten/platform/platform_settings.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dosten::platform {

// Where each setting was found, for messages: "FILE line N"; none for the environment.
using SettingOrigins = std::map<std::string, std::string, std::less<>>;

// The settings file, or nothing when neither XDG_CONFIG_HOME (absolute) nor HOME is set.
std::optional<std::filesystem::path> settings_file_path();

// Parses the text of a settings file: one NAME=VALUE a line, blanks around the name and
// the value ignored, and an "export " before the name as a shell writes it; blank lines and
// lines starting with "#" are skipped. A later line for the same name wins. Fails, naming
// `file_name` and the line number, for a line without "=" or with an empty name.
// With `origins`, each setting's file line goes there.
Outcome<Settings> parse_settings_file(std::string_view text, std::string_view file_name,
                                      SettingOrigins* origins = nullptr);

// The settings file's settings; none when it does not exist. Fails when it exists but
// cannot be read, or is malformed.
Outcome<Settings> read_settings_file(const std::filesystem::path& path,
                                     SettingOrigins* origins = nullptr);

// Every DOSTEN_* environment variable over the settings file's contents. With `origins`,
// the file line of each setting that the environment leaves as the file has it. Fails as
// read_settings_file does.
Outcome<Settings> read_host_settings(SettingOrigins* origins = nullptr);

// The first name of the settings file that is no setting of the suite, as
// "FILE line N: NAME: no such setting", with the setting it may mean: a misspelt name would
// otherwise be ignored. (The environment's other variables are not looked at.)
std::optional<std::string> unknown_setting(const SettingOrigins& origins);

// A message about a setting (it starts with the setting's name) after the file line the
// setting came from, if it came from the settings file.
std::string with_origin(const SettingOrigins& origins, std::string_view message);

// What a program that reads only the platform's settings (the utilities) takes from the
// host settings, `take(settings)`, checked as the console programs check theirs: a
// malformed settings file, an unknown name in it or a bad value (after the file line it
// came from) fails. `take` gives an Outcome.
template <typename Take>
auto read_checked_settings(Take take) -> decltype(take(Settings{})) {
    SettingOrigins origins;
    const auto settings = read_host_settings(&origins);
    if (!settings) return settings.failure();
    if (auto unknown = unknown_setting(origins)) return Failure{*unknown};
    auto taken = take(*settings);
    if (!taken) return Failure{with_origin(origins, taken.error())};
    return taken;
}

}  // namespace dosten::platform
