/*
 * Checks how numbers become text and how text reaches the screen, in three layers. TextScreen
 * pairs a Screen with a TextState and feeds them bytes directly; the TextRender tests draw such a
 * pair into pixels; the last tests run whole programs on the headless console and read its final
 * screen and exit code. Cursor positions count from 1, while Screen::cell and the attributes list
 * count from 0. A scroll in text mode leaves row 25 alone, but in graphics modes it moves the
 * whole picture.
 */
#include <console/console.h>
#include <console/testing.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "display/render.h"
#include "display/screen.h"
#include "session/console_state.h"
#include "text/font.h"
#include "text/number_format.h"
#include "text/text_output.h"
#include "text/text_render.h"
#include "text/text_state.h"

namespace console::detail {
namespace {

TEST(NumberText, StandardFormat) {
    // A number that is not negative gets a blank in the place of its sign, and a zero before the
    // point is dropped. Seven digits are kept: 1234567.5 becomes 1234568, while 10000000 needs
    // eight and goes over to the exponent form, as does 1E-08.
    const std::pair<float, std::string_view> cases[] = {
        {0, " 0"},
        {160, " 160"},
        {-5, "-5"},
        {640, " 640"},
        {12, " 12"},
        {-3, "-3"},
        {9999999, " 9999999"},
        {-9999999, "-9999999"},
        {10000000, " 1E+07"},
        {123456789, " 1.234568E+08"},
        {-2.5e9f, "-2.5E+09"},
        {1.5f, " 1.5"},
        {0.25f, " .25"},
        {-0.5f, "-.5"},
        {3.14159265f, " 3.141593"},
        {1.0f / 3, " .3333333"},
        {1234567.5f, " 1234568"},
        {0.001f, " .001"},
        {1e-7f, " .0000001"},
        {1e-8f, " 1E-08"},
        {-0.0f, " 0"},
        {1e20f, " 1E+20"},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(number_text(value), want) << value;
}

TEST(UsingText, TwoPlaceField) {
    // The sign takes one of the places, so -5 fits and -12 needs three. A number too wide is
    // written in full after a percent sign, not cut. -0.2 rounds to 0 and loses its minus.
    const std::pair<float, std::string_view> cases[] = {
        {5, " 5"},  {12, "12"},    {0, " 0"},    {99, "99"},    {123, "%123"},
        {-5, "-5"}, {-12, "%-12"}, {7.4f, " 7"}, {-0.2f, " 0"},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(using_text("##", value), want) << value;
    EXPECT_EQ(using_text("Score: ### pts", 42), "Score:  42 pts");
    // Without a field there is nowhere to put the number, and the result is empty instead of the
    // bare text.
    EXPECT_FALSE(using_text("no field", 1).has_value());
}

// The screen of one program in a given mode, written the way print_text writes.
class TextScreen {
public:
    explicit TextScreen(int mode, Variant variant = Variant::one) : screen(variant) {
        // The mode must be one that the variant has, since the lookup's result is used directly.
        screen.change_mode(*find_mode(mode, variant), 1);
    }

    void print(std::string_view bytes) {
        for (char c : bytes) {
            // Made unsigned first, so that codes from 0x80 up do not turn negative. A byte that
            // act_on_control does not take is drawn as a glyph.
            const auto ch = static_cast<std::uint8_t>(c);
            if (!act_on_control(screen, text, ch)) write_glyph(screen, text, ch);
        }
    }
    // Sets the cursor without the range checks of Console::locate, so a test can start from any
    // position.
    void locate(int row, int column) {
        text.row = row;
        text.column = column;
    }
    // Rows count from 1 here and from 0 in the screen, hence r - 1.
    std::string row(int r) const {
        std::string out;
        for (int c = 0; c < screen.mode().columns; ++c)
            out += static_cast<char>(screen.cell(r - 1, c).ch);
        return out;
    }
    std::string trimmed_row(int r) const {
        auto out = row(r);
        // In a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased.
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }
    // Writes "A" on row 1, "B" on row 2 ... on rows 1..n.
    void fill_rows(int n) {
        // One letter in column 1 never reaches the last column, so even row 25 is filled without a
        // scroll.
        for (int r = 1; r <= n; ++r) {
            locate(r, 1);
            print(std::string(1, static_cast<char>('A' + r - 1)));
        }
    }
    std::pair<int, int> cursor() const { return {text.row, text.column}; }

    Screen screen;
    TextState text;
};

TEST(TextOutput, WrapsAfterTheLastColumnAtOnce) {
    for (const auto& [mode, columns] : {std::pair{0, 80}, {1, 40}, {2, 80}, {9, 80}}) {
        TextScreen t{mode};
        t.locate(3, 1);
        t.print(std::string(static_cast<std::size_t>(columns), 'x'));
        // The cursor moves on with the 80th or 40th character itself, not with the one after it.
        // The new line that follows therefore leaves row 4 empty.
        EXPECT_EQ(t.cursor(), (std::pair{4, 1})) << mode;
        new_line(t.screen, t.text);
        EXPECT_EQ(t.cursor(), (std::pair{5, 1})) << mode;
        EXPECT_EQ(t.row(3), std::string(static_cast<std::size_t>(columns), 'x'));
        EXPECT_EQ(t.trimmed_row(4), "");
    }
}

TEST(TextOutput, NewLineOnRows23To25) {
    // start row -> cursor row after print_newline, and whether it scrolled
    const std::tuple<int, int, bool> cases[] = {
        {1, 2, false},
        {23, 24, false},
        {24, 24, true},
        {25, 24, true},
    };
    // Row 24 is the last of the scrolling area. From 24 the rows move up and the cursor stays;
    // from 25 the rows move up too, and the cursor goes back to 24.
    for (const auto& [start, want_row, scrolls] : cases) {
        TextScreen t{0};
        t.locate(start, 7);
        new_line(t.screen, t.text);
        EXPECT_EQ(t.cursor(), (std::pair{want_row, 1})) << start;
        EXPECT_EQ(t.text.scroll_count, scrolls ? 1u : 0u) << start;
    }
}

TEST(TextOutput, TextModeScrollLeavesRow25) {
    TextScreen t{0};
    t.fill_rows(25);
    // Set after the rows are filled, so that only the row blanked by the scroll can carry it: 1 *
    // 16 + 7 = 0x17.
    t.text.colours.background = 1;
    t.locate(24, 5);
    new_line(t.screen, t.text);
    EXPECT_EQ(t.trimmed_row(1), "B");
    EXPECT_EQ(t.trimmed_row(23), "X");
    EXPECT_EQ(t.trimmed_row(24), "");
    EXPECT_EQ(t.screen.cell(23, 0).attribute, 0x17);  // blank in the current colours
    EXPECT_EQ(t.trimmed_row(25), "Y");
}

TEST(TextOutput, WritingOnRow25ThenNewLine) {
    TextScreen t{0};
    t.fill_rows(24);
    t.locate(25, 1);
    // Writing on row 25 does not scroll by itself. The new line after it does, taking the A off
    // the top while the Z stays where it is.
    t.print("Z");
    EXPECT_EQ(t.trimmed_row(25), "Z");
    EXPECT_EQ(t.cursor(), (std::pair{25, 2}));
    new_line(t.screen, t.text);
    EXPECT_EQ(t.cursor(), (std::pair{24, 1}));
    EXPECT_EQ(t.trimmed_row(1), "B");
    EXPECT_EQ(t.trimmed_row(25), "Z");
}

TEST(TextOutput, WrapOnTheLastColumnOfRow24Scrolls) {
    TextScreen t{0};
    t.fill_rows(2);
    t.locate(24, 80);
    t.print("q");
    EXPECT_EQ(t.cursor(), (std::pair{24, 1}));
    EXPECT_EQ(t.trimmed_row(1), "B");
    // The q was written on row 24, and the wrap moved it up with its row.
    EXPECT_EQ(t.row(23).back(), 'q');
}

TEST(TextOutput, TextModeCellsCarryTheColours) {
    TextScreen t{0};
    t.text.colours.foreground = 14;
    t.text.colours.background = 4;
    t.text.colours.blink = true;
    t.print("\x01");
    EXPECT_EQ(t.screen.cell(0, 0).ch, 1);
    // Blink 0x80, background 4 as 0x40 and foreground 14 as 0x0E add up to 0xCE. Code 1 is no
    // control code and is stored as it is.
    EXPECT_EQ(t.screen.cell(0, 0).attribute, 0xCE);
}

// The glyph in graphics_text_colour on colour 0 over the whole cell; the cell next to it
// keeps its pixels.
TEST(TextOutput, GraphicsModesDrawTheGlyph) {
    const std::tuple<int, int, const Font*> cases[] = {
        {1, 8, &font_8x8()},
        {2, 8, &font_8x8()},
        {8, 8, &font_8x8()},
        {9, 14, &font_8x14()},
    };
    for (const auto& [mode, cell_height, font] : cases) {
        TextScreen t{mode};
        auto& pixels = t.screen.pixels();
        // With 1 everywhere beforehand, the cell's paper passes only if it is really written as 0,
        // and the neighbours show whether the drawing went past its edges.
        std::fill(pixels.begin(), pixels.end(), std::uint8_t{1});
        t.screen.drawing.graphics_text_colour = t.screen.mode().max_colour;
        t.locate(2, 3);
        t.print("A");
        EXPECT_EQ(t.screen.cell(1, 2).ch, 'A');
        const auto glyph = font->glyph('A');
        for (int y = 0; y < cell_height; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool ink = glyph[static_cast<std::size_t>(y)] & (0x80 >> x);
                ASSERT_EQ(t.screen.pixel(16 + x, cell_height + y),
                          ink ? t.screen.mode().max_colour : 0)
                    << "mode " << mode << " at " << x << "," << y;
            }
        }
        // The first pixel right of the cell, then the first one below it.
        EXPECT_EQ(t.screen.pixel(24, cell_height), 1);
        EXPECT_EQ(t.screen.pixel(16, 2 * cell_height), 1);
    }
}

TEST(TextOutput, GraphicsTextColourIsReduced) {
    TextScreen t{1};
    t.screen.drawing.graphics_text_colour = 6;  // variant 1 keeps the bits of 3: colour 2
    t.print("\xDB");                            // the full block
    EXPECT_EQ(t.screen.pixel(0, 0), 2);
    EXPECT_EQ(t.screen.pixel(7, 7), 2);
}

// In graphics modes the whole picture moves up one cell, row 25 included, and the bottom
// cell row is cleared.
TEST(TextOutput, GraphicsScrollMovesThePicture) {
    for (const int mode : {1, 9}) {
        TextScreen t{mode};
        const int cell = t.screen.mode().cell_height;
        const int width = t.screen.mode().width;
        const int height = t.screen.mode().height;
        t.fill_rows(25);
        // Column 100 lies well right of the letters in column 1, so their glyphs cannot stand in
        // for the pixel that has to move.
        t.screen.set_pixel(100, cell + 3, 1);          // on cell row 2
        t.screen.set_pixel(width - 1, height - 1, 1);  // on row 25
        t.locate(24, 1);
        new_line(t.screen, t.text);
        EXPECT_EQ(t.cursor(), (std::pair{24, 1})) << mode;
        EXPECT_EQ(t.screen.pixel(100, 3), 1) << mode;
        EXPECT_EQ(t.screen.pixel(100, cell + 3), 0) << mode;
        EXPECT_EQ(t.screen.pixel(width - 1, height - 1 - cell), 1) << mode;
        for (int x = 0; x < width; ++x) ASSERT_EQ(t.screen.pixel(x, height - 1), 0) << mode;
        EXPECT_EQ(t.trimmed_row(1), "B");
        EXPECT_EQ(t.trimmed_row(24), "Y");
        // The Y of row 25 is now on row 24: the stored characters move with the pixels, unlike in
        // text mode.
        EXPECT_EQ(t.trimmed_row(25), "");
    }
}

TEST(TextOutput, ControlCodes) {
    struct Case {
        std::string_view text;
        std::pair<int, int> cursor;
        std::string_view row5;  // what row 5 shows afterwards
    };
    // Tab stops are eight columns apart: after ab the c lands in column 9 and the cursor in 10.
    // Codes 0x1C to 0x1F move the cursor right, left, up and down without erasing. Some literals
    // are split because a b straight after the escape would be read as another hex digit.
    const Case cases[] = {
        {"ab\tc", {5, 10}, "ab      c"},
        {"abcdefgh\t", {5, 17}, "abcdefgh"},
        {"ab\rc", {6, 2}, "ab"},
        {"ab\nc", {6, 2}, "ab"},
        {"ab\x0b", {1, 1}, "ab"},
        {"abc\x1d\x1dX", {5, 3}, "aXc"},
        {"a\x1c\x1c"
         "b",
         {5, 5},
         "a  b"},
        {"a\x1e"
         "b",
         {4, 3},
         "a"},
        {"a\x1f"
         "b",
         {6, 3},
         "a"},
        {"\x01\x02\x08\x1b", {5, 5}, "\x01\x02\x08\x1b"},  // shown as glyphs
    };
    for (const auto& c : cases) {
        TextScreen t{0};
        t.locate(5, 1);
        t.print(c.text);
        EXPECT_EQ(t.cursor(), c.cursor) << c.text;
        EXPECT_EQ(t.trimmed_row(5), c.row5) << c.text;
    }
}

TEST(TextOutput, CursorMovesStayInTheScrollingArea) {
    // Left and right cross over to the neighbouring row, but the moves stop at the top left corner
    // and at row 24. Down from row 25 stays there, and no move scrolls.
    const std::tuple<int, int, char, std::pair<int, int>> cases[] = {
        {1, 1, '\x1d', {1, 1}},  {1, 1, '\x1e', {1, 1}},  {24, 3, '\x1f', {24, 3}},
        {3, 1, '\x1d', {2, 80}}, {3, 80, '\x1c', {4, 1}}, {25, 3, '\x1f', {25, 3}},
    };
    for (const auto& [row, column, code, want] : cases) {
        TextScreen t{0};
        t.locate(row, column);
        t.print(std::string(1, code));
        EXPECT_EQ(t.cursor(), want) << int(code) << " from " << row << "," << column;
        EXPECT_EQ(t.text.scroll_count, 0u);
    }
}

TEST(TextOutput, ClearScreen) {
    TextScreen text_mode{0};
    text_mode.fill_rows(25);
    text_mode.text.colours.background = 2;
    text_mode.print("\x0c");
    EXPECT_EQ(text_mode.cursor(), (std::pair{1, 1}));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(text_mode.trimmed_row(r), "");
    EXPECT_EQ(text_mode.screen.cell(24, 79).attribute, 0x27);

    TextScreen graphics{2};
    graphics.fill_rows(3);
    // Put away from the middle first, so that the clear has to bring it back to 320, 100, the
    // centre of the 640x200 picture.
    graphics.screen.drawing.last_point = {3, 4};
    clear_text_screen(graphics.screen, graphics.text);
    EXPECT_EQ(graphics.trimmed_row(1), "");
    EXPECT_EQ(graphics.screen.drawing.last_point.x, 320);
    EXPECT_EQ(graphics.screen.drawing.last_point.y, 100);
    const auto& pixels = graphics.screen.pixels();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](auto p) { return p == 0; }));
}

