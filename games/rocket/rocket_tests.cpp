#include "rocket.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::testing::RunResult;
using console::testing::Snapshot;
using console::testing::SoundLogEntry;

constexpr console::ProgramInfo kInfo{"rocket", console::Variant::two};

constexpr int kWhite = 15;  // mode 9's foreground
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;

constexpr std::string_view kTitleKeys = "key space\nkey space\n";
constexpr std::string_view kDistancePrompt = "Disatantion to position starting rocket L=? ";
constexpr std::string_view kAnglePrompt = "Angel fly apparatus A=? ";

std::string shot(std::string_view distance, std::string_view angle) {
    return "type " + std::string(distance) + "\\r\ntype " + std::string(angle) + "\\r\n";
}

RunResult run(const std::string& script) {
    return console::testing::run_scripted(kInfo, rocket::run, script);
}

const Snapshot& snap(const RunResult& r, std::string_view name) {
    for (const auto& [n, s] : r.snaps) {
        if (n == name) return s;
    }
    static const Snapshot kNone;
    ADD_FAILURE() << "no snapshot " << name;
    return kNone;
}

bool has_snap(const RunResult& r, std::string_view name) {
    for (const auto& [n, s] : r.snaps) {
        if (n == name) return true;
    }
    return false;
}

// --- The flight, worked out step by step in single precision ----------------------------

struct Pixel {
    int x;
    int y;
};

Pixel pixel_of(float x, float y) {
    return {static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y))};
}

struct Flight {
    std::vector<Pixel> free_points;   // the apparatus before the rocket starts
    std::vector<Pixel> chase_points;  // the apparatus during the chase
    std::vector<Pixel> rocket_points;
    bool hit = false;
    Pixel burst{};           // centre of the explosion
    float rocket_y_end = 0;  // where the rocket is left for the next shot
};

Flight fly(float distance, float degrees, float rocket_y) {
    Flight f;
    const float angle = degrees * 3.14159f / 180;
    const float flight_time = std::sin(angle) * 2 * 800 / 9.81f;
    const float step = flight_time / 5000;
    const float scale = 400 / (800.0f * 800.0f / 9.81f);
    float rocket_x = distance * scale;
    float x = 0;
    float y = 0;
    float t = 0;
    auto move = [&] {
        x = std::cos(angle) * 800 * t * scale;
        y = (std::sin(angle) * 800 * t - 9.81f * t * t / 2) * scale;
    };
    for (float n = 0; n <= 40; n += step) {
        move();
        t = t + step;
        f.free_points.push_back(pixel_of(x, 250 - y));
    }
    for (float n = 40; n <= flight_time; n += step) {
        const float gap =
            std::sqrt((x - rocket_x) * (x - rocket_x) + (y - rocket_y) * (y - rocket_y)) / scale;
        if (gap < 10) {
            f.hit = true;
            break;
        }
        const float sine = (y - rocket_y) / (gap * scale);
        const float cosine = (rocket_x - x) / (gap * scale);
        const float advance = 900 * step;
        rocket_x = (x / scale + (gap - advance) * cosine) * scale;
        rocket_y = (y / scale - (gap - advance) * sine) * scale;
        t = t + step;
        move();
        f.chase_points.push_back(pixel_of(x, 250 - y));
        f.rocket_points.push_back(pixel_of(rocket_x, 250 - rocket_y));
    }
    f.burst = pixel_of(x, 250 - y);
    f.rocket_y_end = rocket_y;
    return f;
}

void expect_colour_at(const Snapshot& s, const std::vector<Pixel>& points,
                      std::initializer_list<std::size_t> indices, int colour) {
    for (std::size_t i : indices) {
        ASSERT_LT(i, points.size());
        const Pixel p = points[i];
        EXPECT_EQ(s.pixel(p.x, p.y), colour) << "point " << i << " at " << p.x << "," << p.y;
    }
}

// --- Sounds by the PC's rules for this program --------------------------------------------

