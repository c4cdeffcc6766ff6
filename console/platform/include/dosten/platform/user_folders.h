// The user's base folders, as the XDG base directory rules name them: where the settings,
// the drives A: and B: and the window as it was left live.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dosten::platform {

enum class UserFolder {
    config,  // $XDG_CONFIG_HOME, else ~/.config
    data,    // $XDG_DATA_HOME, else ~/.local/share
    state,   // $XDG_STATE_HOME, else ~/.local/state
};

// The folder's variable's name: "XDG_CONFIG_HOME", ...
std::string variable_of(UserFolder folder);

// The folder from the values of its variable and of HOME (empty: unset). A relative value
// counts as unset, as the rules say; nullopt when neither gives an absolute folder.
std::optional<std::filesystem::path> user_folder(UserFolder folder, std::string_view xdg_value,
                                                 std::string_view home);

// The same from the environment.
std::optional<std::filesystem::path> user_folder(UserFolder folder);

}  // namespace dosten::platform