class TextRender : public ::testing::Test {
protected:
    TextScreen t{0};
    Picture picture;

    std::uint32_t at(int x, int y) const {
        // at() checks the index, so a picture smaller than expected throws instead of reading past
        // its end.
        return picture.pixels.at(static_cast<std::size_t>(y * picture.width + x));
    }
    // The 8x16 cell at row, column (from 1) as it should look in the given colours.
    void expect_cell(int row, int column, std::uint8_t ch, int ink, int paper) const {
        // Each glyph byte is one line of the cell, its top bit the leftmost pixel. A failed ASSERT
        // leaves this helper only; the calling test goes on.
        const auto glyph = font_8x16().glyph(ch);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool on = glyph[static_cast<std::size_t>(y)] & (0x80 >> x);
                ASSERT_EQ(at((column - 1) * 8 + x, (row - 1) * 16 + y),
                          standard_colour(on ? ink : paper))
                    << "cell " << row << "," << column << " pixel " << x << "," << y;
            }
        }
    }
};

TEST_F(TextRender, CellsInTheirColours) {
    t.text.colours.foreground = 14;
    t.text.colours.background = 1;
    t.locate(2, 3);
    t.print("\x02");
    render_text_screen(t.screen, t.text, true, picture);
    // 80 columns of 8 pixels and 25 rows of 16.
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    expect_cell(2, 3, 2, 14, 1);
    expect_cell(1, 1, ' ', 7, 0);
}