SoundLogEntry tone_entry(int frequency_hz, int clock_ticks) {
    return {1193182u / static_cast<unsigned>(frequency_hz),
            static_cast<unsigned>(clock_ticks * 22 * 3 / 2), 0};
}

// A quarter note of octave 4 at the given tempo, normal articulation.
SoundLogEntry note_entry(char note, int tempo) {
    constexpr std::string_view kNames = "cdefgab";
    constexpr std::array<int, 7> kOctave8Hz = {4186, 4699, 5274, 5588, 6272, 7040, 7902};
    const auto hz = static_cast<unsigned>(std::lround(kOctave8Hz[kNames.find(note)] / 4.0));
    const unsigned d = 96000u / static_cast<unsigned>(tempo * 4);
    const unsigned sound = d * 7 / 8;
    const unsigned silence = d / 8;
    return {1193180u / hz, sound + sound / 2, silence + silence / 2};
}

std::vector<SoundLogEntry> notes(std::string_view names, int tempo) {
    std::vector<SoundLogEntry> entries;
    for (char n : names) entries.push_back(note_entry(n, tempo));
    return entries;
}

std::vector<SoundLogEntry> title_sounds() {
    std::vector<SoundLogEntry> s;
    for (char n : std::string_view("abcd")) {
        s.push_back(tone_entry(64, 1));
        s.push_back(note_entry(n, 120));
    }
    for (const SoundLogEntry& e : notes("abcdabcdgfed", 222)) s.push_back(e);
    s.push_back(tone_entry(64, 7));
    return s;
}

const std::vector<SoundLogEntry> kHitTune = notes("abcdabcdgfde", 255);
const std::vector<SoundLogEntry> kLostTones = {tone_entry(90, 2), tone_entry(80, 3),
                                               tone_entry(65, 3)};

std::vector<SoundLogEntry> game_sounds(const RunResult& r) {
    const std::size_t title = title_sounds().size();
    if (r.sound.size() < title) return {};
    return {r.sound.begin() + static_cast<std::ptrdiff_t>(title), r.sound.end()};
}

std::vector<SoundLogEntry> joined(std::initializer_list<std::vector<SoundLogEntry>> parts) {
    std::vector<SoundLogEntry> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// --- The title -----------------------------------------------------------------------------

TEST(RocketTitle, MakerScreenIsAFilledEllipseWithTheBanner) {
    const RunResult r = run("snap maker\n");
    const Snapshot& s = snap(r, "maker");
    ASSERT_EQ(s.mode, 1);
    EXPECT_EQ(s.at(12, 13, 15), "  D O S T E N  ");
    EXPECT_EQ(s.at(14, 17, 8), "presents");
    // Radius 100 at aspect 1/6: 100 pixels to either side, 17 up and down, filled with 3.
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {60, 100}, {260, 100}, {160, 83}, {160, 117}, {100, 105}, {220, 95}}) {
        EXPECT_EQ(s.pixel(x, y), 3) << x << "," << y;
    }
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {58, 100}, {262, 100}, {160, 81}, {160, 119}, {0, 0}}) {
        EXPECT_EQ(s.pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_TRUE(r.sound.empty());
}

TEST(RocketTitle, LogoScreenAndItsSounds) {
    const RunResult r = run("key space\nsnap logo\n");
    const Snapshot& s = snap(r, "logo");
    ASSERT_EQ(s.mode, 8);
    EXPECT_EQ(s.row(15), std::string(80, ' '));  // both sliding titles are gone
    EXPECT_EQ(s.row(22).substr(14, 21).find_first_not_of(' '), 0u);
    EXPECT_EQ(s.row(22).find_last_not_of(' '), 34u);  // 21 characters from column 15
    EXPECT_EQ(s.row(23).substr(15, 19).find_first_not_of(' '), 0u);
    EXPECT_EQ(s.row(23).find_last_not_of(' '), 33u);  // 19 characters from column 16
    // The dash, the numeral II and the letters' band.
    // clang-format off
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {310, 120}, {360, 130}, {370, 100}, {390, 150}, {400, 100}, {420, 150}, {50, 100}, {55, 150}}) {
        // clang-format on
        EXPECT_EQ(s.pixel(x, y), kRed) << x << "," << y;
    }
    for (int x = 0; x < 640; ++x) {
        for (int y : {99, 151}) {
            ASSERT_NE(s.pixel(x, y), kRed) << x << "," << y;  // the logo keeps to its band
        }
    }
    // Every red pixel is the logo's: none outside the band of the letters, the dash and the
    // numeral, (0, 0) included.
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.pixel(x, y) == kRed) {
                ASSERT_TRUE(x >= 50 && x <= 420 && y >= 100 && y <= 150) << x << "," << y;
            }
        }
    }
    // The front face and the three edges to the vanishing point.
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {40, 140}, {430, 140}, {200, 90}, {200, 190}, {550, 50}, {490, 120}, {295, 70}}) {
        EXPECT_EQ(s.pixel(x, y), kMagenta) << x << "," << y;
    }
    EXPECT_EQ(r.sound, title_sounds());
}

