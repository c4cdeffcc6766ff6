/*
 * Finds a base folder by trying the absolute path in its variable, then a fixed subfolder of HOME.
 * The one-argument user_folder reads the environment and leaves the decision to the other
 * overload, which depends on its arguments alone.
 */
#include <dosten/platform/user_folders.h>

#include <cstdlib>

namespace dosten::platform {
namespace {

struct FolderRow {
    UserFolder folder;
    std::string_view variable;
    std::string_view under_home;
};

constexpr FolderRow kFolders[] = {
    {UserFolder::config, "XDG_CONFIG_HOME", ".config"},
    {UserFolder::data, "XDG_DATA_HOME", ".local/share"},
    {UserFolder::state, "XDG_STATE_HOME", ".local/state"},
};

const FolderRow& row_of(UserFolder folder) {
    for (const FolderRow& row : kFolders)
        if (row.folder == folder) return row;
    return kFolders[0];
}

// The view points into the environment itself, so it must be used before the variable is changed.
std::string_view environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

}  // namespace

std::string variable_of(UserFolder folder) { return std::string(row_of(folder).variable); }

std::optional<std::filesystem::path> user_folder(UserFolder folder, std::string_view xdg_value,
                                                 std::string_view home) {
    const std::filesystem::path xdg(xdg_value);
    // An empty path is not absolute, so unset, empty and relative values all go on to HOME.
    if (xdg.is_absolute()) return xdg;
    const std::filesystem::path home_folder(home);
    if (home_folder.is_absolute()) return home_folder / row_of(folder).under_home;
    return std::nullopt;
}

std::optional<std::filesystem::path> user_folder(UserFolder folder) {
    return user_folder(folder, environment(variable_of(folder)), environment("HOME"));
}

}  // namespace dosten::platform
