#include "painter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "picture_file.h"

namespace painter {
namespace {

using console::Console;
using console::Point;

constexpr std::string_view kMakerBanner = "  D O S T E N   ";
constexpr std::string_view kMakerCredit = " COPYRIGHT (C) 1990 DOSTEN INC.";
static_assert(kMakerBanner.size() == 16 && kMakerCredit.size() == 31);

// The siren: a value falling from 120 by 10 + 1/60 per tone gives 24 tones of
// 850 - |value| Hz, rising from 730 to 850 and falling back to 740.
constexpr int kSirenRounds = 4;
constexpr float kSirenStart = 120;
constexpr float kSirenStep = 10 + 1.0f / 60;
constexpr float kSirenTopHz = 850;
constexpr float kSirenToneTicks = 0.3f;

// Both play in the foreground; the second leaves tempo 125 for the refusal tune.
constexpr std::string_view kTitleTune1 = " t255 a c a c a c b p a c a c a b c p";
constexpr std::string_view kTitleTune2 = " t225 g e g e g e f p t175g e g e t125g f e";
constexpr std::string_view kRefusalTune = "a c a c a b d";

struct TitleText {
    float row;
    float column;
    std::string_view text;
};

constexpr auto kSecondTitleTexts = std::to_array<TitleText>({
    {12, 14, " P a I n T e R "},
    {13, 14, " p A i N t E r "},
    {23, 6, kMakerCredit},
    {14, 14, "  version 1.5  "},
});

// One square of a tile, corners relative to the tile's centre; no colour is the
// foreground colour.
struct TileSquare {
    float x1, y1, x2, y2;
    std::optional<float> colour;
};

// A tile's half-size of 22, an inner offset of 11 and a margin of 4.
constexpr auto kTileSquares = std::to_array<TileSquare>({
    {-22, -22, 22, 22, 3},
    {-18, -18, 18, 18, 0},
    {-15, -15, -7, -7, 2},
    {-15, 7, -7, 15, 2},
    {7, -15, 15, -7, 2},
    {7, 7, 15, 15, 2},
    {-11, -11, 11, 11, 3},
    {-7, -7, 7, 7, 0},
    {-2, -2, 2, 2, std::nullopt},
});
constexpr auto kTileRows = std::to_array<float>({25, 74, 123, 172});
constexpr auto kTileColumns = std::to_array<float>({40, 89, 138, 187, 236, 285});

// The arrow, tip at the top left, drawn once and saved with a blank column and row.
constexpr int kCursorSize = 5;
// clang-format off
constexpr std::array<std::uint8_t, kCursorSize * kCursorSize> kCursorPattern = {
    1, 1, 1, 0, 0,
    1, 1, 0, 0, 0,
    1, 0, 1, 0, 0,
    0, 0, 0, 1, 0,
    0, 0, 0, 0, 1,
};
// clang-format on
constexpr Point kCursorDrawnAt = {100, 100};
constexpr Point kCursorBlockEnd = {105, 105};

constexpr std::string_view kNamePrompt = "ENTER NAME FILE'S (symbols<8)";
constexpr std::size_t kMaxNameLength = 8;
constexpr std::string_view kPictureExtension = ".pcx";
constexpr Point kPromptBox1 = {155, 84};
constexpr Point kPromptBox2 = {490, 100};

constexpr Point kPanelFrame1 = {1, 160};
constexpr Point kPanelFrame2 = {639, 199};

struct PanelText {
    float row;
    float column;
    std::string_view text;
    bool line_end;
};

// The last line end falls on row 24 and scrolls the screen, frame included, up one row.
constexpr auto kHelpPanel = std::to_array<PanelText>({
    {22, 43, "ENTER________exit in dos (SAVE)", true},
    {23, 43, "SPACE BAR____lower feather", true},
    {24, 43, "MINUS________lift feather", false},
    {22, 12, "CURSOR____7__8__9 ", true},
    {23, 12, "CURSOR____4_____6 ", true},
    {24, 12, "CURSOR____1__2__3 ", true},
});

constexpr std::string_view kMinus = "-";

struct Editor {
    float x = kStartPoint.x;  // requested cursor position
    float y = kStartPoint.y;
    float px = kStartPoint.x;  // where the cursor is shown
    float py = kStartPoint.y;
    bool pen_down = true;
    std::string stroke_text;  // pen-down steps not yet in the file
    Console::FileNumber file = 0;
    console::ImageBlock cursor;
};

void print_at(Console& c, float row, float column, std::string_view text, bool line_end) {
    c.locate(row, column);
    c.print_text(text);
    if (line_end) c.print_newline();
}

void sound_siren(Console& c) {
    for (int round = 0; round < kSirenRounds; ++round) {
        for (float v = kSirenStart; v >= -kSirenStart; v -= kSirenStep)
            c.tone(std::nearbyint(kSirenTopHz - std::fabs(v)), kSirenToneTicks);
    }
}

void draw_tile(Console& c, float x, float y) {
    for (const TileSquare& square : kTileSquares)
        c.fill_box({x + square.x1, y + square.y1}, {x + square.x2, y + square.y2}, square.colour);
}

console::ImageBlock make_cursor(Console& c) {
    for (int row = 0; row < kCursorSize; ++row) {
        for (int column = 0; column < kCursorSize; ++column) {
            c.plot_point({kCursorDrawnAt.x + static_cast<float>(column),
                          kCursorDrawnAt.y + static_cast<float>(row)},
                         kCursorPattern[static_cast<std::size_t>(row * kCursorSize + column)]);
        }
    }
    return c.save_block(kCursorDrawnAt, kCursorBlockEnd);
}

// Asked again, over the old entry, until the name has at most 8 characters.
std::string ask_file_name(Console& c) {
    for (;;) {
        c.draw_box(kPromptBox1, kPromptBox2);
        c.locate(12, 22);
        std::string name = c.input_string(kNamePrompt);
        if (name.size() <= kMaxNameLength) return name;
    }
}

void draw_help_panel(Console& c) {
    c.draw_box(kPanelFrame1, kPanelFrame2);
    for (const PanelText& line : kHelpPanel)
        print_at(c, line.row, line.column, line.text, line.line_end);
}

// The stroke text is emptied before it is written, so a failed write is not tried again
// by the end handler.
void write_stroke(Console& c, Editor& e) {
    if (e.stroke_text.empty()) return;
    const std::string line = std::move(e.stroke_text);
    e.stroke_text.clear();
    c.write_line(e.file, line);
}

void step(Console& c, Editor& e, const StepCommand& s) {
    e.x = e.px + static_cast<float>(s.dx);
    e.y = e.py + static_cast<float>(s.dy);
    if (e.x < 0 || e.x > kMaxX || e.y < 0 || e.y > kMaxY) {
        c.play_tune(kRefusalTune);
        e.x = e.px;
        e.y = e.py;
        return;
    }
    c.put_block({e.px, e.py}, e.cursor);  // hides the cursor and puts the pen at its tip
    if (e.pen_down) {
        c.draw_path(s.command);
        e.stroke_text += s.command;
        if (e.stroke_text.size() > kStrokeLimit) write_stroke(c, e);
    }
    e.px = e.x;
    e.py = e.y;
    c.put_block({e.px, e.py}, e.cursor);
}

void lower_pen(Console& c, Editor& e) {
    if (e.pen_down) return;
    e.pen_down = true;
    write_stroke(c, e);
    c.write_line(e.file, move_line(e.px, e.py));
}

const StepCommand* step_for_key(std::string_view key) {
    for (const StepCommand& s : kSteps)
        if (key == s.key) return &s;
    return nullptr;
}

[[noreturn]] void edit(Console& c, Editor& e) {
    for (;;) {
        const std::string key = c.wait_key();
        if (key == console::keys::enter) {
            write_stroke(c, e);
            c.end_program();
        }
        if (key == console::keys::space) {
            lower_pen(c, e);
        } else if (key == kMinus) {
            e.pen_down = false;
        } else if (const StepCommand* s = step_for_key(key)) {
            step(c, e, *s);
        }
    }
}

}  // namespace

void show_first_title(Console& c) {
    c.set_screen_mode(1);
    c.clear_screen();
    c.set_colors(5);
    print_at(c, 12, 13, kMakerBanner, true);
    print_at(c, 14, 15, "  presents", true);
    c.draw_circle({160, 100}, 100, {.colour = 3, .aspect = 5.0f / 30});
    sound_siren(c);
}

void show_second_title(Console& c) {
    c.set_screen_mode(1);
    c.clear_screen();
    c.set_colors(0, 4);
    for (float y : kTileRows)
        for (float x : kTileColumns) draw_tile(c, x, y);
    for (const TitleText& line : kSecondTitleTexts)
        print_at(c, line.row, line.column, line.text, true);
    c.play_tune(kTitleTune1);
    c.play_tune(kTitleTune2);
}

void run(Console& c) {
    show_first_title(c);
    show_second_title(c);

    c.set_screen_mode(2);
    c.hide_key_line();
    c.clear_screen();
    Editor e;
    e.cursor = make_cursor(c);
    c.clear_screen();
    const std::string name = ask_file_name(c);
    e.file = c.open_output(name + std::string(kPictureExtension));
    // Ctrl-Break and a closed window end the program without Enter; what is pending is
    // written all the same. The editor lives until end_program, which runs this first.
    c.on_end([&c, &e] { write_stroke(c, e); });

    c.clear_screen();
    draw_help_panel(c);
    c.put_block({e.px, e.py}, e.cursor);
    edit(c, e);
}

}  // namespace painter
