/*
 * Runs GoogleTest checks on the console's parts: random numbers, clock, settings, output files,
 * PNG writing and the host loop. The random, clock and settings tests call plain functions on
 * tables of inputs and wanted results. The file tests work on real files in a temporary folder.
 * Most host tests open a session on a fake backend, queue input batches in a shared log, let the
 * waiter poll or sleep, and then read from that log what was shown, noted or slept. The real-clock
 * tests do sleep, so their time limits leave room for a slow machine.
 */
#include "backend/backend.h"
#include "display/render.h"
#include "session/console_state.h"
#include "session/display_ops.h"
#include "session/state.h"
#include "session/text_ops.h"
#include "system/errors.h"
#include "system/files.h"
#include "system/png.h"
#include "system/random.h"
#include "system/settings.h"
#include "system/settings_table.h"
#include "system/time_of_day.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace console::detail {
namespace {

using namespace std::chrono_literals;

// --- Random numbers ---------------------------------------------------------------------

TEST(Random, FirstValuesFromTheStartState) {
    // No seed is set here: a fresh generator starts from a fixed state, so a program that never
    // seeds sees the same series on each run.
    Random random;
    for (float want : {0.96862006f, 0.20171141f, 0.51951597f}) EXPECT_FLOAT_EQ(random.next(), want);
}

// Seeding with 1 stores the bits of the float 1.0, 0x3F800000, as the state. An argument of 0
// hands back the last value without advancing, so it can be asked twice and the plain call after
// it still moves on. The wanted value is 123/512, which a float holds exactly, so exact comparison
// is right here.
TEST(Random, SeedOneGivesTheKnownValueAndZeroRepeatsIt) {
    Random random;
    random.seed(1);
    EXPECT_EQ(random.state, 0x3F800000u);
    EXPECT_EQ(random.next(), 0.240234375f);
    EXPECT_EQ(random.next(0), 0.240234375f);
    EXPECT_EQ(random.next(0), 0.240234375f);
    EXPECT_NE(random.next(), 0.240234375f);
}

TEST(Random, NegativeArgumentReseedsFromItsBits) {
    Random random;
    // Two values are drawn first so that the state is no longer the start state: the results below
    // must depend on the argument alone.
    random.next();
    random.next();
    EXPECT_EQ(random.next(-2.5f), 0.25244140625f);  // state 0xC0200000 advanced once
    EXPECT_EQ(random.next(-2.5f), 0.25244140625f);  // the same seed, the same value
}

// The two states whose successors are 0xFFFFFFFE and 0xFFFFFFFF would round to 1.0.
TEST(Random, StaysBelowOne) {
    // A float holds 24 significant bits, so 0xFFFFFFFE / 2^32 = 1 - 2^-31 has 1.0 as its nearest
    // float. The generator must come out below that, because programs scale the value to an index
    // and 1.0 would land one past the end.
    for (std::uint32_t before : {0x74110599u, 0x4D60AE66u}) {
        Random random;
        random.state = before;
        float value = random.next();
        EXPECT_LT(value, 1.0f) << std::hex << before;
        // The lower bound shows that the state did advance to the top of the range, so the check
        // above is made on the critical values and not on some small one.
        EXPECT_GT(value, 0.9999f);
    }
}

// --- Clock, date and time ---------------------------------------------------------------

LocalTime at(const char* text) {
    // EXPECT and not ASSERT, since a fatal GoogleTest assertion can't be used in a function that
    // returns a value. A bad text marks the test as failed and the caller goes on with a zero
    // time.
    auto t = parse_clock(text);
    EXPECT_TRUE(t) << text;
    return t.value_or(LocalTime{});
}

// The timer is a whole tick count times 65536/1193180 s, about 54.925 ms, so it moves in steps and
// rarely equals the wall clock: one second after midnight reads 18 ticks = 0.98866, and noon reads
// a little over 43200. The tolerance of 0.004 covers rounding to float: near 86400 neighbouring
// floats are 1/128 = 0.0078 apart, so a value can be off by 0.0039, while a wrong tick would be
// off by 0.055.
TEST(Clock, TimerCountsWholeClockTicksSinceMidnight) {
    struct Case {
        const char* clock;
        Duration plus;
        double want;  // ticks * 65536 / 1193180
    };
    const Case cases[] = {
        {"2024-05-01 00:00:00", 0ms, 0.0},
        {"2024-05-01 00:00:00", 54ms, 0.0},            // still in the first tick
        {"2024-05-01 00:00:00", 55ms, 0.0549254},      // the second
        {"2024-05-01 00:00:01", 0ms, 0.98865888},      // 18 ticks
        {"2024-05-01 12:00:00", 0ms, 43200.053853},    // 786521 ticks
        {"2024-05-01 13:05:07", 0ms, 47107.068962},    // 857654 ticks
        {"2024-05-01 23:59:59", 950ms, 86399.942929},  // the last tick of the day
        {"2024-05-01 23:59:59", 999ms, 86399.942929},
        {"2024-05-02 00:00:00", 20ms, 0.0},  // midnight starts again at 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR(timer_seconds_at(at(c.clock) + c.plus), c.want, 0.004)
            << c.clock << " + " << c.plus.count();
}

// Samples one second in 1 ms steps and counts the changes. 1000 / 54.925 is 18.2, and from this
// start 18 tick edges fall inside the second. Each change must be a single tick, so a skipped tick
// shows up as a difference of 0.11.
TEST(Clock, TimerAdvancesInClockTickSteps) {
    LocalTime start = at("2024-05-01 08:00:00");
    float previous = timer_seconds_at(start);
    int steps = 0;
    for (Duration t = 0ms; t < 1s; t += 1ms) {
        float now = timer_seconds_at(start + t);
        if (now == previous) continue;
        EXPECT_NEAR(now - previous, 65536.0 / 1193180.0, 0.004);
        previous = now;
        ++steps;
    }
    EXPECT_EQ(steps, 18);
}

// A program that waits n clock ticks sees the count move by n, all day long.
TEST(Clock, WaitingWholeClockTicksCountsThemAll) {
    // The times lie right on tick edges, where a tick length rounded the wrong way would drop one
    // count, and the error would grow with n. 1092 ticks are about a minute, 65536 about an hour
    // and 786520 half a day. kClockTicksPerDay - 1 is the largest count, as the next tick belongs
    // to the new day.
    LocalTime midnight = at("2024-05-01 00:00:00");
    for (long n : {1L, 2L, 18L, 1092L, 65536L, 786520L, kClockTicksPerDay - 1})
        EXPECT_FLOAT_EQ(timer_seconds_at(midnight + n * kClockTick),
                        static_cast<float>(static_cast<double>(n) * 65536.0 / 1193180.0))
            << n;
}

TEST(Clock, DateAndTimeTexts) {
    struct Case {
        const char* clock;
        Duration plus;
        const char* date;
        const char* time;
    };
    // The date reads month-day-year. Fractions of a second are cut off, not rounded: 23:59:59 plus
    // 999 ms still reads 23:59:59 of the old day, and one more millisecond turns second, day and
    // year together. The first two rows do the same over a leap day.
    const Case cases[] = {
        {"2024-02-29 23:59:59", 0ms, "02-29-2024", "23:59:59"},
        {"2024-02-29 23:59:59", 1s, "03-01-2024", "00:00:00"},
        {"1989-12-31 23:59:59", 999ms, "12-31-1989", "23:59:59"},
        {"1989-12-31 23:59:59", 1000ms, "01-01-1990", "00:00:00"},
        {"2000-01-05 07:08:09", 0ms, "01-05-2000", "07:08:09"},
        {"2000-01-05 07:08:09", 3h + 2min, "01-05-2000", "10:10:09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(date_text_at(at(c.clock) + c.plus), c.date) << c.clock;
        EXPECT_EQ(time_text_at(at(c.clock) + c.plus), c.time) << c.clock;
    }
}

TEST(Clock, ClockSettingMustBeARealDateAndTime) {
    // The whole text must match: a missing part, other separators, a T or a trailing space all
    // refuse it. The numbers must also make a real moment, so 29 February fails in 2023, and
    // 24:00:00 and second 60 fail too. The last three are well formed but lie outside the years
    // 1980 to 2099.
    for (const char* bad : {"", "2024-05-01", "2024-05-01 12:00", "2024-13-01 00:00:00",
                            "2023-02-29 00:00:00", "2024-04-31 00:00:00", "2024-05-01 24:00:00",
                            "2024-05-01 12:60:00", "2024-05-01 12:00:60", "2024/05/01 12:00:00",
                            "2024-05-01T12:00:00", "0000-01-01 00:00:00", "2024-05-01 12:00:00 ",
                            "1979-12-31 23:59:59", "2100-01-01 00:00:00", "7317-12-22 14:42:00"})
        EXPECT_FALSE(parse_clock(bad)) << bad;
}

// --- Settings ---------------------------------------------------------------------------

TEST(Clock, ClockSettingCoversTheDosCalendar) {
    // The first and last second that are taken; the list of bad texts above holds their neighbours
    // on the outside, 1979-12-31 23:59:59 and 2100-01-01 00:00:00.
    for (const char* good : {"1980-01-01 00:00:00", "2099-12-31 23:59:59"})
        EXPECT_TRUE(parse_clock(good)) << good;
}

// An empty map stands for a user who set nothing. The optional settings, script, dump and clock,
// stay unset rather than taking some value.
TEST(Settings, Defaults) {
    auto s = parse_settings({});
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->video, Settings::Video::window);
    EXPECT_EQ(s->speed, Settings::Speed::real);
    EXPECT_EQ(s->audio, Settings::Audio::on);
    EXPECT_FALSE(s->script);
    EXPECT_FALSE(s->dump);
    EXPECT_FALSE(s->clock);
    EXPECT_EQ(s->window.scaling, WindowOptions::Scaling::sharp);
    EXPECT_FALSE(s->window.square_pixels);
    EXPECT_FALSE(s->window.fullscreen);
    EXPECT_EQ(s->window.renderer, WindowOptions::Renderer::automatic);
    EXPECT_EQ(s->window.audio_buffer_ms, 20);
}

// Each row gives a map and a check on the parsed result. Some settings steer the defaults of
// others: a script makes the video headless unless a video is given, and headless makes the speed
// turbo unless a speed is given. So a script alone runs headless at turbo speed, but a script with
// DOSTEN_VIDEO=window runs at real speed, because turbo follows from headless and not from the
// script.
TEST(Settings, GoodValues) {
    struct Case {
        SettingsMap map;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        bool (*check)(const Settings&);
    };
    // clang-format off
    const Case cases[] = {
        {{{"DOSTEN_VIDEO", "headless"}},
         [](const Settings& s) { return s.video == Settings::Video::headless && s.speed == Settings::Speed::turbo; }},
        {{{"DOSTEN_VIDEO", "headless"}, {"DOSTEN_SPEED", "real"}},
         [](const Settings& s) { return s.speed == Settings::Speed::real; }},
        {{{"DOSTEN_VIDEO", "terminal"}},
         [](const Settings& s) { return s.video == Settings::Video::terminal && s.video_given && s.speed == Settings::Speed::real; }},
        {{}, [](const Settings& s) { return s.video == Settings::Video::window && !s.video_given; }},
        {{{"DOSTEN_SCRIPT", "keys.txt"}},
         [](const Settings& s) { return s.video == Settings::Video::headless && s.script == "keys.txt" && s.speed == Settings::Speed::turbo; }},
        {{{"DOSTEN_SCRIPT", "keys.txt"}, {"DOSTEN_VIDEO", "window"}},
         [](const Settings& s) { return s.video == Settings::Video::window && s.speed == Settings::Speed::real; }},
        {{{"DOSTEN_SPEED", "turbo"}}, [](const Settings& s) { return s.speed == Settings::Speed::turbo; }},
        {{{"DOSTEN_DUMP", "/tmp/d"}}, [](const Settings& s) { return s.dump == "/tmp/d"; }},
        {{{"DOSTEN_AUDIO", "off"}}, [](const Settings& s) { return s.audio == Settings::Audio::off; }},
        {{{"DOSTEN_AUDIO", "wav:out.wav"}},
         [](const Settings& s) { return s.audio == Settings::Audio::wav && s.wav_file == "out.wav"; }},
        {{{"DOSTEN_CLOCK", "1991-08-24 09:30:00"}},
         [](const Settings& s) { return s.clock && date_text_at(*s.clock) == "08-24-1991" && time_text_at(*s.clock) == "09:30:00"; }},
        {{{"DOSTEN_VOLUME", "0"}}, [](const Settings& s) { return s.volume_percent == 0; }},
        {{{"DOSTEN_VOLUME", "100"}}, [](const Settings& s) { return s.volume_percent == 100; }},
        {{{"DOSTEN_SCALE", "integer"}}, [](const Settings& s) { return s.window.scaling == WindowOptions::Scaling::integer; }},
        {{{"DOSTEN_ASPECT", "square"}}, [](const Settings& s) { return s.window.square_pixels; }},
        {{{"DOSTEN_ASPECT", "4:3"}}, [](const Settings& s) { return !s.window.square_pixels; }},
        {{{"DOSTEN_FULLSCREEN", "1"}}, [](const Settings& s) { return s.window.fullscreen; }},
        {{{"DOSTEN_RENDERER", "software"}}, [](const Settings& s) { return s.window.renderer == WindowOptions::Renderer::software; }},
        {{{"DOSTEN_RENDERER", "gpu"}}, [](const Settings& s) { return s.window.renderer == WindowOptions::Renderer::gpu; }},
        {{{"DOSTEN_AUDIO_LATENCY", "45"}}, [](const Settings& s) { return s.window.audio_buffer_ms == 45; }},
        {{{"DOSTEN_WINDOW_SIZE", "1024x768"}},
         [](const Settings& s) { return s.window.width == 1024 && s.window.height == 768; }},
        {{{"DOSTEN_SCREENSHOTS", "/tmp/shots"}}, [](const Settings& s) { return s.window.screenshot_folder == "/tmp/shots"; }},
        {{{"DOSTEN_SPEAKER_FILTER", "1"}}, [](const Settings& s) { return s.speaker_filter; }},
        {{{"DOSTEN_PACE", "2"}}, [](const Settings& s) { return s.pace == 2.0; }},
        {{{"DOSTEN_PACE", "0.5"}}, [](const Settings& s) { return s.pace == 0.5; }},
        // An empty value takes the default; other areas' settings are theirs to read.
        {{{"DOSTEN_VIDEO", ""}}, [](const Settings& s) { return s.video == Settings::Video::window; }},
        {{{"DOSTEN_BIOS", "model=FB"}, {"DOSTEN_DRIVE_A", "/tmp"}},
         [](const Settings& s) { return s.video == Settings::Video::window; }},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto s = parse_settings(c.map);
        // ASSERT, because the next line dereferences the result, which holds no settings after a
        // failed parse.
        ASSERT_TRUE(s) << c.map.begin()->first << ": " << s.error();
        EXPECT_TRUE(c.check(*s)) << c.map.begin()->first << "=" << c.map.begin()->second;
    }
}

// A bad value is named, and the message goes on with what the setting takes, from the table.
TEST(Settings, BadValuesAreNamed) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"DOSTEN_VIDEO", "tty"},          {"DOSTEN_VIDEO", "Headless"},
        {"DOSTEN_SPEED", "fast"},         {"DOSTEN_AUDIO", "loud"},
        {"DOSTEN_AUDIO", "wav:"},         {"DOSTEN_CLOCK", "yesterday"},
        {"DOSTEN_VOLUME", "101"},         {"DOSTEN_VOLUME", "-1"},
        {"DOSTEN_VOLUME", "50%"},         {"DOSTEN_SCALE", "smooth"},
        {"DOSTEN_ASPECT", "16:9"},        {"DOSTEN_FULLSCREEN", "yes"},
        {"DOSTEN_RENDERER", "vulkan"},    {"DOSTEN_AUDIO_LATENCY", "0"},
        {"DOSTEN_AUDIO_LATENCY", "20ms"},
        {"DOSTEN_WINDOW_SIZE", "1024"},   {"DOSTEN_WINDOW_SIZE", "100x100"},
        {"DOSTEN_WINDOW_SIZE", "1024x768x2"},
        {"DOSTEN_SPEAKER_FILTER", "on"},  {"DOSTEN_PACE", "0"},
        {"DOSTEN_PACE", "11"},            {"DOSTEN_PACE", "fast"},
        {"DOSTEN_PACE", "1e1"},
    };
    // clang-format on
    for (const auto& [name, value] : cases) {
        // Each bad value stands alone in its map, so the message can only be about it. The rows
        // mark the edges of what is taken: words are case-sensitive (Headless), numbers may carry
        // no unit (50%, 20ms), a volume ends at 100 and a pace at 10, and 1e1 is refused although
        // it would be 10, since exponents are not read.
        const auto s = parse_settings({{name, value}});
        ASSERT_FALSE(s) << name << "=" << value;
        // The whole message is compared, with its second half taken from the settings table, so
        // changing a description there needs no change here. The two texts below pin the wording
        // of two entries, since otherwise an empty description would pass.
        EXPECT_EQ(s.error(),
                  std::string(name) + ": bad value \"" + value + "\"; " + setting_meaning(name));
    }
    EXPECT_EQ(setting_meaning("DOSTEN_PACE"),
              "Speed factor on every program's pauses, 0.1 to 10: 2 plays twice as fast, 0.5 half "
              "as fast.");
    EXPECT_EQ(setting_meaning("DOSTEN_SCALE"),
              "sharp: whole-factor enlargement, smoothed only at the seams to fill the frame; "
              "integer: whole factors only, centred, with a black border.");
}