// The two titles slide towards each other on row 15, a step each 40 ms from the maker
// screen's key at 0 s; seen on the console clock, since the slide reads no key. From the
// thirtieth step on the second copy covers the first where they overlap.
TEST(RocketTitle, TitlesSlideTowardsEachOtherOnRow15) {
    const RunResult r = run("snap step13 at 0.5\nsnap step31 at 1.21\nsnap after at 1.3\n" +
                            std::string(kTitleKeys));
    const std::string title = "Z A R U D-2";
    const Snapshot& step13 = snap(r, "step13");
    EXPECT_EQ(step13.mode, 8);
    EXPECT_EQ(step13.row(15), std::string(12, ' ') + title + std::string(56 - 24, ' ') + title +
                                  std::string(80 - 66, ' '));
    const Snapshot& step31 = snap(r, "step31");
    EXPECT_EQ(step31.row(15),
              std::string(30, ' ') + title.substr(0, 7) + title + std::string(80 - 48, ' '));
    const Snapshot& after = snap(r, "after");
    EXPECT_EQ(after.row(15), std::string(80, ' '));
}

// A key typed during the first screen's wait is not taken by the sliding titles; it ends the
// logo's wait once the sounds are queued.
TEST(RocketTitle, KeyTypedAheadEndsTheLogoWait) {
    const RunResult r = run("type ab\nsnap entry\n");
    const Snapshot& s = snap(r, "entry");
    EXPECT_EQ(s.mode, 9);
    EXPECT_EQ(s.at(3, 16, kDistancePrompt.size()), kDistancePrompt);
    EXPECT_EQ(r.sound, title_sounds());
}

// --- Entries ----------------------------------------------------------------------------------

