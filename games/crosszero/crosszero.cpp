/*
 * Plays a single game, from the opening picture to the closing key press. One Game object holds
 * the state: the two order numbers say whose turn it is, the cells hold the marks, and last_mark
 * names the side that moved last. Each turn reads an entry, draws its figure, swaps the order
 * numbers and then looks for a full line, which relies on the mark recorded by the drawing step.
 * The order of the tunes matters too, because length and tempo carry over between strings.
 */
#include "crosszero.h"

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace crosszero {
namespace {

using console::Console;
using console::Point;

constexpr std::string_view kMakerBanner = "D O S T E N";
constexpr std::string_view kMakerCredit = "COPYRIGHT (C) 1990 DOSTEN SOFTWARE";
constexpr std::string_view kAuthorsCredit = "DESIGN AND PROGRAMS BY DOSTEN TEAM";
static_assert(kMakerBanner.size() == 11);
static_assert(kMakerCredit.size() == 34 && kAuthorsCredit.size() == 34);

// Both tunes play in the foreground, so the title stays until they have finished. Tune B
// leaves length 4 and tempo 120 in force for the game's sounds.
constexpr std::string_view kTuneA =
    "t120 l8 n48 n46 n49 n48 n48 n44 l4n41 l8n41 n43 l4n41 n40 p4 l8n41 n43 l4n41 n40 p4 "
    "l8n41 n43 l4n46 n44 n0 ";
constexpr std::string_view kTuneB =
    "t120 l8 n48 n46 n49 n48 n48 n44 l4n41 l8n45 n48 l4n51 n49 n0 l8n49 n51 l4n49 n48 n0 "
    "l8n43 n44 l4n43 n41";

// Each of these names its note before its "l" and "t", so the note plays with the length
// and tempo left by the string before it.
constexpr std::string_view kLineSound = "n9 l5 t121";
constexpr auto kWinJingle = std::to_array<std::string_view>({"n8 l4 t120", "n8 l8 t119"});
// A draw skips kLineSound, so the first of these notes still has length 4 and tempo 120 from tune
// B, and all five sound alike.
constexpr std::string_view kDrawNote = "n8 l4 t120";
constexpr int kDrawNoteCount = 5;

constexpr float kPi = 3.14158f;  // the factor the rings were drawn with, a little short of pi

enum class Figure { zero, cross };
enum class Ending { win, draw };

constexpr std::string_view kZeroMark = "0";
constexpr std::string_view kCrossMark = "X";

// Pixel centres of cells 1..9 in the 640x200 mode; entry 0 is unused.
constexpr auto kCellCentres = std::to_array<Point>({
    {0, 0},
    {160, 18},
    {245, 18},
    {325, 18},
    {160, 52},
    {245, 52},
    {325, 52},
    {160, 83},
    {245, 83},
    {325, 83},
});

// The eight lines, in the order they are checked.
constexpr auto kLines = std::to_array<std::array<int, 3>>({
    {1, 2, 3},
    {4, 5, 6},
    {7, 8, 9},
    {1, 4, 7},
    {2, 5, 8},
    {3, 6, 9},
    {1, 5, 9},
    {3, 5, 7},
});

struct Game {
    std::array<std::string, 10> cells;  // 1..9: empty, "0" or "X"
    // Once chosen, one order is 1 and the other 2; the side holding 1 moves next.
    float zero_order = 0;
    float cross_order = 0;
    // One more than the entries made so far, so 10 means nine entries.
    float move_count = 1;
    Figure figure = Figure::zero;
    std::string last_mark;
};

}  // namespace

void show_title(Console& c) {
    c.set_screen_mode(1);
    c.clear_screen();
    c.draw_circle({160, 100}, 79, {.colour = 3});
    c.draw_circle({160, 100}, 80, {.colour = 3});
    float a = 0.77f;
    float b = 0.77f;
    // Six rings with radii 101 to 126. a counts in units of pi while b is in radians, so the first
    // arc runs from about 2.37 through the left, bottom and right to 0.81, and the last from 2.14
    // to 1.01; the gap at the top narrows.
    for (int i = 1; i <= 30; i += 5) {
        a = a - 0.015f;
        b = b + 0.04f;
        c.draw_circle({160, 93}, static_cast<float>(i + 100),
                      {.colour = 3, .start = kPi * a, .end = b, .aspect = 0.3f});
    }
    c.locate(12, 16);
    c.print_line(kMakerBanner);
    c.play_tune(kTuneA);
    c.play_tune(kTuneB);
}

namespace {

void print_frame_side(Console& c, float row) {
    c.locate(row, 12);
    c.print_text("*");
    c.tab_to(60);
    c.print_line("*");
}

void show_credits(Console& c) {
    c.set_screen_mode(2);
    c.clear_screen();
    const std::string edge(49, '*');
    c.locate(16, 12);
    c.print_line(edge);
    print_frame_side(c, 17);
    print_frame_side(c, 18);
    c.locate(19, 12);
    c.print_text("*");
    // The row adds up to the 49 columns of the edge: 1 + 16 + 12 + 19 + 1.
    c.print_spaces(16);
    c.print_text("CROSS & ZERO");
    c.print_spaces(19);
    c.print_line("*");
    print_frame_side(c, 20);
    print_frame_side(c, 21);
    c.locate(22, 12);
    c.print_line(edge);
    c.locate(10, 12);
    c.print_line(kMakerCredit);
    c.locate(12, 12);
    c.print_line(kAuthorsCredit);
    c.locate(23, 12);
    c.print_line("PRESS ANY KEY TO CONTINUE...");
    c.wait_key();
}

void draw_board(Console& c) {
    constexpr std::string_view kEdge = "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~";
    constexpr std::string_view kSides = "|         |         |         |";
    constexpr auto kRows = std::to_array<std::string_view>({
        kEdge,
        "|1        |2        |3        |",
        kSides,
        kSides,
        kEdge,
        "|4        |5        |6        |",
        kSides,
        kSides,
        kEdge,
        "|7        |8        |9        |",
        kSides,
        kSides,
        kEdge,
    });
    c.clear_screen();
    // The board starts in column 16, at pixel 120, so the inside of cell 1 spans pixels 128 to 199
    // around its entry in kCellCentres; moving the text means moving those centres too.
    for (std::string_view row : kRows) {
        c.print_spaces(15);
        c.print_line(row);
    }
}

void choose_order(Console& c, Game& game) {
    c.seed_random(1);
    const float r = c.random_number();
    // For r from 0 up to but not including 1 this gives 1 or 2: 0.3 becomes 1.6 and then 1, 0.7
    // becomes 2.4 and then 2.
    game.zero_order = std::trunc(2 * r + 1);
    game.cross_order = game.zero_order == 1 ? 2 : 1;
    c.locate(1, 3);
    c.print_number(game.zero_order);
    c.print_line("zero");
    c.locate(20, 2);
    c.print_number(game.cross_order);
    c.print_line("cross");
}

// Guards the casts to a cell index: 2.5 fails the last test, and NaN fails them all.
bool is_cell_number(float m) { return m >= 1 && m <= 9 && m == std::trunc(m); }

float read_number(Console& c) {
    constexpr auto kOneNumber = std::to_array<console::ItemKind>({console::ItemKind::number});
    return std::get<float>(c.input_line("", kOneNumber).at(0));
}

// Reads one entry of the side to move and claims the cell if the entry names one, taken or
// not.
float read_entry(Console& c, Game& game) {
    const bool zero_moves = game.cross_order == 2;
    c.locate(zero_moves ? 2 : 21, 1);
    const float m = read_number(c);
    game.figure = zero_moves ? Figure::zero : Figure::cross;
    if (is_cell_number(m)) {
        game.cells[static_cast<std::size_t>(m)] = zero_moves ? kZeroMark : kCrossMark;
    }
    return m;
}

// Draws over whatever the cell shows, so a cell taken from the other side carries both figures.
void draw_figure(Console& c, Game& game, int cell) {
    const auto [x, y] = kCellCentres[static_cast<std::size_t>(cell)];
    if (game.figure == Figure::zero) {
        c.draw_circle({x, y}, 19, {.aspect = 0.7f});
        c.draw_circle({x, y}, 20, {.aspect = 0.7f});
        game.last_mark = kZeroMark;
    } else {
        c.draw_line({x - 10, y - 15}, {x + 10, y + 15});
        c.draw_line({x - 9, y - 15}, {x + 11, y + 15});
        c.draw_line({x - 10, y + 15}, {x + 10, y - 15});
        c.draw_line({x - 9, y + 15}, {x + 11, y - 15});
        game.last_mark = kCrossMark;
    }
}

// Checks only the side that just moved. draw_figure must have set last_mark before: while it is
// empty, three empty cells would count as a line.
bool line_complete(const Game& game) {
    for (const auto& line : kLines) {
        bool complete = true;
        for (int cell : line) {
            complete = complete && game.cells[static_cast<std::size_t>(cell)] == game.last_mark;
        }
        if (complete) return true;
    }
    return false;
}

Ending play_turns(Console& c, Game& game) {
    for (;;) {
        const float m = read_entry(c, game);
        game.move_count = game.move_count + 1;
        if (!is_cell_number(m)) return Ending::draw;
        draw_figure(c, game, static_cast<int>(m));
        // The turn passes here, yet line_complete still judges the mover, because it reads
        // last_mark and not the orders.
        std::swap(game.zero_order, game.cross_order);
        if (line_complete(game)) {
            c.play_tune(kLineSound);
            return Ending::win;
        }
        // Tested after the win, so a ninth entry can still win. A repeated cell counts as an
        // entry, so a draw can leave cells empty.
        if (game.move_count == 10) return Ending::draw;
    }
}

void show_win(Console& c, const Game& game) {
    // The text replaces the winner's order line, row 1 for zero and row 20 for cross, and is long
    // enough to cover it.
    c.locate(game.last_mark == kZeroMark ? 1 : 20, 2);
    c.print_line("* YOU WIN *");
    for (std::string_view tune : kWinJingle) c.play_tune(tune);
}

void show_draw(Console& c) {
    c.locate(16, 27);
    c.print_line("* ** * DRAW * ** *");
    for (int i = 0; i < kDrawNoteCount; ++i) c.play_tune(kDrawNote);
}

}  // namespace

void run(Console& c) {
    show_title(c);
    show_credits(c);
    draw_board(c);
    Game game;
    choose_order(c, game);
    if (play_turns(c, game) == Ending::win) {
        show_win(c, game);
    } else {
        show_draw(c);
    }
    c.locate(15, 25);
    c.print_line("PRESS ANY KEY TO EXIT");
    c.wait_key();
    c.end_program();
}

}  // namespace crosszero