// Where a bad value was set: the settings file's line when it came from there.
TEST(Settings, ProblemsNameTheFileLine) {
    // Maps a setting's name to the place it was read from. Both names have an entry, so the cases
    // also show that the line of the offending setting is picked, 7 for the volume and 9 for the
    // BIOS data.
    const dosten::platform::SettingOrigins origins{{"DOSTEN_VOLUME", "dosten.conf line 7"},
                                                   {"DOSTEN_BIOS", "dosten.conf line 9"}};
    // clang-format off
    const struct {
        SettingsMap map;
        dosten::platform::SettingOrigins origins;
        // The start of the wanted message, or nullopt when the map is good. Only the start is
        // compared, because the message may go on with what the setting takes.
        std::optional<std::string> problem;
    } cases[] = {
        {{{"DOSTEN_VOLUME", "60"}}, origins, std::nullopt},
        {{{"DOSTEN_VOLUME", "loud"}}, origins, "dosten.conf line 7: DOSTEN_VOLUME: bad value \"loud\""},
        {{{"DOSTEN_VOLUME", "loud"}}, {}, "DOSTEN_VOLUME: bad value \"loud\""},
        {{{"DOSTEN_BIOS", "model=XY"}}, origins, "dosten.conf line 9: DOSTEN_BIOS=model=XY: "},
        {{{"DOSTEN_DRIVE_D", "/no/such/folder"}}, {}, "DOSTEN_DRIVE_D: no folder \"/no/such/folder\""},
        {{{"DOSTEN_DRIVE_D", "/"}}, {}, std::nullopt},
        {{{"DOSTEN_VOLUMN", "60"}}, {{"DOSTEN_VOLUMN", "dosten.conf line 2"}},
         "dosten.conf line 2: DOSTEN_VOLUMN: no such setting"},
        // Any other name in the file is refused as well, with the setting it may mean.
        {{{"XDG_DATA_HOME", "/tmp"}}, {{"XDG_DATA_HOME", "dosten.conf line 3"}},
         "dosten.conf line 3: XDG_DATA_HOME: no such setting"},
        {{{"DOS_VERSION", "5.0"}}, {{"DOS_VERSION", "dosten.conf line 4"}},
         "dosten.conf line 4: DOS_VERSION: no such setting (did you mean DOSTEN_DOS_VERSION?)"},
        {{{"dosten_dos_version", "5.0"}}, {{"dosten_dos_version", "dosten.conf line 5"}},
         "dosten.conf line 5: dosten_dos_version: no such setting (did you mean DOSTEN_DOS_VERSION?)"},
        // Only the file's names are checked: the environment holds others' variables too.
        {{{"DOSTEN_TRACE", "/tmp/t"}}, {}, std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A name without an origin counts as coming from the environment. That is why the unknown
        // DOSTEN_VOLUMN is refused with its file line, while DOSTEN_TRACE without one passes.
        const auto problem = settings_problem(c.map, c.origins);
        SCOPED_TRACE(c.map.begin()->first + "=" + c.map.begin()->second);
        // Both sides must agree on whether there is a problem before either is dereferenced below.
        // A problem that wasn't expected is printed in full.
        ASSERT_EQ(problem.has_value(), c.problem.has_value()) << problem.value_or("");
        if (problem) {
            EXPECT_TRUE(problem->starts_with(*c.problem)) << *problem;
        }
    }
}

// The documented file: every setting commented out at a default that is itself good.
TEST(Settings, DocumentedFileHoldsEveryDefault) {
    const std::string text = settings_file_text();
    const auto documented = dosten::platform::parse_settings_file(text, "dosten.conf");
    ASSERT_TRUE(documented) << documented.error();
    // With each setting commented out, parsing gives no settings at all, so a freshly written file
    // changes nothing.
    EXPECT_TRUE(documented->empty());
    for (const SettingInfo& setting : setting_table()) {
        // The newlines on both sides make this match a whole line. Without the last one, a
        // documented default of 100 would be found when the table says 10.
        const std::string line =
            "\n#" + std::string(setting.name) + "=" + std::string(setting.default_value) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << setting.name;
        // The default goes through the same checks as a user's value, alone and without an origin,
        // so a default that the parser would refuse is caught here.
        const SettingsMap map{{std::string(setting.name), std::string(setting.default_value)}};
        EXPECT_EQ(settings_problem(map, {}), std::nullopt) << setting.name;
    }
    // Every line taken in at once, as a user removing all the #s would.
    std::string uncommented = text;
    // Removes the # but keeps the newline before it. The search resumes at the same position,
    // where the text now reads "\nDOSTEN_" and no longer matches, so the loop moves forward and
    // ends. Only lines that begin with #DOSTEN_ are touched; the explaining comments keep their #.
    for (std::size_t at = 0; (at = uncommented.find("\n#DOSTEN_", at)) != std::string::npos;)
        uncommented.erase(at + 1, 1);
    dosten::platform::SettingOrigins origins;
    const SettingsMap all =
        *dosten::platform::parse_settings_file(uncommented, "dosten.conf", &origins);
    // A setting that is in the table but not in the file would make this count too small.
    EXPECT_EQ(all.size(), setting_table().size());
    EXPECT_EQ(settings_problem(all, origins), std::nullopt);
    EXPECT_TRUE(is_setting("DOSTEN_PACE"));
    // A name must match in full; the beginning of a known name is not enough.
    EXPECT_FALSE(is_setting("DOSTEN_PAC"));
}

// Unset settings take the table's defaults, and so do the places that make their values
// without settings: the window's own options, the BIOS data, the DOS version and the sound.
TEST(Settings, UnsetSettingsAreTheTableDefaults) {
    const Settings& unset = default_settings();
    // Built without any settings, so it holds the defaults written in the struct itself. These
    // live apart from the table, and whoever changes one of them must change the other; the
    // comparisons below fail until both agree.
    const WindowOptions window;
    EXPECT_EQ(unset.window.scaling, window.scaling);
    EXPECT_EQ(unset.window.square_pixels, window.square_pixels);
    EXPECT_EQ(unset.window.fullscreen, window.fullscreen);
    EXPECT_EQ(unset.window.renderer, window.renderer);
    EXPECT_EQ(unset.window.audio_buffer_ms, window.audio_buffer_ms);
    EXPECT_EQ(unset.window.width, window.width);
    EXPECT_EQ(unset.window.height, window.height);
    EXPECT_EQ(unset.window.screenshot_folder, window.screenshot_folder);
    EXPECT_EQ(*dosten::platform::parse_bios_data(setting_default("DOSTEN_BIOS")),
              dosten::platform::BiosData{});
    EXPECT_EQ(*dosten::platform::parse_dos_version(setting_default("DOSTEN_DOS_VERSION")),
              dosten::platform::DosVersion{});
    // The sound keeps its volume as a fraction from 0 to 1 and the setting is a percentage, hence
    // the factor: 0.5 against 50.
    EXPECT_FLOAT_EQ(Sound().volume() * 100, static_cast<float>(unset.volume_percent));
    for (const auto name : {"DOSTEN_VIDEO", "DOSTEN_PACE", "DOSTEN_AUDIO", "DOSTEN_VOLUME"})
        EXPECT_FALSE(setting_default(name).empty()) << name;
    // The defaults spelled out as a user would write them. Parsing them must give the same
    // settings as leaving them unset, which ties the table to fixed values: changing a default
    // there means changing it here too.
    const auto given = parse_settings({{"DOSTEN_VIDEO", "window"},
                                       {"DOSTEN_PACE", "1"},
                                       {"DOSTEN_AUDIO", "on"},
                                       {"DOSTEN_VOLUME", "50"},
                                       {"DOSTEN_SPEAKER_FILTER", "0"}});
    ASSERT_TRUE(given) << given.error();
    EXPECT_EQ(unset.video, given->video);
    EXPECT_EQ(unset.pace, given->pace);
    EXPECT_EQ(unset.audio, given->audio);
    EXPECT_EQ(unset.volume_percent, given->volume_percent);
    EXPECT_EQ(unset.speaker_filter, given->speaker_filter);
}

// --- Files ------------------------------------------------------------------------------

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make the folder unique, so tests run in parallel, or
        // by two users at once, don't remove each other's files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("dosten-files-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    // Runs while m_files still exists, since members are destroyed after TearDown. A test may
    // therefore leave a file open: a POSIX system lets an open file be removed.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Reads through a stream of its own, so it sees only what has reached the file system and
    // nothing still held in a writer's buffer. Binary mode keeps the CR LF pairs as they are. A
    // file that can't be opened reads as "", the same as an empty one.
    std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_folder;
    Files m_files;
};

