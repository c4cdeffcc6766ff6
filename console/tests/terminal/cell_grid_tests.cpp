/*
 * Checks the path from a PC text frame or a picture to the bytes a terminal gets. text_cells turns
 * a frame and its blink phase into a CellGrid; GridPainter remembers the last grid painted and
 * sends only what differs. For pictures, half_block_cells must make the grid before put_characters
 * writes text into it. The colour and probe tests cover what is learnt of the terminal itself.
 */
#include "backend/terminal/cell_grid.h"
#include "backend/terminal/colours.h"
#include "backend/terminal/half_blocks.h"
#include "backend/terminal/probe.h"

#include "display/render.h"
#include "text/font.h"

#include <gtest/gtest.h>

namespace console::detail {
namespace {

// The cells keep their default value, which paints as blanks in grey on black. They lie row by
// row: row r, column c is cells[r * columns + c].
TextFrame frame_of(int columns, int rows) {
    TextFrame frame;
    frame.columns = columns;
    frame.rows = rows;
    frame.cells.resize(static_cast<std::size_t>(columns * rows));
    return frame;
}

TEST(TerminalColours, EachDepthFromTheTerminalsWord) {
    for (const auto& [colorterm, term, depth] :
         {std::tuple{"truecolor", "xterm", ColourDepth::true_colour},
          std::tuple{"24bit", "linux", ColourDepth::true_colour},
          std::tuple{"", "xterm-256color", ColourDepth::palette_256},
          std::tuple{"", "xterm", ColourDepth::ansi_16},
          std::tuple{"", "linux", ColourDepth::ansi_16}})
        EXPECT_EQ(colour_depth_of(colorterm, term), depth) << colorterm << " " << term;
}

// Brown is 170, 85, 0. The nearest levels of the 256-colour cube are 175, 95 and 0, its steps 3, 1
// and 0, hence 16 + 36*3 + 6*1 + 0 = 130.
TEST(TerminalColours, ThePcColoursAtEachDepth) {
    // 24-bit exact; 256 the nearest of the cube; 16 by colour: the PC's blue (1) is ANSI's
    // blue (4), its brown (6) ANSI's yellow (3), its light red (12) ANSI's bright red.
    for (const auto& [pc, foreground, depth, want] :
         {std::tuple{1, true, ColourDepth::true_colour, "38;2;0;0;170"},
          std::tuple{6, false, ColourDepth::true_colour, "48;2;170;85;0"},
          std::tuple{6, true, ColourDepth::palette_256, "38;5;130"},
          std::tuple{15, false, ColourDepth::palette_256, "48;5;231"},
          std::tuple{1, true, ColourDepth::ansi_16, "34"},
          std::tuple{6, true, ColourDepth::ansi_16, "33"},
          std::tuple{4, false, ColourDepth::ansi_16, "41"},
          std::tuple{12, true, ColourDepth::ansi_16, "91"},
          std::tuple{8, false, ColourDepth::ansi_16, "100"}})
        EXPECT_EQ(sgr_colour(standard_colour(pc), foreground, depth), want) << pc;
}

TEST(TerminalText, CellsAsThePcShowsThemAtTheBlinkPhase) {
    TextFrame frame = frame_of(3, 1);
    // The low four bits of an attribute are the ink, the next three the paper, the top one blink:
    // 0x1E is 14 on 1, 0x87 is 7 on 0, blinking.
    frame.cells = {{0xA4, 0x1E}, {0x01, 0x87}, {'x', 0x07}};  // д yellow on blue, a blinking ☺
    frame.cursor_visible = true;
    frame.cursor_column = 2;
    CellGrid on = text_cells(frame);
    EXPECT_EQ(on.at(0, 0), (TerminalCell{U'д', 0xFFFF55, 0x0000AA}));
    EXPECT_EQ(on.at(0, 1).ch, U'\u263A');
    EXPECT_EQ(on.cursor, (std::pair{0, 2}));
    // The phase travels in the frame, so the off phase needs a new grid, in which the blinking
    // character is a blank and the cursor is absent.
    frame.blink_on = false;
    CellGrid off = text_cells(frame);
    EXPECT_EQ(off.at(0, 1).ch, U' ');
    EXPECT_EQ(off.cursor, std::nullopt);
}

TEST(TerminalText, OnlyTheChangedCellsArePaintedAgain) {
    GridPainter painter(ColourDepth::ansi_16);
    TextFrame frame = frame_of(4, 2);
    const std::string first = painter.paint(text_cells(frame), 3, 10);
    EXPECT_TRUE(first.starts_with("\x1b[?25l\x1b[0m\x1b[2J\x1b[4;11H\x1b[37;40m    \x1b[5;11H    "))
        << testing::PrintToString(first);
    EXPECT_EQ(painter.paint(text_cells(frame), 3, 10), "");
    // Cell 6 of four columns is row 1, column 2; with the offsets 3 and 10, and the terminal
    // counting from 1, that is 5;13. The B follows without a new position or colours.
    frame.cells[6] = {'A', 0x4F};  // bright white on red
    frame.cells[7] = {'B', 0x4F};
    EXPECT_EQ(painter.paint(text_cells(frame), 3, 10), "\x1b[5;13H\x1b[97;41mAB");
    // Moved: painted whole again.
    EXPECT_TRUE(painter.paint(text_cells(frame), 0, 0).starts_with("\x1b[?25l\x1b[0m\x1b[2J"));
}

TEST(TerminalText, TheCursorShownAndHiddenOnlyWhenItChanges) {
    GridPainter painter(ColourDepth::true_colour);
    TextFrame frame = frame_of(2, 1);
    // Takes up the first whole painting, so that the strings below hold the cursor's changes
    // alone.
    painter.paint(text_cells(frame), 0, 0);
    frame.cursor_visible = true;
    frame.cursor_column = 1;
    EXPECT_EQ(painter.paint(text_cells(frame), 0, 0), "\x1b[1;2H\x1b[?25h");
    EXPECT_EQ(painter.paint(text_cells(frame), 0, 0), "");
    frame.blink_on = false;
    EXPECT_EQ(painter.paint(text_cells(frame), 0, 0), "\x1b[?25l");
}

// Each half cell covers 4x4 pixels. White is one pixel of 16 in the right upper half and red four
// of 16 in both lower halves, yet each takes its half; a plain average would fade them into the
// blue.
TEST(TerminalHalfBlocks, AOnePixelBallStaysInSightWhenThePictureIsMadeSmaller) {
    // 8x8 of blue with one white pixel and a red line of one pixel, made 2x2 pixels: one
    // cell, its upper half the top four rows.
    Picture picture{8, 8, std::vector<std::uint32_t>(64, 0x0000AA), std::nullopt, std::nullopt};
    picture.pixels[1 * 8 + 6] = 0xFFFFFF;
    for (int x = 0; x < 8; ++x) picture.pixels[static_cast<std::size_t>(6 * 8 + x)] = 0xAA0000;
    const CellGrid grid = half_block_cells(picture, {2, 1});
    EXPECT_EQ(grid.at(0, 0), (TerminalCell{U'\u2580', 0x0000AA, 0xAA0000}));
    EXPECT_EQ(grid.at(0, 1), (TerminalCell{U'\u2580', 0xFFFFFF, 0xAA0000}));
}

TEST(TerminalHalfBlocks, CharactersStillShownAsWrittenStandAsText) {
    // Two 8x8 cells: an A in white on blue, and a B drawn over in blue.
    Picture picture{16, 8, std::vector<std::uint32_t>(128, 0x0000AA), std::nullopt, std::nullopt};
    const auto glyph = font_8x8().glyph('A');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (glyph[static_cast<std::size_t>(y)] & (0x80 >> x))
                picture.pixels[static_cast<std::size_t>(y * 16 + x)] = 0xFFFFFF;
    TextFrame& characters = picture.characters.emplace(frame_of(2, 1));
    characters.cell_width = characters.cell_height = 8;
    characters.cells = {{'A', 0x07}, {'B', 0x07}};
    // A terminal of 4x3 cells: each character cell becomes 2x3 of them.
    const HalfBlockSize size = half_block_size_for_text(4, 3, characters);
    ASSERT_EQ(std::pair(size.columns, size.rows), std::pair(4, 3));
    CellGrid grid = half_block_cells(picture, size);
    // Works on the finished grid, replacing half blocks in place. The A takes its colours from the
    // pixels, white on blue, not from its attribute 0x07.
    put_characters(picture, grid);
    EXPECT_EQ(grid.at(0, 0), (TerminalCell{U'A', 0xFFFFFF, 0x0000AA}));
    EXPECT_EQ(grid.at(2, 1), (TerminalCell{U' ', 0x0000AA, 0x0000AA}));
    // The B drawn over: a cell of one colour, a blank in it.
    EXPECT_EQ(grid.at(0, 2), (TerminalCell{U' ', 0x0000AA, 0x0000AA}));
}

TEST(TerminalHalfBlocks, FourToThreeAsLargeAsFits) {
    for (const auto& [columns, rows, aspect, want_columns, want_rows] :
         {std::tuple{80, 25, 2.0, 67, 25}, std::tuple{200, 40, 2.0, 107, 40},
          std::tuple{60, 100, 2.0, 60, 22}})
        EXPECT_EQ(std::pair(half_block_size(columns, rows, aspect).columns,
                            half_block_size(columns, rows, aspect).rows),
                  std::pair(want_columns, want_rows))
            << columns << "x" << rows;
}

TEST(TerminalProbe, AnswersReadAndKeysTypedMeanwhileKept) {
    TerminalAbilities abilities;
    // The typed q and up arrow stand among the answers and must stay in the string, in their
    // order.
    std::string input =
        "\x1b[?2026;2$yq\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?0u\x1b[A\x1b[?62;4;22c";
    EXPECT_TRUE(take_probe_answers(input, abilities));
    EXPECT_EQ(input, "q\x1b[A");
    EXPECT_TRUE(abilities.synchronized_output && abilities.kitty_graphics && abilities.sixel &&
                abilities.kitty_keyboard);
    EXPECT_EQ(abilities.cell_width_px, 10);
    EXPECT_EQ(abilities.cell_height_px, 20);

    TerminalAbilities none;
    std::string plain = "\x1b[?2026;0$y\x1b[?1;2c";
    EXPECT_TRUE(take_probe_answers(plain, none));
    EXPECT_FALSE(none.synchronized_output || none.sixel || none.kitty_graphics ||
                 none.kitty_keyboard);
    // An answer cut short stays in the string untouched, so the caller can append the next bytes
    // and try again.
    std::string partial = "\x1b[?1;2";
    EXPECT_FALSE(take_probe_answers(partial, none));
    EXPECT_EQ(partial, "\x1b[?1;2");
}

}  // namespace
}  // namespace console::detail
