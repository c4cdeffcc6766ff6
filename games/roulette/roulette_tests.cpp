/*
 * Plays the game through scripted keys and compares screen snapshots and the sound log with values
 * worked out here. The game takes 200 random values for the stars and then one for each turn's
 * spin, and ReferenceRandom repeats that sequence, so a test must draw or skip the stars before it
 * asks for a chamber. With the chambers known, play() builds a script that passes the title,
 * answers the hole questions and takes snapshots at set points. The expect helpers then read
 * pixels and text out of those snapshots.
 */
#include "roulette.h"

#include <console/cp866.h>
#include <console/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using console::testing::RunResult;
using console::testing::Snapshot;
using console::testing::SoundLogEntry;

constexpr console::ProgramInfo kInfo{"roulette", console::Variant::one};

// The texts as CP866 bytes, spelt out; 'p' is the Latin letter.
const std::string kPlayerBytes = "\x88\xa3p\xae\xaa-";    // Игpок-
// The bytes are compared as they stand on screen. A hex escape swallows every hex digit after it,
// so a digit or a letter from a to f right behind one would change the byte; p and the punctuation
// end it.
const std::string kPleaseBytes = "\xafp\xae\xe8\xe3...";  // пpошу...
const std::string kPromptBytes = "\x8d\xae\xac\xa5p \xae\xe2\xa2\xa5p\xe1\xe2\xa8\xef(1-6)";
const std::string kHoleBytes = "\xae\xe2\xa2\xa5p\xe1\xe2\xa8\xa5:";    // отвеpстие:
const std::string kDrumBytes = "\x82 \xa1\xa0p\xa0\xa1\xa0\xad\xa5";    // В баpабане
const std::string kLuckyBytes = "\x82\xa0\xac \xa2\xa5\xa7\xf1\xe2..";  // Вам везёт..
const std::string kBangBytes =
    "\x81\x80-\x81\x80\x95!  \x82\xeb \x87\x80\x91\x92\x90\x85\x8b\x88\x8b\x88\x91\x9c!";
const std::string kDiedBytes =
    "...\xaf\xae\xa3\xa8\xa1 \xaf\xa5p\xa2\xeb\xac!";  // ...погиб пеpвым!
const std::string kTitleBytes =
    "\x90 \x93 \x91 \x91 \x8a \x80 \x9f---\x90 \x93 \x8b \x85 \x92 \x8a \x80";
const std::string kLabel1Bytes = "\x88\x83\x90\x8e\x8a-1";  // ИГРОК-1
const std::string kLabel2Bytes = "\x88\x83\x90\x8e\x8a-2";

// Each entry begins with the PC timer's 1193180 Hz divided by the tone's frequency, cut to a whole
// number, then the length at 32 per unit. tone(88, 2) gives 13558 and 64.
const std::vector<SoundLogEntry> kSurvival = {{13558, 64, 0}, {11931, 96, 0}, {5965, 160, 0}};
const std::vector<SoundLogEntry> kShot = {
    {1325, 96, 0}, {2386, 128, 0}, {3977, 96, 0}, {5965, 64, 0}, {12175, 96, 0}};

// The farewell tunes at tempo 180 in octave 4: a quarter note is 776 / 4 = 194 ticks.
std::vector<SoundLogEntry> tune_entries(std::string_view notes) {
    // Divisors for octave 0. Each octave up halves them, so the shift by 4 reaches octave 4: g is
    // 12052 >> 4 = 753.
    const std::map<char, unsigned> octave0 = {{'c', 18078}, {'d', 16070}, {'e', 14463},
                                              {'f', 13559}, {'g', 12052}, {'a', 10847},
                                              {'b', 9642}};
    std::vector<SoundLogEntry> entries;
    // The last two numbers share out the 194 ticks of a quarter note, 170 + 24. at() throws on a
    // character outside the map, so the notes are passed without spaces or the tempo.
    for (char n : notes) entries.push_back({octave0.at(n) >> 4, 170, 24});
    return entries;
}
const std::vector<SoundLogEntry> kTune1 = tune_entries("geccddabc");
const std::vector<SoundLogEntry> kTune2 = tune_entries("geffbbcadgfe");

// The PC's generator from its start state, as the game never seeds it.
class ReferenceRandom {
public:
    float next() {
        // Relies on 32-bit unsigned wraparound. The first step turns 0xFFFFFFFF into 4160191484,
        // which comes out as about 0.9686.
        m_state = m_state * 134775813u + 1u;
        return static_cast<float>(m_state >> 1) / 2147483648.0f;
    }
    // Moves past values the game has used for something else, such as the 200 behind one scene's
    // stars.
    void skip(int count) {
        for (int i = 0; i < count; ++i) next();
    }
    int chamber() { return 1 + static_cast<int>(std::floor(6 * next())); }

private:
    std::uint32_t m_state = 0xFFFFFFFFu;
};