TEST_F(TextRender, BlinkingCharactersHideInTheOffPhase) {
    t.text.colours.foreground = 12;
    t.text.colours.blink = true;
    t.print("A");
    render_text_screen(t.screen, t.text, true, picture);
    expect_cell(1, 1, 'A', 12, 0);
    // The off phase draws into the same picture, so the A from the first drawing must be
    // overwritten with paper.
    render_text_screen(t.screen, t.text, false, picture);
    expect_cell(1, 1, ' ', 12, 0);
}

TEST_F(TextRender, CursorIsAnUnderlineInTheOnPhase) {
    t.text.colours.foreground = 10;
    t.print("ab");
    t.locate(1, 2);
    t.text.cursor_visible = true;
    render_text_screen(t.screen, t.text, true, picture);
    // Column 2 covers pixels 8 to 15, and the underline fills the last two of the cell's 16 lines.
    // In the off phase, or with the cursor hidden, the b must come back whole.
    for (int x = 8; x < 16; ++x) {
        EXPECT_EQ(at(x, 14), standard_colour(10));
        EXPECT_EQ(at(x, 15), standard_colour(10));
    }
    render_text_screen(t.screen, t.text, false, picture);
    expect_cell(1, 2, 'b', 10, 0);
    t.text.cursor_visible = false;
    render_text_screen(t.screen, t.text, true, picture);
    expect_cell(1, 2, 'b', 10, 0);
}

