#include "worm.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::testing::RunResult;
using console::testing::Snapshot;
using console::testing::SoundLogEntry;

constexpr console::ProgramInfo kInfo{"worm", console::Variant::one};

constexpr char kHead1 = '\x01';
constexpr char kHead2 = '\x02';
constexpr char kWall = '\xb1';

// tone(3000, 2) and tone(1000, 2): 2 clock ticks are 64 engine ticks.
const SoundLogEntry kCrash1Tone = {397, 64, 0};
const SoundLogEntry kCrash2Tone = {1193, 64, 0};

// "cegec" at T120 L4 O4: 1165 / 4 = 291 engine ticks, an eighth of them silent.
const std::vector<SoundLogEntry> kLosingTune = {
    {1129, 255, 36}, {903, 255, 36}, {753, 255, 36}, {903, 255, 36}, {1129, 255, 36}};

RunResult play(std::string_view after_title) {
    return console::testing::run_scripted(kInfo, worm::run,
                                          "key space\n" + std::string(after_title));
}

char cell(const Snapshot& s, int row, int column) { return s.at(row, column, 1)[0]; }

// The wall: rows 1 and 23 whole (row 1 unless crash markers and the score stand on it) and
// columns 1 and 80 between them; rows 24 and 25 empty.
void expect_walls(const Snapshot& s, bool row1_whole = true) {
    if (row1_whole) {
        EXPECT_EQ(s.row(1), std::string(80, kWall));
    }
    EXPECT_EQ(s.row(23), std::string(80, kWall));
    for (int row = 2; row <= 22; ++row) {
        EXPECT_EQ(cell(s, row, 1), kWall) << "row " << row;
        EXPECT_EQ(cell(s, row, 80), kWall) << "row " << row;
    }
    EXPECT_EQ(s.row(24), std::string(80, ' '));
    EXPECT_EQ(s.row(25), std::string(80, ' '));
}

TEST(WormTitle, ShowsTheRulesInCodePage866AndWaitsForSpaceOnly) {
    const RunResult r = console::testing::run_scripted(
        kInfo, worm::run, "type az\r\nkey f9 esc\nsnap title\nkey space\nsnap field\n");
    ASSERT_EQ(r.snaps.size(), 2u);
    const Snapshot& title = r.snaps[0].second;
    EXPECT_EQ(title.mode, 0);
    EXPECT_EQ(title.at(10, 34, 13), "\x88\xa3\xe0\xa0 <ZIRP-2>");  // Игра
    EXPECT_EQ(title.at(11, 34, 13), "\x8f \x90 \x80 \x82 \x88 \x8b \x80");
    EXPECT_EQ(title.at(15, 23, 35),
              "(\x8b\xa5\xa2\xeb\xa9 \xa8\xa3\xe0\xae\xaa-<F9>_left <F10>_right,");
    EXPECT_EQ(title.at(16, 23, 33),
              "\xaf\xe0\xa0\xa2\xeb\xa9 \xa8\xa3\xe0\xae\xaa-<+>_left <->_right.)");
    EXPECT_EQ(title.at(13, 54, 5), "\xa4\xa2\xae\xf1\xac");  // двоём: ё is 0xF1
    EXPECT_EQ(title.at(20, 54, 8), "30 \xae\xe7\xaa\xae\xa2");
    EXPECT_EQ(title.at(23, 23, 39), "COPYRIGHT (C) 1990 DOSTEN SOFTWARE INC.");
    // Only Space leaves the title; the field follows on a cleared screen.
    expect_walls(r.snaps[1].second);
}

