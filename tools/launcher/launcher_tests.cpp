/*
 * Checks the menu and the starting of programs apart from each other. run_menu plays a key script
 * against launcher::run on the test console and returns the snapshots together with the state the
 * menu left, so a choice is checked without starting anything. run_and_wait is tried with dosver
 * from PROGRAM_FOLDER and with a folder that does not exist. Programs are taken from entries() by
 * index, so a change in their order or number has to be followed here.
 */
#include "launcher.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using console::testing::run_scripted;

constexpr console::ProgramInfo kInfo{"launcher", console::Variant::one};

struct MenuRun {
    console::testing::RunResult result;
    launcher::MenuState state;  // as the menu left it
};

// The menu works on run.state, a copy of `start`, by reference; what it leaves there is what the
// tests compare.
MenuRun run_menu(std::string_view script, launcher::MenuState start = {}) {
    MenuRun run{{}, std::move(start)};
    run.result = run_scripted(
        kInfo, [&](console::Console& c) { launcher::run(c, run.state); }, script);
    return run;
}

// The attribute byte of the cell at row, column (from 1).
int attribute_at(const console::testing::Snapshot& snap, int row, int column) {
    // 80 cells to a row, stored row by row: row 12, column 6 is index 11 * 80 + 5 = 885. at()
    // throws if the cell is outside the screen.
    return snap.attributes.at(static_cast<std::size_t>((row - 1) * 80 + column - 1));
}

TEST(Launcher, MenuListsEveryProgramWithItsDescription) {
    const auto run = run_menu("snap menu\nkey esc\n");
    ASSERT_EQ(run.result.snaps.size(), 1u);
    const auto& menu = run.result.snaps[0].second;
    EXPECT_EQ(menu.mode, 0);
    EXPECT_EQ(menu.at(2, 26, 30), "D O S T E N   -   the programs");
    const auto all = launcher::entries();
    // Stops before the loop if the number differs; the wrap-around cases below rely on 9 being the
    // last index.
    ASSERT_EQ(all.size(), 10u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int row = 5 + static_cast<int>(i);
        SCOPED_TRACE(all[i].name);
        EXPECT_EQ(menu.at(row, 6, all[i].name.size()), all[i].name);
        EXPECT_EQ(menu.at(row, 18, all[i].summary.size()), all[i].summary);
        EXPECT_LE(all[i].summary.size(), suite::kSummaryWidth);
        // The chosen line black on cyan, the others white on blue.
        EXPECT_EQ(attribute_at(menu, row, 6), i == 0 ? 0x30 : 0x1F);
    }
    EXPECT_EQ(menu.at(23, 22, 37), "\x18\x19 choose     Enter run     Esc leave");
}

TEST(Launcher, ArrowsHomeEndChooseAndEnterRuns) {
    // In the "type" case the doubled backslash hands the script a backslash and an r, which has to
    // act as Enter for run_chosen to be true. The x, 5 and blank before it leave the choice alone.
    const struct {
        const char* script;
        std::size_t selected;
        bool run_chosen;
    } cases[] = {
        {"key enter\n", 0, true},
        {"key down enter\n", 1, true},
        {"key down down up enter\n", 1, true},
        {"key up enter\n", 9, true},  // round from the top to the bottom
        {"key end down enter\n", 0, true},
        {"key end enter\n", 9, true},
        {"key down down home enter\n", 0, true},
        {"type x5 \nkey down\ntype \\r\n", 1, true},  // other keys do nothing
        {"key down esc\n", 1, false},
        {"", 0, false},  // the script's end acts as Ctrl-Break
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto run = run_menu(c.script);
        // Enter, Esc and the script's end all give exit code 0, so only run_chosen tells a choice
        // from leaving.
        EXPECT_EQ(run.result.exit_code, 0);
        EXPECT_EQ(run.state.selected, c.selected);
        EXPECT_EQ(run.state.run_chosen, c.run_chosen);
    }
}

TEST(Launcher, ComesBackOnTheLastChoiceWithItsResult) {
    launcher::MenuState back;
    // Entry 7 is drawn on row 5 + 7 = 12, where the highlight is looked for below; row 5 has to be
    // plain again.
    back.selected = 7;
    back.status = "worm ended";
    const auto run = run_menu("snap menu\nkey esc\n", back);
    const auto& menu = run.result.snaps.at(0).second;
    EXPECT_EQ(menu.at(20, 6, 10), "worm ended");
    EXPECT_EQ(attribute_at(menu, 12, 6), 0x30);
    EXPECT_EQ(attribute_at(menu, 5, 6), 0x1F);
}

TEST(Launcher, RunsAProgramAndReadsTheLineItPrints) {
    const launcher::Entry& dosver = launcher::entries()[8];
    // Confirms that index 8 is dosver before anything is started.
    ASSERT_EQ(dosver.name, "dosver");
    const auto ran = launcher::run_and_wait(PROGRAM_FOLDER, dosver);
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(ran->status, 0) << ran->output;
    const std::string& output = ran->output;
    // The version number is not compared: the child inherits this process's environment, which may
    // set another one.
    EXPECT_NE(output.find("Version MSDOS"), std::string::npos) << output;
    // dosver ends its line with "\r\n", and the cut has to come before the "\r" or it would reach
    // the status line.
    EXPECT_EQ(output.find('\r'), std::string::npos);
    EXPECT_EQ(launcher::status_after(dosver, ran), "dosver: " + output);
}

TEST(Launcher, MissingProgramIsReportedNotRun) {
    const launcher::Entry& worm = launcher::entries()[7];
    const auto ran = launcher::run_and_wait("/nonexistent-dosten-folder", worm);
    // A failed start gives a Failure and no Ran, so status_after takes its text from the error:
    // the full path, then the system's message.
    EXPECT_FALSE(ran);
    EXPECT_EQ(launcher::status_after(worm, ran),
              "cannot start /nonexistent-dosten-folder/worm: No such file or directory");
}

TEST(Launcher, HeadlessAsTheConsoleDecidesIt) {
    const struct {
        console::SettingsMap settings;
        bool headless;
    } cases[] = {
        {{}, false},
        {{{"DOSTEN_VIDEO", "headless"}}, true},
        {{{"DOSTEN_VIDEO", "window"}}, false},
        {{{"DOSTEN_SCRIPT", "keys"}}, true},
        {{{"DOSTEN_SCRIPT", "keys"}, {"DOSTEN_VIDEO", "window"}}, false},
        {{{"DOSTEN_SCRIPT", ""}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(launcher::runs_headless(c.settings), c.headless);
}

TEST(Launcher, StatusLines) {
    const launcher::Entry& worm = launcher::entries()[7];
    // pctype prints a line, worm does not: with status 0 the one shows its output and the other
    // "ended", while a nonzero status reads the same for both.
    const launcher::Entry& pctype = launcher::entries()[9];
    EXPECT_EQ(launcher::status_after(worm, launcher::Ran{0, ""}), "worm ended");
    EXPECT_EQ(launcher::status_after(worm, launcher::Ran{2, ""}), "worm ended with status 2");
    EXPECT_EQ(launcher::status_after(pctype, launcher::Ran{0, "AT"}), "pctype: AT");
    EXPECT_EQ(launcher::status_after(pctype, launcher::Ran{5, ""}), "pctype ended with status 5");
}

}  // namespace