// --- Whole programs on the headless console --------------------------------------------

testing::RunResult run(std::function<void(Console&)> body, Variant variant = Variant::one) {
    // An error in the body does not throw into the test; it ends the program and shows in the
    // result's exit code.
    return testing::run_scripted({"text_test", variant}, std::move(body), "");
}

std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

TEST(PrintText, NumbersAndTheirBlanks) {
    const auto r = run([](Console& c) {
        c.print_number(-3);
        c.print_number(12);
        c.print_text("|");
        c.print_newline();
        c.print_text(number_text(640) + "|");
    });
    EXPECT_EQ(r.exit_code, 0);
    // print_number adds a blank after the number, and 12 brings one in the place of its sign, so
    // two stand between them. number_text adds none at the end, as the next row shows.
    EXPECT_EQ(r.final_screen.row(1).substr(0, 9), "-3  12 | ");
    EXPECT_EQ(trimmed(r.final_screen.row(2)), " 640|");
}

TEST(PrintText, EightyCharactersThenNewLineLeaveAnEmptyRow) {
    int row_after = 0;
    const auto r = run([&](Console& c) {
        c.locate(3, 1);
        c.print_text(std::string(80, '#'));
        c.print_newline();
        // Read inside the body, where the console is at hand, and carried out by reference.
        row_after = state_of(c).text.row;
    });
    EXPECT_EQ(row_after, 5);
    EXPECT_EQ(trimmed(r.final_screen.row(4)), "");
}

