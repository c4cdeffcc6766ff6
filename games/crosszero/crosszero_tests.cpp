#include "crosszero.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::testing::RunResult;
using console::testing::Snapshot;
using console::testing::SoundLogEntry;

constexpr console::ProgramInfo kInfo{"crosszero", console::Variant::one};

// Entries queued by the two title tunes; the game's own sounds follow them.
constexpr std::size_t kTitleSoundCount = 22 + 21;

// Note 8 (G of octave 0) and note 9 (G sharp) at the lengths the game's strings leave.
constexpr SoundLogEntry kLineSound{11418, 255, 36};      // quarter note at tempo 120
constexpr SoundLogEntry kNote8AtL5T121{12052, 203, 28};  // 1155 / 5 = 231 ticks
constexpr SoundLogEntry kNote8Quarter{12052, 255, 36};   // 1165 / 4 = 291 ticks

const std::vector<SoundLogEntry> kWinSounds = {kLineSound, kNote8AtL5T121, kNote8Quarter};
const std::vector<SoundLogEntry> kDrawSounds(5, kNote8Quarter);

struct CellCentre {
    int x;
    int y;
};
// clang-format off
constexpr std::array<CellCentre, 9> kCentres = {{
    {160, 18}, {245, 18}, {325, 18},
    {160, 52}, {245, 52}, {325, 52},
    {160, 83}, {245, 83}, {325, 83},
}};
// clang-format on

bool all_set(const Snapshot& s, CellCentre c, std::initializer_list<std::array<int, 2>> offsets) {
    for (auto [dx, dy] : offsets) {
        if (s.pixel(c.x + dx, c.y + dy) != 1) return false;
    }
    return true;
}

// The ends of both ellipses' axes (x radius 19 and 20, y radius 13 and 14), and an empty
// centre.
bool has_zero(const Snapshot& s, CellCentre c) {
    return all_set(s, c,
                   {{19, 0}, {-19, 0}, {20, 0}, {-20, 0}, {0, 13}, {0, -13}, {0, 14}, {0, -14}}) &&
           s.pixel(c.x, c.y) == 0;
}

// The ends of the four strokes and the centre where the diagonals cross.
bool has_cross(const Snapshot& s, CellCentre c) {
    // clang-format off
    return all_set(s, c, {{-10, -15}, {10, 15}, {-9, -15}, {11, 15}, {-10, 15}, {10, -15},
                          {-9, 15}, {11, -15}, {0, 0}});
    // clang-format on
}

// Points that either figure sets and that lie on blank character cells of the board.
bool is_empty(const Snapshot& s, CellCentre c) {
    for (int dx : {0, 19, -19, 20, -20}) {
        if (s.pixel(c.x + dx, c.y) != 0) return false;
    }
    return true;
}

// '0' zero, 'X' cross, '*' a cross drawn over a zero, ' ' no figure.
void expect_board(const Snapshot& s, std::string_view board) {
    for (std::size_t i = 0; i < kCentres.size(); ++i) {
        const CellCentre c = kCentres[i];
        SCOPED_TRACE("cell " + std::to_string(i + 1));
        // clang-format off
        switch (board[i]) {
        case '0': EXPECT_TRUE(has_zero(s, c)); EXPECT_FALSE(has_cross(s, c)); break;
        case 'X': EXPECT_TRUE(has_cross(s, c)); EXPECT_TRUE(s.pixel(c.x + 19, c.y) == 0); break;
        case '*': EXPECT_TRUE(has_cross(s, c)); EXPECT_EQ(s.pixel(c.x + 19, c.y), 1); break;
        default: EXPECT_TRUE(is_empty(s, c)); break;
        }
        // clang-format on
    }
}

void expect_board_text(const Snapshot& s) {
    const std::string edge(31, '~');
    const std::string sides = "|         |         |         |";
    const std::array<std::string, 13> rows = {edge, "|1        |2        |3        |", sides, sides,
                                              edge, "|4        |5        |6        |", sides, sides,
                                              edge, "|7        |8        |9        |", sides, sides,
                                              edge};
    for (int r = 1; r <= 13; ++r)
        EXPECT_EQ(s.at(r, 16, 31), rows[static_cast<std::size_t>(r - 1)]) << "row " << r;
}

std::string script_for(const std::vector<std::string_view>& entries) {
    std::string script = "key space\nsnap board\n";
    for (std::string_view e : entries) script += "type " + std::string(e) + "\\r\n";
    script += "snap end\nkey space\n";
    return script;
}

std::vector<SoundLogEntry> game_sounds(const RunResult& run) {
    if (run.sound.size() < kTitleSoundCount) return {};
    return {run.sound.begin() + static_cast<std::ptrdiff_t>(kTitleSoundCount), run.sound.end()};
}

enum class Result { zero_wins, cross_wins, draw };

