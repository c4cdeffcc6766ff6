#include "levels.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using console::testing::RunResult;
using console::testing::Snapshot;
using console::testing::SoundLogEntry;
using std::chrono::nanoseconds;

constexpr console::ProgramInfo kInfo{"levels", console::Variant::one};

// --- The PC's clock and generator, as the console keeps them ------------------------------

// The timer units in whole nanoseconds, as the console counts them: the engine tick
// rounded, the clock tick rounded up (so that a wait of n clock ticks moves the BIOS count
// by n). The player below keeps away from tick edges, so that a nanosecond more or less
// changes nothing.
constexpr nanoseconds kEngineTick{(2048LL * 1'000'000'000 + 1193182 / 2) / 1193182};
constexpr nanoseconds kClockTick{(65536LL * 1'000'000'000 + 1193182 - 1) / 1193182};

constexpr nanoseconds kPass = levels::kPassDuration;
constexpr nanoseconds kExplosion = 20 * 100 * levels::kLoopRoundDuration;
constexpr nanoseconds kLevelMessage = 16000 * levels::kLoopRoundDuration;

// The PIT cycles since midnight at `elapsed` after the whole second `second_of_day`.
long long pit_cycles(long long second_of_day, nanoseconds elapsed) {
    const long long ns = elapsed.count();
    const long long seconds = second_of_day + ns / 1'000'000'000;
    const long long rest = ns % 1'000'000'000;
    return seconds * 1193182 + rest * 1193182 / 1'000'000'000;
}

// The BIOS clock ticks every 65536 PIT cycles.
long long bios_ticks(long long second_of_day, nanoseconds elapsed) {
    return pit_cycles(second_of_day, elapsed) / 65536;
}

// Whether the time lies in the middle half of a BIOS tick, well away from its edges.
bool mid_tick(long long second_of_day, nanoseconds elapsed) {
    const long long phase = pit_cycles(second_of_day, elapsed) % 65536;
    return phase >= 16384 && phase < 49152;
}

float timer_seconds(long long ticks) {
    return static_cast<float>(static_cast<double>(ticks) * 65536.0 / 1193180.0);
}

// The generator after seed_random(x): the bits of x, then state * 134775813 + 1.
class ReferenceRandom {
public:
    ReferenceRandom() = default;  // the state at program start
    explicit ReferenceRandom(float seed) : m_state(std::bit_cast<std::uint32_t>(seed)) {}
    float next() {
        m_state = m_state * 134775813u + 1u;
        return std::min(static_cast<float>(static_cast<double>(m_state >> 1) / 2147483648.0),
                        std::nextafter(1.0f, 0.0f));
    }

private:
    std::uint32_t m_state = 0xFFFFFFFFu;
};

struct Target {
    float x;
    float y;
    int pixel_x() const { return static_cast<int>(std::nearbyint(x)); }
    int pixel_y() const { return static_cast<int>(std::nearbyint(y)); }
};

Target target_at(long long ticks) {
    ReferenceRandom random(timer_seconds(ticks));
    const float x = 314 * random.next();
    const float y = 146 * random.next();
    return {x, y};
}

std::string clock_setting(long long second_of_day) {
    char text[64];
    std::snprintf(text, sizeof text, "2024-05-06 %02d:%02d:%02d",
                  static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                  static_cast<int>(second_of_day % 60));
    return text;
}

// --- Sounds ---------------------------------------------------------------------------------

const std::vector<SoundLogEntry> kShotSound = {{12829, 32, 0}, {17808, 32, 0}};
const std::vector<SoundLogEntry> kHitSound = {{9943, 64, 0}, {13558, 32, 0}, {7954, 64, 0}};
const std::vector<SoundLogEntry> kGameOverTones = {{15297, 64, 0}, {18078, 96, 0}};

// Quarter notes of octave 4 at the given whole-note time, normal articulation.
std::vector<SoundLogEntry> quarter_notes(std::string_view notes, unsigned whole_ticks) {
    const std::map<char, unsigned> octave0 = {{'c', 18078}, {'d', 16070}, {'e', 14463},
                                              {'f', 13559}, {'g', 12052}, {'a', 10847},
                                              {'b', 9642}};
    const unsigned length = whole_ticks / 4;
    std::vector<SoundLogEntry> entries;
    for (char n : notes)
        entries.push_back({octave0.at(n) >> 4, length - (length >> 3), length >> 3});
    return entries;
}
constexpr unsigned kWholeAt120 = 139825 / 120;
constexpr unsigned kWholeAt165 = 139825 / 165;
const std::vector<SoundLogEntry> kWinTune = quarter_notes("abcdabcdgegef", kWholeAt165);

std::vector<SoundLogEntry> level_ring_tones() {
    std::vector<SoundLogEntry> entries;
    for (unsigned r = 1; r <= 200; ++r) entries.push_back({1193182 / (r + 64), 32, 0});
    return entries;
}

std::vector<SoundLogEntry> concat(std::initializer_list<std::vector<SoundLogEntry>> parts) {
    std::vector<SoundLogEntry> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<SoundLogEntry> tail(const std::vector<SoundLogEntry>& log, std::size_t count) {
    if (log.size() < count) return log;
    return {log.end() - static_cast<std::ptrdiff_t>(count), log.end()};
}

std::string repeated(std::string_view word, int count) {
    std::string line;
    for (int i = 0; i < count; ++i) line += (i ? " " : "") + std::string(word);
    return line;
}

// --- A player who hits every target, on the game's own clock --------------------------------

// Writes the key script of a game in which every target is hit, and follows the time on the
// console's clock, so that it knows where each target appears: the generator is seeded
// from timer_seconds for every target. Time passes only in the passes, in the counted
// loops and where the program waits for room in the sound queue, which happens only in
// the level change. Each target is first left alone for at least kWaitPolls passes, so
// that the last hit's tones have ended before the next shot and every hit finds the sound
// engine idle; a few more passes put the next target's seeding in the middle of a tick.
class Marksman {
public:
    // The hit tones last 161 engine ticks (276 ms) from the moment they are queued.
    static constexpr int kWaitPolls = 120;
    static_assert((kWaitPolls + 1) * kPass > 161 * kEngineTick);

    explicit Marksman(long long second_of_day) : m_second(second_of_day) {}

    // The title's key wait sleeps one clock tick after every empty read.
    void leave_title(int polls = 0) {
        if (polls > 0) line("polls " + std::to_string(polls));
        line("key space");
        m_elapsed = polls * kClockTick;
        m_gun_x = 160;
        m_hits_in_level = 0;
    }

    Target target() const { return target_at(bios_ticks(m_second, m_elapsed)); }
    nanoseconds elapsed() const { return m_elapsed; }

    void hit_target() {
        const float aim = aim_at(target().x);
        const int steps = static_cast<int>(std::lround((aim - m_gun_x) / 10));
        const bool last_of_level = ++m_hits_in_level == 30;
        int waits = kWaitPolls;
        while (!mid_tick(m_second, next_target_time(waits + std::abs(steps) + 1, last_of_level)))
            ++waits;
        line("polls " + std::to_string(waits));
        if (steps != 0) line("key " + repeated(steps > 0 ? "right" : "left", std::abs(steps)));
        line("key space");
        m_elapsed = next_target_time(waits + std::abs(steps) + 1, last_of_level);
        m_gun_x = last_of_level ? 160 : aim;
        if (last_of_level) m_hits_in_level = 0;
    }

    void line(const std::string& text) { m_script += text + "\n"; }
    const std::string& script() const { return m_script; }

    RunResult run() const {
        return console::testing::run_scripted(kInfo, levels::run, m_script,
                                              {{"DOSTEN_CLOCK", clock_setting(m_second)}});
    }

private:
    // When the next target is seeded if this one is hit in the given pass.
    nanoseconds next_target_time(int hit_pass, bool last_of_level) const {
        const nanoseconds hit_tones_at = m_elapsed + (hit_pass - 1) * kPass + kExplosion;
        if (!last_of_level) return hit_tones_at + kPass;
        // The ring's 200 tones of 32 ticks follow the hit tones (64, 32, 64) into an idle
        // engine, which takes its first entry one tick after it starts; the 200th tone
        // finds room when the 170th entry is taken. Then the level message stays.
        return hit_tones_at + (1 + 64 + 32 + 64 + 167 * 32) * kEngineTick + kLevelMessage;
    }

    // The nearest gun place the arrow keys reach from here that is in reach of x.
    float aim_at(float x) const {
        for (int k = 0;; ++k) {
            for (float place : {m_gun_x + 10.0f * k, m_gun_x - 10.0f * k}) {
                if (x - 15 < place && place < x + 15) return place;
            }
        }
    }

    long long m_second;
    nanoseconds m_elapsed{0};
    float m_gun_x = 160;
    int m_hits_in_level = 0;
    std::string m_script;
};

void expect_target_at(const Snapshot& s, Target t, int colour) {
    EXPECT_EQ(s.pixel(t.pixel_x(), t.pixel_y()), colour) << "target at " << t.x << "," << t.y;
}

const Snapshot& snap(const RunResult& run, std::string_view name) {
    for (const auto& [n, s] : run.snaps)
        if (n == name) return s;
    ADD_FAILURE() << "no snapshot " << name;
    static const Snapshot kNone;
    return kNone;
}

bool has_snap(const RunResult& run, std::string_view name) {
    for (const auto& [n, s] : run.snaps)
        if (n == name) return true;
    return false;
}

constexpr long long kTenInTheMorning = 10 * 3600;

// --- Tests --------------------------------------------------------------------------------

TEST(Levels, TitleWaitsForAKey) {
    const RunResult run = console::testing::run_scripted(kInfo, levels::run, "snap title\n");
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    ASSERT_EQ(run.snaps.size(), 1u);
    const Snapshot& title = run.snaps[0].second;
    EXPECT_EQ(title.mode, 1);
    EXPECT_EQ(title.at(12, 13, 15), "  D O S T E N  ");
    EXPECT_EQ(title.at(14, 17, 8), "presents");
    EXPECT_EQ(title.pixel(60, 100), 3);   // the ellipse's left end
    EXPECT_EQ(title.pixel(100, 100), 2);  // inside it
    EXPECT_EQ(title.pixel(30, 100), 0);
}

TEST(Levels, PlayfieldAndStatusStrip) {
    const RunResult run =
        console::testing::run_scripted(kInfo, levels::run, "key space\nsnap field\nkey esc\n",
                                       {{"DOSTEN_CLOCK", clock_setting(kTenInTheMorning)}});
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    const Snapshot& field = snap(run, "field");
    // clang-format off
    const struct {
        int x, y, colour;
        const char* what;
    } kPixels[] = {
        {0, 170, 2, "strip, left"},      {319, 170, 2, "strip, right"},
        {0, 161, 3, "frame, left"},      {319, 161, 3, "frame, right"},
        {100, 162, 2, "strip over the frame's bottom"},
        {100, 195, 2, "strip"},          {200, 167, 0, "panel top"},
        {200, 194, 0, "panel bottom"},   {160, 180, 0, "panel left"},
        {314, 180, 0, "panel right"},    {154, 185, 0, "divider"},
        {157, 164, 0, "bevel"},          {317, 197, 0, "bevel"},
        {300, 172, 2, "inside the panel"},
        {10, 178, 1, "bar under TUVA"},  {50, 178, 0, "bar under MEKS"},
        {5, 170, 0, "T"},                {31, 170, 1, "M"},
        {171, 175, 0, "SCORE"},          {230, 180, 0, "LIFE"},
    };
    // clang-format on
    for (const auto& p : kPixels) EXPECT_EQ(field.pixel(p.x, p.y), p.colour) << p.what;
    EXPECT_EQ(field.at(22, 9, 8), "(C) 1990");
    EXPECT_EQ(field.at(23, 9, 11), "DOSTEN INC.");
    EXPECT_EQ(field.at(23, 25, 3), " 0 ");
    EXPECT_EQ(field.at(23, 33, 3), " 3 ");
    // The first star field comes from the generator's state at start; the first target
    // from the clock. Apart from the target, colour 1 above the gun row is the stars.
    ReferenceRandom random;
    std::set<std::pair<int, int>> stars;
    for (int i = 0; i < 300; ++i) {
        const float x = 319 * random.next();
        const float y = 160 * random.next();
        stars.insert({static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y))});
    }
    const Target target = target_at(bios_ticks(kTenInTheMorning, nanoseconds{0}));
    expect_target_at(field, target, 1);
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (std::abs(x - target.pixel_x()) <= 5 && std::abs(y - target.pixel_y()) <= 1)
                continue;
            EXPECT_EQ(field.pixel(x, y) == 1, stars.count({x, y}) == 1) << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(field.pixel(170, 160), 0) << "the gun appears at the end of the first pass";
}

// The clock is set so that the first target stands at x = 305 exactly.
struct EdgeShot {
    int steps_right;  // from 160
    bool hit;
};

class LevelsShot : public ::testing::TestWithParam<EdgeShot> {};

TEST_P(LevelsShot, HitsOnlyWithinFifteenPixels) {
    const EdgeShot shot = GetParam();
    // BIOS tick 268902 seeds a target at x 305. The title waits a number of clock ticks
    // from a whole second before it, so that the seeding falls in the middle of that tick.
    constexpr long long kTick = 268902;
    long long second = kTick * 65536 / 1193182;
    int polls = 0;
    for (;;) {
        polls = 0;
        while (bios_ticks(second, polls * kClockTick) < kTick) ++polls;
        if (mid_tick(second, polls * kClockTick)) break;
        --second;
    }
    ASSERT_EQ(bios_ticks(second, polls * kClockTick), kTick);

    Marksman player(second);
    player.leave_title(polls);
    const Target target = player.target();
    ASSERT_EQ(target.x, 305.0f);
    player.line("snap before");
    player.line("key " + repeated("right", shot.steps_right));
    player.line("key space");
    player.line("snap after");
    player.line("key esc");
    const RunResult run = player.run();
    ASSERT_EQ(run.exit_code, 0) << run.error_output;

    expect_target_at(snap(run, "before"), target, 1);
    const Snapshot& after = snap(run, "after");
    const float gun_x = 160.0f + 10.0f * static_cast<float>(shot.steps_right);
    if (gun_x + 2 < 320) {
        EXPECT_EQ(after.pixel(static_cast<int>(gun_x) + 2, 160), 1) << "the gun";
    }
    if (shot.hit) {
        EXPECT_EQ(after.at(23, 25, 3), " 5 ");
        EXPECT_EQ(run.sound, concat({kShotSound, kHitSound}));
        const Target next = target_at(
            bios_ticks(second, player.elapsed() + (shot.steps_right + 1) * kPass + kExplosion));
        expect_target_at(after, next, 1);
        if (std::abs(next.x - target.x) > 12) expect_target_at(after, target, 0);
    } else {
        EXPECT_EQ(after.at(23, 25, 3), " 0 ");
        EXPECT_EQ(run.sound, kShotSound);
        expect_target_at(after, target, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, LevelsShot,
                         ::testing::Values(EdgeShot{13, false}, EdgeShot{14, true},
                                           EdgeShot{15, true}, EdgeShot{16, false}),
                         [](const auto& info) {
                             return "gun_at_" + std::to_string(160 + 10 * info.param.steps_right);
                         });

TEST(Levels, AmmoGoesBelowZeroAndTheLifeGoesWhenTheTargetEnds) {
    // A target lasts 1999 passes on the first level; the gun far off to the left misses.
    std::string script = "key space\n";
    script += "key " + repeated("left", 60) + "\n";
    script += "key " + repeated("space", 95) + "\n";
    script += "snap overdrawn\npolls " + std::to_string(1999 - 155) + "\nsnap first_end\n";
    script += "key " + repeated("space", 89) + "\n";
    script += "polls " + std::to_string(1999 - 89) + "\nsnap second_end\n";
    script += "key space\npolls 1998\nsnap third_end\nkey esc\n";
    const RunResult run = console::testing::run_scripted(kInfo, levels::run, script);
    ASSERT_EQ(run.exit_code, 0) << run.error_output;

    const struct {
        const char* snap;
        const char* lives;
    } kLives[] = {
        {"overdrawn", " 3 "},   // 95 shots of 90, the target still there
        {"first_end", " 2 "},   // one life gone, however far below 0 the ammo went
        {"second_end", " 2 "},  // 89 shots of the new 90
        {"third_end", " 1 "},   // the 90th
    };
    for (const auto& [name, lives] : kLives) {
        const Snapshot& s = snap(run, name);
        EXPECT_EQ(s.at(23, 33, 3), lives) << name;
        EXPECT_EQ(s.at(23, 25, 3), " 0 ") << name;
    }
    std::vector<SoundLogEntry> shots;
    for (int i = 0; i < 95 + 89 + 1; ++i)
        shots.insert(shots.end(), kShotSound.begin(), kShotSound.end());
    EXPECT_EQ(run.sound, shots);
}

// Three targets of 90 missed shots each; returns the script.
std::string lose_three_lives() {
    std::string script = "key " + repeated("left", 60) + "\n";
    for (int life = 0; life < 3; ++life) {
        script += "key " + repeated("space", 90) + "\n";
        script += "polls " + std::to_string(1999 - 90 - (life == 0 ? 60 : 0)) + "\n";
    }
    return script;
}

TEST(Levels, GameOverAfterThreeLivesAndOnlyLowerCaseAnswers) {
    std::string script = "key space\n" + lose_three_lives();
    script += "snap question\ntype Y\nsnap after_capital\ntype N\nsnap after_capital_n\n";
    script += "type n\nsnap never\n";
    const RunResult run = console::testing::run_scripted(kInfo, levels::run, script);
    ASSERT_EQ(run.exit_code, 0) << run.error_output;

    for (const char* name : {"question", "after_capital", "after_capital_n"}) {
        const Snapshot& s = snap(run, name);
        EXPECT_EQ(s.at(12, 13, 16), "Play again(y/n)?") << name;
        EXPECT_EQ(s.pixel(160, 100), 0) << name;
    }
    EXPECT_FALSE(has_snap(run, "never")) << "n ends the program";
    EXPECT_EQ(run.final_screen.at(12, 13, 16), "Play again(y/n)?");
    EXPECT_EQ(tail(run.sound, 9), concat({quarter_notes("gfedcba", kWholeAt120), kGameOverTones}));
    EXPECT_EQ(run.sound.size(), 2 * 270u + 9u);
}

// The GAME OVER screen stands while its tune plays and reads no key: seen on the console
// clock. The three lives of lose_three_lives() are over some 38.5 s after the title's key,
// the tune then plays 3.5 s.
TEST(Levels, GameOverScreenStandsWhileItsTunePlays) {
    const std::string script =
        "key space\n" + lose_three_lives() + "snap game_over at 40\ntype n\n";
    const RunResult run = console::testing::run_scripted(kInfo, levels::run, script);
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    const Snapshot& s = snap(run, "game_over");
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.at(14, 15, 16), "G A M E  O V E R");
    for (int row = 1; row <= 25; ++row) {
        if (row != 14) {
            EXPECT_EQ(s.row(row), std::string(40, ' ')) << "row " << row;
        }
    }
}

TEST(Levels, LowerCaseYStartsAGameFromTheTitle) {
    std::string script = "key space\n" + lose_three_lives();
    script += "type y\nsnap title\nkey space\nsnap field\nkey esc\n";
    const RunResult run = console::testing::run_scripted(kInfo, levels::run, script);
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    EXPECT_EQ(snap(run, "title").at(14, 17, 8), "presents");
    const Snapshot& field = snap(run, "field");
    EXPECT_EQ(field.at(23, 33, 3), " 3 ");
    EXPECT_EQ(field.at(23, 25, 3), " 0 ");
}

// The screens that the following step clears before any key is read.
void game_over_screen(console::Console& c) {
    c.set_screen_mode(1);
    levels::show_game_over(c);
    c.end_program();
}
void win_screen(console::Console& c) {
    c.set_screen_mode(1);
    levels::show_win(c);
    c.end_program();
}
void level_message_screen(console::Console& c) {
    c.set_screen_mode(1);
    levels::show_level_message(c, 2);
    c.end_program();
}

TEST(Levels, EndingAndLevelScreens) {
    const RunResult lost = console::testing::run_scripted(kInfo, game_over_screen, "");
    EXPECT_EQ(lost.final_screen.at(14, 15, 16), "G A M E  O V E R");
    EXPECT_EQ(lost.sound, concat({quarter_notes("gfedcba", kWholeAt120), kGameOverTones}));

    const RunResult won = console::testing::run_scripted(kInfo, win_screen, "");
    EXPECT_EQ(won.final_screen.at(12, 13, 17), "T H A N K   Y O U");
    EXPECT_EQ(won.final_screen.pixel(60, 100), 1);  // the circle's left end
    EXPECT_EQ(won.final_screen.pixel(100, 60), 2);  // inside it
    EXPECT_EQ(won.final_screen.pixel(30, 100), 0);
    EXPECT_EQ(won.sound, kWinTune);

    const RunResult level = console::testing::run_scripted(kInfo, level_message_screen, "");
    EXPECT_EQ(level.final_screen.at(12, 18, 9), "LEVEL- 2 ");
}

TEST(Levels, ThirtyHitsChangeTheLevel) {
    Marksman player(kTenInTheMorning);
    player.leave_title();
    for (int hit = 0; hit < 30; ++hit) player.hit_target();
    const Target first = player.target();
    const Target second = target_at(bios_ticks(kTenInTheMorning, player.elapsed() + 1749 * kPass));
    // The second level keeps a target 1750 passes.
    player.line("snap level2");
    player.line("polls 1748");
    player.line("snap last_pass");
    player.line("polls 1");
    player.line("snap next_target");
    player.line("key esc");
    const RunResult run = player.run();
    ASSERT_EQ(run.exit_code, 0) << run.error_output;

    const Snapshot& start = snap(run, "level2");
    EXPECT_EQ(start.at(23, 25, 5), " 155 ") << "150 for the hits, 5 for the level";
    EXPECT_EQ(start.at(23, 33, 3), " 3 ");
    expect_target_at(start, first, 1);
    const Snapshot& last = snap(run, "last_pass");
    expect_target_at(last, first, 1);
    EXPECT_EQ(last.pixel(170, 160), 1) << "the gun back at 160";
    const Snapshot& next = snap(run, "next_target");
    expect_target_at(next, second, 1);
    if (std::abs(second.x - first.x) > 12) expect_target_at(next, first, 0);

    std::vector<SoundLogEntry> level1;
    for (int hit = 0; hit < 30; ++hit) level1 = concat({level1, kShotSound, kHitSound});
    EXPECT_EQ(run.sound, concat({level1, level_ring_tones()}));
}

TEST(Levels, WonAt980AndTheTempoStaysForTheNextGame) {
    Marksman player(kTenInTheMorning);
    player.leave_title();
    for (int hit = 0; hit < 189; ++hit) player.hit_target();
    player.line("snap last_target");
    player.hit_target();
    player.line("snap question");
    player.line("type y");
    player.line("snap title");
    player.line("key space");
    player.line("snap second_game");
    player.line(lose_three_lives() + "type n");
    const RunResult run = player.run();
    ASSERT_EQ(run.exit_code, 0) << run.error_output;

    const Snapshot& last = snap(run, "last_target");
    EXPECT_EQ(last.at(23, 25, 5), " 975 ") << "six levels of 155 and 9 hits";
    const Snapshot& question = snap(run, "question");
    EXPECT_EQ(question.at(12, 13, 16), "Play again(y/n)?");
    EXPECT_EQ(snap(run, "title").at(12, 13, 15), "  D O S T E N  ");
    const Snapshot& second = snap(run, "second_game");
    EXPECT_EQ(second.at(23, 25, 3), " 0 ");
    EXPECT_EQ(second.at(23, 33, 3), " 3 ");

    // The win: the last hit's tones, then the tune.
    const std::size_t win_end = 190 * 5 + 6 * 200 + kWinTune.size();
    ASSERT_GE(run.sound.size(), win_end);
    const std::vector<SoundLogEntry> first_game(
        run.sound.begin(), run.sound.begin() + static_cast<std::ptrdiff_t>(win_end));
    EXPECT_EQ(tail(first_game, 5 + kWinTune.size()), concat({kShotSound, kHitSound, kWinTune}));
    // The second game's loss plays at the winning tune's tempo.
    EXPECT_EQ(tail(run.sound, 9), concat({quarter_notes("gfedcba", kWholeAt165), kGameOverTones}));
    EXPECT_EQ(run.sound.size(), win_end + 2 * 270 + 9);
}

}  // namespace