TEST_F(FilesTest, LinesEndInCrLfAndAreOnDiskAtOnce) {
    auto path = m_folder / "picture.pcx";
    { std::ofstream(path) << "old contents that must go"; }
    // Opening cuts the old contents at once, before any line is written, and numbers start at 1.
    const auto opened = m_files.open_output(path);
    ASSERT_TRUE(opened);
    const int number = *opened;
    EXPECT_EQ(number, 1);
    EXPECT_EQ(contents(path), "");
    ASSERT_TRUE(m_files.write_line(number, "bm 10,20"));
    // Read back while the file is still open: a line must not wait in a buffer for the close, or a
    // program that is killed would lose it.
    EXPECT_EQ(contents(path), "bm 10,20\r\n");
    // An empty line still writes its line end, so the file gains two bytes.
    ASSERT_TRUE(m_files.write_line(number, ""));
    EXPECT_EQ(contents(path), "bm 10,20\r\n\r\n");
    EXPECT_TRUE(m_files.close_all());
    // After close_all the number is no longer valid, and writing to it fails instead of reaching
    // some other file.
    EXPECT_FALSE(m_files.write_line(number, "after close"));
}

TEST_F(FilesTest, AWriteBeyondTheFileSizeLimitIsDiskFullAndLeavesWholeLines) {
    auto path = m_folder / "picture.pcx";
    const auto opened = m_files.open_output(path);
    ASSERT_TRUE(opened);
    const int number = *opened;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // The limit of 12 bytes stands in for a full disk. The first line takes 6 + 2 = 8 bytes and
    // fits; the second needs 13 + 2 = 15 and would end at 23, so the system can take only 4 bytes
    // of it. Those 4 must be taken back for the file to end after a whole line. Only the soft
    // limit is lowered, because an ordinary process may not raise its hard limit again.
    limit.rlim_cur = 12;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto first = m_files.write_line(number, "r1r1r1");
    const auto second = m_files.write_line(number, " bm 163, 100 ");
    // The limit holds for the whole process, so it is put back before the first assertion: a
    // failing ASSERT returns at once and would leave it in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(first);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.failure().code, kDiskFull);
    EXPECT_EQ(contents(path), "r1r1r1\r\n");
    // The next line goes where the failed one began.
    ASSERT_TRUE(m_files.write_line(number, "d1"));
    EXPECT_EQ(contents(path), "r1r1r1\r\nd1\r\n");
}

