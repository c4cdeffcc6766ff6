// The key overlay: its rows (columns, wrapping, the sections) and its picture over the
// darkened program.
#include "session/key_overlay.h"

#include <gtest/gtest.h>

namespace console::detail {
namespace {

using Style = OverlayRow::Style;

std::vector<std::string> texts(const std::vector<OverlayRow>& rows) {
    std::vector<std::string> out;
    for (const OverlayRow& row : rows) out.push_back(row.keys + row.text);
    return out;
}

TEST(KeyOverlay, RowsHoldTheKeysInAColumnAndWrapTheMeanings) {
    const KeyGuide guide{
        "worm",
        {{"Space", "goes on"}, {"F9, F10", "the left worm turns left, right"}},
        {{"Ctrl+F7", "sound off and on"}, {"Some keys longer than 24 at all", "x"}}};
    EXPECT_EQ(texts(key_overlay_rows(guide, 30)), (std::vector<std::string>{
                                                      "",
                                                      "Space    goes on",
                                                      "F9, F10  the left worm turns",
                                                      "         left, right",
                                                      "",
                                                      "The window",
                                                      "Ctrl+F7  sound off and on",
                                                      "Some keys longer than 24 at al",
                                                      "         x",
                                                      "",
                                                      "Any key goes back to the program.",
                                                  }));
}

TEST(KeyOverlay, KeysColumnIsCappedAndLongWordsAreCut) {
    const KeyGuide guide{"p", {{std::string(30, 'k'), "a " + std::string(40, 'w')}}, {}};
    const auto rows = key_overlay_rows(guide, 40);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1].keys, std::string(30, 'k'));  // alone on its row, longer than the column
    EXPECT_EQ(rows[2].keys, "  ");                  // no keys fit the column: only its gap
    EXPECT_EQ(rows[2].text, "a");
    EXPECT_EQ(rows[3].text, std::string(38, 'w'));
    EXPECT_EQ(rows[4].text, "ww");
    for (const OverlayRow& row : rows) EXPECT_LE(row.keys.size() + row.text.size(), 40u);
    EXPECT_EQ(rows[6].style, Style::note);
}

Picture filled(int width, int height, std::uint32_t colour) {
    return {width, height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

TEST(KeyOverlay, PictureIsTheBoxOverTheDarkenedProgram) {
    const KeyGuide guide{"worm", {{"Space", "goes on"}}, {{"Ctrl+F1", "these keys"}}};
    const Picture shown = draw_key_overlay(filled(320, 200, 0xFFFF55), guide);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    auto at = [&](int x, int y) { return shown.pixels[static_cast<std::size_t>(y * 640 + x)]; };
    // Outside the box: the program's yellow at a quarter.
    EXPECT_EQ(at(0, 0), 0x3F3F15u);
    EXPECT_EQ(at(639, 240), 0x3F3F15u);
    // Inside: the blue box, a white frame and the keys in yellow.
    EXPECT_EQ(at(320, 240), 0x0000AAu);
    int white = 0;
    int yellow = 0;
    for (const std::uint32_t pixel : shown.pixels) {
        white += pixel == 0xFFFFFF;
        yellow += pixel == 0xFFFF55;
    }
    EXPECT_GT(white, 1000);
    EXPECT_GT(yellow, 100);
}

// Rows beyond the 30 of the 8x16 glyphs take smaller ones, first without the blank rows.
TEST(KeyOverlay, ManyKeysTakeSmallerGlyphs) {
    auto height_of_box = [](int keys) {
        KeyGuide guide{"many", {}, {}};
        for (int i = 0; i < keys; ++i) guide.program.push_back({"k" + std::to_string(i), "a key"});
        const Picture shown = draw_key_overlay(filled(8, 8, 0), guide);
        int rows = 0;
        for (int y = 0; y < 480; ++y)
            rows += shown.pixels[static_cast<std::size_t>(y * 640 + 320)] != 0;
        return rows;
    };
    // 1 blank, the keys, 1 blank, the note, and the frame's two rows.
    EXPECT_EQ(height_of_box(10), 15 * 16);
    EXPECT_EQ(height_of_box(25), 30 * 16);
    EXPECT_EQ(height_of_box(27), 30 * 16);  // the two blank rows left out
    EXPECT_EQ(height_of_box(28), 33 * 14);
    EXPECT_EQ(height_of_box(29), 34 * 14);
    EXPECT_EQ(height_of_box(40), 45 * 8);
}

TEST(KeyOverlay, CarriesItsGuideForATerminal) {
    const KeyGuide guide{"worm", {{"F9", "turns left"}}, {{"Ctrl+F1", "these keys"}}, {}};
    const Picture shown = draw_key_overlay(filled(320, 200, 0), guide);
    ASSERT_TRUE(shown.key_guide);
    EXPECT_EQ(shown.key_guide->program_name, "worm");
    ASSERT_EQ(shown.key_guide->program.size(), 1u);
    EXPECT_EQ(shown.key_guide->program[0].meaning, "turns left");
}

// The box's cells: the frame, the name in the top edge, the footer in the bottom one, the
// rows in their styles' colours.
TEST(KeyOverlay, BoxCellsFrameTheRowsInTheirColours) {
    const std::vector<OverlayRow> rows = {
        {Style::heading, "", "The window"}, {Style::key, "F1  ", "help"}, {Style::note, "", "go"}};
    const TextFrame box = key_box_cells("ab", rows, 20, "more");
    ASSERT_EQ(box.columns, 20);
    ASSERT_EQ(box.rows, 5);
    auto line = [&](int row) {
        std::string out;
        for (int c = 0; c < box.columns; ++c) out.push_back(static_cast<char>(box.cell(row, c).ch));
        return out;
    };
    EXPECT_EQ(line(0), "\xC9\xCD\xCD\xCD\xCD ab: keys \xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(line(1), "\xBA The window       \xBA");
    EXPECT_EQ(line(2), "\xBA F1  help         \xBA");
    EXPECT_EQ(line(3), "\xBA        go        \xBA");
    EXPECT_EQ(line(4), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD more \xCD\xCD\xCD\xCD\xCD\xCD\xBC");
    EXPECT_EQ(box.cell(0, 0).attribute, 0x1F);  // white frame on blue
    EXPECT_EQ(box.cell(0, 6).attribute, 0x1E);  // the name in yellow
    EXPECT_EQ(box.cell(1, 2).attribute, 0x1B);  // the heading in light cyan
    EXPECT_EQ(box.cell(2, 2).attribute, 0x1E);  // the keys in yellow
    EXPECT_EQ(box.cell(2, 6).attribute, 0x1F);  // the meaning in white
    EXPECT_EQ(box.cell(3, 9).attribute, 0x17);  // the note in grey
}

}  // namespace
}  // namespace console::detail