struct GameCase {
    std::string_view name;
    std::vector<std::string_view> entries;
    Result result;
    std::string_view board;  // cells 1..9 as expect_board reads them
    friend void PrintTo(const GameCase& game, std::ostream* os) { *os << game.name; }
};

// clang-format off
const std::vector<GameCase> kGames = {
    {"zero wins the top row", {"1", "4", "2", "5", "3"}, Result::zero_wins, "000XX    "},
    {"cross wins the right column", {"1", "3", "2", "6", "5", "9"}, Result::cross_wins,
     "00X 0X  X"},
    {"cross wins through a cell taken from zero", {"5", "1", "3", "5", "2", "9"},
     Result::cross_wins, "X00 *   X"},
    {"ninth entry wins", {"1", "3", "2", "4", "5", "7", "6", "8", "9"}, Result::zero_wins,
     "00XX00XX0"},
    {"two lines at once", {"2", "5", "3", "9", "4", "6", "7", "8", "1"}, Result::zero_wins,
     "0000XX0XX"},
    {"nine entries with a repeated cell", {"5", "1", "9", "9", "3", "7", "4", "6", "8"},
     Result::draw, "X 000XX0*"},
};
// clang-format on

class CrosszeroGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(CrosszeroGame, EndsWithTextsFiguresAndSounds) {
    const GameCase& game = GetParam();
    const RunResult run =
        console::testing::run_scripted(kInfo, crosszero::run, script_for(game.entries));
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    ASSERT_EQ(run.snaps.size(), 2u);
    const Snapshot& end = run.snaps[1].second;
    ASSERT_EQ(end.mode, 2);
    expect_board_text(end);
    expect_board(end, game.board);

    // The last entry of each side stays on its input row.
    const std::string last_zero(game.entries[(game.entries.size() - 1) / 2 * 2]);
    EXPECT_EQ(end.at(2, 1, 2 + last_zero.size()), "? " + last_zero);
    const std::string last_cross(game.entries[game.entries.size() / 2 * 2 - 1]);
    EXPECT_EQ(end.at(21, 1, 2 + last_cross.size()), "? " + last_cross);

    switch (game.result) {
    case Result::zero_wins:
        EXPECT_EQ(end.at(1, 2, 11), "* YOU WIN *");
        EXPECT_EQ(end.at(20, 2, 8), " 2 cross");
        break;
    case Result::cross_wins:
        EXPECT_EQ(end.at(20, 2, 11), "* YOU WIN *");
        EXPECT_EQ(end.at(1, 3, 7), " 1 zero");
        break;
    case Result::draw:
        EXPECT_EQ(end.at(16, 27, 18), "* ** * DRAW * ** *");
        EXPECT_EQ(end.at(1, 3, 7), " 1 zero");
        EXPECT_EQ(end.at(20, 2, 8), " 2 cross");
        break;
    }
    if (game.result != Result::draw) {
        EXPECT_EQ(end.at(16, 27, 18).find("DRAW"), std::string::npos);
    }
    EXPECT_EQ(end.at(15, 25, 21), "PRESS ANY KEY TO EXIT");
    EXPECT_EQ(game_sounds(run), game.result == Result::draw ? kDrawSounds : kWinSounds);
}

