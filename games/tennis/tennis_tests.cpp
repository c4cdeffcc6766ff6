#include "tennis.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::testing::RunResult;
using console::testing::Snapshot;
using console::testing::SoundLogEntry;

constexpr console::ProgramInfo kInfo{"tennis", console::Variant::two};

// Variant 2 tones: a duration of t clock ticks lasts (t * 22, rounded) * 3 / 2 engine ticks.
const SoundLogEntry kWallTone = {17546, 24, 0};   // tone(68, 0.75)
const SoundLogEntry kSideTone = {20223, 16, 0};   // tone(59, 0.5)
const SoundLogEntry kCornerTone = {13257, 1, 0};  // tone(90, 1/15)

// The ball's flight as the rules give it, assuming every ball is returned: the passes of
// the game loop (counted from 0) in which it reaches the bat's line, and its height there.
// The bat never changes the flight, so this plans where the bat has to be.
struct Crossing {
    int pass;
    float y;
};

std::vector<Crossing> crossings(std::size_t count) {
    float x = 175, y = 90, dx = 5, dy = 5;
    int score = 0;
    std::vector<Crossing> found;
    for (int pass = 0; found.size() < count; ++pass) {
        const float px = x, py = y, slope = dy / dx;
        const bool left = dx <= 0 && px + dx - 3 <= 50;
        const bool right = dx > 0 && px + dx + 3 >= 300;
        const bool top = dy <= 0 && py + dy - 3 <= 20;
        const bool bottom = dy > 0 && py + dy + 3 >= 160;
        x = left ? 54 : right ? 296 : px + dx;
        y = top ? 24 : bottom ? 156 : py + dy;
        const bool side = left || right, wall = top || bottom;
        if (!side && !wall) continue;
        bool as_side = side && !wall, as_wall = wall && !side;
        if (side && wall) {
            as_side = std::fabs(x - px) < std::fabs(y - py);
            as_wall = std::fabs(y - py) < std::fabs(x - px);
        }
        if (as_wall) {
            x = (y - py) / slope + px;
            dy = -dy;
            continue;
        }
        if (as_side) {
            y = (x - px) * slope + py;
            if (dx <= 0) {
                found.push_back({pass, y});
                if (++score % 5 == 0) dx = dx - 5;
            }
        } else {
            dy = -dy;
        }
        dx = -dx;
    }
    return found;
}

// A key script: Space for the title, then what each pass of the game loop reads (a key or
// nothing), with snapshots taken at the reads of given passes.
class PassScript {
public:
    void key(int pass, std::string_view key) { m_keys[pass] = key; }
    void snap(int pass, const std::string& name) { m_snaps.insert({pass, name}); }
    // The script up to and including the read of pass `last`, then `after`.
    std::string text(int last, std::string_view after = {}) const {
        std::string script = "key space\n";
        int quiet = 0;
        auto flush = [&] {
            if (quiet > 0) script += "polls " + std::to_string(quiet) + "\n";
            quiet = 0;
        };
        for (int pass = 0; pass <= last; ++pass) {
            const auto [first, end] = m_snaps.equal_range(pass);
            if (first != end) flush();
            for (auto it = first; it != end; ++it) script += "snap " + it->second + "\n";
            if (const auto key = m_keys.find(pass); key != m_keys.end()) {
                flush();
                script += "type " + key->second + "\n";
            } else {
                ++quiet;
            }
        }
        flush();
        return script + std::string(after);
    }

private:
    std::map<int, std::string> m_keys;
    std::multimap<int, std::string> m_snaps;
};

constexpr float kBatStart = 160;