TEST(PrintText, Row25IsWrittenOnlyAfterLocate) {
    int row_after = 0;
    const auto r = run([&](Console& c) {
        c.locate(1, 1);
        c.print_text("top");
        c.locate(25, 1);
        c.print_text("*");
        c.print_newline();
        row_after = state_of(c).text.row;
    });
    EXPECT_EQ(row_after, 24);
    // The new line from row 25 scrolls rows 1 to 24, so the top line is lost while the star stays.
    EXPECT_EQ(trimmed(r.final_screen.row(1)), "");  // scrolled away
    EXPECT_EQ(trimmed(r.final_screen.row(25)), "*");
}

TEST(PrintText, SpacesAndTabs) {
    struct Case {
        int mode;
        std::function<void(Console&)> body;
        std::pair<int, int> cursor;
    };
    // The count of blanks is taken modulo 256 and then modulo the columns: -1 becomes 255, and 255
    // - 3 * 80 leaves 15, so the cursor ends in column 16. A tab column beyond the row wraps
    // likewise, 85 to 5.
    const Case cases[] = {
        {0, [](Console& c) { c.print_spaces(5); }, {1, 6}},
        {0, [](Console& c) { c.print_spaces(300); }, {1, 45}},  // 300 mod 256 = 44
        {0, [](Console& c) { c.print_spaces(80); }, {1, 1}},    // 80 mod 80 = 0
        {1, [](Console& c) { c.print_spaces(100); }, {1, 21}},  // 100 mod 40 = 20
        {0, [](Console& c) { c.print_spaces(-1); }, {1, 16}},   // 255 mod 80 = 15
        {0, [](Console& c) { c.tab_to(10); }, {1, 10}},
        {0, [](Console& c) { c.tab_to(85); }, {1, 5}},
        {1, [](Console& c) { c.tab_to(41); }, {1, 1}},
        {0,
         [](Console& c) {
             // The cursor is in column 7, past the target, so the tab goes to column 3 of the next
             // row.
             c.print_text("abcdef");
             c.tab_to(3);
         },
         {2, 3}},
        {0,
         [](Console& c) {
             // The cursor already stands in column 3, and the tab leaves it there.
             c.print_text("ab");
             c.tab_to(3);
         },
         {1, 3}},
    };
    for (const auto& test : cases) {
        std::pair<int, int> cursor;
        const auto r = run([&](Console& c) {
            c.set_screen_mode(static_cast<float>(test.mode));
            test.body(c);
            cursor = {state_of(c).text.row, state_of(c).text.column};
        });
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(cursor, test.cursor) << test.cursor.first << "," << test.cursor.second;
    }
}

