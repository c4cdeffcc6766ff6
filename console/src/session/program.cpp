#include <console/program.h>
#include <dosten/platform/settings_file.h>

#include "scripted/dumper.h"
#include "scripted/key_script.h"
#include "scripted/replay_record.h"
#include "session/console_state.h"
#include "session/timeline_ops.h"
#include "session/window_memory.h"
#include "system/errors.h"
#include "system/runner.h"
#include "system/settings.h"
#include "system/settings_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>

namespace console {
namespace detail {
namespace {

// The local time of day now, to the second: the start of the console's time of day.
LocalTime real_local_time() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    using namespace std::chrono;
    year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                        day{static_cast<unsigned>(local.tm_mday)}};
    return LocalTime{local_days{date}.time_since_epoch() + hours{local.tm_hour} +
                     minutes{local.tm_min} + seconds{local.tm_sec}};
}

// The key script's steps; nullopt after reporting a bad script. A headless run without one
// (and without a replay's keys) says that no keys will come: its first key read ends it.
std::optional<std::vector<ScriptStep>> load_script(const ProgramInfo& info,
                                                   const Settings& settings,
                                                   const RunOptions& options) {
    const std::string name(info.name);
    if (!options.script_text && !settings.script && !settings.replay) {
        write_error_line(name +
                         ": headless and no key script, so no keys will come and the program "
                         "ends at its first key read; DOSTEN_SCRIPT=FILE gives it keys");
        return std::vector<ScriptStep>{};
    }
    std::string text;
    std::string file_name = "key script";
    if (options.script_text) {
        text = *options.script_text;
    } else if (settings.script) {
        file_name = settings.script->string();
        std::ifstream file(*settings.script, std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        if (!file) {
            write_error_line(name + ": DOSTEN_SCRIPT: cannot read " + file_name);
            return std::nullopt;
        }
        text = contents.str();
    }
    auto steps = parse_key_script(text, file_name);
    if (!steps) {
        write_error_line(name + ": " + steps.error());
        return std::nullopt;
    }
    return *std::move(steps);
}

std::unique_ptr<Backend> open_terminal(const ProgramInfo& info, const Settings& settings) {
    auto backend = make_terminal_backend(
        {.title = std::string(info.name), .audio_buffer_ms = settings.window.audio_buffer_ms});
    if (!backend) {
        write_error_line(std::string(info.name) + ": cannot run in the terminal (" +
                         backend.error() + ")");
        return nullptr;
    }
    return *std::move(backend);
}

// The window where there is a display; without one, the terminal where standard input and
// output are one (`in_terminal` then says so).
std::unique_ptr<Backend> open_backend(const ProgramInfo& info, const Settings& settings,
                                      bool& in_terminal) {
    in_terminal = false;
    if (settings.video == Settings::Video::headless) return make_headless_backend();
    in_terminal = true;
    if (settings.video == Settings::Video::terminal) return open_terminal(info, settings);
    WindowOptions window = settings.window;
    window.title = std::string(info.name);
    auto backend = make_window_backend(window);
    if (!backend && !settings.video_given && terminal_at_hand())
        return open_terminal(info, settings);
    in_terminal = false;
    if (!backend) {
        write_error_line(std::string(info.name) + ": cannot open a window (" + backend.error() +
                         "); DOSTEN_VIDEO=headless runs without one");
        return nullptr;
    }
    return *std::move(backend);
}

// False when the WAV file cannot be made.
bool prepare_sound(State& state, const Settings& settings) {
    Sound& sound = state.sound;
    sound.set_volume(static_cast<float>(settings.volume_percent) / 100.0f);
    sound.set_speaker_filter(settings.speaker_filter);
    if (settings.audio == Settings::Audio::wav && !sound.set_wav_output(settings.wav_file)) {
        write_error_line(state.program_name + ": cannot write the sound to " +
                         settings.wav_file.string());
        return false;
    }
    return true;
}

// A terminal reached over SSH: its sound card is the far machine's, not the user's.
bool in_ssh_session() { return std::getenv("SSH_CONNECTION") || std::getenv("SSH_TTY"); }

// The audio device drives the engine only on the real clock; on the virtual clock (turbo)
// the clock drives it, as it does without a device. In a terminal over SSH the sound is off
// unless DOSTEN_AUDIO asks for it.
void start_sound_device(State& state, const Settings& settings, bool in_terminal) {
    Sound& sound = state.sound;
    if (settings.audio == Settings::Audio::on && settings.speed == Settings::Speed::real &&
        in_terminal && !settings.audio_given && in_ssh_session()) {
        write_error_line(state.program_name +
                         ": sound off in an SSH session, as it would play on the far machine; "
                         "DOSTEN_AUDIO=on plays it there");
    } else if (settings.audio == Settings::Audio::on && settings.speed == Settings::Speed::real) {
        const bool device = state.audio.start(state.session.backend(), sound.audio_source());
        sound.use_audio_callback(device);
        state.no_sound_device = !device && state.presenter.shows_picture();
        // Said once in a process: the menu opens a console anew each time it comes back.
        static bool no_device_said = false;
        if (state.no_sound_device && !std::exchange(no_device_said, true))
            write_error_line(state.program_name +
                             ": no sound device, so no sound; the program keeps its timing");
    }
}

struct PlatformSettings {
    dosten::platform::DosVersion dos_version;
    dosten::platform::BiosData bios;
};

// DOSTEN_DOS_VERSION for the command interpreter, and DOSTEN_BIOS: read before the program
// starts, so that a bad value stops it at once.
std::optional<PlatformSettings> read_platform_settings(const ProgramInfo& info,
                                                       const SettingsMap& settings) {
    const auto refused = [&](const std::string& error) {
        write_error_line(std::string(info.name) + ": " + error);
        return std::optional<PlatformSettings>();
    };
    // In this order: a bad version is named first.
    const auto version = dosten::platform::dos_version_from(settings);
    if (!version) return refused(version.error());
    const auto bios = dosten::platform::bios_data_from(settings);
    if (!bios) return refused(bios.error());
    return PlatformSettings{.dos_version = *version, .bios = *bios};
}

int variant_number(Variant variant) { return variant == Variant::one ? 1 : 2; }

// "YYYY-MM-DD HH:MM:SS", as DOSTEN_CLOCK takes it.
std::string clock_setting(LocalTime time) {
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const long second_of_day = static_cast<long>(floor<seconds>(time - day).count());
    char text[48];  // room for any value the compiler can see, not only the valid ones
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), second_of_day / 3600, second_of_day / 60 % 60,
                  second_of_day % 60);
    return text;
}

