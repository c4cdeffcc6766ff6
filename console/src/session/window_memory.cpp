/*
 * Carries a few window settings from one run to the next through a small text file.
 * read_window_memory yields the usable lines, with_window_memory fills the gaps in the given
 * settings from them, and save_window_memory compares the run's start and end and rewrites the
 * file if the result differs. The same map from the read serves as the base of the save, so
 * settings the user left alone survive. Values are checked with the settings parser both on
 * reading and before keeping.
 */
#include "session/window_memory.h"

#include <dosten/platform/settings_file.h>
#include <dosten/platform/user_folders.h>

#include "system/files.h"
#include "system/settings.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace console::detail {
namespace {

constexpr std::string_view kSizeName = "DOSTEN_WINDOW_SIZE";
constexpr std::string_view kFullscreenName = "DOSTEN_FULLSCREEN";
constexpr std::string_view kVolumeName = "DOSTEN_VOLUME";
constexpr std::array kRememberedNames = {kSizeName, kFullscreenName, kVolumeName};
// The file holds three short lines; anything much larger is not ours.
constexpr std::uintmax_t kLargestFileBytes = 4096;

bool parses(std::string_view name, const std::string& value) {
    return static_cast<bool>(parse_settings({{std::string(name), value}}));
}

// Lines follow the order of kRememberedNames, and other names in the map are not written.
std::string file_text(const SettingsMap& remembered) {
    std::string text = "# The window as it was left, kept by the dosten programs at their end.\n";
    for (const std::string_view name : kRememberedNames) {
        if (const auto found = remembered.find(name); found != remembered.end())
            text += std::string(name) + "=" + found->second + "\n";
    }
    return text;
}

bool replace_file(const std::filesystem::path& file, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    // Beside the target, so that the rename stays within one file system; mkstemp puts the name it
    // chose into this string, which the rename and unlink then use.
    std::string temporary = file.string() + ".XXXXXX";
    FileDescriptor written_file(mkstemp(temporary.data()));
    if (!written_file.valid()) return false;
    // The data is synced before the rename, so the final name is not given to contents still
    // unwritten.
    const bool written = write_all(written_file.get(), text) && ::fsync(written_file.get()) == 0;
    // The close comes first so that it runs even after a failed write; the rename is reached only
    // when write, sync and close have all succeeded.
    if (!written_file.close() || !written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> window_memory_path() {
    using dosten::platform::UserFolder;
    if (const auto state = dosten::platform::user_folder(UserFolder::state))
        return *state / "dosten" / "window";
    return std::nullopt;
}

SettingsMap read_window_memory(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kLargestFileBytes) return {};
    const auto file_settings = dosten::platform::read_settings_file(file);
    if (!file_settings) return {};
    const SettingsMap& read = *file_settings;
    SettingsMap remembered;
    for (const std::string_view name : kRememberedNames) {
        const auto found = read.find(name);
        if (found != read.end() && !found->second.empty() && parses(name, found->second))
            remembered.emplace(found->first, found->second);
    }
    return remembered;
}

SettingsMap with_window_memory(const SettingsMap& given, const SettingsMap& remembered) {
    SettingsMap settings = given;
    for (const auto& [name, value] : remembered) {
        // emplace leaves an existing entry alone, and an empty one counts as not given: with 40
        // remembered, a given volume of 70 stays 70, while an empty one becomes 40.
        auto [place, added] = settings.emplace(name, value);
        if (!added && place->second.empty()) place->second = value;
    }
    return settings;
}

dosten::Done save_window_memory(const std::filesystem::path& file, const SettingsMap& remembered,
                                const WindowMemory& start, const WindowMemory& end) {
    SettingsMap next = remembered;
    // A value no setting may take (a window the desktop made tiny) is not kept.
    auto keep = [&](std::string_view name, const std::string& value) {
        if (parses(name, value)) next.insert_or_assign(std::string(name), value);
    };
    // A run that lacks a shape at either end leaves the remembered size and full screen as they
    // were.
    if (start.shape && end.shape) {
        if (start.shape->width != end.shape->width || start.shape->height != end.shape->height)
            keep(kSizeName,
                 std::to_string(end.shape->width) + "x" + std::to_string(end.shape->height));
        if (start.shape->fullscreen != end.shape->fullscreen)
            keep(kFullscreenName, end.shape->fullscreen ? "1" : "0");
    }
    // Compared with the start, not with the remembered value: if 40 is remembered and a run starts
    // and ends at 70, 40 stays.
    if (start.volume_percent != end.volume_percent)
        keep(kVolumeName, std::to_string(end.volume_percent));
    if (next == remembered || replace_file(file, file_text(next))) return {};
    return dosten::Failure{"cannot keep the window as it was left in " + file.string()};
}

}  // namespace console::detail