// Two programs writing one picture: the second cannot open it while the first has it, and
// the first's lines stay whole; once the first has closed it, it opens again.
TEST_F(FilesTest, AFileAnotherProgramHasOpenIsInUse) {
    auto path = m_folder / "picture.pcx";
    const auto first = m_files.open_output(path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(m_files.write_line(*first, "r1r1"));
    // A second Files in the same process plays the other program. The refusal must therefore work
    // between two opens and not just between two processes; POSIX record locks alone, which belong
    // to the process, would let this one through.
    Files second;
    const auto refused = second.open_output(path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().code, kPermissionDenied);
    EXPECT_EQ(refused.error(), "in use by another program");
    // Nor is it replaced by a new file: the first would write on into a file no name has.
    const dosten::Done replaced =
        write_png_file(path, Picture{2, 1, {0xFFFFFF, 0x000000}, std::nullopt});
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), path.string() + ": in use by another program");
    ASSERT_TRUE(m_files.write_line(*first, "d1"));
    EXPECT_TRUE(m_files.close_all());
    // The first line is still there, so the refused open didn't cut the file before finding out
    // that it was in use.
    EXPECT_EQ(contents(path), "r1r1\r\nd1\r\n");
    // Once the file is free, the open succeeds and empties it as any output open does.
    EXPECT_TRUE(second.open_output(path));
    EXPECT_EQ(contents(path), "");
}

