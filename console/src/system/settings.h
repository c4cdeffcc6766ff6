// The console's own settings, read from the SettingsMap (the environment over the settings
// file). Other areas read theirs (DOSTEN_DRIVE_A.., DOSTEN_BIOS, DOSTEN_DOS_VERSION) from
// State::settings themselves.
#pragma once

#include "backend/backend.h"
#include "system/time.h"

#include <console/program.h>
#include <dosten/outcome.h>
#include <dosten/platform/settings_file.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace console::detail {

// The typed settings as parse_settings makes them: each field from its setting or, where
// that is unset, from the setting's default in the table of settings.
struct Settings {
    enum class Video { window, headless, terminal };
    enum class Speed { real, turbo };
    enum class Audio { on, off, wav };

    Video video{};                                // DOSTEN_VIDEO
    bool video_given = false;                     // DOSTEN_VIDEO was set, not its default
    std::optional<std::filesystem::path> script;  // DOSTEN_SCRIPT
    std::optional<std::filesystem::path> dump;    // DOSTEN_DUMP
    std::optional<std::filesystem::path> record;  // DOSTEN_RECORD
    std::optional<std::filesystem::path> replay;  // DOSTEN_REPLAY
    Speed speed{};                                // DOSTEN_SPEED; unset: turbo when headless
    Audio audio{};                                // DOSTEN_AUDIO
    bool audio_given = false;                     // DOSTEN_AUDIO was set, not its default
    std::filesystem::path wav_file;               // with Audio::wav
    std::optional<LocalTime> clock;               // DOSTEN_CLOCK; else the real time at start
    int volume_percent = 0;                       // DOSTEN_VOLUME
    bool speaker_filter = false;                  // DOSTEN_SPEAKER_FILTER
    // DOSTEN_PACE: every program's pauses last 1 / pace as long (2: twice as fast).
    double pace = 0;
    WindowOptions window;
};

// The typed view; a missing or empty value takes the table's default. Fails with one line
// naming the setting, its bad value and what it takes.
dosten::Outcome<Settings> parse_settings(const SettingsMap& map);

// The settings when none is set: every one at its default.
const Settings& default_settings();

// The first problem a program would meet in the settings — a bad value of any setting
// (the console's, DOSTEN_BIOS, DOSTEN_DOS_VERSION, a drive's folder that does not exist) or
// a DOSTEN_ name in the settings file that is no setting — as one line, prefixed with where it was
// set ("FILE line N: ") when that was the settings file; nullopt when all are good.
std::optional<std::string> settings_problem(const SettingsMap& map,
                                            const dosten::platform::SettingOrigins& origins);

// "YYYY-MM-DD HH:MM:SS"; nullopt for anything else or a date that does not exist.
std::optional<LocalTime> parse_clock(std::string_view text);

}  // namespace console::detail
