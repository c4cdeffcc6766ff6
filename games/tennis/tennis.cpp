#include "tennis.h"

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>

namespace tennis {
namespace {

using console::Console;
using console::Point;
using namespace std::chrono_literals;

constexpr std::string_view kMakerBanner = "  D O S T E N  ";
constexpr std::string_view kCreditFirst = "Copyright(C)";
constexpr std::string_view kCreditSecond = "  DOSTEN";
static_assert(kMakerBanner.size() == 15);
static_assert(kCreditFirst.size() == 12 && kCreditSecond.size() == 8);

constexpr float kCourtLeft = 50;
constexpr float kCourtRight = 300;
constexpr float kCourtTop = 20;
constexpr float kCourtBottom = 160;
constexpr float kBatLength = 40;
constexpr float kBatStartTop = 160;
constexpr float kBatMove = 15;
constexpr float kBallRadius = 3;
constexpr float kStartStep = 5;
constexpr float kSpeedUpEvery = 5;
constexpr float kSpeedUp = 5;

// Mode 1 colours: 0 the background, then palette 0's green, red and brown.
constexpr float kBackground = 0;
constexpr float kBallColour = 1;
constexpr float kLetterColour = 2;
constexpr float kForeground = 3;
constexpr float kBlack = 0;
constexpr float kBlue = 1;
constexpr float kMagenta = 5;
constexpr float kPalette0 = 0;

constexpr float kWallToneHz = 68;
constexpr float kWallToneTicks = 0.75f;
constexpr float kSideToneHz = 59;
constexpr float kSideToneTicks = 0.5f;
constexpr float kCornerToneHz = 90;
constexpr float kCornerToneTicks = 1.0f / 15;

constexpr std::string_view kScoreFormat = "##";
constexpr std::string_view kBlank = " ";
constexpr std::string_view kBatDown = "d";
constexpr std::string_view kBatUp = "u";
constexpr std::string_view kEndAnswer = "n";

// The results screen is asked again for every count from the ball's height past the bat up
// to this, in steps of kResultsCountStep.
constexpr float kResultsCountEnd = 190;
constexpr float kResultsCountStep = 5;

// The PC ran the game loop as fast as it could; this pause per pass gives the ball a
// playable speed.
constexpr std::chrono::milliseconds kPassPause = 30ms;

struct Stroke {
    Point from;
    Point to;
};

// The word TENNIS under the court.
constexpr auto kTennisStrokes = std::to_array<Stroke>({
    {{60, 162}, {90, 162}},
    {{75, 162}, {75, 182}},  // T
    {{95, 162}, {110, 162}},
    {{95, 182}, {95, 162}},
    {{95, 182}, {110, 182}},
    {{95, 172}, {110, 172}},  // E
    {{115, 162}, {115, 182}},
    {{130, 162}, {130, 182}},
    {{130, 182}, {115, 162}},  // N
    {{135, 162}, {135, 182}},
    {{150, 182}, {150, 162}},
    {{135, 162}, {150, 182}},  // N
    {{155, 162}, {155, 182}},  // I
    {{160, 182}, {175, 172}},
    {{175, 172}, {160, 172}},
    {{175, 162}, {160, 172}},  // S
});

// The texts of the results screen, written in this order; later ones overlap earlier ones.
struct PlacedText {
    float row;
    float column;
    std::string_view text;
};

constexpr auto kResultTexts = std::to_array<PlacedText>({
    {22, 20, "Very good!"},
    {22, 17, "outstanding result.."},
    {22, 20, "Very good beat!"},
    {23, 20, "Very bad!"},
});

console::CircleOptions circle_colour(std::optional<float> colour,
                                     std::optional<float> aspect = {}) {
    console::CircleOptions options;
    options.colour = colour;
    options.aspect = aspect;
    return options;
}

void print_at(Console& c, float row, float column, std::string_view text) {
    c.locate(row, column);
    c.print_text(text);
    c.print_newline();
}

void show_title(Console& c) {
    c.set_screen_mode(1);
    c.clear_screen();
    c.set_colors(kMagenta);
    c.draw_circle({160, 100}, 100, circle_colour(3, 1.0f / 6));
    c.flood_fill({160, 100}, 100, 3);
    print_at(c, 12, 13, kMakerBanner);
    print_at(c, 14, 17, "presents");
    c.wait_key();
}

void draw_bat(Console& c, const Rally& rally, float colour) {
    c.draw_line({kCourtLeft, rally.bat_top}, {kCourtLeft, rally.bat_top + kBatLength}, colour);
}

void show_score(Console& c, const Rally& rally) {
    c.locate(1, 36);
    c.print_using(kScoreFormat, rally.score);
}

// The court, the bat below it, the word TENNIS, the credit notice and the score 0.
void set_up_game(Console& c, Rally& rally) {
    c.clear_screen();
    rally.bat_top = kBatStartTop;
    rally.dx = kStartStep;
    rally.dy = kStartStep;
    c.set_screen_mode(1);
    c.draw_line({kCourtLeft, kCourtTop}, {kCourtRight, kCourtTop});
    c.draw_line({kCourtRight, kCourtTop}, {kCourtRight, kCourtBottom});
    c.draw_line({kCourtRight, kCourtBottom}, {kCourtLeft, kCourtBottom});
    draw_bat(c, rally, kForeground);
    for (const Stroke& stroke : kTennisStrokes) c.draw_line(stroke.from, stroke.to, kLetterColour);
    print_at(c, 22, 24, kCreditFirst);
    print_at(c, 23, 26, kCreditSecond);
    rally.x = std::floor((kCourtRight - kCourtLeft) / 2) + kCourtLeft;
    rally.y = std::floor((kCourtBottom - kCourtTop) / 2) + kCourtTop;
    rally.score = 0;
    show_score(c, rally);
    c.print_newline();
    c.set_colors(kBlack, kPalette0);
}

void draw_ball(Console& c, const Rally& rally) {
    c.draw_circle({rally.px, rally.py}, kBallRadius, circle_colour(kBackground));
    c.set_colors(kBlue, kPalette0);
    c.draw_circle({rally.x, rally.y}, kBallRadius, circle_colour(kBallColour));
}

// Every key but the blank erases the bat and draws it again, moved by "d" or "u".
void handle_key(Console& c, Rally& rally, const std::string& key) {
    if (key == kBlank) return;
    c.set_colors(kBlack, kPalette0);
    draw_bat(c, rally, kBackground);
    if (key == kBatDown) rally.bat_top = rally.bat_top + kBatMove;
    if (key == kBatUp) rally.bat_top = rally.bat_top - kBatMove;
    c.set_colors(kBlue, kPalette0);
    draw_bat(c, rally, kBallColour);
}

void bounce_top_or_bottom(Console& c, Rally& rally) {
    c.tone(kWallToneHz, kWallToneTicks);
    rally.x = (rally.y - rally.py) / rally.slope + rally.px;
    rally.dy = -rally.dy;
}

// The right wall sends the ball back; on the left the bat must stand where the ball
// meets its line, both ends of the bat included.
bool bounce_side(Console& c, Rally& rally) {
    c.tone(kSideToneHz, kSideToneTicks);
    rally.y = (rally.x - rally.px) * rally.slope + rally.py;
    if (rally.dx > 0) {
        rally.dx = -rally.dx;
        return true;
    }
    if (rally.y < rally.bat_top || rally.y > rally.bat_top + kBatLength) return false;
    rally.score = rally.score + 1;
    show_score(c, rally);
    if (rally.score / kSpeedUpEvery == std::floor(rally.score / kSpeedUpEvery))
        rally.dx = rally.dx - kSpeedUp;
    rally.dx = -rally.dx;
    return true;
}

// In a corner the ball bounces off the wall it is nearer; at equal distances it goes back
// the way it came, without a bat check.
bool bounce_corner(Console& c, Rally& rally) {
    c.tone(kCornerToneHz, kCornerToneTicks);
    const float across = std::fabs(rally.x - rally.px);
    const float along = std::fabs(rally.y - rally.py);
    if (across < along) return bounce_side(c, rally);
    if (along < across) {
        bounce_top_or_bottom(c, rally);
        return true;
    }
    rally.dx = -rally.dx;
    rally.dy = -rally.dy;
    return true;
}

// The ball's last picture turns the foreground colour where it passed the bat.
void show_miss(Console& c, Rally& rally) {
    rally.x = kCourtLeft - kBallRadius - 8;
    rally.y = (rally.x - rally.px) * rally.slope + rally.py;
    c.set_colors(kBlack, kPalette0);
    c.draw_circle({rally.px, rally.py}, kBallRadius);
}

// Returns the player's answer to the question.
std::string show_results(Console& c, const Rally& rally) {
    c.set_colors(kBlack, kPalette0);
    c.draw_circle({rally.px, rally.py}, kBallRadius);
    c.set_colors(kBlue, kPalette0);
    for (const PlacedText& text : kResultTexts) print_at(c, text.row, text.column, text.text);
    c.locate(15, 10);
    c.print_text("YOU Result_");
    c.print_number(rally.score);
    c.print_newline();
    c.locate(16, 10);
    c.print_text("like to play again?");
    constexpr auto kOneString = std::to_array<console::ItemKind>({console::ItemKind::string});
    return std::get<std::string>(c.input_line("", kOneString).at(0));
}

// Passes of the game loop until the ball gets past the bat.
void play_game(Console& c, Rally& rally) {
    for (;;) {
        draw_ball(c, rally);
        handle_key(c, rally, c.read_key());
        c.pause(kPassPause);
        if (!move_ball(c, rally)) return;
    }
}

}  // namespace

bool move_ball(Console& c, Rally& rally) {
    rally.px = rally.x;
    rally.py = rally.y;
    rally.slope = rally.dy / rally.dx;
    bool side = false;
    bool top_or_bottom = false;
    if (rally.dx <= 0 && rally.px + rally.dx - kBallRadius <= kCourtLeft) {
        side = true;
        rally.x = kCourtLeft + kBallRadius + 1;
    }
    if (rally.dx > 0 && rally.px + rally.dx + kBallRadius >= kCourtRight) {
        side = true;
        rally.x = kCourtRight - kBallRadius - 1;
    }
    if (rally.dy <= 0 && rally.py + rally.dy - kBallRadius <= kCourtTop) {
        top_or_bottom = true;
        rally.y = kCourtTop + kBallRadius + 1;
    }
    if (rally.dy > 0 && rally.py + rally.dy + kBallRadius >= kCourtBottom) {
        top_or_bottom = true;
        rally.y = kCourtBottom - kBallRadius - 1;
    }
    if (side && top_or_bottom) return bounce_corner(c, rally);
    if (side) return bounce_side(c, rally);
    if (top_or_bottom) {
        bounce_top_or_bottom(c, rally);
        return true;
    }
    rally.x = rally.px + rally.dx;
    rally.y = rally.py + rally.dy;
    return true;
}

void run(Console& c) {
    show_title(c);
    Rally rally;
    for (;;) {
        set_up_game(c, rally);
        play_game(c, rally);
        show_miss(c, rally);
        for (float count = rally.y; count <= kResultsCountEnd; count += kResultsCountStep) {
            if (show_results(c, rally) == kEndAnswer) c.end_program();
        }
    }
}

}  // namespace tennis