// The new file is the writer's whatever mode the umask leaves it; the next open finds a
// read-only file there and keeps it.
TEST_F(FilesTest, ANewFileIsWrittenUnderAnyUmask) {
    auto path = m_folder / "picture.pcx";
    // This umask takes away every write permission, so the new file is read-only from the start.
    // Writing still works, because permissions are checked when a file is opened and not at each
    // write. The umask belongs to the whole process and is put back right after the open.
    const mode_t saved = ::umask(0222);
    const auto opened = m_files.open_output(path);
    ::umask(saved);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(m_files.write_line(*opened, "r1"));
    EXPECT_TRUE(m_files.close_all());
    EXPECT_EQ(contents(path), "r1\r\n");
    // The file now exists and is read-only, so this open is refused, and the contents must survive
    // the attempt.
    EXPECT_FALSE(m_files.open_output(path));
    EXPECT_EQ(contents(path), "r1\r\n");
}

// A FIFO is refused at once, with nobody reading it too; a read-only file is kept as it
// is, also for root.
TEST_F(FilesTest, HostRefusalsGiveTheirErrorNumbers) {
    std::filesystem::create_directories(m_folder / "a-folder");
    // Opening a FIFO for writing normally blocks until somebody reads from it. Nobody does here,
    // so an open that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((m_folder / "pipe.pcx").c_str(), 0666), 0);
    { std::ofstream(m_folder / "ro.pcx") << "r1r1\r\n"; }
    // Root may open a file for writing whatever its permission bits say, so the refusal has to
    // come from looking at the bits and not from the system's open alone.
    std::filesystem::permissions(m_folder / "ro.pcx", std::filesystem::perms::owner_read);
    // The name of 300 letters is longer than the 255 bytes that common file systems allow for one
    // name. It counts as a bad name, like the empty path, and not as a missing path.
    const std::pair<std::filesystem::path, ErrorCode> cases[] = {
        {m_folder / "missing" / "x.pcx", kPathNotFound},
        {m_folder / "a-folder", kPathFileAccessError},
        {m_folder / "pipe.pcx", kPathFileAccessError},
        {m_folder / "ro.pcx", kPathFileAccessError},
        {std::filesystem::path(m_folder / std::string(300, 'n')), kBadFileName},
        {"", kBadFileName},
    };
    for (const auto& [path, code] : cases) {
        const auto opened = m_files.open_output(path);
        ASSERT_FALSE(opened) << path;
        EXPECT_EQ(opened.failure().code, code) << path;
        EXPECT_FALSE(opened.error().empty());
    }
    EXPECT_EQ(contents(m_folder / "ro.pcx"), "r1r1\r\n");
    const auto written = m_files.write_line(7, "never opened");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.failure().code, kBadFileNumber);
}

