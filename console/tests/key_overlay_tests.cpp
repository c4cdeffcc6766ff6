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

}  // namespace
TEST(KeyOverlay, CarriesTheCharactersItWroteForATerminal) {
    const KeyGuide guide{"worm", {{"F9", "turns left"}}, {{"Ctrl+F1", "these keys"}}, {}};
    const Picture shown = draw_key_overlay(filled(320, 200, 0), guide);
    ASSERT_TRUE(shown.characters);
    std::string screen;
    for (const TextCell& cell : shown.characters->cells)
        screen.push_back(static_cast<char>(cell.ch ? cell.ch : ' '));
    EXPECT_NE(screen.find(" worm: keys "), std::string::npos);
    EXPECT_NE(screen.find("F9"), std::string::npos);
    EXPECT_NE(screen.find("turns left"), std::string::npos);
}

}  // namespace console::detail