void expect_asked_again(std::string_view angle) {
    SCOPED_TRACE(angle);
    const RunResult r = run(std::string(kTitleKeys) + shot("5000", angle) + "snap again\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const Snapshot& s = snap(r, "again");
    EXPECT_EQ(s.row(3), std::string(15, ' ') + std::string(kDistancePrompt) +
                            std::string(80 - 15 - kDistancePrompt.size(), ' '));
    EXPECT_EQ(s.row(4), std::string(80, ' '));
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {0, 100}, {0, 250}, {250, 250}, {450, 230}, {450, 190}}) {
        EXPECT_EQ(s.pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_TRUE(game_sounds(r).empty());
}

// Flights shorter than 40 s are asked again at once, with no message and no scene.
TEST(RocketEntry, ShortFlightsAreAskedAgain) {
    for (std::string_view angle : {"10", "0", "-30", "14", "166", "180", "370"})
        expect_asked_again(angle);
}

// The largest single turned into radians overflows, and its sine is no number: no flight.
TEST(RocketEntry, AngleBeyondRadiansIsAskedAgain) { expect_asked_again("3E+38"); }

// After a first hit, so that a lost shot does not end the game.
TEST(RocketEntry, AnglesFromFifteenDegreesFly) {
    for (std::string_view angle : {"15", "45", "90", "165"}) {
        SCOPED_TRACE(angle);
        const RunResult r = run(std::string(kTitleKeys) + shot("20000", "45") + "type y\n" +
                                shot("5000", angle) + "snap end\n");
        const Snapshot& s = snap(r, "end");
        EXPECT_EQ(s.at(4, 16, kAnglePrompt.size() + angle.size()),
                  std::string(kAnglePrompt) + std::string(angle));
        EXPECT_EQ(s.pixel(0, 120), kWhite);  // the border and the ground: the scene was drawn
        EXPECT_EQ(s.pixel(250, 250), kWhite);
    }
}

TEST(RocketEntry, TextForANumberIsRedoneInsideTheEntry) {
    const RunResult r =
        run(std::string(kTitleKeys) + "type abc\\r\n" + shot("20000", "45") + "snap hit\n");
    const Snapshot& s = snap(r, "hit");
    EXPECT_EQ(s.at(3, 16, kDistancePrompt.size() + 3), std::string(kDistancePrompt) + "abc");
    EXPECT_EQ(s.at(4, 1, 15), "Redo from start");
    EXPECT_EQ(s.at(4, 16, kAnglePrompt.size() + 2), std::string(kAnglePrompt) + "45");
    EXPECT_EQ(s.at(5, 1, kDistancePrompt.size() + 5), std::string(kDistancePrompt) + "20000");
    EXPECT_EQ(s.at(20, 24, 12), "Good Shot!!!");
}

// --- Shots ------------------------------------------------------------------------------------

void expect_scene(const Snapshot& s) {
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {0, 0}, {0, 120}, {250, 250}, {400, 201}, {497, 249}, {450, 230}}) {
        EXPECT_EQ(s.pixel(x, y), kWhite) << x << "," << y;
    }
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {500, 240}, {480, 232}, {470, 210}, {445, 225}, {410, 215}}) {
        EXPECT_EQ(s.pixel(x, y), kRed) << x << "," << y;
    }
    for (auto [x, y] : std::initializer_list<std::array<int, 2>>{
             {390, 200}, {510, 200}, {450, 190}, {420, 195}}) {
        EXPECT_EQ(s.pixel(x, y), kCyan) << x << "," << y;
    }
}

void expect_score(const Snapshot& s, std::string_view score_text) {
    EXPECT_EQ(s.at(21, 51, 5), "score");
    EXPECT_EQ(s.at(21, 59, score_text.size() + 1), std::string(score_text) + " ");
    EXPECT_EQ(s.pixel(390, 265), kWhite);
    EXPECT_EQ(s.pixel(510, 266), kWhite);
    EXPECT_EQ(s.pixel(393, 275), kRed);
    EXPECT_EQ(s.pixel(450, 270), kRed);
    EXPECT_EQ(s.at(21, 24, 12), "Repeat(y/n)?");
}