// The console's PNG files (snapshots, screenshots, painter-replay) are written whole over a
// plain file only: a link leads to the file it names, which keeps its permissions; a FIFO
// or a read-only file is refused at once and left as it was; nothing is left beside them.
TEST_F(FilesTest, PngFilesReplaceOnlyPlainFilesAndOnlyWhole) {
    // Two pixels, white and black: the smallest picture with two colours, since only the handling
    // of the files matters here.
    const Picture picture{2, 1, {0xFFFFFF, 0x000000}, std::nullopt};
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkfifo((m_folder / "pipe.png").c_str(), 0666), 0);
    { std::ofstream(m_folder / "ro.png") << "read-only"; }
    fs::permissions(m_folder / "ro.png", fs::perms::owner_read);
    { std::ofstream(m_folder / "mine.png") << "old"; }
    // Read and write for the owner alone differs from what a new file gets under a usual umask, so
    // a replacement that didn't copy the permissions would be noticed below.
    fs::permissions(m_folder / "mine.png", fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative and is resolved from the link's own folder, not from the
    // folder the test runs in.
    fs::create_symlink("mine.png", m_folder / "link.png");
    const dosten::Done to_a_fifo = write_png_file(m_folder / "pipe.png", picture);
    ASSERT_FALSE(to_a_fifo);
    EXPECT_EQ(to_a_fifo.error(), (m_folder / "pipe.png").string() + ": not a plain file");
    EXPECT_FALSE(write_png_file(m_folder / "ro.png", picture));
    EXPECT_EQ(contents(m_folder / "ro.png"), "read-only");
    const dosten::Done through_a_link = write_png_file(m_folder / "link.png", picture);
    ASSERT_TRUE(through_a_link) << through_a_link.error();
    // The link must still be a link: a rename over its own name would have put a plain file in its
    // place and left mine.png with the old contents.
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.png"));
    // A PNG file starts with one byte above 127 and then the letters PNG, so the three characters
    // from position 1 identify it.
    EXPECT_EQ(contents(m_folder / "mine.png").substr(1, 3), "PNG");
    EXPECT_EQ(fs::status(m_folder / "mine.png").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // Looks for temporary files left behind by the refused writes as well as by the one that
    // worked. The order of a directory listing is unspecified, hence the sort.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.png", "mine.png", "pipe.png", "ro.png"}));
}

// Samples of the two lookup tables: an operation's name is spelled like its enumerator, and a
// message goes with its error code.
TEST(Errors, NamesOfOperationsAndMessages) {
    EXPECT_EQ(op_name(Op::set_screen_mode), "set_screen_mode");
    EXPECT_EQ(op_name(Op::draw_path), "draw_path");
    EXPECT_EQ(op_name(Op::write_line), "write_line");
    EXPECT_EQ(error_message(kIllegalFunctionCall), "Illegal function call");
    EXPECT_EQ(error_message(kPathNotFound), "Path not found");
    EXPECT_EQ(error_message(kPermissionDenied), "Permission denied");
}

// --- Host --------------------------------------------------------------------------------

// Records what the host asks of it; input is what the test queued, one batch per pump.
class FakeBackend : public Backend {
public:
    struct Batch {
        std::vector<InputEvent> events;
        // Does nothing by default, so that a batch written as {} can be called as well. It runs
        // before the host sees the batch's events, which lets a test look at the state between two
        // pumps.
        std::function<void()> on_pump = [] {};  // runs when the batch is taken
    };
    struct Log {
        int presents = 0;
        Picture presented;  // the last picture shown
        int waits = 0;
        std::vector<std::chrono::steady_clock::duration> sleeps;  // each wait's length as asked
        std::deque<Batch> input;
        std::vector<std::string> notes;
    };
    explicit FakeBackend(Log& log) : m_log(log) {}
    std::vector<InputEvent> pump() override {
        if (m_log.input.empty()) return {};
        // The batch is taken off the queue before its callback runs, so the callback may queue
        // more input without disturbing the batch in hand.
        Batch batch = std::move(m_log.input.front());
        m_log.input.pop_front();
        batch.on_pump();
        return batch.events;
    }
    // Sleeps to the deadline even when input is queued, unlike a window that wakes for a key. The
    // length is worked out just before the sleep, so it is slightly shorter than what the waiter
    // asked for.
    void wait_events(std::chrono::steady_clock::time_point deadline) override {
        ++m_log.waits;
        m_log.sleeps.push_back(deadline - std::chrono::steady_clock::now());
        std::this_thread::sleep_until(deadline);
    }
    void present(const Picture& picture) override {
        ++m_log.presents;
        m_log.presented = picture;
    }
    // Reports that no audio could be started, so these tests need no sound device.
    bool start_audio(AudioSource&) override { return false; }
    void stop_audio() override {}
    void show_note(const std::string& note, bool) override { m_log.notes.push_back(note); }

private:
    Log& m_log;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_state.session.open(std::make_unique<FakeBackend>(m_log),
                             {.clock = ConsoleClock::Kind::real, .presents = true});
    }
    // Declared before m_state and so destroyed after it: the backend inside the session holds a
    // reference to this log.
    FakeBackend::Log m_log;
    State m_state{Variant::one, {}, "host_test"};
};

TEST_F(HostTest, PresentsOnlyWhatChanged) {
    // The first poll shows a picture although nothing was drawn, since the backend has shown none
    // yet. The hundred polls after it must add none.
    m_state.waiter.poll();
    EXPECT_EQ(m_log.presents, 1);  // the first picture
    for (int i = 0; i < 100; ++i) m_state.waiter.poll();
    EXPECT_EQ(m_log.presents, 1);
    // Asking for a writable cell is what marks the screen as changed; plain reads go through
    // another call.
    m_state.screen.writable_cell(0, 0).ch = 'A';
    m_state.waiter.sleep_for(40ms);  // a frame is due within 1/60 s
    EXPECT_EQ(m_log.presents, 2);
    m_state.waiter.sleep_for(40ms);
    EXPECT_EQ(m_log.presents, 2);
}

// Reading a character off the screen is no change: a program that only reads it (worm
// looking for a crash) shows no new picture; one that writes does.
TEST(ScreenChar, ReadingShowsNoNewPicture) {
    FakeBackend::Log log;
    auto state = std::make_unique<State>(Variant::one, SettingsMap{}, "screen_char");
    state->session.open(std::make_unique<FakeBackend>(log),
                        {.clock = ConsoleClock::Kind::real, .presents = true});
    // The console takes over the state, so the test reaches it through state_of from here on. The
    // log is declared first and outlives them both.
    Console console(std::move(state));
    State& s = state_of(console);
    s.waiter.poll();
    ASSERT_EQ(log.presents, 1);  // the first picture
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(console.screen_char(1, 1), ' ');
        s.waiter.sleep_for(40ms);  // a frame would be due within 1/60 s
    }
    EXPECT_EQ(log.presents, 1);
    // The counterpart to the reads: one printed letter makes the next due frame appear, which
    // shows that the count above didn't stay at 1 because presenting had stopped.
    console.print_text("A");
    s.waiter.sleep_for(40ms);
    EXPECT_EQ(log.presents, 2);
}

