#include "rocket.h"

#include <console/keys.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>

namespace rocket {
namespace {

using console::Console;
using console::Point;
using namespace std::chrono_literals;

constexpr std::string_view kMakerBanner = "  D O S T E N  ";
constexpr std::string_view kMakerCredit = "(C) 1990 DOSTEN, INC.";
constexpr std::string_view kAuthorCredit = "DESIGN: DOSTEN TEAM";
static_assert(kMakerBanner.size() == 15);
static_assert(kMakerCredit.size() == 21 && kAuthorCredit.size() == 19);

// The world of a shot, in metres and seconds; single precision throughout, as the PC had it.
constexpr float kLaunchSpeed = 800;     // metres per second
constexpr float kGravity = 9.81f;       // metres per second squared
constexpr float kRocketStartTime = 40;  // seconds; also the shortest flight accepted
constexpr float kRocketSpeed = 900;     // metres per second of flight time
constexpr float kHitDistance = 10;      // metres
constexpr float kPi = 3.14159f;
constexpr float kHalfTurnDegrees = 180;
constexpr float kPointsPerFlight = 5000;
constexpr float kLongestFlightPixels = 400;
constexpr float kGroundRow = 250;  // pixel row of the ground; heights count up from it

constexpr float kHitScore = 50;
constexpr float kLostScore = 50;
constexpr float kFinaleScore = 500;
constexpr float kGameOverScore = -50;

// Mode 9 colours; the mode's own foreground is chosen by leaving the colour out.
constexpr float kBlack = 0;
constexpr float kCyan = 3;
constexpr float kRed = 4;
constexpr float kMagenta = 5;
constexpr float kTitleFill = 100;  // above mode 1's colours on purpose: the PC took it as 3

// The PC drew a flight's 5000 points as fast as it could; this pause per point makes a
// flight last a few seconds, as it did on a PC of the time.
constexpr std::chrono::microseconds kFlightStepPause = 1ms;
// Stands for the counted empty loop between two steps of the sliding titles.
constexpr std::chrono::milliseconds kSlideStepPause = 40ms;

constexpr std::string_view kDistancePrompt = "Disatantion to position starting rocket L=";
constexpr std::string_view kAnglePrompt = "Angel fly apparatus A=";
constexpr std::string_view kHitTune = "t255 a b c d a b c d g f d e4";

struct Tone {
    float frequency_hz;
    float duration_clock_ticks;
};
constexpr auto kLostTones = std::to_array<Tone>({{90, 2}, {80, 3}, {65, 3}});

struct Game {
    float score = 0;
    float distance = 0;  // metres as entered; pixels (rocket_x) once the shot starts
    float angle = 0;     // degrees as entered; radians once the shot starts
    float apparatus_x = 0;
    float apparatus_y = 0;
    float rocket_x = 0;
    float rocket_y = 0;
    float clock = 0;
    float flight_time = 0;
    float time_step = 0;
    float max_range = 0;
    float scale = 0;
};

enum class Outcome { won, lost };

// The longest flight, at 45 degrees, in metres; it spans 400 pixels of the picture.
float longest_flight() { return kLaunchSpeed * kLaunchSpeed / kGravity; }

float picture_scale() { return kLongestFlightPixels / longest_flight(); }

// Steps 3 to 5: both entries, asked again on a cleared screen while the flight would end
// before the rocket starts.
void read_shot(Console& c, Game& g) {
    for (;;) {
        c.clear_screen();
        c.locate(3, 16);
        g.distance = c.input_number(kDistancePrompt);
        c.locate(4, 16);
        g.angle = c.input_number(kAnglePrompt);
        g.angle = g.angle * kPi / kHalfTurnDegrees;
        g.apparatus_x = 0;
        g.apparatus_y = 0;
        g.clock = 0;
        g.flight_time = std::sin(g.angle) * 2 * kLaunchSpeed / kGravity;
        g.time_step = g.flight_time / kPointsPerFlight;
        // Written so that a flight time that is no number (an angle too large to turn into
        // radians) is refused as well.
        if (g.flight_time >= kRocketStartTime) return;
    }
}

void start_shot(Game& g) {
    g.max_range = longest_flight();
    g.scale = kLongestFlightPixels / g.max_range;
    g.distance = g.distance * g.scale;
    g.rocket_x = g.distance;
}

void draw_scene(Console& c) {
    c.draw_line({0, 0}, {0, 250});
    c.draw_line({0, 250}, {500, 250});
    c.fill_box({497, 250}, {400, 200});
    c.draw_box({500, 250}, {480, 232}, kRed);
    c.draw_box({480, 210}, {460, 225}, kRed);
    c.draw_box({455, 210}, {435, 225}, kRed);
    c.draw_box({430, 210}, {410, 225}, kRed);
    c.draw_line({510, 200}, {390, 200}, kCyan);
    c.draw_line({390, 200}, {450, 190}, kCyan);
    c.draw_line({510, 200}, {450, 190}, kCyan);
}

void place_apparatus(Game& g) {
    g.apparatus_x = std::cos(g.angle) * kLaunchSpeed * g.clock * g.scale;
    g.apparatus_y =
        (std::sin(g.angle) * kLaunchSpeed * g.clock - kGravity * g.clock * g.clock / 2) * g.scale;
}

void plot_apparatus(Console& c, const Game& g) {
    c.plot_point({g.apparatus_x, kGroundRow - g.apparatus_y});
}

// Step 8: the apparatus alone until the rocket starts.
void free_flight(Console& c, Game& g) {
    for (float counter = 0; counter <= kRocketStartTime; counter += g.time_step) {
        place_apparatus(g);
        g.clock = g.clock + g.time_step;
        plot_apparatus(c, g);
        c.pause(kFlightStepPause);
    }
}

// The rocket moves its advance straight towards the apparatus's current point; an advance
// beyond the gap takes it past that point by the difference.
void move_rocket(Game& g, float gap) {
    const float sine = (g.apparatus_y - g.rocket_y) / (gap * g.scale);
    const float cosine = (g.rocket_x - g.apparatus_x) / (gap * g.scale);
    const float advance = kRocketSpeed * g.time_step;
    g.rocket_x = (g.apparatus_x / g.scale + (gap - advance) * cosine) * g.scale;
    g.rocket_y = (g.apparatus_y / g.scale - (gap - advance) * sine) * g.scale;
}

// Step 9: the rocket chases the apparatus until it comes close enough or the flight ends.
Outcome chase(Console& c, Game& g) {
    for (float counter = kRocketStartTime; counter <= g.flight_time; counter += g.time_step) {
        const float dx = g.apparatus_x - g.rocket_x;
        const float dy = g.apparatus_y - g.rocket_y;
        const float gap = std::sqrt(dx * dx + dy * dy) / g.scale;
        if (gap < kHitDistance) return Outcome::won;
        move_rocket(g, gap);
        g.clock = g.clock + g.time_step;
        place_apparatus(g);
        plot_apparatus(c, g);
        c.plot_point({g.rocket_x, kGroundRow - g.rocket_y}, kCyan);
        c.pause(kFlightStepPause);
    }
    return Outcome::lost;
}

void show_score(Console& c, const Game& g) {
    c.fill_box({390, 265}, {510, 293});
    c.draw_box({393, 270}, {510, 293}, kRed);
    c.locate(21, 51);
    c.print_line("score");
    c.locate(21, 59);
    c.print_number(g.score);
    c.print_newline();
}

void lose_shot(Console& c, Game& g) {
    g.score = g.score - kLostScore;
    c.fill_box({390, 190}, {510, 250}, kBlack);
    show_score(c, g);
    c.locate(20, 21);
    c.print_line("Fucking Boy-STUPID!!!");
    for (const Tone& t : kLostTones) c.tone(t.frequency_hz, t.duration_clock_ticks);
    if (g.score == kGameOverScore) {
        c.clear_screen();
        c.locate(15, 29);
        c.print_line("Thank you for play!!!");
        c.end_program();
    }
}

void win_shot(Console& c, Game& g) {
    for (int r = 1; r <= 30; ++r) {
        c.draw_circle({g.apparatus_x, kGroundRow - g.apparatus_y}, static_cast<float>(r),
                      {.colour = kRed});
    }
    c.locate(20, 24);
    c.print_line("Good Shot!!!");
    g.score = g.score + kHitScore;
    show_score(c, g);
    c.play_tune(kHitTune);
    if (g.score == kFinaleScore) play_finale(c);
}

// Step 13: only a lower-case "y" or "n" answers; "n" ends the program.
void ask_repeat(Console& c) {
    c.locate(21, 24);
    c.print_line("Repeat(y/n)?");
    for (;;) {
        const std::string key = c.wait_key();
        if (key == "y") return;
        if (key == "n") c.end_program();
    }
}

}  // namespace

void run(Console& c) {
    play_title(c);
    c.set_screen_mode(9);
    c.clear_screen();
    Game game;
    for (;;) {
        read_shot(c, game);
        start_shot(game);
        c.set_screen_mode(9);  // already set: the two entry lines stay
        draw_scene(c);
        free_flight(c, game);
        if (chase(c, game) == Outcome::won) {
            win_shot(c, game);
        } else {
            lose_shot(c, game);
        }
        ask_repeat(c);
    }
}

// --- Title and finale --------------------------------------------------------------------

namespace {

constexpr std::string_view kSlidingTitle = "Z A R U D-2";
constexpr int kSlideSteps = 32;
constexpr int kSlideRow = 15;
constexpr int kSlideMirror = 69;  // the second copy starts at column 69 - i

struct Box {
    Point corner1;
    Point corner2;
};

// K A P R A in block capitals 50 pixels high with strokes 10 thick, each letter 40 wide in
// a slot of 50 from x = 50; then the dash and the numeral II.
constexpr auto kLogo = std::to_array<Box>({
    // K
    {{50, 100}, {60, 150}},
    {{60, 120}, {70, 130}},
    {{70, 110}, {80, 120}},
    {{80, 100}, {90, 110}},
    {{70, 130}, {80, 140}},
    {{80, 140}, {90, 150}},
    // A
    {{100, 100}, {110, 150}},
    {{130, 100}, {140, 150}},
    {{100, 100}, {140, 110}},
    {{100, 120}, {140, 130}},
    // P
    {{150, 100}, {160, 150}},
    {{150, 100}, {190, 110}},
    {{180, 100}, {190, 130}},
    {{150, 120}, {190, 130}},
    // R
    {{200, 100}, {210, 150}},
    {{200, 100}, {240, 110}},
    {{230, 100}, {240, 130}},
    {{200, 120}, {240, 130}},
    {{220, 130}, {230, 140}},
    {{230, 140}, {240, 150}},
    // A
    {{250, 100}, {260, 150}},
    {{280, 100}, {290, 150}},
    {{250, 100}, {290, 110}},
    {{250, 120}, {290, 130}},
    // the dash
    {{310, 120}, {360, 130}},
    // II
    {{370, 150}, {390, 100}},
    {{400, 150}, {420, 100}},
});

void show_maker(Console& c) {
    c.set_screen_mode(1);
    c.clear_screen();
    c.draw_circle({160, 100}, 100, {.colour = 3, .aspect = 1.0f / 6});
    c.flood_fill({160, 100}, kTitleFill, 3);
    c.locate(12, 13);
    c.print_line(kMakerBanner);
    c.locate(14, 17);
    c.print_line("presents");
    c.wait_key();
}

void slide_titles(Console& c) {
    const std::string blanks(kSlidingTitle.size(), ' ');
    for (int i = 1; i <= kSlideSteps; ++i) {
        const auto left = static_cast<float>(i);
        const auto right = static_cast<float>(kSlideMirror - i);
        c.locate(kSlideRow, left);
        c.print_line(kSlidingTitle);
        c.locate(kSlideRow, right);
        c.print_line(kSlidingTitle);
        c.pause(kSlideStepPause);
        c.locate(kSlideRow, left);
        c.print_line(blanks);
        c.locate(kSlideRow, right);
        c.print_line(blanks);
    }
}

void show_logo(Console& c) {
    for (const Box& b : kLogo) c.fill_box(b.corner1, b.corner2, kRed);
    c.locate(22, 15);
    c.print_line(kMakerCredit);
    c.locate(23, 16);
    c.print_line(kAuthorCredit);
    c.draw_box({430, 190}, {40, 90}, kMagenta);
    c.draw_line({550, 50}, {430, 190}, kMagenta);
    c.draw_line({550, 50}, {40, 90}, kMagenta);
    c.draw_line({550, 50}, {430, 90}, kMagenta);
}

// The single notes play with the music state's start values; the long tune sets its tempo.
void sound_logo(Console& c) {
    constexpr Tone kClick = {64, 1};
    for (std::string_view note : {"a", "b", "c", "d"}) {
        c.tone(kClick.frequency_hz, kClick.duration_clock_ticks);
        c.play_tune(note);
    }
    c.play_tune("t222 a b c d a b c d g f e d4");
    c.tone(64, 7);
}

}  // namespace

void play_title(Console& c) {
    show_maker(c);
    c.set_screen_mode(8);
    c.clear_screen();
    slide_titles(c);
    c.clear_screen();
    show_logo(c);
    sound_logo(c);
    c.wait_key();
}

namespace {

constexpr float kWebStart = -40;
constexpr float kWebEnd = 23.2f;
constexpr float kWebStep = 0.2f;
constexpr float kWebPhaseStep = 0.02f;
constexpr float kWebAmplitude = 80;
constexpr Point kWebCentre = {120, 100};

// A blank read at the end holds the picture until one more key; any other key string,
// or none, ends the program at once.
constexpr std::string_view kHoldKey = console::keys::space;

void draw_web(Console& c) {
    float p = picture_scale();
    for (float k = kWebStart; k <= kWebEnd; k = k + kWebStep) {
        const float r = std::sin(k + p) * kWebAmplitude * 0.8f;
        const Point point = {std::cos(k) * 1.3f * r + kWebCentre.x, std::sin(k) * r + kWebCentre.y};
        if (k == kWebStart) {
            c.plot_point(point);
        } else {
            c.draw_line(point);
        }
        p = p + kWebPhaseStep;
    }
}

}  // namespace

void play_finale(Console& c) {
    c.clear_screen();
    c.set_screen_mode(1);
    c.clear_screen();
    c.hide_key_line();
    draw_web(c);
    c.locate(4, 5);
    c.print_line("!!! P R E S E N T S !!!");
    if (c.read_key() == kHoldKey) c.wait_key();
    c.end_program();
}

}  // namespace rocket
