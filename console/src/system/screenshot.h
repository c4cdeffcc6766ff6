// The screenshot key: the picture as the window shows it (4:3, sharp) and as it is, as PNG
// files in the user's pictures folder. No SDL here.
#pragma once

#include "display/render.h"

#include <dosten/outcome.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace console::detail {

// $XDG_PICTURES_DIR/dosten; without it, the folder that user-dirs.dirs (in the config
// folder) names, else ~/Pictures/dosten. Empty arguments stand for unset variables.
std::filesystem::path screenshot_folder(std::string_view xdg_pictures_dir,
                                        std::string_view xdg_config_home, std::string_view home);

// The same from the environment.
std::filesystem::path screenshot_folder();

struct SavedScreenshot {
    std::filesystem::path shown;  // NAME-YYYYMMDD-HHMMSS.png, 4:3
    std::filesystem::path raw;    // the same with "-raw", one pixel a screen pixel
};

// Writes both files into the folder (made when missing), or fails with the reason.
dosten::Outcome<SavedScreenshot> save_screenshot(const Picture& picture,
                                                 const std::filesystem::path& folder,
                                                 std::string_view name,
                                                 std::chrono::system_clock::time_point when);

}  // namespace console::detail