// A blinking cursor is shown anew at each phase change, 0.27 s apart, and the wait sleeps
// between them rather than polling.
TEST_F(HostTest, BlinkingCursorWakesTheWaitOnlyForItsPhases) {
    m_state.text.cursor_visible = true;
    m_state.waiter.sleep_for(600ms);
    EXPECT_EQ(m_log.presents, 3);  // at the start, at 0.27 s and at 0.54 s
    // Waking at every clock tick would take about 600 / 55 = 11 waits; sleeping from one phase
    // change to the next needs only a few.
    EXPECT_LT(m_log.waits, 10);
}

// Waiting for a key on the real clock without a key script sleeps until the key comes
// (or the waiter's longest sleep), not a clock tick at a time.
TEST_F(HostTest, WaitKeySleepsUntilTheKeyComes) {
    // A visible cursor would wake the wait for its phase changes, as the test above shows, and add
    // sleeps to the count.
    m_state.text.cursor_visible = false;
    m_log.input.push_back({});  // read_key's poll
    m_log.input.push_back({});  // the wait's first poll
    m_log.input.push_back({{InputEvent::key("q")}});
    EXPECT_EQ(wait_key(m_state), "q");
    ASSERT_EQ(m_log.sleeps.size(), 1u);
    // Four ticks are about 220 ms. With the key in the third batch there is just one sleep,
    // between the second and third pump, and it must be a long one.
    EXPECT_GT(m_log.sleeps[0], 4 * kClockTick);
}

TEST_F(HostTest, InputReachesTheKeyboardAndTheBreakFlag) {
    // Both keys come in one batch and must be taken in the order they were typed. The extended key
    // is held as one entry and taken whole.
    m_log.input.push_back(
        {{InputEvent::key("a"), InputEvent::key(extended_key(console::keys::scan::up))}});
    m_state.waiter.poll();
    EXPECT_EQ(m_state.keyboard.take(), "a");
    EXPECT_EQ(m_state.keyboard.take(), extended_key(console::keys::scan::up));
    EXPECT_FALSE(m_state.session.break_requested());
    // The break key sets a flag in the session, which stays up until clear_break() takes it down.
    m_log.input.push_back({{InputEvent::break_key()}});
    m_state.waiter.poll();
    EXPECT_TRUE(m_state.session.break_requested());
    m_state.session.clear_break();
    EXPECT_FALSE(m_state.session.break_requested());
}

TEST_F(HostTest, CloseEndsTheProgramAtOnceThroughTheEndHandlers) {
    int handler_runs = 0;
    m_state.end_handlers.push_back([&] { ++handler_runs; });
    m_log.input.push_back({{InputEvent::close()}});
    int status = -1;
    try {
        // The close arrives at the wait's first poll and throws ProgramExit out of it, so the 24
        // hours are never slept. If nothing were thrown, status would keep its -1.
        m_state.waiter.sleep_for(24h);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 0);
    // The handlers run once, before the exception reaches the caller.
    EXPECT_EQ(handler_runs, 1);
    EXPECT_TRUE(m_state.session.ending());
}

// Alt+Pause: the program stays in poll(), sleeping in the backend, its clock standing still
// and the keys typed meanwhile dropped, until the pause key comes again.
TEST_F(HostTest, PauseHoldsTheProgramAndItsClockUntilPressedAgain) {
    // The two start values differ, so the comparison below fails if the callbacks never ran.
    Duration at_pause{-1};
    Duration in_pause{-2};
    bool paused_at_first_pump = false;
    const InputEvent pause = InputEvent::window_key(Hotkey::toggle_pause);
    // All three batches are used up inside the single poll() below. The first starts the pause; x
    // in the second comes during it and is dropped; the pause key in the third ends it, and y,
    // after it in the same batch, already belongs to the program again.
    m_log.input.push_back({{pause}});
    m_log.input.push_back({{InputEvent::key("x")}, [&] {
                               paused_at_first_pump = m_state.session.paused();
                               at_pause = m_state.clock.now();
                           }});
    m_log.input.push_back({{pause, InputEvent::key("y")}, [&] { in_pause = m_state.clock.now(); }});
    const int waits_before = m_log.waits;
    m_state.waiter.poll();
    EXPECT_TRUE(paused_at_first_pump);
    EXPECT_EQ(in_pause, at_pause);
    EXPECT_EQ(m_log.waits - waits_before, 2) << "one sleep in the backend per pump";
    EXPECT_FALSE(m_state.session.paused());
    EXPECT_EQ(m_state.keyboard.take(), "y");
    EXPECT_EQ(m_state.keyboard.take(), "");
    EXPECT_GE(m_state.clock.now(), at_pause);
    // The empty note at the end takes the pause message off the display.
    EXPECT_EQ(m_log.notes, (std::vector<std::string>{"(paused: Alt+Pause goes on)", ""}));
}

TEST_F(HostTest, CloseEndsAPause) {
    m_log.input.push_back({{InputEvent::window_key(Hotkey::toggle_pause)}});
    m_log.input.push_back({{InputEvent::close()}});
    // The exception leaves from inside the pause, and the pause must be lifted on the way out, so
    // that the end handlers don't run in a paused session.
    EXPECT_THROW(m_state.waiter.poll(), ProgramExit);
    EXPECT_FALSE(m_state.session.paused());
}

// Ctrl+F1: the overlay is shown over the program, whose clock stands still as in the pause; the
// key that closes it is spent on it, and the program's own picture comes back unchanged.
TEST_F(HostTest, KeyOverlayFreezesTheProgramAndSpendsTheClosingKey) {
    m_state.key_guide = {"host_test", {{"Space", "goes on"}}, {{"Ctrl+F1", "these keys"}}};
    m_state.screen.writable_cell(0, 0).ch = 'A';
    m_state.waiter.poll();
    // A copy, since m_log.presented is overwritten by each later picture.
    const Picture program = m_log.presented;
    ASSERT_EQ(program.width, 640);
    ASSERT_EQ(program.height, 400);
    Duration at_open{-1};
    Duration while_open{-2};
    // One poll() uses up all three batches: the first opens the overlay, the second only reads the
    // clock, and in the third x closes the overlay and is gone while y reaches the program.
    m_log.input.push_back({{InputEvent::window_key(Hotkey::show_keys)}});
    m_log.input.push_back({{}, [&] { at_open = m_state.clock.now(); }});
    m_log.input.push_back(
        {{InputEvent::key("x"), InputEvent::key("y")}, [&] { while_open = m_state.clock.now(); }});
    m_state.waiter.poll();
    EXPECT_FALSE(m_state.session.showing_keys());
    EXPECT_FALSE(m_state.session.paused());
    EXPECT_EQ(while_open, at_open);
    EXPECT_EQ(m_state.keyboard.take(), "y");
    EXPECT_EQ(m_state.keyboard.take(), "");
    // The overlay was shown, then the program's picture as it was.
    EXPECT_EQ(m_log.presents, 3);
    EXPECT_EQ(m_log.presented.pixels, program.pixels);
    // The overlay is drawn apart from the program's screen, whose cells still hold what was
    // written.
    EXPECT_EQ(m_state.screen.cell(0, 0).ch, 'A');
}

