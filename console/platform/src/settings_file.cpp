/*
 * Collects settings from a NAME=VALUE file and then lays the process environment over them.
 * read_host_settings finds the path, has the file read and parsed, and overwrites by name. The
 * optional origins map follows each step: a file line is entered when its setting is stored and
 * erased when the environment replaces it. What is left drives the later checks, so
 * unknown_setting and with_origin must be given the map that the read filled.
 */
#include <dosten/platform/settings_file.h>
#include <dosten/platform/user_folders.h>

#include <dosten/platform/settings_table.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>  // environ: the process's NAME=VALUE strings

namespace dosten::platform {
namespace {

constexpr std::string_view kSettingPrefix = "DOSTEN_";

std::string_view trim(std::string_view text) {
    // The carriage return counts as blank so that a file with CR LF line ends gives the same
    // values.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A shell's "export NAME=VALUE" is taken as NAME=VALUE.
std::string_view without_export(std::string_view name) {
    constexpr std::string_view kExport = "export";
    if (!name.starts_with(kExport) || name.size() == kExport.size()) return name;
    const char after = name[kExport.size()];
    if (after != ' ' && after != '\t') return name;
    return trim(name.substr(kExport.size()));
}

// The setting a misspelt name most likely means: the name in capitals, with or without the
// DOSTEN_ prefix it lacks; empty when there is none.
std::string meant_setting(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The capitals alone are tried first: dosten_pace becomes DOSTEN_PACE and is found, while
    // volume becomes VOLUME, is not, and is then found as DOSTEN_VOLUME.
    if (is_setting(upper)) return upper;
    if (const std::string prefixed = std::string(kSettingPrefix) + upper; is_setting(prefixed))
        return prefixed;
    return {};
}

}  // namespace

std::optional<std::filesystem::path> settings_file_path() {
    if (const auto config = user_folder(UserFolder::config))
        return *config / "dosten" / "dosten.conf";
    return std::nullopt;
}

Outcome<Settings> parse_settings_file(std::string_view text, std::string_view file_name,
                                      SettingOrigins* origins) {
    Settings settings;
    std::istringstream lines{std::string(text)};
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        // A line without "=" is given an empty name, so the one check below covers both errors and
        // equals is a real position after it.
        const std::string_view name = equals == std::string_view::npos
                                          ? std::string_view{}
                                          : without_export(trim(line.substr(0, equals)));
        if (name.empty())
            return Failure{std::string(file_name) + " line " + std::to_string(number) +
                           ": expected NAME=VALUE, as in DOSTEN_VIDEO=headless"};
        // Only the first "=" splits, so wav:a=b.wav survives as a value; quotes are kept as
        // written. The copies are needed because name and line point into raw, which the next
        // getline overwrites.
        settings.insert_or_assign(std::string(name), std::string(trim(line.substr(equals + 1))));
        if (origins != nullptr)
            origins->insert_or_assign(std::string(name),
                                      std::string(file_name) + " line " + std::to_string(number));
    }
    return settings;
}

Outcome<Settings> read_settings_file(const std::filesystem::path& path, SettingOrigins* origins) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Other status errors, such as a folder that may not be searched, go on and fail below as no
    // regular file.
    if (status.type() == std::filesystem::file_type::not_found) return Settings{};
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // An empty file passes: inserting nothing sets the fail bit of text, not of file.
    if (std::filesystem::is_regular_file(status) && file) text << file.rdbuf();
    if (!std::filesystem::is_regular_file(status) || !file || file.bad())
        return Failure{path.string() + ": cannot be read"};
    return parse_settings_file(text.str(), path.string(), origins);
}

Outcome<Settings> read_host_settings(SettingOrigins* origins) {
    const auto path = settings_file_path();
    auto read = path ? read_settings_file(*path, origins) : Settings{};
    if (!read) return read;
    Settings settings = *std::move(read);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const auto equals = variable.find('=');
        if (!variable.starts_with(kSettingPrefix) || equals == std::string_view::npos) continue;
        const std::string name(variable.substr(0, equals));
        // Unlike a file value this one is not trimmed, and an empty one still replaces the file's.
        settings.insert_or_assign(name, std::string(variable.substr(equals + 1)));
        if (origins != nullptr) origins->erase(name);
    }
    return settings;
}

std::optional<std::string> unknown_setting(const SettingOrigins& origins) {
    for (const auto& [name, origin] : origins) {
        // The map is ordered by name, so the unknown name that sorts first is reported, not the
        // one highest in the file.
        if (is_setting(name)) continue;
        const std::string meant = meant_setting(name);
        return origin + ": " + name + ": no such setting" +
               (meant.empty() ? "" : " (did you mean " + meant + "?)");
    }
    return std::nullopt;
}

std::string with_origin(const SettingOrigins& origins, std::string_view message) {
    // The name ends at the first other character: a message starting "DOSTEN_DOS_VERSION=6:" is
    // looked up as DOSTEN_DOS_VERSION.
    const auto name_end = message.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    const auto origin = origins.find(message.substr(0, name_end));
    if (origin == origins.end()) return std::string(message);
    return origin->second + ": " + std::string(message);
}

}  // namespace dosten::platform
