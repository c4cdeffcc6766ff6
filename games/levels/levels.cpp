#include "levels.h"

#include <console/keys.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace levels {
namespace {

using console::Console;
using console::Point;

constexpr std::string_view kMakerBanner = "  D O S T E N  ";
constexpr std::string_view kPresents = "presents";
constexpr std::string_view kCreditFirst = "(C) 1990";
constexpr std::string_view kCreditSecond = "DOSTEN INC.";
static_assert(kMakerBanner.size() == 15);
static_assert(kCreditFirst.size() == 8 && kCreditSecond.size() == 11);

constexpr std::string_view kLevelText = "LEVEL-";
constexpr std::string_view kGameOverText = "G A M E  O V E R";
constexpr std::string_view kThankYouText = "T H A N K   Y O U";
constexpr std::string_view kPlayAgainText = "Play again(y/n)?";

constexpr std::string_view kGameOverTune = "g f e d c b a";
constexpr std::string_view kWinTune = "t165 a b c d4 a b c d4 g e g e f4";

constexpr std::string_view kShotKey = console::keys::space;

constexpr float kFlatAspect = 5.0f / 30.0f;  // the title's ellipse and the targets

constexpr float kGunRow = 160;  // the gun's row and the ray's first row
constexpr float kGunLength = 22;
constexpr float kGunStep = 10;
constexpr float kGunStart = 160;
constexpr float kRayRise = 5;  // the ray leans this far right on its way to row 1
constexpr float kHitReach = 15;

constexpr float kTargetRadius = 5;
constexpr float kTargetWidth = 314;
constexpr float kTargetHeight = 146;
constexpr float kRingCount = 10;
constexpr int kRingLoopRounds = 100;
constexpr int kLevelLoopRounds = 16000;
constexpr float kLevelRingCount = 200;
constexpr float kLevelRingPitch = 64;  // tone of ring r: r + 64 Hz

constexpr int kStarCount = 300;
constexpr float kStarWidth = 319;
constexpr float kStarHeight = 160;

constexpr float kHitPoints = 5;
constexpr float kLevelBonus = 5;
constexpr float kPointsPerLevel = 150;
constexpr float kWinningScore = 980;
constexpr float kStartLives = 3;
constexpr float kShotsPerLife = 90;
constexpr float kStartTargetTime = 2000;
constexpr float kTargetTimeStep = 250;

enum class Primitive { line, box, fill };

struct Stroke {
    Primitive primitive;
    Point from;
    Point to;
    float colour;
};

constexpr float kFrameColour = 3;

// The playfield frame, the status strip with its bevelled panel in the right half, and
// the divider between the halves.
constexpr auto kPlayfield = std::to_array<Stroke>({
    {Primitive::box, {0, 0}, {319, 162}, kFrameColour},
    {Primitive::fill, {0, 162}, {319, 199}, 2},
    {Primitive::box, {160, 167}, {314, 194}, 0},
    {Primitive::line, {314, 194}, {319, 199}, 0},
    {Primitive::line, {319, 162}, {314, 167}, 0},
    {Primitive::line, {160, 167}, {155, 162}, 0},
    {Primitive::line, {155, 199}, {160, 194}, 0},
    {Primitive::line, {154, 162}, {154, 199}, 0},
});

// TUVAMEKS, rows 164 to 174: T U V A in colour 0 over x 2..29, M E K S in colour 1 over
// x 31..60, and under them two bars in the opposite colours.
constexpr auto kLogo = std::to_array<Stroke>({
    // T
    {Primitive::fill, {2, 164}, {8, 166}, 0},
    {Primitive::fill, {4, 167}, {6, 174}, 0},
    // U
    {Primitive::fill, {10, 164}, {11, 174}, 0},
    {Primitive::fill, {14, 164}, {15, 174}, 0},
    {Primitive::fill, {10, 172}, {15, 174}, 0},
    // V
    {Primitive::line, {17, 164}, {19, 174}, 0},
    {Primitive::line, {18, 164}, {20, 174}, 0},
    {Primitive::line, {21, 164}, {19, 174}, 0},
    {Primitive::line, {22, 164}, {20, 174}, 0},
    // A
    {Primitive::fill, {24, 164}, {29, 166}, 0},
    {Primitive::fill, {24, 167}, {25, 174}, 0},
    {Primitive::fill, {28, 167}, {29, 174}, 0},
    {Primitive::fill, {26, 169}, {27, 170}, 0},
    // M
    {Primitive::fill, {31, 164}, {32, 174}, 1},
    {Primitive::fill, {37, 164}, {38, 174}, 1},
    {Primitive::line, {33, 164}, {34, 169}, 1},
    {Primitive::line, {36, 164}, {35, 169}, 1},
    // E
    {Primitive::fill, {40, 164}, {42, 174}, 1},
    {Primitive::fill, {43, 164}, {45, 166}, 1},
    {Primitive::fill, {43, 168}, {44, 170}, 1},
    {Primitive::fill, {43, 172}, {45, 174}, 1},
    // K
    {Primitive::fill, {47, 164}, {49, 174}, 1},
    {Primitive::line, {50, 169}, {52, 164}, 1},
    {Primitive::line, {50, 168}, {51, 166}, 1},
    {Primitive::line, {50, 169}, {52, 174}, 1},
    {Primitive::line, {50, 170}, {51, 172}, 1},
    // S
    {Primitive::fill, {54, 164}, {60, 166}, 1},
    {Primitive::fill, {54, 167}, {56, 168}, 1},
    {Primitive::fill, {54, 169}, {60, 170}, 1},
    {Primitive::fill, {58, 171}, {60, 172}, 1},
    {Primitive::fill, {54, 172}, {60, 174}, 1},
    // the bars
    {Primitive::fill, {2, 176}, {31, 179}, 1},
    {Primitive::fill, {31, 176}, {60, 179}, 0},
});

constexpr auto kScoreWord = std::to_array<Stroke>({
    {Primitive::line, {165, 178}, {168, 181}, 0},
    {Primitive::line, {168, 181}, {165, 184}, 0},
    {Primitive::line, {165, 178}, {170, 167}, 0},
    {Primitive::line, {171, 169}, {171, 183}, 0},
    {Primitive::line, {171, 169}, {174, 172}, 0},
    {Primitive::line, {170, 184}, {174, 179}, 0},
    {Primitive::box, {176, 169}, {178, 182}, 0},
    {Primitive::line, {180, 169}, {180, 184}, 0},
    {Primitive::box, {180, 169}, {183, 175}, 0},
    {Primitive::line, {180, 175}, {183, 184}, 0},
    {Primitive::line, {185, 168}, {185, 184}, 0},
    {Primitive::line, {185, 168}, {188, 168}, 0},
    {Primitive::line, {185, 184}, {188, 184}, 0},
    {Primitive::line, {185, 177}, {188, 177}, 0},
});

constexpr auto kLifeWord = std::to_array<Stroke>({
    {Primitive::line, {230, 168}, {230, 189}, 0},
    {Primitive::line, {230, 189}, {234, 189}, 0},
    {Primitive::line, {236, 169}, {236, 189}, 0},
    {Primitive::line, {238, 169}, {238, 189}, 0},
    {Primitive::line, {238, 169}, {241, 169}, 0},
    {Primitive::line, {238, 177}, {241, 177}, 0},
    {Primitive::line, {243, 169}, {243, 190}, 0},
    {Primitive::line, {243, 169}, {247, 169}, 0},
    {Primitive::line, {243, 190}, {247, 190}, 0},
    {Primitive::line, {243, 177}, {247, 177}, 0},
});

struct TextPlace {
    float row;
    float column;
};
constexpr TextPlace kScorePlace = {23, 25};
constexpr TextPlace kLivesPlace = {23, 33};

struct Game {
    float score = 0;
    float lives = kStartLives;
    float level = 1;
    float level_points = 0;
    float target_time = kStartTargetTime;
};

// What lasts one level: the gun, the shots left, and the current target.
struct Field {
    float ammo = kShotsPerLife;
    float gun_x = kGunStart;
    float target_x = 0;
    float target_y = 0;
    float pass_count = 1;
};

enum class Ending { won, lost };

// The PC's empty counting loop, at the pace of kLoopRoundDuration a round.
void count_rounds(Console& c, int rounds) { c.pause(rounds * kLoopRoundDuration); }

void draw(Console& c, const Stroke& stroke) {
    switch (stroke.primitive) {
    case Primitive::line: c.draw_line(stroke.from, stroke.to, stroke.colour); break;
    case Primitive::box: c.draw_box(stroke.from, stroke.to, stroke.colour); break;
    case Primitive::fill: c.fill_box(stroke.from, stroke.to, stroke.colour); break;
    }
}

void draw_all(Console& c, std::span<const Stroke> strokes) {
    for (const Stroke& stroke : strokes) draw(c, stroke);
}

void show_number(Console& c, TextPlace place, float value) {
    c.locate(place.row, place.column);
    c.print_number(value);
}

void show_title(Console& c) {
    c.set_screen_mode(1);
    c.clear_screen();
    c.draw_circle({160, 100}, 100, {.colour = 3, .aspect = kFlatAspect});
    c.flood_fill({160, 100}, 2, 3);
    c.locate(12, 13);
    c.print_line(kMakerBanner);
    c.locate(14, 17);
    c.print_line(kPresents);
    c.wait_key();
}

void draw_stars(Console& c) {
    for (int i = 0; i < kStarCount; ++i) {
        const float x = kStarWidth * c.random_number();
        const float y = kStarHeight * c.random_number();
        c.plot_point({x, y}, 1);
    }
}

// The screen of a new level, the shots of a fresh life and the gun at its start place.
// The gun itself shows from the end of the first pass.
void start_level(Console& c, const Game& game, Field& field) {
    c.clear_screen();
    draw_all(c, kPlayfield);
    field.ammo = kShotsPerLife;
    draw_stars(c);
    draw_all(c, kLogo);
    c.locate(22, 9);
    c.print_line(kCreditFirst);
    c.locate(23, 9);
    c.print_line(kCreditSecond);
    draw_all(c, kScoreWord);
    show_number(c, kScorePlace, game.score);
    draw_all(c, kLifeWord);
    show_number(c, kLivesPlace, game.lives);
    field.gun_x = kGunStart;
}

void draw_target(Console& c, const Field& field, float colour) {
    const Point centre = {field.target_x, field.target_y};
    c.draw_circle(centre, kTargetRadius, {.colour = colour, .aspect = kFlatAspect});
    c.flood_fill(centre, colour, colour);
}

// The generator is seeded from the clock for every target.
void place_target(Console& c, Field& field) {
    c.seed_random(c.timer_seconds());
    field.target_x = kTargetWidth * c.random_number();
    field.target_y = kTargetHeight * c.random_number();
    draw_target(c, field, 1);
    field.pass_count = 1;
}

void draw_gun(Console& c, const Field& field, float colour) {
    c.draw_line({field.gun_x, kGunRow}, {field.gun_x + kGunLength, kGunRow}, colour);
}

// The ray flashes up and wipes whatever it crosses.
void fire(Console& c, Field& field) {
    const Point from = {field.gun_x, kGunRow};
    const Point to = {field.gun_x + kRayRise, 1};
    c.draw_line(from, to, 1);
    c.draw_line(from, to, 0);
    c.tone(93, 1);
    c.tone(67, 1);
    field.ammo = field.ammo - 1;
}

// Only x counts, and a gun exactly kHitReach away misses.
bool hits(const Field& field) {
    return field.target_x - kHitReach < field.gun_x && field.gun_x < field.target_x + kHitReach;
}

void draw_explosion_rings(Console& c, const Field& field, float colour) {
    for (float r = 1; r <= kRingCount; ++r) {
        count_rounds(c, kRingLoopRounds);
        c.draw_circle({field.target_x, field.target_y}, r, {.colour = colour});
    }
}

void score_hit(Console& c, Game& game, Field& field) {
    draw_explosion_rings(c, field, 1);
    game.level_points = game.level_points + kHitPoints;
    game.score = game.score + kHitPoints;
    show_number(c, kScorePlace, game.score);
    draw_explosion_rings(c, field, 0);
    c.tone(120, 2);
    c.tone(88, 1);
    c.tone(150, 2);
    c.draw_box({0, 0}, {319, 162}, kFrameColour);
    field.pass_count = game.target_time;
}

// One pass of the main loop: a key, the gun, a shot; the pass ends with its share of time.
void run_pass(Console& c, Game& game, Field& field) {
    const std::string k = c.read_key();
    field.pass_count = field.pass_count + 1;
    draw_gun(c, field, 0);
    if (k == console::keys::right) field.gun_x = field.gun_x + kGunStep;
    if (k == console::keys::left) field.gun_x = field.gun_x - kGunStep;
    if (k == kShotKey) {
        fire(c, field);
        if (hits(field)) score_hit(c, game, field);
    }
    if (k == console::keys::esc) c.end_program();
    draw_gun(c, field, 1);
    c.pause(kPassDuration);
}

// The target goes; at most one life goes with it, however far the ammo went below 0.
void end_target(Console& c, Game& game, Field& field) {
    draw_target(c, field, 0);
    if (field.ammo <= 0) {
        game.lives = game.lives - 1;
        field.ammo = kShotsPerLife;
        show_number(c, kLivesPlace, game.lives);
    }
}

// The bonus, the shorter targets, the growing ring that wipes the screen and the message.
// The ring's tones fill the sound queue, so the ring grows at the pace of the sound.
void change_level(Console& c, Game& game) {
    game.score = game.score + kLevelBonus;
    game.level_points = 0;
    game.target_time = game.target_time - kTargetTimeStep;
    for (float r = 1; r <= kLevelRingCount; ++r) {
        c.draw_circle({160, 100}, r, {.colour = 1});
        c.tone(r + kLevelRingPitch, 1);
        c.draw_circle({160, 100}, r, {.colour = 0});
    }
    game.level = game.level + 1;
    show_level_message(c, game.level);
}

// One game: levels until it is won or lost. The level test comes before the others, so
// a last life lost with the level's last target still leads into the next level.
Ending play(Console& c, Game& game) {
    Field field;
    for (;;) {
        start_level(c, game, field);
        for (;;) {
            place_target(c, field);
            do {
                run_pass(c, game, field);
            } while (field.pass_count != game.target_time);
            end_target(c, game, field);
            if (game.level_points == kPointsPerLevel) {
                change_level(c, game);
                break;
            }
            if (game.score >= kWinningScore) return Ending::won;
            if (game.lives == 0) return Ending::lost;
        }
    }
}

// The closing question: "n" ends the program, "y" returns for a new game; nothing else
// answers, not even the capitals.
void ask_play_again(Console& c) {
    c.clear_screen();
    c.locate(12, 13);
    c.print_line(kPlayAgainText);
    for (;;) {
        const std::string k = c.wait_key();
        if (k == "n") c.end_program();
        if (k == "y") return;
    }
}

}  // namespace

void show_level_message(Console& c, float level) {
    c.locate(12, 18);
    c.print_line(kLevelText);
    c.locate(12, 24);
    c.print_number(level);
    count_rounds(c, kLevelLoopRounds);
}

void show_game_over(Console& c) {
    c.clear_screen();
    c.locate(14, 15);
    c.print_line(kGameOverText);
    c.play_tune(kGameOverTune);
    c.tone(78, 2);
    c.tone(66, 3);
}

void show_win(Console& c) {
    c.clear_screen();
    c.draw_circle({160, 100}, 100, {.colour = 1});
    c.flood_fill({160, 100}, 2, 1);
    c.locate(12, 13);
    c.print_line(kThankYouText);
    c.play_tune(kWinTune);
}

void run(Console& c) {
    for (;;) {
        Game game;
        show_title(c);
        if (play(c, game) == Ending::won) {
            show_win(c);
        } else {
            show_game_over(c);
        }
        ask_play_again(c);
    }
}

}  // namespace levels
