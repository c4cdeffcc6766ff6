#include "worm.h"

#include <console/cp866.h>
#include <console/keys.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace worm {
namespace {

using console::Console;
using namespace console::literals;
using namespace std::chrono_literals;

constexpr std::string_view kMakerCredit = "COPYRIGHT (C) 1990 DOSTEN SOFTWARE INC.";
static_assert(kMakerCredit.size() == 39);

struct TitleLine {
    float row;
    float column;
    std::string_view text;
};

constexpr auto kTitle = std::to_array<TitleLine>({
    {10, 34, "Игра <ZIRP-2>"_cp866},
    {11, 34, "П Р А В И Л А"_cp866},
    {13, 23, "В эту игру необходимо играть в двоём."_cp866},
    {14, 23, "Каждый игрок управляет своим червяком."_cp866},
    {15, 23, "(Левый игрок-<F9>_left <F10>_right,"_cp866},
    {16, 23, "правый игрок-<+>_left <->_right.)"_cp866},
    {17, 23, "Задача:управлять червяком,стараясь не"_cp866},
    {18, 23, "врезаться в противника и ограждение,иначе"_cp866},
    {19, 23, "игра остановится."_cp866},
    {20, 23, "Проигрывает тот,кто заработает 30 очков"_cp866},
    {21, 23, "первым из игроков."_cp866},
    {23, 23, kMakerCredit},
});

constexpr std::string_view kLosingTune = "cegec";
constexpr int kLosingPoints = 30;

// Character codes on the text screen. A cell is free exactly when it holds a blank.
constexpr char kWall = '\xb1';
constexpr int kFreeCell = 32;
constexpr int kFieldColumns = 80;
constexpr int kBottomWallRow = 23;

// The PC ran the play loop as fast as it could; one step of both worms per period keeps
// the game playable for two people.
constexpr std::chrono::milliseconds kStepPeriod = 80ms;

struct Step {
    int column;
    int row;
};

// Headings 0..7, turning left (as seen on the screen) with every index: down, down-right,
// right, up-right, up, up-left, left, down-left. Rows grow downwards.
constexpr auto kDirections = std::to_array<Step>({
    {0, 1},
    {1, 1},
    {1, 0},
    {1, -1},
    {0, -1},
    {-1, -1},
    {-1, 0},
    {-1, 1},
});
constexpr int kTurnLeft = 1;
constexpr int kTurnRight = 7;

struct Worm {
    int row;
    int column;
    int direction;
};

// What stays the same for a player's worm from round to round.
struct WormRules {
    Worm start;
    std::string_view head;  // head and trail character
    float crash_tone_hz;
    float crash_marker_column;  // on row 1, over the wall
    float number;               // shown at the crash marker
};

constexpr float kCrashToneTicks = 2;

constexpr WormRules kWorm1 = {{11, 20, 2}, "\x01", 3000, 1, 1};
constexpr WormRules kWorm2 = {{11, 60, 6}, "\x02", 1000, 70, 2};

struct Player {
    const WormRules& rules;
    Worm worm;
    int points = 0;
};

// The first character of a key string that turns a worm, and the turn it makes.
struct TurnKey {
    char code;
    int worm_number;
    int turn;
};

// F9 and F10 carry the texts "Z" and "X", so they arrive here as those letters.
constexpr auto kTurnKeys = std::to_array<TurnKey>({
    {'Z', 1, kTurnLeft},
    {'X', 1, kTurnRight},
    {'+', 2, kTurnLeft},
    {'-', 2, kTurnRight},
});

struct Game {
    Player player1{kWorm1, kWorm1.start};
    Player player2{kWorm2, kWorm2.start};
};

void set_text_mode(Console& c) { c.set_screen_mode(0, 0, 0); }

void wait_for_space(Console& c) {
    while (c.wait_key() != console::keys::space) {
    }
}

void show_title(Console& c) {
    c.clear_screen();
    set_text_mode(c);
    for (const TitleLine& line : kTitle) {
        c.locate(line.row, line.column);
        c.print_text(line.text);
        c.print_newline();
    }
    wait_for_space(c);
    c.clear_screen();
}

void set_up(Console& c) {
    c.set_key_text(9, "Z");
    c.set_key_text(10, "X");
    set_text_mode(c);
    c.hide_key_line();
    c.clear_screen();
}

// The wall: rows 1 and 23 whole, columns 1 and 80 of the rows between. A character in
// column 80 moves the cursor to the next row, which never reaches row 25, so nothing scrolls.
void draw_field(Console& c) {
    const std::string wall_row(kFieldColumns, kWall);
    const std::string_view wall_cell(&kWall, 1);
    c.locate(1, 1);
    c.print_text(wall_row);
    c.print_newline();
    c.locate(kBottomWallRow, 1);
    c.print_text(wall_row);
    for (int row = 1; row <= kBottomWallRow; ++row) {
        c.locate(row, 1);
        c.print_text(wall_cell);
        c.locate(row, kFieldColumns);
        c.print_text(wall_cell);
    }
}

void apply_key(Game& game, char code) {
    for (const TurnKey& key : kTurnKeys) {
        if (key.code != code) continue;
        Worm& worm = key.worm_number == 1 ? game.player1.worm : game.player2.worm;
        worm.direction = (worm.direction + key.turn) % 8;
    }
}

void move(Worm& worm) {
    const Step step = kDirections[static_cast<std::size_t>(worm.direction)];
    worm.column += step.column;
    worm.row += step.row;
}

// A worm whose head has reached a cell that is not free crashes: its tone, its marker on
// row 1 and a point against its player.
bool crash_test(Console& c, Player& player) {
    if (c.screen_char(player.worm.row, player.worm.column) == kFreeCell) return false;
    c.tone(player.rules.crash_tone_hz, kCrashToneTicks);
    c.locate(1, player.rules.crash_marker_column);
    c.print_number(player.rules.number);
    c.print_newline();
    player.points += 1;
    return true;
}

void draw_head(Console& c, const Player& player) {
    c.locate(player.worm.row, player.worm.column);
    c.print_text(player.rules.head);
}

// Passes of the play loop until at least one worm has crashed. A pass that reads a key
// moves nothing. Both crash tests come before either head is drawn.
void play_round(Console& c, Game& game) {
    for (;;) {
        const std::string key = c.read_key();
        if (!key.empty()) {
            apply_key(game, key.front());
            continue;
        }
        move(game.player1.worm);
        move(game.player2.worm);
        const bool crashed2 = crash_test(c, game.player2);
        const bool crashed1 = crash_test(c, game.player1);
        if (crashed1 || crashed2) return;
        draw_head(c, game.player1);
        draw_head(c, game.player2);
        c.pause(kStepPeriod);
    }
}

void show_score(Console& c, const Game& game) {
    c.locate(1, 35);
    c.print_number(static_cast<float>(game.player1.points));
    c.print_text(" : ");
    c.print_number(static_cast<float>(game.player2.points));
}

}  // namespace

void run(Console& c) {
    show_title(c);
    set_up(c);
    Game game;
    for (;;) {
        draw_field(c);
        game.player1.worm = kWorm1.start;
        game.player2.worm = kWorm2.start;
        play_round(c, game);
        show_score(c, game);
        if (game.player1.points == kLosingPoints || game.player2.points == kLosingPoints) {
            c.play_tune(kLosingTune);
            c.end_program();
        }
        wait_for_space(c);
        c.clear_screen();
    }
}

}  // namespace worm