using Star = std::pair<int, int>;

// Takes the generator by reference and leaves it 200 values further on, so the next chamber()
// matches the spin that follows the scene. The set merges stars that land on the same pixel.
std::set<Star> stars_from(ReferenceRandom& random) {
    std::set<Star> stars;
    for (int i = 0; i < 100; ++i) {
        // x must be drawn before y, as in the game. The first value, about 0.9686, puts the first
        // star at x = 319 * 0.9686, rounded to 309.
        const float x = 319 * random.next();
        const float y = 88 * random.next();
        stars.insert({static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y))});
    }
    return stars;
}

// The two filled boxes that the scene paints after the stars, edges included. Stars under them are
// hidden, so these pixels are left out of the comparison.
bool in_figure_backgrounds(int x, int y) {
    return (x >= 5 && x <= 54 && y >= 5 && y <= 98) || (x >= 265 && x <= 316 && y >= 5 && y <= 89);
}

// Above the band, outside the two figures, magenta pixels are exactly the stars.
void expect_stars(const Snapshot& s, const std::set<Star>& stars) {
    int checked = 0;
    for (int y = 0; y <= 88; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (in_figure_backgrounds(x, y)) continue;
            const bool star = stars.count({x, y}) != 0;
            checked += star;
            EXPECT_EQ(s.pixel(x, y) == 2, star) << "at " << x << "," << y;
        }
    }
    // Guards against a nearly empty comparison, since stars behind the figures are not counted.
    EXPECT_GT(checked, 50);
}

struct Side {
    int free_x, free_y;  // inside the figure's background, touched by no part of the figure
    std::vector<Star> bars;
};
// Indexed by player minus 1. The bars are points on the cross: one on the upright, one on the
// crossbar and both ends of the slant.
const Side kSides[2] = {
    {45, 10, {{30, 40}, {10, 25}, {14, 66}, {49, 55}}},
    {270, 10, {{289, 40}, {300, 25}, {274, 66}, {309, 55}}},
};

void expect_cross(const Snapshot& s, int player) {
    const Side& side = kSides[player - 1];
    // The cross is drawn on a box of colour 7, which shows as 3 because the display keeps the two
    // low bits. A figure still whole has 0 at this point.
    EXPECT_EQ(s.pixel(side.free_x, side.free_y), 3);
    for (auto [x, y] : side.bars) EXPECT_EQ(s.pixel(x, y), 0) << "bar at " << x << "," << y;
}

void expect_whole_figures(const Snapshot& s) {
    for (const Side& side : kSides) EXPECT_EQ(s.pixel(side.free_x, side.free_y), 0);
    EXPECT_EQ(s.pixel(35, 50), 1);   // head 1
    EXPECT_EQ(s.pixel(315, 50), 3);  // head 2
    // The band is drawn in colour 5, whose two low bits give 1.
    EXPECT_EQ(s.pixel(160, 95), 1);  // the band
}

// The added space is the one printed after a number. Single-digit holes, and -1 with its sign, all
// come to 13 characters, so a new choice fully covers the previous one.
std::string hole_text(int hole) {
    return kHoleBytes + console::number_text(static_cast<float>(hole)) + " ";
}

