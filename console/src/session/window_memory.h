// The window as the user left it, kept between runs: its size, full screen and the volume,
// as settings lines (DOSTEN_WINDOW_SIZE, DOSTEN_FULLSCREEN, DOSTEN_VOLUME) in a small file
// of the user's state folder. The settings and the environment win over it.
#pragma once

#include "backend/backend.h"

#include <console/program.h>
#include <dosten/outcome.h>

#include <filesystem>
#include <optional>

namespace console::detail {

// $XDG_STATE_HOME/dosten/window, or ~/.local/state/dosten/window; nothing when neither an
// absolute XDG_STATE_HOME nor HOME is set.
std::optional<std::filesystem::path> window_memory_path();

// The remembered settings in the file. A file that is missing, cannot be read or is no
// settings file gives none, and a value that does not parse is left out: a damaged file
// costs no more than the memory.
SettingsMap read_window_memory(const std::filesystem::path& file);

// The remembered settings under the given ones: a setting given a value keeps it.
SettingsMap with_window_memory(const SettingsMap& given, const SettingsMap& remembered);

// What a run ended with, or started with.
struct WindowMemory {
    std::optional<WindowShape> shape;  // nothing without a window
    int volume_percent = 0;
    bool operator==(const WindowMemory&) const = default;
};

// What the user changed during the run (from `start` to `end`) put over `remembered`, and
// written to the file when that changes it: into a new file beside it, then renamed over
// it, so that a reader finds the old file or the new one, whole. Fails naming the file when
// it could not be written.
dosten::Done save_window_memory(const std::filesystem::path& file, const SettingsMap& remembered,
                                const WindowMemory& start, const WindowMemory& end);

}  // namespace console::detail