TEST(RocketShot, DistanceTwentyThousandAtFortyFiveIsAHit) {
    const RunResult r = run(std::string(kTitleKeys) + shot("20000", "45") + "snap hit\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const Snapshot& s = snap(r, "hit");
    ASSERT_EQ(s.mode, 9);
    EXPECT_EQ(s.at(3, 16, kDistancePrompt.size() + 5), std::string(kDistancePrompt) + "20000");
    EXPECT_EQ(s.at(4, 16, kAnglePrompt.size() + 2), std::string(kAnglePrompt) + "45");
    expect_scene(s);
    EXPECT_EQ(s.at(20, 24, 12), "Good Shot!!!");
    expect_score(s, " 50");

    const Flight f = fly(20000, 45, 0);
    ASSERT_TRUE(f.hit);
    EXPECT_EQ(f.rocket_points.front().x, 123);  // the rocket starts at 122.6 on the ground
    expect_colour_at(s, f.free_points, {1, 400, 900, 1300, f.free_points.size() - 1}, kWhite);
    expect_colour_at(s, f.chase_points, {0, 150, 300}, kWhite);
    expect_colour_at(s, f.rocket_points, {0, 1, 200, 600, 1000}, kCyan);
    // The outermost ring of the explosion, 30 pixels to either side of the apparatus.
    EXPECT_EQ(s.pixel(f.burst.x + 30, f.burst.y), kRed);
    EXPECT_EQ(s.pixel(f.burst.x - 30, f.burst.y), kRed);
    EXPECT_EQ(s.pixel(f.burst.x + 32, f.burst.y), 0);

    EXPECT_EQ(game_sounds(r), kHitTune);
}

TEST(RocketShot, LostFirstShotEndsTheGame) {
    const RunResult r = run(std::string(kTitleKeys) + shot("0", "15") + "snap never\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_FALSE(has_snap(r, "never"));  // the game ended without another key read
    const Snapshot& s = r.final_screen;
    EXPECT_EQ(s.mode, 9);
    for (int row = 1; row <= 25; ++row) {
        const std::string want =
            row == 15 ? std::string(28, ' ') + "Thank you for play!!!" + std::string(31, ' ')
                      : std::string(80, ' ');
        EXPECT_EQ(s.row(row), want) << "row " << row;
    }
    EXPECT_EQ(s.pixel(0, 250), 0);
    EXPECT_EQ(s.pixel(450, 230), 0);
    EXPECT_FALSE(fly(0, 15, 0).hit);
    EXPECT_EQ(game_sounds(r), kLostTones);
}

// A loss after a win leaves the score at 0: the house is wiped out and the game goes on.
// The second shot starts the rocket at the height where the first one left it.
TEST(RocketShot, LossAfterAHitWipesTheHouseAndKeepsTheRocketHeight) {
    const RunResult r = run(std::string(kTitleKeys) + shot("20000", "45") + "type y\n" +
                            shot("0", "15") + "snap lost\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const Snapshot& s = snap(r, "lost");
    EXPECT_EQ(s.at(20, 21, 21), "Fucking Boy-STUPID!!!");
    expect_score(s, " 0");
    EXPECT_EQ(s.at(3, 16, kDistancePrompt.size() + 1), std::string(kDistancePrompt) + "0");
    for (int x = 390; x <= 510; ++x) {
        for (int y = 190; y <= 250; ++y) ASSERT_EQ(s.pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(s.pixel(389, 250), kWhite);  // the rest of the ground stays
    EXPECT_EQ(s.pixel(0, 150), kWhite);

    const Flight first = fly(20000, 45, 0);
    const Flight second = fly(0, 15, first.rocket_y_end);
    ASSERT_GT(first.rocket_y_end, 90);
    ASSERT_FALSE(second.hit);
    expect_colour_at(s, second.rocket_points, {0, 100, second.rocket_points.size() - 1}, kCyan);
    expect_colour_at(s, second.free_points, {1000, 3000, second.free_points.size() - 1}, kWhite);
    expect_colour_at(s, second.chase_points, {0, second.chase_points.size() - 1}, kWhite);
    // Had the rocket started on the ground, its track would run along it.
    const Flight from_ground = fly(0, 15, 0);
    EXPECT_NE(s.pixel(from_ground.rocket_points.back().x, from_ground.rocket_points.back().y),
              kCyan);

    EXPECT_EQ(game_sounds(r), joined({kHitTune, kLostTones}));
}

// --- The repeat question ---------------------------------------------------------------------

TEST(RocketRepeat, OnlyLowerCaseAnswersCount) {
    for (std::string_view keys :
         {"type Y", "type N", "type x", "key enter", "key space", "key up", "key f1", "key esc"}) {
        SCOPED_TRACE(keys);
        const RunResult r = run(std::string(kTitleKeys) + shot("20000", "45") + std::string(keys) +
                                "\nsnap asked\ntype n\nsnap never\n");
        ASSERT_EQ(r.exit_code, 0) << r.error_output;
        const Snapshot& s = snap(r, "asked");
        EXPECT_EQ(s.at(20, 24, 12), "Good Shot!!!");
        EXPECT_EQ(s.at(21, 24, 12), "Repeat(y/n)?");
        EXPECT_EQ(s.text, r.final_screen.text);  // "n" ends without a message
        EXPECT_FALSE(has_snap(r, "never"));
    }
}

TEST(RocketRepeat, LowerCaseYStartsANewShotWithTheScoreKept) {
    const RunResult r = run(std::string(kTitleKeys) + shot("20000", "45") + "type y\nsnap next\n" +
                            shot("20000", "45") + "snap second\n");
    const Snapshot& next = snap(r, "next");
    EXPECT_EQ(next.row(3), std::string(15, ' ') + std::string(kDistancePrompt) +
                               std::string(80 - 15 - kDistancePrompt.size(), ' '));
    EXPECT_EQ(next.row(20), std::string(80, ' '));
    EXPECT_EQ(next.pixel(450, 190), 0);
    expect_score(snap(r, "second"), " 100");
    EXPECT_EQ(game_sounds(r), joined({kHitTune, kHitTune}));
}

// --- The finale ------------------------------------------------------------------------------

std::string ten_hits() {
    std::string script(kTitleKeys);
    for (int i = 0; i < 10; ++i) {
        if (i > 0) script += "type y\n";
        script += shot("20000", "45");
    }
    return script;
}

std::vector<Pixel> web_points() {
    std::vector<Pixel> points;
    float p = 400 / (800.0f * 800.0f / 9.81f);
    for (float k = -40; k <= 23.2f; k = k + 0.2f) {
        const float r = std::sin(k + p) * 80 * 0.8f;
        points.push_back(pixel_of(std::cos(k) * 1.3f * r + 120, std::sin(k) * r + 100));
        p = p + 0.02f;
    }
    return points;
}

TEST(RocketFinale, TenHitsDrawTheWeb) {
    const RunResult r = run(ten_hits());
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const Snapshot& s = r.final_screen;
    ASSERT_EQ(s.mode, 1);
    for (int row = 1; row <= 25; ++row) {
        const std::string want = row == 4
                                     ? "    !!! P R E S E N T S !!!" + std::string(40 - 27, ' ')
                                     : std::string(40, ' ');
        EXPECT_EQ(s.row(row), want) << "row " << row;
    }
    const std::vector<Pixel> web = web_points();
    ASSERT_EQ(web.size(), 316u);
    for (const Pixel& p : web) ASSERT_EQ(s.pixel(p.x, p.y), 3) << p.x << "," << p.y;
    // Nothing outside the web's ellipse but the text on row 4 (pixel rows 24 to 31).
    int lit = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (s.pixel(x, y) == 0 || (y >= 24 && y <= 31)) continue;
            ++lit;
            ASSERT_LE(std::abs(x - 120), 84) << x << "," << y;
            ASSERT_LE(std::abs(y - 100), 65) << x << "," << y;
        }
    }
    EXPECT_GT(lit, 3000);  // lines join the points, not single dots

    std::vector<SoundLogEntry> hits;
    for (int i = 0; i < 10; ++i) hits = joined({hits, kHitTune});
    EXPECT_EQ(game_sounds(r), hits);
}

// The closing read takes one key string: a blank holds the picture for one more key, any
// other key ends the program at once.
TEST(RocketFinale, ClosingKeyRead) {
    struct Case {
        std::string_view keys;
        bool held;
    };
    for (const Case& c : {Case{"type \\x20", true}, Case{"type x", false}, Case{"key enter", false},
                          Case{"type \\x20\\x20", false}}) {
        SCOPED_TRACE(c.keys);
        const RunResult r = run(ten_hits() + std::string(c.keys) + "\nsnap held\n");
        ASSERT_EQ(r.exit_code, 0) << r.error_output;
        EXPECT_EQ(has_snap(r, "held"), c.held);
        EXPECT_EQ(r.final_screen.at(4, 5, 23), "!!! P R E S E N T S !!!");
    }
}

}  // namespace