std::vector<SoundLogEntry> concat(std::initializer_list<std::vector<SoundLogEntry>> parts) {
    std::vector<SoundLogEntry> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Runs one game from the title: the entries of the turns in order, "snap scene" at the
// first entry and "snap end" at the end screen, then the given end-screen lines.
RunResult play(const std::vector<std::string>& entries, std::string_view after = "key esc\n") {
    // The space key leaves the title, which waits for a key before the scene is drawn. The doubled
    // backslash puts \r into the script as text, for the script to read as Enter.
    std::string script = "key space\nsnap scene\n";
    for (const std::string& e : entries) script += "type " + e + "\\r\n";
    script += "snap end\n";
    script += after;
    return console::testing::run_scripted(kInfo, roulette::run, script);
}

struct FirstChambers {
    int first;
    int second;
};

FirstChambers first_chambers() {
    ReferenceRandom random;
    random.skip(200);
    // Player 1's spin is the 201st value and player 2's the 202nd, provided player 1 answers with
    // a hole in range and survives.
    const int first = random.chamber();
    return {first, random.chamber()};
}

class RouletteLoss : public ::testing::TestWithParam<int> {};

TEST_P(RouletteLoss, CrossOverTheLoserAndItsTune) {
    const int loser = GetParam();
    const auto [first, second] = first_chambers();
    // To bring player 2 to the shot, player 1 must name a valid hole that misses. first % 6 + 1 is
    // the next chamber round the drum: 3 gives 4, and 6 wraps to 1.
    const std::vector<std::string> entries =
        loser == 1
            ? std::vector<std::string>{std::to_string(first)}
            : std::vector<std::string>{std::to_string(first % 6 + 1), std::to_string(second)};
    const RunResult run = play(entries, "key esc\nsnap after_esc\n");
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    // The snapshot asked for after Esc must be absent; a third one would mean the game was still
    // running.
    ASSERT_EQ(run.snaps.size(), 2u) << "Esc ends the program at the end screen";
    const Snapshot& end = run.snaps[1].second;
    ASSERT_EQ(end.mode, 1);

    expect_cross(end, loser);
    // Picks the survivor's side: loser 1 gives index 1, loser 2 gives index 0.
    const Side& other = kSides[2 - loser];
    EXPECT_EQ(end.pixel(other.free_x, other.free_y), 0);

    EXPECT_EQ(end.at(22, 10, kBangBytes.size()), kBangBytes);
    EXPECT_EQ(end.at(23, 10, 25), kPlayerBytes + " " + std::to_string(loser) + " " + kDiedBytes);
    EXPECT_EQ(end.at(17, 15, 15), console::utf8_to_cp866("ESC-выход в DOS"));
    EXPECT_EQ(end.at(19, 12, 21), console::utf8_to_cp866("нажмите любую клавишу"));
    EXPECT_EQ(end.at(18, 11, 17), kPlayerBytes + " " + std::to_string(loser) + " " + kPleaseBytes);
    // This pixel lies in text row 18, which the box was painted over, while the check above still
    // expects at() to return the text printed there.
    EXPECT_EQ(end.pixel(100, 140), 2);  // the box over the prompt lines
    EXPECT_EQ(end.pixel(68, 180), 3);   // the message frame
    if (loser == 1) {
        EXPECT_EQ(end.at(3, 8, 13), hole_text(first));
        EXPECT_EQ(end.at(2, 8, 10), kDrumBytes);
        EXPECT_EQ(run.sound, concat({kShot, kTune1}));
    } else {
        // Player 1's hole and player 2's drum text share row 3. The first fills columns 8 to 20
        // and the second starts at 22, so both stay readable.
        EXPECT_EQ(end.at(3, 8, 13), hole_text(first % 6 + 1));
        EXPECT_EQ(end.at(4, 22, 13), hole_text(second));
        EXPECT_EQ(end.at(3, 22, 10), kDrumBytes);
        EXPECT_EQ(run.sound, concat({kSurvival, kShot, kTune2}));
    }
}

INSTANTIATE_TEST_SUITE_P(Players, RouletteLoss, ::testing::Values(1, 2));

TEST(Roulette, FirstSceneIsTheSameEveryRun) {
    ReferenceRandom random;
    const std::set<Star> stars = stars_from(random);
    // stars_from() has already used up the scene's 200 values, so this chamber is player 1's.
    const RunResult run = play({std::to_string(random.chamber())});
    ASSERT_GE(run.snaps.size(), 1u);
    const Snapshot& scene = run.snaps[0].second;
    ASSERT_EQ(scene.mode, 1);
    expect_stars(scene, stars);
    expect_whole_figures(scene);
    EXPECT_EQ(scene.at(15, 8, kTitleBytes.size()), kTitleBytes);
    EXPECT_EQ(scene.at(13, 3, 7), kLabel1Bytes);
    EXPECT_EQ(scene.at(13, 32, 7), kLabel2Bytes);
    EXPECT_EQ(scene.at(18, 11, 17), kPlayerBytes + " 1 " + kPleaseBytes);
    EXPECT_EQ(scene.at(20, 11, 22), kPromptBytes + "? ");
    EXPECT_EQ(scene.pixel(20 + 15, 50), 1);  // head 1 in cyan
    EXPECT_EQ(scene.pixel(40, 62), 2);       // revolver 1, colour 6
    EXPECT_EQ(scene.pixel(273, 185), 3);     // the frame, colour 7
    // The chamber from the generator's 201st value hit player 1.
    EXPECT_EQ(run.snaps.back().second.at(23, 10, 9), kPlayerBytes + " 1 ");
}

// A number outside 1 to 6 is shown and asked again on the same drum.
TEST(Roulette, OutOfRangeAskedAgainWithoutANewSpin) {
    ReferenceRandom random;
    random.skip(200);
    // The drum takes one value per turn, however many holes are refused, so this chamber must
    // still hit after 0, 7 and -1.
    const int first = random.chamber();
    ASSERT_NE(random.chamber(), first) << "a new spin would have moved the bullet";
    const RunResult run = console::testing::run_scripted(
        kInfo, roulette::run,
        "key space\ntype 0\\r\nsnap zero\ntype 7\\r\nsnap seven\ntype -1\\r\nsnap minus\n"
        "type " +
            std::to_string(first) + "\\r\nsnap end\nkey esc\n");
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    ASSERT_EQ(run.snaps.size(), 4u);
    const std::pair<std::string, int> shown[] = {{"zero", 0}, {"seven", 7}, {"minus", -1}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [name, hole] = shown[i];
        const Snapshot& s = run.snaps[i].second;
        SCOPED_TRACE(name);
        EXPECT_EQ(run.snaps[i].first, name);
        EXPECT_EQ(s.at(3, 8, 13), hole_text(hole));
        EXPECT_EQ(s.at(2, 8, 10), kDrumBytes);
        EXPECT_EQ(s.at(20, 11, 22), kPromptBytes + "? ");
        EXPECT_EQ(s.at(18, 11, 17), kPlayerBytes + " 1 " + kPleaseBytes);
        // A refused hole goes straight back to the question, so the survival line stays blank.
        EXPECT_EQ(s.at(22, 11, kLuckyBytes.size()), std::string(kLuckyBytes.size(), ' '));
    }
    EXPECT_EQ(run.snaps[3].second.at(23, 10, 9), kPlayerBytes + " 1 ");
    EXPECT_EQ(run.sound, concat({kShot, kTune1}));
}

TEST(Roulette, FractionInRangeAlwaysSurvives) {
    // Four rounds of two turns; the script ends at the ninth question.
    const RunResult run = play(std::vector<std::string>(8, "2.5"), "");
    ASSERT_EQ(run.snaps.size(), 2u);
    std::vector<SoundLogEntry> want;
    for (int turn = 0; turn < 8; ++turn)
        want.insert(want.end(), kSurvival.begin(), kSurvival.end());
    EXPECT_EQ(run.sound, want);
    const Snapshot& last = run.snaps[1].second;
    EXPECT_EQ(last.at(22, 11, kLuckyBytes.size()), kLuckyBytes);
    EXPECT_EQ(last.at(2, 8, 10), kDrumBytes);
    EXPECT_EQ(last.at(3, 22, 10), kDrumBytes);
    EXPECT_EQ(last.at(18, 11, 17), kPlayerBytes + " 1 " + kPleaseBytes);
    expect_whole_figures(last);
}

TEST(Roulette, AnotherKeyStartsANewSceneWithPlayerOne) {
    ReferenceRandom random;
    random.skip(200);
    const int first = random.chamber();
    // The first game used 201 values, 200 for stars and one for the fatal spin. The generator is
    // not restarted, so the second scene's stars begin at the 202nd.
    const std::set<Star> second_stars = stars_from(random);
    const RunResult run = play({std::to_string(first)}, "type x\nsnap again\n");
    ASSERT_EQ(run.snaps.size(), 3u);
    expect_cross(run.snaps[1].second, 1);
    const Snapshot& again = run.snaps[2].second;
    expect_stars(again, second_stars);
    expect_whole_figures(again);
    EXPECT_EQ(again.at(18, 11, 17), kPlayerBytes + " 1 " + kPleaseBytes);
    // The old death line must be gone, because drawing a new scene clears the screen first.
    EXPECT_EQ(again.at(23, 10, 9), std::string(9, ' '));
    EXPECT_EQ(again.at(15, 8, kTitleBytes.size()), kTitleBytes);
}

TEST(Roulette, TitleEllipseFilledMagenta) {
    const RunResult run = console::testing::run_scripted(kInfo, roulette::run, "snap title\n");
    ASSERT_EQ(run.snaps.size(), 1u);
    const Snapshot& title = run.snaps[0].second;
    ASSERT_EQ(title.mode, 1);
    // The ellipse has radius 100 and aspect 1/6, so it reaches 100 pixels sideways and about 17 up
    // and down. Its outline is colour 3, and fill colour 50 keeps the low bits 2.
    EXPECT_EQ(title.pixel(160, 100), 2);
    EXPECT_EQ(title.pixel(70, 100), 2);
    EXPECT_EQ(title.pixel(60, 100), 3);
    EXPECT_EQ(title.pixel(260, 100), 3);
    EXPECT_EQ(title.pixel(160, 100 - 17), 3);
    EXPECT_EQ(title.pixel(50, 100), 0);
    EXPECT_EQ(title.pixel(160, 80), 0);
    EXPECT_EQ(title.at(14, 17, 7), "present");
    EXPECT_NE(title.at(12, 13, 15), std::string(15, ' '));
    EXPECT_TRUE(run.sound.empty());
}

}  // namespace
