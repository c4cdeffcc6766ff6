/*
 * Answers questions about settings by name from one constant table, each with a scan from the
 * front. Nothing is changed at run time, so the lookups can be called in any order and from any
 * thread. Accepted names, defaults and meanings come from the same rows, so an entry added there
 * reaches them all. Names match exactly, capitals included.
 */
#include <dosten/platform/settings_table.h>

#include <algorithm>
#include <array>

namespace dosten::platform {
namespace {

// A row is name, default and meaning, and to_array takes the size from the rows. A setting without
// a row is reported as unknown when it stands in the settings file. The default is only text that
// is handed out: bios_data_from and dos_version_from start from BiosData and DosVersion
// themselves, so a change of those defaults has to be made in both places. An empty default covers
// two cases: DOSTEN_DRIVE_D has none, while DOSTEN_WINDOW_SIZE is worked out.
constexpr auto kSettings = std::to_array<SettingInfo>({
    {"DOSTEN_VIDEO", "window",
     "window: a window on the desktop; terminal: in the terminal the program runs in, text as\n"
     "text (chosen by itself where there is no display but a terminal); headless: no window at\n"
     "all (tests, dumps)."},
    {"DOSTEN_SPEED", "",
     "real: the PC's pace on the real clock (the default in a window);\n"
     "turbo: a virtual clock that moves only when the program waits (the default headless)."},
    {"DOSTEN_PACE", "1",
     "Speed factor on every program's pauses, 0.1 to 10: 2 plays twice as fast, 0.5 half as fast."},
    {"DOSTEN_SCALE", "sharp",
     "sharp: whole-factor enlargement, smoothed only at the seams to fill the frame;\n"
     "integer: whole factors only, centred, with a black border."},
    {"DOSTEN_ASPECT", "4:3",
     "4:3: every mode fills the PC monitor's frame; square: square pixels."},
    {"DOSTEN_FULLSCREEN", "0", "1: start in full screen (Alt+Enter or F11 toggles it)."},
    {"DOSTEN_WINDOW_SIZE", "",
     "WxH, e.g. 1280x960, made smaller to fit the screen; unset: the size the window was left at,\n"
     "else the largest of 1280x960, 960x720, 640x480 that fits."},
    {"DOSTEN_RENDERER", "auto", "auto, software or gpu: how the window draws."},
    {"DOSTEN_SCREENSHOTS", "",
     "Folder for the screenshot key (Ctrl+F5); unset: $XDG_PICTURES_DIR/dosten."},
    {"DOSTEN_AUDIO", "on",
     "on: the sound card; off: silence; wav:FILE: the sound into a WAV file."},
    {"DOSTEN_VOLUME", "50",
     "Loudness in percent, 0 to 100 (Ctrl+F8 and Ctrl+F9 change it, Ctrl+F7 mutes)."},
    {"DOSTEN_SPEAKER_FILTER", "0",
     "1: a gentle low-pass (4 kHz) that takes the edge off the speaker's square wave."},
    {"DOSTEN_AUDIO_LATENCY", "20", "The sound card's buffer in milliseconds, 1 to 1000."},
    {"DOSTEN_CLOCK", "",
     "Start of the virtual clock, YYYY-MM-DD HH:MM:SS (1980 to 2099); unset: the time at start."},
    {"DOSTEN_SCRIPT", "",
     "File of key-script lines: the keys a headless run types (see the README); it makes the\n"
     "run headless unless DOSTEN_VIDEO is set."},
    {"DOSTEN_DUMP", "",
     "Folder for snapshots (NAME.png, NAME.txt), final.png, final.txt and sound.log."},
    {"DOSTEN_RECORD", "",
     "File the run's replay is written to at its end: its settings and what the program read\n"
     "(keys, clock), each at the point of the run where it read it. Not for lister, dosver, pctype."},
    {"DOSTEN_REPLAY", "",
     "A replay file (DOSTEN_RECORD) to run the program from: in a window at the recorded pace,\n"
     "where a key takes over and the user plays on; headless at turbo speed."},
    {"DOSTEN_DRIVE_A", "",
     "Host folder of drive A:; unset: $XDG_DATA_HOME/dosten/a, made when first used."},
    {"DOSTEN_DRIVE_B", "",
     "Host folder of drive B:; unset: $XDG_DATA_HOME/dosten/b, made when first used."},
    {"DOSTEN_DRIVE_C", "/", "Host folder of drive C:; the start folder is its current directory."},
    {"DOSTEN_DRIVE_D", "", "Host folder of drive D:; unset: no drive D:."},
    {"DOSTEN_DRIVE_E", "", "Host folder of drive E:; unset: no drive E:."},
    {"DOSTEN_DRIVE_F", "", "Host folder of drive F:; unset: no drive F:."},
    {"DOSTEN_BIOS", "model=FC,ega=60,equipment=21,com1=3F8",
     "The BIOS bytes, hexadecimal, any subset: the model byte (FC: an AT, FE: an XT, FF: a PC),\n"
     "the EGA information byte, the equipment byte and the COM1 port address."},
    {"DOSTEN_DOS_VERSION", "6.22",
     "The DOS version the programs see: major.minor, as 6.22, 5.0, 3.30."},
    {"DOSTEN_TRACE", "",
     "For measurements: a file in which the window writes a line for every key press and every\n"
     "picture shown."},
});

}  // namespace

// The span views the static array in table order and stays valid for the whole run.
std::span<const SettingInfo> setting_table() { return kSettings; }

// Exact comparison makes dosten_pace no setting, which is why meant_setting puts a name in
// capitals before it asks.
bool is_setting(std::string_view name) {
    return std::any_of(kSettings.begin(), kSettings.end(),
                       [&](const SettingInfo& s) { return s.name == name; });
}

std::string setting_meaning(std::string_view name) {
    const auto it = std::find_if(kSettings.begin(), kSettings.end(),
                                 [&](const SettingInfo& s) { return s.name == name; });
    // An empty result can only mean an unknown name, as no row has an empty meaning.
    if (it == kSettings.end()) return {};
    std::string line(it->meaning);
    // The table is constant, so the line breaks are replaced in a copy; the two lines of
    // DOSTEN_SCALE join as "to fill the frame; integer: whole factors only".
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

std::string_view setting_default(std::string_view name) {
    const auto it = std::find_if(kSettings.begin(), kSettings.end(),
                                 [&](const SettingInfo& s) { return s.name == name; });
    // Empty for an unknown name and for DOSTEN_SPEED alike, so a caller that must tell them apart
    // asks is_setting. The view points at static text and needs no copy.
    return it == kSettings.end() ? std::string_view{} : it->default_value;
}

}  // namespace dosten::platform
