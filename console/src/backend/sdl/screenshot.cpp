/*
 * Writes a picture to disk twice, once enlarged to a fixed 4:3 size and once pixel for pixel.
 * Saving makes the folder, picks an unused name from the local time, then scales and encodes.
 * Scaling builds one table of sample positions per axis and blends up to four picture pixels into
 * each output pixel. The folder is worked out separately, from environment values and the
 * desktop's user-dirs file, and is passed in to the save.
 */
#include "backend/sdl/screenshot.h"

#include "system/png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

namespace console::detail {

namespace {

// The size of a shown screenshot: 4:3, four times the CGA's 320 x 240 square-pixel frame.
constexpr int kShownWidth = 1280;
constexpr int kShownHeight = 960;

// For each output position along one axis: the two picture positions to blend and the
// weight of the second, sampling the whole-factor enlargement at the output pixel's centre.
struct Tap {
    int first;
    int second;
    float weight;
};

std::vector<Tap> taps(int picture_size, int factor, int output_size) {
    const int enlarged = picture_size * factor;
    std::vector<Tap> out(static_cast<std::size_t>(output_size));
    for (int i = 0; i < output_size; ++i) {
        // Pixel centres lie at half positions, hence the two 0.5 terms. For 200 rows to 960 the
        // factor is 4 and the enlargement 800 rows, so output row 4 maps to 3.25: enlarged rows 3
        // and 4, which are picture rows 0 and 1, with weight 0.25.
        const float u = (static_cast<float>(i) + 0.5f) * static_cast<float>(enlarged) / static_cast<float>(output_size) - 0.5f;
        // In the same example output row 0 maps to about -0.08; the clamp keeps such edge
        // positions inside the picture.
        const float clamped = std::clamp(u, 0.0f, static_cast<float>(enlarged - 1));
        const int lower = static_cast<int>(std::floor(clamped));
        const int upper = std::min(lower + 1, enlarged - 1);
        // When both enlarged positions fall in one picture pixel, first equals second and blending
        // changes nothing, so only the borders between pixels soften.
        out[static_cast<std::size_t>(i)] = {lower / factor, upper / factor, clamped - static_cast<float>(lower)};
    }
    return out;
}

// Mixes the three low bytes separately, so that no channel carries into the next; the top byte of
// the result is 0.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, float weight) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * weight)) << shift;
    }
    return out;
}

std::string time_stamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return text.data();
}

// The XDG_PICTURES_DIR line of user-dirs.dirs, e.g. XDG_PICTURES_DIR="$HOME/Bilder".
std::string pictures_from_user_dirs(const std::filesystem::path& file, std::string_view home) {
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        // The prefix test comes first, so the line cannot be empty when back() reads it.
        if (!line.starts_with(kKey) || line.back() != '"') continue;
        std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        // Only a leading $HOME is expanded. A file that cannot be opened yields no lines, and so
        // the empty result below.
        if (value.starts_with("$HOME")) value = std::string(home) + value.substr(5);
        return value;
    }
    return {};
}

}  // namespace

// Both sides of the picture must be at least 1, since the factors divide by them. A target smaller
// than the picture gets factor 1.
Picture scale_sharply(const Picture& picture, int width, int height) {
    const std::vector<Tap> columns = taps(picture.width, std::max(1, width / picture.width), width);
    const std::vector<Tap> rows = taps(picture.height, std::max(1, height / picture.height), height);
    Picture out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
    auto at = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y * picture.width + x)]; };
    for (int y = 0; y < height; ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const Tap& column = columns[static_cast<std::size_t>(x)];
            const std::uint32_t top = blend(at(column.first, row.first), at(column.second, row.first), column.weight);
            const std::uint32_t bottom = blend(at(column.first, row.second), at(column.second, row.second), column.weight);
            out.pixels[static_cast<std::size_t>(y * width + x)] = blend(top, bottom, row.weight);
        }
    }
    return out;
}

std::filesystem::path screenshot_folder(std::string_view xdg_pictures_dir, std::string_view xdg_config_home,
                                        std::string_view home) {
    // A folder given here wins and is used as it stands, without expanding $HOME; the file is read
    // only when it is empty.
    std::filesystem::path pictures = xdg_pictures_dir;
    if (pictures.empty()) {
        const std::filesystem::path config = xdg_config_home.empty() ? std::filesystem::path(home) / ".config"
                                                                     : std::filesystem::path(xdg_config_home);
        pictures = pictures_from_user_dirs(config / "user-dirs.dirs", home);
    }
    if (pictures.empty()) pictures = std::filesystem::path(home) / "Pictures";
    return pictures / "dosten";
}

std::filesystem::path screenshot_folder() {
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        // An unset variable becomes an empty view, which the overload above treats as not given.
        return std::string_view(value ? value : "");
    };
    return screenshot_folder(variable("XDG_PICTURES_DIR"), variable("XDG_CONFIG_HOME"), variable("HOME"));
}

bool save_screenshot(const Picture& picture, const std::filesystem::path& folder, std::string_view name,
                     std::chrono::system_clock::time_point when, SavedScreenshot& saved, std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = folder.string() + ": " + made.message();
        return false;
    }
    // A second screenshot within the same second gets a number instead of replacing the first.
    const std::string stem = std::string(name) + "-" + time_stamp(when);
    std::string unique = stem;
    for (int n = 2; std::filesystem::exists(folder / (unique + ".png")); ++n) unique = stem + "-" + std::to_string(n);
    saved.shown = folder / (unique + ".png");
    saved.raw = folder / (unique + "-raw.png");
    // The paths in saved are set even when writing fails. If the shown file fails, the raw one is
    // not tried, so error keeps the first message; if the raw one fails, the shown file stays on
    // disk.
    return write_png_file(saved.shown, scale_sharply(picture, kShownWidth, kShownHeight), error) &&
           write_png_file(saved.raw, picture, error);
}

}  // namespace console::detail
