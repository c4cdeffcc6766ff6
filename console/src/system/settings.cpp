/*
 * Turns the text values of the settings map into one typed Settings, and finds the first bad value
 * for a caller that wants only the problem. parse_settings walks a table that pairs each setting's
 * name with a small parser, which writes its field and returns false on bad text. Defaults from
 * the settings table pass through the same parsers as given values. Video and speed are settled
 * after the walk, since they depend on what else is set. settings_problem builds on parse_settings
 * and adds checks of unknown names, the DOS version, the BIOS data and the drive folders.
 */
#include "system/settings.h"

#include "system/settings_table.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace console::detail {
namespace {

// The window's smallest size; larger than any screen is no window size.
constexpr int kSmallestWindowWidth = 320;
constexpr int kSmallestWindowHeight = 240;
constexpr int kLargestWindowSide = 16384;
constexpr double kSlowestPace = 0.1;
constexpr double kFastestPace = 10;

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "80x" fails the end check, and a number too large for int sets ec. The bounds are inclusive, and
// out keeps its value on failure.
bool parse_int(std::string_view text, int low, int high, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// One word out of a fixed list, e.g. "window" or "headless".
template <typename T>
bool parse_word(std::string_view text, std::initializer_list<std::pair<std::string_view, T>> words,
                T& out) {
    for (const auto& [word, value] : words) {
        if (text == word) {
            out = value;
            return true;
        }
    }
    return false;
}

bool parse_audio(std::string_view text, Settings& s) {
    if (text.starts_with("wav:")) {
        // "wav:" alone names no file and is refused; "wav:out.wav" leaves "out.wav" after the 4
        // characters of the prefix.
        if (text.size() == 4) return false;
        s.audio = Settings::Audio::wav;
        s.wav_file = std::string(text.substr(4));
        return true;
    }
    return parse_word(text, {{"on", Settings::Audio::on}, {"off", Settings::Audio::off}}, s.audio);
}

// "WxH", each at least the smallest window.
bool parse_window_size(std::string_view text, WindowOptions& window) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    // "640x480" splits at the first x into 640 and 480; a second x would land in the height and
    // fail there. The width is stored before the height is checked, so on failure the window may
    // be half changed; parse_settings then drops the whole Settings.
    return parse_int(text.substr(0, x), kSmallestWindowWidth, kLargestWindowSide, window.width) &&
           parse_int(text.substr(x + 1), kSmallestWindowHeight, kLargestWindowSide, window.height);
}

// Digits with at most one point, such as "1", "1.5", "0.75" or ".5", read the same in every
// locale. Up to 18 digits: the digits as one integer and the power of ten are both exact,
// so their quotient is the correctly rounded value.
bool parse_decimal(std::string_view text, double& out) {
    std::uint64_t digits = 0;
    int digit_count = 0;
    int fraction_digits = 0;
    bool point = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && digit_count < 18) {
            // The cap of 18 digits keeps the number below 10^18, which fits 64 bits. Leading zeros
            // count towards it, and a 19th digit makes the text bad.
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++digit_count;
            fraction_digits += point ? 1 : 0;
        } else {
            return false;
        }
    }
    // Refuses a lone point, which passes the loop without a digit.
    if (digit_count == 0) return false;
    double scale = 1;
    for (int i = 0; i < fraction_digits; ++i) scale *= 10;
    // "1.50" arrives here as 150 with two fraction digits, so 150 / 100 gives 1.5.
    out = static_cast<double>(digits) / scale;
    return true;
}

// A decimal factor such as "1", "1.5" or "0.75", within the pace's range.
bool parse_pace(std::string_view text, double& out) {
    double value = 0;
    if (!parse_decimal(text, value) || !(value >= kSlowestPace && value <= kFastestPace))
        return false;
    out = value;
    return true;
}

// Accepts any text; parse_settings skips empty text before calling a parser, so no empty path
// comes from there.
bool parse_path(std::string_view text, std::optional<std::filesystem::path>& out) {
    out = std::string(text);
    return true;
}