// tab_to moves by writing blanks: to a column left of the cursor it blanks the rest of the
// row, in the current colours, and the start of the next row up to the column.
TEST(PrintText, TabToTheLeftBlanksTheRestOfTheRow) {
    std::pair<int, int> cursor;
    const auto r = run([&](Console& c) {
        c.set_screen_mode(0);
        c.print_text(std::string(80, 'x'));
        c.print_text(std::string(80, 'y'));
        c.locate(1, 70);
        // Set just before the tab, so the attributes show which cells it wrote: columns 70 to 80
        // of row 1 and 1 to 4 of row 2. Index 80 + 4 is column 5 of row 2, the first left as it
        // was.
        c.set_colors(14, 1);
        c.tab_to(5);
        cursor = {state_of(c).text.row, state_of(c).text.column};
    });
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(cursor, (std::pair{2, 5}));
    EXPECT_EQ(r.final_screen.row(1), std::string(69, 'x') + std::string(11, ' '));
    EXPECT_EQ(r.final_screen.row(2), std::string(4, ' ') + std::string(76, 'y'));
    EXPECT_EQ(r.final_screen.attributes.at(68), 0x07);
    EXPECT_EQ(r.final_screen.attributes.at(69), 0x1E);
    EXPECT_EQ(r.final_screen.attributes.at(79), 0x1E);
    EXPECT_EQ(r.final_screen.attributes.at(80 + 3), 0x1E);
    EXPECT_EQ(r.final_screen.attributes.at(80 + 4), 0x07);
}

TEST(PrintText, TextColoursGoIntoTheAttributes) {
    const auto r = run([](Console& c) {
        c.set_colors(14, 1);
        c.print_text("a");
        c.set_colors(20, 9);  // colour 4 blinking; background 9 shows as 1
        c.print_text("b");
        // Empty arguments leave their colours as they are, so the c has the attribute of the b:
        // blink 0x80, background 0x10 and foreground 4, together 0x94.
        c.set_colors({}, {}, 3);
        c.print_text("c");
    });
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.final_screen.attributes.at(0), 0x1E);
    EXPECT_EQ(r.final_screen.attributes.at(1), 0x94);
    EXPECT_EQ(r.final_screen.attributes.at(2), 0x94);
}

