// The key overlay in the terminal's cells: laid out for the terminal, over the darkened
// program, scrolled where it has more rows than the terminal.
#include "backend/terminal/key_box_view.h"

#include <gtest/gtest.h>

namespace console::detail {
namespace {

KeyGuide guide_of(int keys) {
    KeyGuide guide{"many", {}, {}, {}};
    for (int i = 1; i <= keys; ++i) guide.program.push_back({"k" + std::to_string(i), "a key"});
    return guide;
}

std::string row_text(const CellGrid& grid, int row) {
    std::string out;
    for (int c = 0; c < grid.columns; ++c) append_utf8(out, grid.at(row, c).ch);
    return out;
}

TEST(TerminalKeyBox, StandsOverTheDarkenedProgramAsWideAsItsRows) {
    CellGrid under{80, 25, std::vector<TerminalCell>(80 * 25, {U'x', 0xFFFF55, 0x0000AA}), {}};
    KeyBoxView view(guide_of(3));
    const CellGrid shown = view.over(&under, 0, 0, 80, 25);
    ASSERT_EQ(shown.columns, 80);
    ASSERT_EQ(shown.rows, 25);
    // The program's cells at a quarter around the box.
    EXPECT_EQ(shown.at(0, 0), (TerminalCell{U'x', 0x3F3F15, 0x00002A}));
    // 1 blank, the 3 keys, 1 blank, the note: 6 rows in the frame, in the middle; as wide as
    // the note and the frame's blank columns.
    EXPECT_NE(row_text(shown, 8).find("\u2554"), std::string::npos);
    EXPECT_NE(row_text(shown, 10).find("k1  a key"), std::string::npos);
    EXPECT_NE(row_text(shown, 15).find("\u255A"), std::string::npos);
    EXPECT_EQ(shown.at(10, 21).ch, U'\u2551');
    EXPECT_EQ(shown.at(10, 23).ch, U'k');
    // All rows shown: nothing to scroll, so the arrows close it as any key.
    EXPECT_FALSE(view.scroll({.key = PcKey::down}));
}

TEST(TerminalKeyBox, ScrollsWhereItHasMoreRowsThanTheTerminal) {
    KeyBoxView view(guide_of(40));
    // 40 keys and the note, without the blank rows; 23 of them between the frame's edges.
    auto bottom_edge = [&] { return row_text(view.over(nullptr, 0, 0, 80, 25), 24); };
    EXPECT_NE(bottom_edge().find("rows 1-23 of 41"), std::string::npos);
    struct Step {
        KeyPress press;
        bool taken;
        const char* rows;
    };
    const Step steps[] = {
        {{.key = PcKey::up}, true, "rows 1-23 of 41"},
        {{.key = PcKey::down}, true, "rows 2-24 of 41"},
        {{.key = PcKey::page_down}, true, "rows 19-41 of 41"},
        {{.key = PcKey::down}, true, "rows 19-41 of 41"},
        {{.key = PcKey::page_up}, true, "rows 1-23 of 41"},
        {{.key = PcKey::end}, true, "rows 19-41 of 41"},
        {{.key = PcKey::home}, true, "rows 1-23 of 41"},
        {{.key = PcKey::down, .ctrl = true}, false, "rows 1-23 of 41"},
        {{.key = PcKey::letter, .letter = 'q'}, false, "rows 1-23 of 41"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(view.scroll(step.press), step.taken) << step.rows;
        EXPECT_NE(bottom_edge().find(step.rows), std::string::npos) << bottom_edge();
    }
}

// The window's keys but its full screen, which the terminal does not have.
TEST(TerminalKeyBox, LeavesOutTheFullScreen) {
    KeyGuide guide = guide_of(1);
    guide.window = {{"Ctrl+F1", "these keys"}, {"Alt+Enter, F11", "full screen and back"}};
    std::string screen;
    const CellGrid shown = KeyBoxView(guide).over(nullptr, 0, 0, 80, 25);
    for (int row = 0; row < shown.rows; ++row) screen += row_text(shown, row) + "\n";
    EXPECT_NE(screen.find("these keys"), std::string::npos);
    EXPECT_EQ(screen.find("full screen"), std::string::npos) << screen;
}

}  // namespace
}  // namespace console::detail