TEST_F(HostTest, KeyOverlayLeavesAPauseAsItWas) {
    // Five batches in one poll(): pause, overlay, a pause key that only closes the overlay, a look
    // that finds the session still paused, and a second pause key that ends the pause and lets
    // poll() return.
    m_log.input.push_back({{InputEvent::window_key(Hotkey::toggle_pause)}});
    m_log.input.push_back({{InputEvent::window_key(Hotkey::show_keys)}});
    m_log.input.push_back(
        {{InputEvent::window_key(Hotkey::toggle_pause)}});  // closes the overlay only
    m_log.input.push_back({{}, [&] { EXPECT_TRUE(m_state.session.paused()); }});
    m_log.input.push_back({{InputEvent::window_key(Hotkey::toggle_pause)}});
    m_state.waiter.poll();
    EXPECT_FALSE(m_state.session.paused());
    EXPECT_FALSE(m_state.session.showing_keys());
}

TEST_F(HostTest, MuteAndVolumeKeysSetTheSound) {
    m_state.sound.set_volume(0.5f);
    // The steps run in order on one sound, each starting from where the last one ended unless it
    // sets a volume of its own. A key moves the volume by 10 points and stops at 0 and 100: 4%
    // down gives 0%, and 96% up gives 100%. Changing the volume also ends the mute, as the fifth
    // step shows.
    const struct {
        Hotkey press;
        const char* note;
        float volume;
        bool muted;
        std::optional<float> from = std::nullopt;  // the volume set before the key
    } steps[] = {
        {Hotkey::volume_up, "(volume 60%)", 0.6f, false},
        {Hotkey::toggle_mute, "(sound off: Ctrl+F7 gives it back)", 0.6f, true},
        {Hotkey::toggle_mute, "(sound on)", 0.6f, false},
        {Hotkey::toggle_mute, "(sound off: Ctrl+F7 gives it back)", 0.6f, true},
        {Hotkey::volume_down, "(volume 50%)", 0.5f, false},
        {Hotkey::volume_down, "(volume 0%)", 0.0f, false, 0.04f},
        {Hotkey::volume_up, "(volume 100%)", 1.0f, false, 0.96f},
        {Hotkey::volume_up, "(volume 100%)", 1.0f, false},
    };
    for (const auto& step : steps) {
        if (step.from) m_state.sound.set_volume(*step.from);
        m_log.input.push_back({{InputEvent::window_key(step.press)}});
        m_state.waiter.poll();
        ASSERT_FALSE(m_log.notes.empty());
        EXPECT_EQ(m_log.notes.back(), step.note);
        EXPECT_FLOAT_EQ(m_state.sound.volume(), step.volume);
        EXPECT_EQ(m_state.sound.muted(), step.muted);
    }
}

TEST_F(HostTest, WithoutASoundDeviceTheSoundKeysSaySo) {
    m_state.no_sound_device = true;
    m_state.sound.set_volume(0.5f);
    // Neither the volume nor the mute may change here, or the keys would have a hidden effect
    // behind the note.
    for (const Hotkey press : {Hotkey::volume_up, Hotkey::volume_down, Hotkey::toggle_mute}) {
        m_log.input.push_back({{InputEvent::window_key(press)}});
        m_state.waiter.poll();
        ASSERT_FALSE(m_log.notes.empty());
        EXPECT_EQ(m_log.notes.back(), "(no sound device)");
        EXPECT_FLOAT_EQ(m_state.sound.volume(), 0.5f);
        EXPECT_FALSE(m_state.sound.muted());
    }
}

TEST(VirtualClock, MovesOnlyByTheWaits) {
    State state(Variant::one, {}, "clock_test");
    state.session.open(make_headless_backend(), {.clock = ConsoleClock::Kind::virtual_,
                                                 .start_of_day = at("2024-05-01 10:00:00"),
                                                 .presents = false});
    EXPECT_EQ(state.clock.now(), 0ns);
    // Polling takes no virtual time, however often a program does it; only a wait moves this
    // clock.
    for (int i = 0; i < 100; ++i) state.waiter.poll();
    EXPECT_EQ(state.clock.now(), 0ns);
    state.waiter.sleep_for(1500ms);
    EXPECT_EQ(state.clock.now(), 1500ms);
    int asked = 0;
    // The callback is asked before each sleep and returns how long to sleep, or nullopt to stop.
    // The fourth call stops, so three sleeps of 10 ms are added: 1500 + 30 = 1530 ms.
    state.waiter.wait([&]() -> std::optional<Duration> {
        if (++asked == 4) return std::nullopt;
        return 10ms;
    });
    EXPECT_EQ(state.clock.now(), 1530ms);
    // The time of day is the start of day plus the clock: 10:00:00 and 1.53 s, with the fraction
    // cut off.
    EXPECT_EQ(time_text_at(state.clock.time_of_day()), "10:00:01");
}

// end_program in variant 1 puts back the start-up text mode after the final screen is
// taken; variant 2 leaves the screen as it is.
TEST(EndProgram, PutsBackTheStartModeInVariantOneOnly) {
    struct Case {
        Variant variant;
        int mode;
        int colour_switch;
        int want_mode;
        int want_switch;
    };
    // Variant one ends in mode 0 with the colour switch at 1 whatever was selected, even from mode
    // 0 with the switch at 0, where the mode alone would look unchanged. Variant two keeps mode 1
    // or 9 as selected.
    const Case cases[] = {
        {Variant::one, 1, 1, 0, 1}, {Variant::one, 9, 1, 0, 1}, {Variant::one, 0, 0, 0, 1},
        {Variant::two, 1, 1, 1, 1}, {Variant::two, 9, 1, 9, 1},
    };
    for (const auto& c : cases) {
        State state(c.variant, {}, "end_test");
        state.session.open(make_headless_backend(), {});
        select_mode(state, c.mode, c.colour_switch);
        int status = -1;
        // end_program leaves by throwing ProgramExit, so the screen can be looked at only after
        // the catch. The status of 3 must come through unchanged.
        try {
            end_program(state, 3);
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        EXPECT_EQ(status, 3);
        EXPECT_EQ(state.screen.mode().number, c.want_mode) << c.mode;
        EXPECT_EQ(state.screen.colour_switch(), c.want_switch) << c.mode;
    }
}

}  // namespace
}  // namespace console::detail