// One row of the table below. The function pointer takes lambdas only as long as they capture
// nothing, so a parser can reach just its text and the Settings.
struct SettingParser {
    std::string_view name;
    bool (*parse)(std::string_view text, Settings& s);
};

using Video = Settings::Video;
using Speed = Settings::Speed;
using Scaling = WindowOptions::Scaling;
using Renderer = WindowOptions::Renderer;

// DOSTEN_VIDEO and DOSTEN_SPEED get their defaults afterwards, from what else is set.
// clang-format off
const SettingParser kParsers[] = {
    {"DOSTEN_VIDEO", [](std::string_view t, Settings& s) {
         return parse_word(t, {{"window", Video::window}, {"headless", Video::headless},
                               {"terminal", Video::terminal}}, s.video);
     }},
    {"DOSTEN_SCRIPT", [](std::string_view t, Settings& s) { return parse_path(t, s.script); }},
    {"DOSTEN_DUMP", [](std::string_view t, Settings& s) { return parse_path(t, s.dump); }},
    {"DOSTEN_RECORD", [](std::string_view t, Settings& s) { return parse_path(t, s.record); }},
    {"DOSTEN_REPLAY", [](std::string_view t, Settings& s) { return parse_path(t, s.replay); }},
    {"DOSTEN_SPEED", [](std::string_view t, Settings& s) {
         return parse_word(t, {{"real", Speed::real}, {"turbo", Speed::turbo}}, s.speed);
     }},
    {"DOSTEN_AUDIO", parse_audio},
    {"DOSTEN_CLOCK", [](std::string_view t, Settings& s) {
         // An unreadable clock leaves the field empty, and that is what reports the failure.
         s.clock = parse_clock(t);
         return s.clock.has_value();
     }},
    {"DOSTEN_VOLUME", [](std::string_view t, Settings& s) { return parse_int(t, 0, 100, s.volume_percent); }},
    {"DOSTEN_SCALE", [](std::string_view t, Settings& s) {
         return parse_word(t, {{"sharp", Scaling::sharp}, {"integer", Scaling::integer}}, s.window.scaling);
     }},
    {"DOSTEN_ASPECT", [](std::string_view t, Settings& s) {
         return parse_word(t, {{"4:3", false}, {"square", true}}, s.window.square_pixels);
     }},
    {"DOSTEN_FULLSCREEN", [](std::string_view t, Settings& s) {
         return parse_word(t, {{"0", false}, {"1", true}}, s.window.fullscreen);
     }},
    {"DOSTEN_RENDERER", [](std::string_view t, Settings& s) {
         return parse_word(t, {{"auto", Renderer::automatic}, {"software", Renderer::software},
                               {"gpu", Renderer::gpu}}, s.window.renderer);
     }},
    {"DOSTEN_AUDIO_LATENCY", [](std::string_view t, Settings& s) {
         return parse_int(t, 1, 1000, s.window.audio_buffer_ms);
     }},
    {"DOSTEN_WINDOW_SIZE", [](std::string_view t, Settings& s) { return parse_window_size(t, s.window); }},
    {"DOSTEN_SCREENSHOTS", [](std::string_view t, Settings& s) {
         s.window.screenshot_folder = std::string(t);
         return true;
     }},
    {"DOSTEN_SPEAKER_FILTER", [](std::string_view t, Settings& s) {
         return parse_word(t, {{"0", false}, {"1", true}}, s.speaker_filter);
     }},
    {"DOSTEN_PACE", [](std::string_view t, Settings& s) { return parse_pace(t, s.pace); }},
    {"DOSTEN_TRACE", [](std::string_view t, Settings& s) {
         s.window.trace_file = std::string(t);
         return true;
     }},
};
// clang-format on