TEST(WormRound, WormsMeetInColumn40AndBothCrashOnTheNextStep) {
    const RunResult r = play("polls 20\nsnap met\npolls 1\nsnap crashed\n");
    ASSERT_EQ(r.snaps.size(), 2u);
    const Snapshot& met = r.snaps[0].second;
    expect_walls(met);
    EXPECT_EQ(met.at(11, 20, 1), " ");  // start cells are never drawn
    EXPECT_EQ(met.at(11, 60, 1), " ");
    EXPECT_EQ(met.at(11, 21, 19), std::string(19, kHead1));
    EXPECT_EQ(cell(met, 11, 40), kHead2);  // both entered it; worm 2 was drawn last
    EXPECT_EQ(met.at(11, 41, 19), std::string(19, kHead2));

    const Snapshot& crashed = r.snaps[1].second;
    EXPECT_EQ(crashed.at(1, 1, 3), " 1 ");
    EXPECT_EQ(crashed.at(1, 70, 3), " 2 ");
    EXPECT_EQ(crashed.at(1, 35, 9), " 1  :  1 ");
    EXPECT_EQ(crashed.at(1, 4, 31) + crashed.at(1, 44, 26) + crashed.at(1, 73, 8),
              std::string(65, kWall));
    expect_walls(crashed, false);
    EXPECT_EQ(crashed.row(11), met.row(11));  // neither crashed head is drawn
    EXPECT_EQ(r.sound, (std::vector<SoundLogEntry>{kCrash2Tone, kCrash1Tone}));
    EXPECT_EQ(r.exit_code, 0);
}

// Four keys between two steps: which worm has crashed into its own trail, if any.
struct KeyCase {
    const char* name;
    const char* keys;  // a script line giving four key strings
    int crashed;       // 0, 1 or 2
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.name; }

class WormKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WormKeys, FourTurnsReverseTheWormIntoItsTrail) {
    const KeyCase& k = GetParam();
    const RunResult r = play("polls 3\n" + std::string(k.keys) + "\npolls 1\n");
    const Snapshot& s = r.final_screen;
    // Each key costs a pass without moving: the worms make their fourth step into columns
    // 24 and 56, drawn only when neither crashes.
    EXPECT_EQ(s.at(11, 21, 3), std::string(3, kHead1));
    EXPECT_EQ(cell(s, 11, 24), k.crashed == 0 ? kHead1 : ' ');
    EXPECT_EQ(cell(s, 11, 25), ' ');
    EXPECT_EQ(s.at(11, 57, 3), std::string(3, kHead2));
    EXPECT_EQ(cell(s, 11, 56), k.crashed == 0 ? kHead2 : ' ');
    EXPECT_EQ(cell(s, 11, 55), ' ');
    switch (k.crashed) {
    case 0:
        expect_walls(s);
        EXPECT_TRUE(r.sound.empty());
        break;
    case 1:
        EXPECT_EQ(s.at(1, 1, 3), " 1 ");
        EXPECT_EQ(s.at(1, 35, 9), " 1  :  0 ");
        EXPECT_EQ(r.sound, std::vector<SoundLogEntry>{kCrash1Tone});
        break;
    case 2:
        EXPECT_EQ(s.at(1, 70, 3), " 2 ");
        EXPECT_EQ(s.at(1, 35, 9), " 0  :  1 ");
        EXPECT_EQ(r.sound, std::vector<SoundLogEntry>{kCrash2Tone});
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WormKeys,
    ::testing::Values(KeyCase{"upper_z", "type ZZZZ", 1}, KeyCase{"upper_x", "type XXXX", 1},
                      KeyCase{"f9", "key f9 f9 f9 f9", 1}, KeyCase{"f10", "key f10 f10 f10 f10", 1},
                      KeyCase{"plus", "type ++++", 2}, KeyCase{"minus", "type ----", 2},
                      KeyCase{"lower_z", "type zzzz", 0}, KeyCase{"lower_x", "type xxxx", 0},
                      KeyCase{"other_keys", "key space enter left f1", 0},
                      KeyCase{"mixed_turns", "type ZX+-", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WormRound, ReversedRightAfterTheFirstStepPassesThroughTheUndrawnStartCell) {
    const RunResult r = play("polls 1\ntype ZZZZ\npolls 2\nsnap back\n");
    ASSERT_EQ(r.snaps.size(), 1u);
    const Snapshot& s = r.snaps[0].second;
    EXPECT_EQ(s.at(11, 19, 3), std::string(3, kHead1));
    EXPECT_EQ(cell(s, 11, 18), ' ');
    expect_walls(s);
    EXPECT_TRUE(r.sound.empty());
}

TEST(WormRound, DiagonalStepBetweenTrailCellsTouchingAtACornerIsAllowed) {
    // Worm 1: right to (11,22), up-right to (9,24), left to (9,22), down to (10,22), then
    // down-right into (11,23), between the trail cells (11,22) and (10,23).
    const RunResult r = play(
        "polls 2\ntype Z\npolls 2\ntype ZZZ\npolls 2\ntype ZZ\npolls 1\nsnap before\n"
        "type Z\npolls 2\nsnap after\n");
    ASSERT_EQ(r.snaps.size(), 2u);
    const Snapshot& before = r.snaps[0].second;
    EXPECT_EQ(cell(before, 11, 22), kHead1);
    EXPECT_EQ(cell(before, 10, 23), kHead1);
    EXPECT_EQ(cell(before, 10, 22), kHead1);
    EXPECT_EQ(cell(before, 11, 23), ' ');
    const Snapshot& after = r.snaps[1].second;
    EXPECT_EQ(cell(after, 11, 23), kHead1);
    EXPECT_EQ(cell(after, 12, 24), kHead1);
    expect_walls(after);
    EXPECT_TRUE(r.sound.empty());
}

TEST(WormRound, WormRunningIntoTheWallCrashes) {
    // Worm 1 turned up (two left turns) reaches row 2 after 9 steps and the wall on the 10th.
    const RunResult r = play("type ZZ\npolls 9\nsnap row2\npolls 1\n");
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(cell(r.snaps[0].second, 2, 20), kHead1);
    expect_walls(r.snaps[0].second);
    EXPECT_EQ(r.final_screen.at(1, 35, 9), " 1  :  0 ");
    EXPECT_EQ(r.sound, std::vector<SoundLogEntry>{kCrash1Tone});
}

TEST(WormRound, SpaceStartsTheNextRoundOnAClearedFieldAndPointsStay) {
    const RunResult r = play("polls 21\ntype a\nkey space\nsnap round2\npolls 21\n");
    ASSERT_EQ(r.snaps.size(), 1u);
    const Snapshot& s = r.snaps[0].second;
    expect_walls(s);
    for (int row = 2; row <= 22; ++row) EXPECT_EQ(s.at(row, 2, 78), std::string(78, ' '));
    EXPECT_EQ(r.final_screen.at(1, 35, 9), " 2  :  2 ");
}

struct EndCase {
    const char* name;
    const char* round;  // the script of one round, up to and including the crash
    const char* score;
    std::vector<SoundLogEntry> round_sound;
};

void PrintTo(const EndCase& e, std::ostream* os) { *os << e.name; }

class WormEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(WormEnd, ThirtyPointsPlayTheTuneAndEndWithoutAKeyWait) {
    const EndCase& e = GetParam();
    std::string script;
    for (int round = 1; round <= 30; ++round) {
        script += e.round;
        if (round < 30) script += "key space\n";
    }
    // Were there a wait after the 30th crash, this would start another round.
    script += "key space\npolls 5\n";
    const RunResult r = play(script);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.final_screen.at(1, 35, std::string_view(e.score).size()), e.score);
    std::vector<SoundLogEntry> want;
    for (int round = 1; round <= 30; ++round)
        want.insert(want.end(), e.round_sound.begin(), e.round_sound.end());
    want.insert(want.end(), kLosingTune.begin(), kLosingTune.end());
    EXPECT_EQ(r.sound, want);
}

INSTANTIATE_TEST_SUITE_P(
    End, WormEnd,
    ::testing::Values(EndCase{"both", "polls 21\n", " 30  :  30 ", {kCrash2Tone, kCrash1Tone}},
                      EndCase{
                          "worm1", "polls 3\ntype XXXX\npolls 1\n", " 30  :  0 ", {kCrash1Tone}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
