#include "roulette.h"

#include <console/cp866.h>
#include <console/keys.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>

namespace roulette {
namespace {

using console::Console;
using console::Point;
using namespace console::literals;

constexpr std::string_view kMakerBanner = "  D O S T E N  ";
static_assert(kMakerBanner.size() == 15);

// In the texts marked "Latin p" the letter that looks like the Cyrillic er is the Latin p
// (0x70), as the game has always shown them.
constexpr std::string_view kTitleLine = "Р У С С К А Я---Р У Л Е Т К А"_cp866;
constexpr std::string_view kPlayer1Label = "ИГРОК-1"_cp866;
constexpr std::string_view kPlayer2Label = "ИГРОК-2"_cp866;
constexpr std::string_view kPlayer = "Игpок-"_cp866;                    // Latin p
constexpr std::string_view kPlease = "пpошу..."_cp866;                  // Latin p
constexpr std::string_view kHolePrompt = "Номеp отвеpстия(1-6)"_cp866;  // Latin p twice
constexpr std::string_view kHoleChosen = "отвеpстие:"_cp866;            // Latin p
constexpr std::string_view kInTheDrum = "В баpабане"_cp866;             // Latin p
constexpr std::string_view kLucky = "Вам везёт.."_cp866;
constexpr std::string_view kBang = "БА-БАХ!  Вы ЗАСТРЕЛИЛИСЬ!"_cp866;
constexpr std::string_view kEscToDos = "ESC-выход в DOS"_cp866;
constexpr std::string_view kPressAnyKey = "нажмите любую клавишу"_cp866;
constexpr std::string_view kDiedFirst = "...погиб пеpвым!"_cp866;  // Latin p

constexpr int kStarCount = 100;

enum class Primitive { line, box, fill, dot, circle };

// One drawing operation of the scene. A circle has its centre in `from` and the mode's
// default aspect; a dot uses `from` alone.
struct FigureStep {
    Primitive primitive;
    Point from;
    Point to;
    float colour;
    float radius = 0;
};

// The two figures, drawn in this order. Colours stand as the picture was made; the display
// keeps their two low bits (6 is magenta, 7 white, 5 cyan).
constexpr auto kScene = std::to_array<FigureStep>({
    {Primitive::fill, {5, 5}, {54, 98}, 0},     {Primitive::fill, {265, 5}, {316, 89}, 0},
    {Primitive::circle, {20, 50}, {}, 1, 15},   {Primitive::circle, {300, 50}, {}, 3, 15},
    {Primitive::line, {290, 38}, {310, 38}, 3}, {Primitive::line, {10, 38}, {30, 38}, 1},
    {Primitive::fill, {15, 38}, {25, 29}, 1},   {Primitive::fill, {295, 38}, {305, 29}, 3},
    {Primitive::line, {27, 47}, {25, 50}, 1},   {Primitive::line, {31, 47}, {29, 50}, 1},
    {Primitive::line, {29, 55}, {21, 58}, 1},   {Primitive::line, {297, 47}, {295, 50}, 3},
    {Primitive::line, {293, 47}, {291, 50}, 3}, {Primitive::line, {289, 55}, {295, 57}, 3},
    {Primitive::box, {10, 62}, {30, 78}, 1},    {Primitive::line, {27, 62}, {30, 66}, 1},
    {Primitive::line, {27, 62}, {20, 67}, 1},   {Primitive::line, {20, 67}, {18, 62}, 1},
    {Primitive::dot, {27, 68}, {}, 1},          {Primitive::dot, {27, 71}, {}, 1},
    {Primitive::line, {10, 62}, {5, 66}, 1},    {Primitive::line, {5, 66}, {10, 70}, 1},
    {Primitive::box, {30, 62}, {38, 66}, 1},    {Primitive::box, {13, 78}, {16, 88}, 1},
    {Primitive::box, {23, 78}, {26, 88}, 1},    {Primitive::box, {290, 62}, {310, 78}, 3},
    {Primitive::box, {290, 62}, {282, 66}, 3},  {Primitive::line, {310, 62}, {315, 67}, 3},
    {Primitive::line, {315, 67}, {310, 71}, 3}, {Primitive::dot, {293, 66}, {}, 3},
    {Primitive::dot, {293, 69}, {}, 3},         {Primitive::box, {307, 78}, {304, 88}, 3},
    {Primitive::box, {293, 78}, {296, 88}, 3},  {Primitive::line, {40, 62}, {52, 62}, 6},
    {Primitive::line, {43, 62}, {39, 66}, 6},   {Primitive::line, {43, 62}, {45, 63}, 6},
    {Primitive::line, {280, 62}, {268, 62}, 6}, {Primitive::line, {275, 62}, {277, 63}, 6},
    {Primitive::line, {278, 62}, {280, 66}, 6}, {Primitive::fill, {2, 89}, {318, 100}, 5},
    {Primitive::box, {68, 125}, {273, 185}, 7},
});

// The cross that replaces a losing figure, and the tune that goes with it.
struct Cross {
    Point box_from, box_to;
    Point upright_from, upright_to;
    Point bar_from, bar_to;
    Point slant_from, slant_to;
    std::string_view tune;
};

constexpr auto kCrosses = std::to_array<Cross>({
    {{5, 5},
     {54, 89},
     {30, 11},
     {30, 77},
     {7, 25},
     {52, 25},
     {14, 66},
     {49, 55},
     "t180 g e c c d d a b c"},
    {{265, 5},
     {316, 89},
     {289, 11},
     {289, 77},
     {269, 25},
     {312, 25},
     {274, 66},
     {309, 55},
     "t180 g e f f b b c a d g f e"},
});

// Where each player's choice is shown at the top: the row and column of "В баpабане";
// the chosen hole goes on the row below.
struct ChoicePlace {
    float row;
    float column;
};
constexpr auto kChoicePlaces = std::to_array<ChoicePlace>({{2, 8}, {3, 22}});

struct Turn {
    float player = 1;
    float bullet = 0;
    float hole = 0;
};

void show_title(Console& c) {
    c.set_screen_mode(1);
    c.clear_screen();
    c.draw_circle({160, 100}, 100, {.colour = 3, .aspect = 5.0f / 30.0f});
    c.flood_fill({160, 100}, 50, 3);
    c.locate(12, 13);
    c.print_line(kMakerBanner);
    c.locate(14, 17);
    c.print_line("present");
    c.wait_key();
}

void draw_step(Console& c, const FigureStep& step) {
    switch (step.primitive) {
    case Primitive::line: c.draw_line(step.from, step.to, step.colour); break;
    case Primitive::box: c.draw_box(step.from, step.to, step.colour); break;
    case Primitive::fill: c.fill_box(step.from, step.to, step.colour); break;
    case Primitive::dot: c.plot_point(step.from, step.colour); break;
    case Primitive::circle: c.draw_circle(step.from, step.radius, {.colour = step.colour}); break;
    }
}

void draw_scene(Console& c) {
    c.clear_screen();
    for (int i = 0; i < kStarCount; ++i) {
        const float x = 319 * c.random_number();
        const float y = 88 * c.random_number();
        c.plot_point({x, y}, 2);
    }
    c.set_colors(0, 7, 6);
    c.locate(15, 8);
    c.print_line(kTitleLine);
    for (const FigureStep& step : kScene) draw_step(c, step);
}

float ask_hole(Console& c) {
    constexpr auto kOneNumber = std::to_array<console::ItemKind>({console::ItemKind::number});
    c.locate(20, 11);
    return std::get<float>(c.input_line(kHolePrompt, kOneNumber).at(0));
}

void show_choice(Console& c, const Turn& turn) {
    const ChoicePlace place = kChoicePlaces[turn.player == 1 ? 0 : 1];
    c.locate(place.row + 1, place.column);
    c.print_text(kHoleChosen);
    c.print_number(turn.hole);
    c.print_newline();
    c.locate(place.row, place.column);
    c.print_line(kInTheDrum);
}

// One turn of the player: the drum is spun once, then the hole is asked until it is one of
// 1 to 6 (a fraction in between passes and can never hit). Returns whether the player
// lives.
bool take_turn(Console& c, Turn& turn) {
    turn.bullet = 1 + std::floor(6 * c.random_number());
    c.locate(18, 11);
    c.print_text(kPlayer);
    c.print_number(turn.player);
    c.print_line(kPlease);
    do {
        turn.hole = ask_hole(c);
        show_choice(c, turn);
    } while (turn.hole < 1 || turn.hole > 6);
    if (turn.hole == turn.bullet) return false;
    c.tone(88, 2);
    c.tone(100, 3);
    c.tone(200, 5);
    c.locate(22, 11);
    c.print_line(kLucky);
    return true;
}

// Rounds of two turns on the same screen until a shot; returns the player who was hit.
float play_rounds(Console& c) {
    for (;;) {
        c.set_colors(0, 3, 5);
        c.locate(13, 3);
        c.print_line(kPlayer1Label);
        c.locate(13, 32);
        c.print_line(kPlayer2Label);
        for (float player : {1.0f, 2.0f}) {
            Turn turn{.player = player};
            if (!take_turn(c, turn)) return player;
        }
    }
}

void draw_cross(Console& c, const Cross& cross) {
    c.fill_box(cross.box_from, cross.box_to, 7);
    c.draw_line(cross.upright_from, cross.upright_to, 0);
    c.draw_line(cross.bar_from, cross.bar_to, 0);
    c.draw_line(cross.slant_from, cross.slant_to, 0);
    c.play_tune(cross.tune);
}

void show_shot(Console& c, float player) {
    c.tone(900, 3);
    c.tone(500, 4);
    c.locate(22, 10);
    c.print_line(kBang);
    c.fill_box({69, 127}, {272, 160}, 6);
    c.locate(17, 15);
    c.print_line(kEscToDos);
    c.locate(19, 12);
    c.print_line(kPressAnyKey);
    c.tone(300, 3);
    c.tone(200, 2);
    c.tone(98, 3);
    c.locate(23, 10);
    c.print_text(kPlayer);
    c.print_number(player);
    c.print_line(kDiedFirst);
    draw_cross(c, kCrosses[player == 1 ? 0 : 1]);
}

}  // namespace

void run(Console& c) {
    show_title(c);
    for (;;) {
        draw_scene(c);
        show_shot(c, play_rounds(c));
        if (c.wait_key() == console::keys::esc) c.end_program();
    }
}

}  // namespace roulette
