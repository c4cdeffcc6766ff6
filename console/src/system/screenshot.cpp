/*
 * Chooses the folder for screenshots and writes each one there as two PNG files, one scaled to a
 * fixed 4:3 size and one with the picture's own pixels. The folder comes from the first source
 * that gives a non-empty path, and the overload without arguments only feeds the environment into
 * the other. Saving makes the folder first, then finds a free name, then writes; the first step
 * that fails ends it with its reason.
 */
#include "system/screenshot.h"

#include "display/sharp_scale.h"
#include "system/png.h"

#include <dosten/platform/user_folders.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

namespace console::detail {

namespace {

// The size of a shown screenshot: 4:3, four times the CGA's 320 x 240 square-pixel frame.
constexpr int kShownWidth = 1280;
constexpr int kShownHeight = 960;

std::string time_stamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    std::array<char, 32> text{};
    // The stamp is in local time and takes 15 characters, such as 20240131-235959, so it fits the
    // buffer with its final zero.
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return text.data();
}

// The XDG_PICTURES_DIR line of user-dirs.dirs, e.g. XDG_PICTURES_DIR="$HOME/Bilder".
std::string pictures_from_user_dirs(const std::filesystem::path& file, std::string_view home) {
    // A file that cannot be opened yields no lines, so the result is empty and the caller falls
    // back to its next choice.
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        if (!line.starts_with(kKey) || line.back() != '"') continue;
        std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        // Only a leading $HOME is replaced, by cutting its 5 characters: with home /home/me,
        // "$HOME/Bilder" becomes "/home/me/Bilder".
        if (value.starts_with("$HOME")) value = std::string(home) + value.substr(5);
        return value;
    }
    return {};
}

}  // namespace

std::filesystem::path screenshot_folder(std::string_view xdg_pictures_dir,
                                        std::string_view xdg_config_home, std::string_view home) {
    std::filesystem::path pictures = xdg_pictures_dir;
    const auto config =
        dosten::platform::user_folder(dosten::platform::UserFolder::config, xdg_config_home, home);
    if (pictures.empty() && config)
        pictures = pictures_from_user_dirs(*config / "user-dirs.dirs", home);
    if (pictures.empty()) pictures = std::filesystem::path(home) / "Pictures";
    return pictures / "dosten";
}

std::filesystem::path screenshot_folder() {
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        // A string_view must not be built from a null pointer, so an unset variable becomes the
        // empty text that stands for unset.
        return std::string_view(value ? value : "");
    };
    const std::string config = dosten::platform::variable_of(dosten::platform::UserFolder::config);
    return screenshot_folder(variable("XDG_PICTURES_DIR"), variable(config.c_str()),
                             variable("HOME"));
}

dosten::Outcome<SavedScreenshot> save_screenshot(const Picture& picture,
                                                 const std::filesystem::path& folder,
                                                 std::string_view name,
                                                 std::chrono::system_clock::time_point when) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // A folder that exists already is no error here.
    if (made) return dosten::Failure{folder.string() + ": " + made.message()};
    // A second screenshot within the same second gets a number instead of replacing the first.
    const std::string stem = std::string(name) + "-" + time_stamp(when);
    std::string unique = stem;
    // Numbering starts at 2: after NAME-STAMP.png come NAME-STAMP-2.png and NAME-STAMP-3.png.
    for (int n = 2; std::filesystem::exists(folder / (unique + ".png")); ++n)
        unique = stem + "-" + std::to_string(n);
    const SavedScreenshot saved{folder / (unique + ".png"), folder / (unique + "-raw.png")};
    if (auto shown = write_png_file(saved.shown, scale_sharply(picture, kShownWidth, kShownHeight));
        !shown)
        return dosten::Failure{shown.error()};
    if (auto raw = write_png_file(saved.raw, picture); !raw) return dosten::Failure{raw.error()};
    return saved;
}

}  // namespace console::detail