// What a replay of this run starts with: the program and the settings that shape its run,
// the clock's start among them.
ReplayRecord replay_header(const ProgramInfo& info, const SettingsMap& settings,
                           LocalTime start_of_day) {
    ReplayRecord header{.program = std::string(info.name), .variant = variant_number(info.variant)};
    for (const std::string_view name : kShapingSettings) {
        const auto given = settings.find(name);
        header.settings.emplace(name, given != settings.end() && !given->second.empty()
                                          ? given->second
                                          : std::string(setting_default(name)));
    }
    header.settings["DOSTEN_CLOCK"] = clock_setting(start_of_day);
    return header;
}

int run_on_console(Console& console, ProgramFn program) {
    try {
        program(console);
        end_program(state_of(console), 0);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
}

}  // namespace

int run_program(const ProgramInfo& info, ProgramFn program, const SettingsMap& given_settings,
                const RunOptions& options) {
    auto settings = parse_settings(given_settings);
    const bool remembers =
        settings && options.window_memory && settings->video == Settings::Video::window;
    const SettingsMap remembered =
        remembers ? read_window_memory(*options.window_memory) : SettingsMap{};
    SettingsMap settings_map = with_window_memory(given_settings, remembered);
    if (!remembered.empty()) settings = parse_settings(settings_map);
    // A replay's own settings shape the run as they shaped the recorded one.
    std::optional<ReplayRecord> replay;
    if (settings && settings->replay) {
        auto read =
            read_replay_file(settings->replay->string(), info.name, variant_number(info.variant));
        if (!read) {
            write_error_line(std::string(info.name) + ": DOSTEN_REPLAY: " + read.error());
            return 2;
        }
        replay = *std::move(read);
        for (const auto& [name, value] : replay->settings) settings_map[name] = value;
        settings = parse_settings(settings_map);
    }
    if (!settings) {
        write_error_line(std::string(info.name) + ": " + settings.error());
        return 2;
    }
    auto platform = read_platform_settings(info, settings_map);
    if (!platform) return 2;
    bool scripted = options.script_text || settings->script;
    std::optional<std::vector<ScriptStep>> steps;
    if (scripted || settings->video == Settings::Video::headless) {
        steps = load_script(info, *settings, options);
        if (!steps) return 2;
    }
    bool in_terminal = false;
    auto backend = options.backend ? options.backend() : open_backend(info, *settings, in_terminal);
    if (!backend) return 1;

    const LocalTime start_of_day = settings->clock.value_or(real_local_time());
    const WindowMemory start{backend->window_shape(), settings->volume_percent};
    // The first run, and then one for each moment loaded, in the same window. What the user
    // set with the window's keys is the user's, not the moment's: it goes on as it was.
    std::optional<LoadRequest> load;
    struct Loudness {
        float volume;
        bool muted;
    };
    std::optional<Loudness> loudness_kept;
    for (;;) {
        auto state = std::make_unique<State>(info.variant, settings_map, std::string(info.name));
        const bool catching_up = load.has_value();
        state->bios = platform->bios;
        state->dos_version = platform->dos_version;
        state->pace = settings->pace;
        state->key_guide = key_guide_of(info);
        state->timeline =
            Timeline(replay_header(info, settings_map, settings->clock.value_or(start_of_day)));
        if (replay) state->timeline.play(std::move(*replay));
        state->record_file = settings->record;
        State& run = *state;
        const bool headless = settings->video == Settings::Video::headless;
        state->session.open(
            std::move(backend),
            {.clock = settings->speed == Settings::Speed::turbo ? ConsoleClock::Kind::virtual_
                                                                : ConsoleClock::Kind::real,
             .start_of_day = settings->clock.value_or(start_of_day),
             .presents = !headless,
             .screenshot_name = info.name.empty() ? "dosten" : std::string(info.name),
             .screenshot_folder = settings->window.screenshot_folder,
             .after_catching_up = catching_up ? std::function<void()>([&run, &settings, in_terminal,
                                                                       note = load->note] {
                 start_sound_device(run, *settings, in_terminal);
                 run.session.backend().show_note(note, true);
             })
                                              : std::function<void()>()});
        // A headless run without a script gets an empty one: its first empty read ends it.
        if (steps) {
            const KeyScript::Snap snap = [&run](const std::string& name) { take_snap(run, name); };
            schedule_timed_snaps(*steps, run.waiter, snap);
            state->key_source = std::make_unique<KeyScript>(*steps, snap);
        }
        if (settings->dump || options.capture) {
            state->dumper = std::make_unique<Dumper>(
                settings->dump, options.capture,
                DumpSource{state->screen, state->text, state->sound.log}, std::string(info.name));
            state->sound.logging = true;
        }
        if (!prepare_sound(*state, *settings)) return 2;
        if (loudness_kept) {
            state->sound.set_volume(loudness_kept->volume);
            state->sound.set_muted(loudness_kept->muted);
        }
        if (!catching_up) start_sound_device(*state, *settings, in_terminal);

        Console console(std::move(state));
        int status = 0;
        try {
            status = run_on_console(console, program);
        } catch (LoadRequest& request) {
            // The moment's settings shape the next run, as a replay's do.
            State& left = state_of(console);
            left.audio.stop();
            loudness_kept = Loudness{left.sound.volume(), left.sound.muted()};
            backend = left.session.release_backend();
            for (const auto& [name, value] : request.record.settings) settings_map[name] = value;
            settings = parse_settings(settings_map);
            platform = read_platform_settings(info, settings_map);
            if (!settings || !platform) return 2;
            replay = std::move(request.record);
            load = std::move(request);
            continue;
        }
        if (remembers) {
            State& ended = state_of(console);
            const WindowMemory end{ended.session.backend().window_shape(),
                                   static_cast<int>(std::lround(ended.sound.volume() * 100.0f))};
            if (const dosten::Done saved =
                    save_window_memory(*options.window_memory, remembered, start, end);
                !saved)
                write_error_line(std::string(info.name) + ": " + saved.error());
        }
        return status;
    }
}

}  // namespace detail

std::optional<SettingsMap> settings_from_environment(std::string_view program_name) {
    auto settings = dosten::platform::read_host_settings();
    if (!settings) {
        detail::write_error_line(std::string(program_name) + ": " + settings.error());
        return std::nullopt;
    }
    return *std::move(settings);
}

int run_program(const ProgramInfo& info, ProgramFn program, const SettingsMap& settings) {
    return detail::run_program(info, program, settings, {});
}

int run_main(const ProgramInfo& info, ProgramFn program) {
    dosten::platform::SettingOrigins origins;
    const auto read = dosten::platform::read_host_settings(&origins);
    if (!read) {
        detail::write_error_line(std::string(info.name) + ": " + read.error());
        return 2;
    }
    const SettingsMap& settings = *read;
    if (auto problem = detail::settings_problem(settings, origins)) {
        detail::write_error_line(std::string(info.name) + ": " + *problem);
        return 2;
    }
    return detail::run_program(info, program, settings,
                               {.window_memory = detail::window_memory_path()});
}

}  // namespace console