// Presses "u" or "d" in the passes after each crossing so that the bat stands with the next
// crossing in its middle part, or at the top given for that ball (1-based).
void plan_returns(PassScript& script, const std::vector<Crossing>& balls,
                  const std::map<int, float>& bat_tops = {}) {
    float bat = kBatStart;
    int first_free_pass = 0;
    for (std::size_t i = 0; i < balls.size(); ++i) {
        const Crossing& ball = balls[i];
        float target = bat;
        if (const auto given = bat_tops.find(static_cast<int>(i + 1)); given != bat_tops.end()) {
            target = given->second;
        } else {
            while (ball.y < target + 12) target -= 15;
            while (ball.y > target + 28) target += 15;
        }
        const int presses = static_cast<int>(std::lround(std::fabs(target - bat) / 15));
        ASSERT_LE(first_free_pass + presses - 1, ball.pass) << "ball " << i + 1;
        for (int p = 0; p < presses; ++p) script.key(first_free_pass + p, target < bat ? "u" : "d");
        bat = target;
        first_free_pass = ball.pass + 1;
    }
}

// The ball's centre from its colour-1 outline inside the court.
std::optional<console::Point> ball_centre(const Snapshot& s) {
    int min_x = 400, max_x = -1, min_y = 400, max_y = -1;
    for (int y = 21; y < 160; ++y) {
        for (int x = 51; x < 300; ++x) {
            if (s.pixel(x, y) != 1) continue;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    }
    if (max_x < 0) return std::nullopt;
    return console::Point{(min_x + max_x) / 2.0f, (min_y + max_y) / 2.0f};
}

const Snapshot& snap(const RunResult& r, std::string_view name) {
    for (const auto& [n, s] : r.snaps) {
        if (n == name) return s;
    }
    ADD_FAILURE() << "no snapshot " << name;
    static const Snapshot kNone;
    return kNone;
}

std::string score_text(int score) {
    return score < 10 ? " " + std::to_string(score) : std::to_string(score);
}

TEST(TennisFlight, ReferenceCrossingsMatchTheWorkedOutBalls) {
    // Worked by hand: the first ball meets the bat's line in pass 75 at height 123.
    const std::vector<Crossing> balls = crossings(5);
    EXPECT_EQ(balls[0].pass, 75);
    EXPECT_EQ(balls[0].y, 123);
    EXPECT_EQ(balls[1].y, 145);
    EXPECT_EQ(balls[4].y, 35);
}

TEST(TennisTitle, MagentaTitleWithFilledEllipseAndBanner) {
    const RunResult r = console::testing::run_scripted(kInfo, tennis::run, "snap title\ntype x\n");
    const Snapshot& s = snap(r, "title");
    EXPECT_EQ(s.mode, 1);
    // Aspect 1/6: 100 pixels wide and 17 high each side of the centre.
    for (auto [x, y] : {std::pair{160, 84}, {160, 116}, {61, 100}, {259, 100}, {100, 105}})
        EXPECT_EQ(s.pixel(x, y), 3) << x << "," << y;
    for (auto [x, y] : {std::pair{160, 82}, {160, 118}, {58, 100}, {262, 100}, {70, 90}})
        EXPECT_EQ(s.pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(s.at(12, 13, 15), "  D O S T E N  ");
    EXPECT_EQ(s.at(14, 17, 8), "presents");
}

TEST(TennisSetUp, CourtBatBelowItWordCreditsScoreAndBall) {
    PassScript script;
    script.snap(0, "court");
    const RunResult r = console::testing::run_scripted(kInfo, tennis::run, script.text(0));
    const Snapshot& s = snap(r, "court");
    for (int x = 50; x <= 300; x += 10) {
        EXPECT_EQ(s.pixel(x, 20), 3) << x;
        EXPECT_EQ(s.pixel(x, 160), 3) << x;
    }
    for (int y = 20; y <= 160; y += 10) EXPECT_EQ(s.pixel(300, y), 3) << y;
    // clang-format off
    for (int y = 21; y < 160; y += 10) EXPECT_EQ(s.pixel(50, y), 0) << y;  // the open side
    for (int y = 160; y < 200; ++y) EXPECT_EQ(s.pixel(50, y), 3) << y;      // the bat
    for (auto [x, y] : {std::pair{60, 162}, {90, 162}, {75, 182}, {95, 172}, {110, 182},
                        {115, 162}, {130, 182}, {135, 182}, {150, 162}, {155, 170}, {160, 182},
                        {175, 172}, {175, 162}})
        // clang-format on
        EXPECT_EQ(s.pixel(x, y), 2) << x << "," << y;
    // Colour 2 is the word's alone: nothing of it outside the word, (0, 0) included.
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.pixel(x, y) == 2) {
                ASSERT_TRUE(x >= 60 && x <= 175 && y >= 162 && y <= 182) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(s.at(22, 24, 12), "Copyright(C)");
    EXPECT_EQ(s.at(23, 26, 8), "  DOSTEN");
    EXPECT_EQ(s.at(1, 35, 4), "  0 ");
    const auto ball = ball_centre(s);
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball->x, 175);
    EXPECT_EQ(ball->y, 90);
}

// What the first pass's key does to the bat, seen in the second pass.
struct BatCase {
    const char* name;
    const char* key;  // nullptr: no key
    int at_150, at_165, at_180, at_199;
};

void PrintTo(const BatCase& b, std::ostream* os) { *os << b.name; }

class TennisBat : public ::testing::TestWithParam<BatCase> {};

TEST_P(TennisBat, KeyOfAPassMovesOrRedrawsTheBat) {
    const BatCase& b = GetParam();
    PassScript script;
    if (b.key) script.key(0, b.key);
    script.snap(1, "bat");
    const auto result = console::testing::run_scripted(kInfo, tennis::run, script.text(1));
    const Snapshot& s = snap(result, "bat");
    EXPECT_EQ(s.pixel(50, 150), b.at_150);
    EXPECT_EQ(s.pixel(50, 165), b.at_165);
    EXPECT_EQ(s.pixel(50, 180), b.at_180);
    EXPECT_EQ(s.pixel(50, 199), b.at_199);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TennisBat,
    ::testing::Values(BatCase{"none", nullptr, 0, 1, 1, 1}, BatCase{"blank", " ", 0, 3, 3, 3},
                      BatCase{"other", "x", 0, 1, 1, 1}, BatCase{"upper_u", "U", 0, 1, 1, 1},
                      BatCase{"up", "u", 1, 1, 1, 0}, BatCase{"down", "d", 0, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TennisMiss, NeverPressingUpMissesTheFirstBall) {
    PassScript script;
    script.snap(74, "last_pass");
    script.snap(75, "miss_pass");
    const RunResult r = console::testing::run_scripted(kInfo, tennis::run, script.text(75));
    const Snapshot& last = snap(r, "last_pass");
    ASSERT_TRUE(ball_centre(last));
    EXPECT_EQ(ball_centre(last)->x, 62);
    EXPECT_EQ(ball_centre(last)->y, 131);
    // The ball's last picture, at (57, 126), turns colour 3.
    const Snapshot& s = r.final_screen;
    for (auto [x, y] : {std::pair{54, 126}, {60, 126}, {57, 123}, {57, 129}})
        EXPECT_EQ(s.pixel(x, y), 3) << x << "," << y;
    EXPECT_FALSE(ball_centre(s));
    EXPECT_EQ(r.sound,
              (std::vector<SoundLogEntry>{kWallTone, kSideTone, kWallTone, kWallTone, kSideTone}));
    EXPECT_EQ(s.at(1, 36, 2), " 0");
}

TEST(TennisMiss, ResultsScreenOverlapsItsTexts) {
    PassScript script;
    const RunResult r =
        console::testing::run_scripted(kInfo, tennis::run, script.text(75, "type yes\n"));
    const Snapshot& s = r.final_screen;
    EXPECT_EQ(s.at(22, 17, 20), "outVery good beat!..");
    EXPECT_EQ(s.at(23, 20, 14), "Very bad!OSTEN");
    EXPECT_EQ(s.at(15, 10, 14), "YOU Result_ 0 ");
    EXPECT_EQ(s.at(16, 10, 25), "like to play again?? yes ");
}

// Answers to "like to play again?" after the first miss; the ball passed the bat's line at
// height 108, so the question comes 17 times (108 to 188) before a new game starts.
struct AgainCase {
    const char* name;
    std::vector<std::string> answers;
    bool ends;  // on the last answer
};

void PrintTo(const AgainCase& a, std::ostream* os) { *os << a.name; }

class TennisAgain : public ::testing::TestWithParam<AgainCase> {};

TEST_P(TennisAgain, OnlyNEndsTheProgram) {
    const AgainCase& a = GetParam();
    std::string after;
    for (std::size_t i = 0; i < a.answers.size(); ++i)
        after += "snap ask" + std::to_string(i + 1) + "\ntype " + a.answers[i] + "\\r\n";
    after += "snap after\n";
    const RunResult r =
        console::testing::run_scripted(kInfo, tennis::run, PassScript().text(75, after));
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.snaps.size(), a.answers.size() + (a.ends ? 0 : 1));
    for (std::size_t i = 0; i < a.answers.size(); ++i) {
        const Snapshot& s = r.snaps[i].second;
        EXPECT_EQ(s.at(22, 17, 20), "outVery good beat!..") << "question " << i + 1;
        EXPECT_EQ(s.at(16, 10, 21), "like to play again?? ") << "question " << i + 1;
    }
    if (a.ends) return;
    const Snapshot& next = r.snaps.back().second;
    EXPECT_EQ(next.at(22, 17, 20), "       Copyright(C) ");
    EXPECT_EQ(next.at(16, 10, 19), std::string(19, ' '));
    EXPECT_EQ(next.at(1, 36, 2), " 0");
    EXPECT_EQ(next.pixel(300, 90), 3);
    ASSERT_TRUE(ball_centre(next));
    EXPECT_EQ(ball_centre(next)->x, 175);
}

std::vector<std::string> answers(int yes_count, const std::string& last) {
    std::vector<std::string> all(static_cast<std::size_t>(yes_count), "y");
    all.push_back(last);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Answers, TennisAgain,
                         ::testing::Values(AgainCase{"n", {"n"}, true},
                                           AgainCase{"upper_n", {"N", "n"}, true},
                                           AgainCase{"no_then_n", {"no", "", " ", "n"}, true},
                                           AgainCase{"last_count_n", answers(16, "n"), true},
                                           AgainCase{"seventeen_others", answers(16, "y"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TennisReturns, EveryReturnScoresAndEveryFifthWidensTheSideStep) {
    const std::vector<Crossing> balls = crossings(12);
    PassScript script;
    plan_returns(script, balls);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        script.snap(balls[i].pass, "before" + std::to_string(i + 1));
        script.snap(balls[i].pass + 1, "after" + std::to_string(i + 1));
    }
    // Two passes after a return the ball has left the bat's line by one side step.
    for (int ball : {4, 5, 10}) {
        script.snap(balls[ball - 1].pass + 2, "step_a" + std::to_string(ball));
        script.snap(balls[ball - 1].pass + 3, "step_b" + std::to_string(ball));
    }
    const RunResult r =
        console::testing::run_scripted(kInfo, tennis::run, script.text(balls.back().pass + 1));
    for (int ball = 1; ball <= 12; ++ball) {
        const std::string n = std::to_string(ball);
        EXPECT_EQ(snap(r, "before" + n).at(1, 36, 2), score_text(ball - 1)) << "ball " << n;
        EXPECT_EQ(snap(r, "after" + n).at(1, 36, 2), score_text(ball)) << "ball " << n;
    }
    for (auto [ball, step] : {std::pair{4, 5.0f}, {5, 10.0f}, {10, 15.0f}}) {
        const std::string n = std::to_string(ball);
        const auto a = ball_centre(snap(r, "step_a" + n));
        const auto b = ball_centre(snap(r, "step_b" + n));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->x - a->x, step) << "after ball " << n;
        EXPECT_NEAR(std::fabs(b->y - a->y), 5, 0.5) << "after ball " << n;
    }
}

// Where the bat stands for one ball, against the height at which that ball meets its line.
struct EdgeCase {
    const char* name;
    int ball;  // 1-based; ball 2 meets the line at 145, ball 5 at 35
    float bat_top;
    bool returned;
};

void PrintTo(const EdgeCase& e, std::ostream* os) { *os << e.name; }

class TennisBatEnds : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TennisBatEnds, BothEndsOfTheBatReturnTheBall) {
    const EdgeCase& e = GetParam();
    const std::vector<Crossing> balls = crossings(static_cast<std::size_t>(e.ball));
    PassScript script;
    plan_returns(script, balls, {{e.ball, e.bat_top}});
    const int last = balls.back().pass;
    script.snap(last + 1, "after");
    const RunResult r = console::testing::run_scripted(kInfo, tennis::run, script.text(last + 1));
    const Snapshot& after = e.returned ? snap(r, "after") : r.final_screen;
    EXPECT_EQ(after.at(1, 36, 2), score_text(e.returned ? e.ball : e.ball - 1));
    EXPECT_EQ(after.at(15, 10, 11) == "YOU Result_", !e.returned);
}

INSTANTIATE_TEST_SUITE_P(Ends, TennisBatEnds,
                         ::testing::Values(EdgeCase{"top_end", 2, 145, true},
                                           EdgeCase{"below_top", 2, 130, true},
                                           EdgeCase{"top_end_missed", 2, 160, false},
                                           EdgeCase{"bottom_end", 5, -5, true},
                                           EdgeCase{"bottom_end_missed", 5, -20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TennisReturns, ScoreOfAHundredIsShownWithAPercentSign) {
    const std::vector<Crossing> balls = crossings(100);
    PassScript script;
    plan_returns(script, balls);
    script.snap(balls[98].pass + 1, "99");
    script.snap(balls[99].pass + 1, "100");
    const RunResult r =
        console::testing::run_scripted(kInfo, tennis::run, script.text(balls[99].pass + 1));
    EXPECT_EQ(snap(r, "99").at(1, 36, 4), "99  ");
    EXPECT_EQ(snap(r, "100").at(1, 36, 4), "%100");
}

// One pass of the ball from a corner position, on a console of its own.
struct CornerCase {
    const char* name;
    tennis::Rally start;
    bool in_play;
    float x, y, dx, dy, score;
    std::vector<SoundLogEntry> sound;
};

void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

tennis::Rally g_rally;
bool g_in_play = false;

void one_pass(console::Console& c) {
    c.set_screen_mode(1);
    g_in_play = tennis::move_ball(c, g_rally);
}

class TennisCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(TennisCorner, CornerBouncesOffTheNearerWall) {
    const CornerCase& k = GetParam();
    g_rally = k.start;
    const RunResult r = console::testing::run_scripted(kInfo, one_pass, "");
    EXPECT_EQ(g_in_play, k.in_play);
    EXPECT_EQ(g_rally.x, k.x);
    EXPECT_EQ(g_rally.y, k.y);
    EXPECT_EQ(g_rally.dx, k.dx);
    EXPECT_EQ(g_rally.dy, k.dy);
    EXPECT_EQ(g_rally.score, k.score);
    EXPECT_EQ(r.sound, k.sound);
}

tennis::Rally at(float x, float y, float dx, float dy, float bat_top) {
    tennis::Rally rally;
    rally.x = x, rally.y = y, rally.dx = dx, rally.dy = dy, rally.bat_top = bat_top;
    return rally;
}

INSTANTIATE_TEST_SUITE_P(
    Corners, TennisCorner,
    // clang-format off
    ::testing::Values(
        // Equal distances to the bat's line and the top wall: back the way it came, with
        // no bat check although the bat is far away.
        CornerCase{"left_equal", at(56, 26, -5, -5, 160), true, 54, 24, 5, 5, 0, {kCornerTone}},
        CornerCase{"right_equal", at(294, 154, 5, 5, 160), true, 296, 156, -5, -5, 0, {kCornerTone}},
        // Nearer the bat's line: a side bounce with its bat check.
        CornerCase{"left_side_missed", at(55, 27, -5, -5, 160), false, 54, 26, -5, -5, 0,
                   {kCornerTone, kSideTone}},
        CornerCase{"left_side_returned", at(55, 27, -5, -5, 0), true, 54, 26, 5, -5, 1,
                   {kCornerTone, kSideTone}},
        // Nearer the top wall: a wall bounce; the ball stays in play.
        CornerCase{"left_top", at(57, 25, -5, -5, 160), true, 56, 24, -5, 5, 0,
                   {kCornerTone, kWallTone}}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