// Two or four digits at `text[at]`, as a number.
bool digits_at(std::string_view text, std::size_t at, std::size_t count, int& out) {
    // Checked before any character is read, so a short text fails instead of being read past its
    // end. On a later failure out may hold the digits read so far.
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

dosten::Outcome<Settings> parse_settings(const SettingsMap& map) {
    Settings s;
    for (const auto& parser : kParsers) {
        auto it = map.find(parser.name);
        // A variable set to nothing counts as unset, here and in given() below.
        const bool set = it != map.end() && !it->second.empty();
        const std::string_view text =
            set ? std::string_view(it->second) : setting_default(parser.name);
        // Neither a value nor a default: the field keeps its initial value, such as no script
        // file.
        if (text.empty()) continue;
        if (!parser.parse(text, s))
            return dosten::Failure{std::string(parser.name) + ": bad value \"" + std::string(text) +
                                   "\"; " + setting_meaning(parser.name)};
    }
    auto given = [&](std::string_view name) {
        auto it = map.find(name);
        return it != map.end() && !it->second.empty();
    };
    s.video_given = given("DOSTEN_VIDEO");
    s.audio_given = given("DOSTEN_AUDIO");
    // Video must be settled before speed, which follows from it. A script with neither setting
    // given runs headless and so turbo; with DOSTEN_VIDEO=window it runs at real speed.
    if (!s.video_given && s.script) s.video = Video::headless;
    if (!given("DOSTEN_SPEED")) s.speed = s.video == Video::headless ? Speed::turbo : Speed::real;
    return s;
}

const Settings& default_settings() {
    // Made at the first call and kept until the program ends, so the reference may be held. The
    // dereference relies on every default in the table passing its own parser.
    static const Settings defaults = *parse_settings({});
    return defaults;
}

namespace {

// The checks run in a fixed order and stop at the first problem, so one message comes back even
// when several values are bad.
std::optional<std::string> bad_value(const SettingsMap& map) {
    if (const auto settings = parse_settings(map); !settings) return settings.error();
    if (const auto version = dosten::platform::dos_version_from(map); !version)
        return version.error();
    if (const auto bios = dosten::platform::bios_data_from(map); !bios) return bios.error();
    for (char letter = 'A'; letter <= 'F'; ++letter) {
        const std::string name = std::string("DOSTEN_DRIVE_") + letter;
        const auto it = map.find(name);
        // With an error code is_directory does not throw; a path that cannot be examined counts as
        // no folder.
        std::error_code ec;
        if (it != map.end() && !it->second.empty() &&
            !std::filesystem::is_directory(it->second, ec))
            return name + ": no folder \"" + it->second + "\"";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> settings_problem(const SettingsMap& map,
                                            const dosten::platform::SettingOrigins& origins) {
    // Unknown names come first, so a misspelt name is reported before any bad value.
    if (auto unknown = dosten::platform::unknown_setting(origins)) return unknown;
    auto problem = bad_value(map);
    if (!problem) return std::nullopt;
    return dosten::platform::with_origin(origins, *problem);
}

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;

std::optional<LocalTime> parse_clock(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length is tested first, which makes the fixed positions after it valid to read. Each
    // separator has its place, as in "2024-02-29 13:05:00".
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    if (!digits_at(text, 0, 4, year) || !digits_at(text, 5, 2, month) ||
        !digits_at(text, 8, 2, day) || !digits_at(text, 11, 2, hour) ||
        !digits_at(text, 14, 2, minute) || !digits_at(text, 17, 2, second))
        return std::nullopt;
    // Building the date checks nothing; ok() below refuses month 0 or 2023-02-29. The time parts
    // need only upper bounds, because digits_at never yields a negative number.
    std::chrono::year_month_day date{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    // DOS keeps dates from 1980 to 2099; the clock's nanoseconds would not hold years far
    // beyond that.
    if (year < kFirstYear || year > kLastYear || !date.ok() || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    // Midnight of the date as local time plus the time of day; no time zone is applied.
    return LocalTime{std::chrono::local_days{date}.time_since_epoch() + std::chrono::hours{hour} +
                     std::chrono::minutes{minute} + std::chrono::seconds{second}};
}

}  // namespace console::detail