TEST(PrintText, ClearScreenUsesTheCurrentColours) {
    std::pair<int, int> cursor;
    const auto r = run([&](Console& c) {
        c.print_text("gone");
        c.locate(10, 10);
        c.set_colors(7, 4);
        c.clear_screen();
        cursor = {state_of(c).text.row, state_of(c).text.column};
    });
    EXPECT_EQ(cursor, (std::pair{1, 1}));
    EXPECT_EQ(trimmed(r.final_screen.row(1)), "");
    // The last cell of row 25, so a clear reaches the row that a scroll leaves alone.
    EXPECT_EQ(r.final_screen.attributes.at(25 * 80 - 1), 0x47);
}

TEST(PrintText, BellBeeps) {
    const auto r = run([](Console& c) { c.print_text("\x07"); });
    ASSERT_EQ(r.sound.size(), 1u);
    EXPECT_EQ(r.sound[0].divisor, 1491u);
    // The bell code makes one sound and is not drawn as a glyph.
    EXPECT_EQ(trimmed(r.final_screen.row(1)), "");
}

TEST(ScreenChar, ReadsWhatWasWritten) {
    for (const int mode : {0, 1, 9}) {
        std::vector<int> seen;
        std::pair<int, int> cursor;
        run([&](Console& c) {
            c.set_screen_mode(static_cast<float>(mode));
            c.locate(5, 7);
            c.print_text("\x01Q\xB1");
            // Moves the cursor away from the text, so the check below shows that screen_char reads
            // without moving it.
            c.locate(2, 2);
            // The last position was never written and reads as a blank, not as 0.
            seen = {c.screen_char(5, 7), c.screen_char(5, 8), c.screen_char(5, 9),
                    c.screen_char(25, 1)};
            cursor = {state_of(c).text.row, state_of(c).text.column};
        });
        EXPECT_EQ(seen, (std::vector<int>{1, 'Q', 0xB1, ' '})) << mode;
        EXPECT_EQ(cursor, (std::pair{2, 2})) << mode;
    }
}

// Arguments outside their range end the program with the report of error 5.
TEST(TextErrors, OutOfRangeArgumentsAreIllegalFunctionCalls) {
    const std::pair<std::string_view, std::function<void(Console&)>> cases[] = {
        {"locate row 0", [](Console& c) { c.locate(0); }},
        {"locate row 26", [](Console& c) { c.locate(26); }},
        {"locate column 81", [](Console& c) { c.locate({}, 81); }},
        {"locate column 41 in mode 1",
         [](Console& c) {
             // Column 41 is out of range only because mode 1 has 40 columns, so the limit must
             // follow the current mode.
             c.set_screen_mode(1);
             c.locate(1, 41);
         }},
        {"screen_char row 0", [](Console& c) { c.screen_char(0, 1); }},
        {"screen_char column 81", [](Console& c) { c.screen_char(1, 81); }},
        {"foreground 32", [](Console& c) { c.set_colors(32); }},
        {"foreground -1", [](Console& c) { c.set_colors(-1); }},
        {"background 16", [](Console& c) { c.set_colors(1, 16); }},
        {"border 16", [](Console& c) { c.set_colors(1, 1, 16); }},
        {"key 0", [](Console& c) { c.set_key_text(0, "a"); }},
        {"key 11", [](Console& c) { c.set_key_text(11, "a"); }},
        {"using without a field", [](Console& c) { c.print_using("x", 1); }},
        {"spaces NaN", [](Console& c) { c.print_spaces(std::nanf("")); }},
    };
    for (const auto& [name, body] : cases) {
        // Stays false only if the call itself ends the program, so a late error after the body
        // went on would show.
        bool went_on = false;
        const auto r = run([&](Console& c) {
            body(c);
            went_on = true;
        });
        EXPECT_EQ(r.exit_code, 5) << name;
        EXPECT_FALSE(went_on) << name;
    }
}

TEST(TextErrors, EdgesOfTheRangesAreAccepted) {
    const auto r = run([](Console& c) {
        // These are the values next to the ones refused above, such as row 25 against 26,
        // foreground 31 against 32 and key 10 against 11.
        c.locate(25, 80);
        c.locate(1.4f, 79.5f);  // rounds to 1, 80
        c.set_colors(31, 15, 15);
        c.set_key_text(10, "x");
        c.set_key_text(1, "y");
        c.screen_char(25, 80);
    });
    EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace console::detail