INSTANTIATE_TEST_SUITE_P(Games, CrosszeroGame, ::testing::ValuesIn(kGames), [](const auto& info) {
    std::string name(info.param.name);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

// An entry that is not a cell number ends the game at once, on the first move.
TEST(Crosszero, EntryNotACellNumberDrawsAtOnce) {
    for (std::string_view entry : {"0", "10", "-1", "2.5", "abc"}) {
        SCOPED_TRACE(entry);
        const RunResult run =
            console::testing::run_scripted(kInfo, crosszero::run, script_for({entry}));
        ASSERT_EQ(run.exit_code, 0) << run.error_output;
        ASSERT_EQ(run.snaps.size(), 2u);
        const Snapshot& end = run.snaps[1].second;
        expect_board(end, "         ");
        EXPECT_EQ(end.at(2, 1, 2 + entry.size()), "? " + std::string(entry));
        EXPECT_EQ(end.at(16, 27, 18), "* ** * DRAW * ** *");
        EXPECT_EQ(end.at(15, 25, 21), "PRESS ANY KEY TO EXIT");
        EXPECT_EQ(end.at(1, 3, 7), " 1 zero");
        EXPECT_EQ(game_sounds(run), kDrawSounds);
    }
}

TEST(Crosszero, BoardAndOrderBeforeTheFirstEntry) {
    const RunResult run = console::testing::run_scripted(kInfo, crosszero::run, script_for({"0"}));
    ASSERT_EQ(run.snaps.size(), 2u);
    const Snapshot& board = run.snaps[0].second;
    ASSERT_EQ(board.mode, 2);
    expect_board_text(board);
    expect_board(board, "         ");
    EXPECT_EQ(board.at(1, 3, 7), " 1 zero");
    EXPECT_EQ(board.at(20, 2, 8), " 2 cross");
    EXPECT_EQ(board.at(2, 1, 2), "? ");
}

TEST(Crosszero, CreditsFrameWaitsForAKey) {
    const RunResult run =
        console::testing::run_scripted(kInfo, crosszero::run, "snap credits\nkey f1\nsnap board\n");
    ASSERT_EQ(run.snaps.size(), 2u);
    const Snapshot& credits = run.snaps[0].second;
    ASSERT_EQ(credits.mode, 2);
    const std::string edge(49, '*');
    const std::string side = "*" + std::string(47, ' ') + "*";
    EXPECT_EQ(credits.at(16, 12, 49), edge);
    for (int r : {17, 18, 20, 21}) EXPECT_EQ(credits.at(r, 12, 49), side) << "row " << r;
    EXPECT_EQ(credits.at(19, 12, 49),
              "*" + std::string(16, ' ') + "CROSS & ZERO" + std::string(19, ' ') + "*");
    EXPECT_EQ(credits.at(22, 12, 49), edge);
    EXPECT_NE(credits.at(10, 12, 34), std::string(34, ' '));
    EXPECT_NE(credits.at(12, 12, 34), std::string(34, ' '));
    EXPECT_EQ(credits.at(23, 12, 28), "PRESS ANY KEY TO CONTINUE...");
    // An extended key leaves the credits too: the board follows.
    expect_board_text(run.snaps[1].second);
}

TEST(Crosszero, TitleTunesPlayBeforeTheCredits) {
    const RunResult run = console::testing::run_scripted(kInfo, crosszero::run, "");
    ASSERT_EQ(run.sound.size(), kTitleSoundCount);
    constexpr SoundLogEntry kNote48Eighth{9642 >> 3, 127, 18};    // B of octave 3, 1165 / 8
    constexpr SoundLogEntry kNote41Quarter{14463 >> 3, 255, 36};  // E of octave 3
    EXPECT_EQ(run.sound.front(), kNote48Eighth);
    EXPECT_EQ(run.sound[22], kNote48Eighth);  // tune B starts afresh with t120 l8
    EXPECT_EQ(run.sound.back(), kNote41Quarter);
}

void title_then_key(console::Console& c) {
    crosszero::show_title(c);
    c.wait_key();
}

TEST(Crosszero, TitlePlanetAndRingsOpenAtTheTop) {
    const RunResult run = console::testing::run_scripted(kInfo, title_then_key, "snap title\n");
    ASSERT_EQ(run.snaps.size(), 1u);
    const Snapshot& title = run.snaps[0].second;
    ASSERT_EQ(title.mode, 1);
    // The planet: radius 80 across, 80 * 5/6 up and down.
    EXPECT_EQ(title.pixel(160 + 80, 100), 3);
    EXPECT_EQ(title.pixel(160 - 79, 100), 3);
    EXPECT_EQ(title.pixel(160, 100 - 67), 3);
    EXPECT_EQ(title.pixel(160, 100), 0);
    // Each ring passes its bottom and both sides and leaves its top open.
    for (int radius = 101; radius <= 126; radius += 5) {
        SCOPED_TRACE(radius);
        const int y_radius = static_cast<int>(std::nearbyint(radius * 0.3f));
        EXPECT_EQ(title.pixel(160, 93 + y_radius), 3);
        EXPECT_EQ(title.pixel(160 - radius, 93), 3);
        EXPECT_EQ(title.pixel(160 + radius, 93), 3);
        EXPECT_EQ(title.pixel(160, 93 - y_radius), 0);
    }
    EXPECT_NE(title.at(12, 16, 11), std::string(11, ' '));
}

// The whole program shows that title while its tunes play, without a key read to take it
// at: a snapshot on the console clock, early and late in the tunes, sees the same picture.
TEST(Crosszero, TheProgramShowsTheTitleWhileItsTunesPlay) {
    const RunResult alone = console::testing::run_scripted(kInfo, title_then_key, "snap title\n");
    ASSERT_EQ(alone.snaps.size(), 1u);
    const RunResult run = console::testing::run_scripted(
        kInfo, crosszero::run, "snap early at 0.5\nsnap late at 5\nsnap credits\n");
    ASSERT_EQ(run.snaps.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(run.snaps[i].first);
        EXPECT_EQ(run.snaps[i].second.mode, 1);
        EXPECT_EQ(run.snaps[i].second.pixels, alone.snaps[0].second.pixels);
        EXPECT_EQ(run.snaps[i].second.text, alone.snaps[0].second.text);
    }
    EXPECT_NE(run.snaps[2].second.pixels, alone.snaps[0].second.pixels) << "the credits follow";
}

}  // namespace
