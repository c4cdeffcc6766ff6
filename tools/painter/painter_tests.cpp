/*
 * Plays scripted key presses into the editor and checks the bytes of the picture file, the sound
 * log and the screen snapshots that come back. The title tests run one title function alone; the
 * replay tests feed a recorded picture either to painter::replay in this process or to the
 * painter-replay program as a child. Sessions run in a fresh temporary folder made current, so
 * pictures, PNGs and captured error text are plain relative names there. Console programs here
 * take nothing but the console, so replay input reaches them through globals that must be set
 * before the run.
 */
#include <console/testing.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "painter.h"
#include "picture_file.h"
#include "png_image.h"

namespace {

namespace fs = std::filesystem;
using console::testing::RunResult;
using console::testing::Snapshot;
using console::testing::SoundLogEntry;

// Passed to each scripted run here; the pitches and lengths worked out by tune_entries hold for
// this variant.
constexpr console::ProgramInfo kInfo{"painter", console::Variant::one};

// A script line pressing the named key `count` times.
std::string keys(std::string_view name, int count) {
    // keys("right", 2) gives "key right right" and a newline. The blank goes before each name, so
    // the line has no trailing blank.
    std::string line = "key";
    for (int i = 0; i < count; ++i) line += " " + std::string(name);
    return line + "\n";
}

// Used for expected file text as well as input: repeated("r1", 3) is "r1r1r1", and a count of zero
// gives an empty string.
std::string repeated(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Script pieces end with their own newline, as those from keys() do, so tests can join them with +
// in any order.
const std::string kLift = "type -\n";
const std::string kLower = "key space\n";
const std::string kEnter = "key enter\n";

// Every session runs in a folder of its own, where the picture file is created.
class PainterSession : public ::testing::Test {
protected:
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal. The previous folder is saved before the change because TearDown
    // has to return to it.
    void SetUp() override {
        m_previous = fs::current_path();
        char pattern[] = "/tmp/painter-tests-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        fs::current_path(m_folder);
    }
    void TearDown() override {
        // Steps out of the folder before deleting it; otherwise the process would be left with a
        // current folder that no longer exists, and the next SetUp could not read it.
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }

    // Types the file name at the prompt, then runs the editor keys.
    static RunResult session(std::string_view editor_script, std::string_view name = "pic") {
        // The escaped \r is typed as Enter to answer the prompt, while the real newline after it
        // ends the script line. The editor script therefore starts on a line of its own, with the
        // file already named.
        return console::testing::run_scripted(
            kInfo, painter::run,
            "type " + std::string(name) + "\\r\n" + std::string(editor_script));
    }

    // An absent file gives nullopt and an empty one gives "", so comparing with "" also proves
    // that the file was created. Binary mode keeps the CR LF pairs as they are on disk.
    static std::optional<std::string> file(const fs::path& name) {
        std::ifstream in(name, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Open to the derived tests, which build full paths from it for the PNG functions.
    fs::path m_folder;

private:
    fs::path m_previous;
};

struct FileCase {
    const char* name;
    std::string script;
    std::string picture;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of a dump of the struct's bytes.
void PrintTo(const FileCase& f, std::ostream* os) { *os << f.name; }

class PainterFiles : public PainterSession, public ::testing::WithParamInterface<FileCase> {};

// The exit code is checked first, with the error output attached, so a session that broke off is
// told apart from one that wrote the wrong lines.
TEST_P(PainterFiles, SessionWritesExactlyThesePictureLines) {
    const FileCase& f = GetParam();
    const RunResult r = session(f.script);
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(file("pic.pcx"), f.picture);
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores. A step is two characters, so 121 steps fill a line of 242 and the 122nd opens a new
// one. A move line gives the place where the pen is lowered: three steps up from (160, 100) give "
// bm 160, 97 ", and strokes still pending are written ahead of it.
INSTANTIATE_TEST_SUITE_P(
    Painter, PainterFiles,
    ::testing::Values(
        FileCase{"enter_at_once", kEnter, ""},
        FileCase{"ten_steps_right", keys("right", 10) + kEnter, repeated("r1", 10) + "\r\n"},
        FileCase{"lift_three_up_lower_two_right",
                 kLift + keys("up", 3) + kLower + keys("right", 2) + kEnter,
                 " bm 160, 97 \r\nr1r1\r\n"},
        FileCase{"pending_stroke_before_move_line",
                 keys("right", 2) + kLift + keys("right", 1) + kLower + kEnter,
                 "r1r1\r\n bm 163, 100 \r\n"},
        FileCase{"space_with_the_pen_down_writes_nothing", kLower + kLower + kEnter, ""},
        FileCase{"lift_and_lower_at_the_start", kLift + kLower + kEnter, " bm 160, 100 \r\n"},
        FileCase{"lowered_twice_at_one_place", kLift + kLower + kLift + kLower + kEnter,
                 " bm 160, 100 \r\n bm 160, 100 \r\n"},
        FileCase{"every_step_key", "key up down right left home pgup end pgdn\n" + kEnter,
                 "u1d1r1l1h1e1g1f1\r\n"},
        FileCase{"steps_with_the_pen_up_leave_no_trace",
                 kLift + keys("right", 5) + keys("down", 3) + kEnter, ""},
        FileCase{"other_keys_do_nothing",
                 "type 86429x\\t+\nkey f1 f10 ins del esc backspace\n" + keys("right", 1) + kEnter,
                 "r1\r\n"},
        FileCase{"121_steps_make_one_full_line", keys("right", 121) + kEnter,
                 repeated("r1", 121) + "\r\n"},
        FileCase{"the_122nd_step_starts_the_next_line", keys("right", 122) + kEnter,
                 repeated("r1", 121) + "\r\nr1\r\n"},
        FileCase{"one_digit_coordinates",
                 kLift + keys("left", 155) + keys("up", 100) + kLower + kEnter, " bm 5, 0 \r\n"},
        FileCase{"ctrl_break_writes_the_pending_stroke", keys("right", 2) + "key ctrl-break\n",
                 "r1r1\r\n"},
        FileCase{"end_of_the_keys_writes_the_pending_stroke", keys("pgdn", 3), "f1f1f1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reference for the variant-1 tunes of these screens: octave 4, length 4, normal
// articulation, at whole-note time W engine ticks.
std::vector<SoundLogEntry> tune_entries(std::string_view notes, unsigned whole_ticks) {
    // The place of a letter here is its index in the divisor table below. The notes may hold just
    // these letters and blanks, since any other character would index far outside the table.
    constexpr std::string_view kLetters = "cdefgabp";
    // Timer divisors for c to b in octave 0. An octave up halves the divisor, so shifting right by
    // 4 reaches octave 4: a is 10847 >> 4 = 677. The pause p has index 7, past the end, and is
    // kept away from the table by the conditional below.
    constexpr unsigned kOctave0[] = {18078, 16070, 14463, 13559, 12052, 10847, 9642};
    // Integer division drops the remainder at each stage, and the expected figures depend on that:
    // a whole note of 1118 ticks gives a quarter of 279, a gap of 279 >> 3 = 34 and a tone of 245.
    const unsigned length = whole_ticks / 4;
    const unsigned gap = length >> 3;
    std::vector<SoundLogEntry> entries;
    for (char note : notes) {
        if (note == ' ') continue;
        const std::size_t i = kLetters.find(note);
        // Tone and gap add up to the full length, so the articulation does not change the tempo.
        entries.push_back({note == 'p' ? 36u : kOctave0[i] >> 4, length - gap, gap});
    }
    return entries;
}

// Seven entries at 139825 / 125 = 1118 ticks to the whole note, the tempo of the last title tune.
// A change to that tune's tempo changes this one too.
const std::vector<SoundLogEntry> kRefusalTune = tune_entries("acacabd", 139825 / 125);

// One walk to an edge of the drawing area and a single key that would leave it. The move line is
// given without its CR LF, which the test adds.
struct EdgeCase {
    const char* name;
    std::string to_the_edge;  // pen up
    const char* refused_key;
    const char* move_line;  // written by Space after the refusal: the cursor did not move
};

void PrintTo(const EdgeCase& e, std::ostream* os) { *os << e.name; }

class PainterEdges : public PainterSession, public ::testing::WithParamInterface<EdgeCase> {};

// The pen stays up during the walk, so nothing is recorded until Space writes the cursor's
// position. That position shows whether the refused step moved the cursor.
TEST_P(PainterEdges, StepOutOfTheDrawingAreaIsRefusedWithTheTune) {
    const EdgeCase& e = GetParam();
    // A session with no steps, whose sound is that of the titles alone. Both sessions write
    // pic.pcx, so the file has to be read after the second one.
    const RunResult plain = session(kEnter);
    const RunResult r = session(kLift + e.to_the_edge + keys(e.refused_key, 1) + kLower + kEnter);
    EXPECT_EQ(file("pic.pcx"), std::string(e.move_line) + "\r\n");
    // The exact count shows that the walk itself was silent and the tune played once. It is an
    // ASSERT because the iterator arithmetic below needs at least as many entries as the tune has.
    ASSERT_EQ(r.sound.size(), plain.sound.size() + kRefusalTune.size());
    EXPECT_EQ(std::vector<SoundLogEntry>(r.sound.end() - static_cast<long>(kRefusalTune.size()),
                                         r.sound.end()),
              kRefusalTune);
}

// The walks start at (160, 100), so 470 steps right reach x 630 and 70 down reach y 170. The
// diagonal cases are blocked on one axis only: Home at (0, 50) could still go up, yet the whole
// step is refused and y stays 50.
INSTANTIATE_TEST_SUITE_P(
    Painter, PainterEdges,
    ::testing::Values(EdgeCase{"left_at_x_0", keys("left", 160), "left", " bm 0, 100 "},
                      EdgeCase{"up_at_y_0", keys("up", 100), "up", " bm 160, 0 "},
                      EdgeCase{"right_at_x_630", keys("right", 470), "right", " bm 630, 100 "},
                      EdgeCase{"down_at_y_170", keys("down", 70), "down", " bm 160, 170 "},
                      EdgeCase{"home_at_x_0_y_50", keys("left", 160) + keys("up", 50), "home",
                               " bm 0, 50 "},
                      EdgeCase{"pgdn_at_y_170", keys("down", 70), "pgdn", " bm 160, 170 "}),
    [](const auto& info) { return std::string(info.param.name); });

// A hundred steps up reach y 0, so the one after that is refused. The two snapshots are compared
// over their whole pixel data, which covers the cursor as well as the line.
TEST_F(PainterSession, RefusedPenDownStepDrawsAndRecordsNothing) {
    const RunResult r =
        session(keys("up", 100) + "snap top\n" + keys("up", 1) + "snap refused\n" + kEnter);
    EXPECT_EQ(file("pic.pcx"), repeated("u1", 100) + "\r\n");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].second.pixels, r.snaps[1].second.pixels);
}

// The title tunes leave tempo 125 for the refusal tune; the siren's 24 tones of 0.3 clock
// ticks (10 engine ticks) go round four times first.
TEST_F(PainterSession, TitlesQueueTheSirenAndBothTunes) {
    // The whole log is compared, so this also shows that the editor makes no sound when Enter ends
    // it at once.
    const RunResult r = session(kEnter);
    std::vector<SoundLogEntry> want;
    // One round climbs from 730 to 850 Hz and comes back to 740, stopping short of 730 because the
    // next round begins there.
    constexpr unsigned kSirenHz[] = {730, 740, 750, 760, 770, 780, 790, 800, 810, 820, 830, 840,
                                     850, 840, 830, 820, 810, 800, 790, 780, 770, 760, 750, 740};
    // The log holds timer divisors, not frequencies: 730 Hz becomes 1193182 / 730 = 1634, rounded
    // down. The tones have no gap, so they run into each other.
    for (int round = 0; round < 4; ++round)
        for (unsigned hz : kSirenHz) want.push_back({1193182 / hz, 10, 0});
    // The divisor of 139825 is the tune's tempo. At 255 a whole note is 548 ticks, at 225 it is
    // 621, at 175 it is 799 and at 125 it is 1118.
    for (const auto& [notes, whole] :
         std::vector<std::pair<std::string_view, unsigned>>{{"acacacbpacacabcp", 139825 / 255},
                                                            {"gegegefp", 139825 / 225},
                                                            {"gege", 139825 / 175},
                                                            {"gfe", 139825 / 125}}) {
        const auto entries = tune_entries(notes, whole);
        want.insert(want.end(), entries.begin(), entries.end());
    }
    EXPECT_EQ(r.sound, want);
}

// With an empty script no key is pressed, so the final screen is what the title leaves behind when
// it returns.
Snapshot title_screen(console::ProgramFn title) {
    return console::testing::run_scripted(kInfo, title, "").final_screen;
}

// Text is read as row, column and length, counted from 1, while pixels count from 0 as x, y.
TEST(PainterTitles, FirstTitleHasTheBannerInAFlatEllipse) {
    const Snapshot s = title_screen(painter::show_first_title);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.at(12, 13, 16), "  D O S T E N   ");
    EXPECT_EQ(s.at(14, 15, 10), "  presents");
    // Radius 100 and aspect 5/30: 100 pixels to each side, 17 up and down.
    for (const auto& [x, y] : {std::pair{60, 100}, {260, 100}, {160, 83}, {160, 117}})
        EXPECT_EQ(s.pixel(x, y), 3) << x << "," << y;
    // Two pixels beyond the top and the left end of the outline must stay dark, which catches an
    // ellipse drawn too large.
    EXPECT_EQ(s.pixel(160, 81), 0);
    EXPECT_EQ(s.pixel(58, 100), 0);
}

// The cells of the second title's texts, drawn over the tiles with blanks and all.
bool in_title_text(int x, int y) {
    // Character cells are 8 by 8 pixels and numbered from 1, so y 92 lies in row 92 / 8 + 1 = 12.
    // The ranges match the texts checked below: 15 columns from column 14, and 31 from column 6.
    const int row = y / 8 + 1;
    const int column = x / 8 + 1;
    return (row >= 12 && row <= 14 && column >= 14 && column <= 28) ||
           (row == 23 && column >= 6 && column <= 36);
}

// The tile centres lie 49 pixels apart both ways, in four rows of six.
TEST(PainterTitles, SecondTitleHasTwentyFourTilesAndItsTexts) {
    const Snapshot s = title_screen(painter::show_second_title);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.at(12, 14, 15), " P a I n T e R ");
    EXPECT_EQ(s.at(13, 14, 15), " p A i N t E r ");
    EXPECT_EQ(s.at(14, 14, 15), "  version 1.5  ");
    EXPECT_EQ(s.at(23, 6, 31), " COPYRIGHT (C) 1990 DOSTEN INC.");
    // Offsets from a tile's centre along its middle row and diagonal, and the colour there.
    struct Probe {
        int dx, dy, colour;
    };
    // The tile's left edge is at offset -22, so the probes at (-23, 0) and (23, 23) fall in the
    // gap between tiles and must be blank. The others land on either side of the colour changes
    // inside a tile.
    constexpr Probe kProbes[] = {{-22, 0, 3}, {-19, 0, 3}, {-18, 0, 0}, {-16, 0, 0},  {-15, -15, 2},
                                 {-9, 9, 3},  {-7, 7, 0},  {13, 13, 2}, {-13, 13, 2}, {13, -13, 2},
                                 {-11, 0, 3}, {-8, 0, 3},  {-7, 0, 0},  {-3, 0, 0},   {-2, 0, 3},
                                 {0, 0, 3},   {-23, 0, 0}, {23, 23, 0}};
    for (int y : {25, 74, 123, 172})
        for (int x : {40, 89, 138, 187, 236, 285})
            for (const Probe& p : kProbes) {
                // A text cell hides the tile even where its character is a blank. In the tile at
                // (138, 123), for example, the offset (-15, -15) is pixel (123, 108), which is row
                // 14, column 16, inside the version text.
                if (in_title_text(x + p.dx, y + p.dy)) continue;
                EXPECT_EQ(s.pixel(x + p.dx, y + p.dy), p.colour)
                    << "tile (" << x << "," << y << ") offset " << p.dx << "," << p.dy;
            }
}

// The snapshot is taken before any editing key, so it shows the editor just as it opens.
TEST_F(PainterSession, EditorShowsTheScrolledHelpPanelAndTheCursor) {
    const RunResult r = session("snap editor\n" + kEnter);
    ASSERT_EQ(r.snaps.size(), 1u);
    const Snapshot& s = r.snaps[0].second;
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.at(21, 43, 31), "ENTER________exit in dos (SAVE)");
    EXPECT_EQ(s.at(22, 43, 26), "SPACE BAR____lower feather");
    EXPECT_EQ(s.at(23, 43, 25), "MINUS________lift feather");
    EXPECT_EQ(s.at(21, 12, 18), "CURSOR____7__8__9 ");
    EXPECT_EQ(s.at(22, 12, 18), "CURSOR____4_____6 ");
    EXPECT_EQ(s.at(23, 12, 18), "CURSOR____1__2__3 ");
    EXPECT_EQ(s.row(24), std::string(80, ' '));
    EXPECT_EQ(s.row(25), std::string(80, ' '));
    // The frame, scrolled up one text row from (1, 160)-(639, 199).
    for (const auto& [x, y] : {std::pair{1, 152},
                               {639, 152},
                               {1, 191},
                               {639, 191},
                               {320, 152},
                               {320, 191},
                               {1, 170},
                               {639, 170}})
        EXPECT_EQ(s.pixel(x, y), 1) << x << "," << y;
    // Scrolling by one text row of 8 pixels moves the frame's bottom from y 199 to 191 and must
    // leave the last 8 pixel rows empty.
    for (int y = 192; y < 200; ++y) EXPECT_EQ(s.pixel(320, y), 0) << y;
    EXPECT_EQ(s.pixel(0, 152), 0);
    // The arrow at (160, 100) with its blank column and row, and nothing else above the panel.
    constexpr int kArrow[6][6] = {{1, 1, 1, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0},
                                  {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0}};
    // In this two-colour mode a lit pixel is 1, so the sum is a count. The arrow pattern has 3 + 2
    // + 2 + 1 + 1 = 9 lit pixels, and a total of 9 leaves no room for a stray one elsewhere above
    // the panel.
    int lit = 0;
    for (int y = 0; y < 152; ++y)
        for (int x = 0; x < 640; ++x) lit += s.pixel(x, y);
    EXPECT_EQ(lit, 9);
    // The zeros are compared too, so the arrow's shape and its blank margin are both fixed, with
    // its tip at the pen position.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(s.pixel(160 + column, 100 + row), kArrow[row][column])
                << row << "," << column;
}

// Ten steps right end at (170, 100), and twenty more with the pen up take the cursor to (170,
// 120). The first snapshot catches the cursor on top of the line and the second shows what it
// leaves behind.
TEST_F(PainterSession, PenDownStepsDrawUnderTheMovingCursor) {
    const RunResult r = session(keys("right", 10) + "snap drawn\n" + kLift + keys("down", 20) +
                                "snap moved\n" + kEnter);
    ASSERT_EQ(r.snaps.size(), 2u);
    const Snapshot& drawn = r.snaps[0].second;
    for (int x = 160; x < 170; ++x) EXPECT_EQ(drawn.pixel(x, 100), 1) << x;
    EXPECT_EQ(drawn.pixel(170, 100), 0);  // the line's last pixel under the arrow's tip (XOR)
    EXPECT_EQ(drawn.pixel(170, 101), 1);  // the arrow itself
    const Snapshot& moved = r.snaps[1].second;
    // Now x 170 is included: drawing the arrow a second time with XOR takes it away and brings
    // back the line pixel its tip had turned dark.
    for (int x = 160; x <= 170; ++x) EXPECT_EQ(moved.pixel(x, 100), 1) << x;
    EXPECT_EQ(moved.pixel(170, 101), 0);
    EXPECT_EQ(moved.pixel(170, 120), 1);
    // The cursor passed over each of these rows with the pen up, so a lit pixel here would be a
    // cursor not erased or a step drawn by mistake.
    for (int y = 101; y < 120; ++y) EXPECT_EQ(moved.pixel(170, y), 0) << y;
}

// The fixture types the nine-character name first, so the snapshot shows the prompt after its
// refusal with the old entry still visible. The script then types a name of exactly eight
// characters, which is accepted.
TEST_F(PainterSession, NameOverEightCharactersIsAskedAgainOverTheOldEntry) {
    const RunResult r = session("snap again\ntype abcdefgh\\r\n" + kEnter, "abcdefghi");
    ASSERT_EQ(r.snaps.size(), 1u);
    const Snapshot& s = r.snaps[0].second;
    EXPECT_EQ(s.at(12, 22, 40), "ENTER NAME FILE'S (symbols<8)? abcdefghi");
    // Both points lie outside the prompt's text cells, which cover x 168 to 487 and y 88 to 95, so
    // they check what is drawn around the text.
    EXPECT_EQ(s.pixel(155, 84), 1);
    EXPECT_EQ(s.pixel(490, 100), 1);
    EXPECT_FALSE(fs::exists("abcdefghi.pcx"));
    EXPECT_EQ(file("abcdefgh.pcx"), "");
    EXPECT_EQ(r.exit_code, 0);
}

// A comma ends the entry, so "left,right" names left.pcx, while blanks and capitals are kept and
// an empty entry leaves the extension alone. One step is drawn each time, so the right file is
// known by its content.
TEST_F(PainterSession, NamesAreTakenAsTypedWithTheExtension) {
    for (const auto& [typed, created] :
         {std::pair<std::string_view, std::string_view>{"MyPic", "MyPic.pcx"},
          {"", ".pcx"},
          {"a b", "a b.pcx"},
          {"left,right", "left.pcx"}}) {
        const RunResult r = session(keys("right", 1) + kEnter, typed);
        EXPECT_EQ(r.exit_code, 0) << typed;
        EXPECT_EQ(file(created), "r1\r\n") << typed;
    }
}

TEST_F(PainterSession, ExistingPictureIsReplaced) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the session opens it.
    std::ofstream("pic.pcx") << "an older drawing\r\n";
    session(kEnter);
    EXPECT_EQ(file("pic.pcx"), "");
}

// The session is expected to end through the error report rather than crash: the path goes to the
// error output and the error number to the screen.
TEST_F(PainterSession, NameInAMissingFolderEndsWithTheErrorReport) {
    const RunResult r = session(keys("right", 1) + kEnter, "nodir/a");
    EXPECT_EQ(r.exit_code, 76);  // path not found
    EXPECT_NE(r.error_output.find("nodir/a.pcx"), std::string::npos) << r.error_output;
    EXPECT_FALSE(fs::exists("nodir"));
    // The report may stand on any of the 25 rows, so the test does not depend on where the text
    // cursor was when the error came.
    bool reported = false;
    for (int row = 1; row <= 25; ++row)
        reported =
            reported || r.final_screen.row(row).find("Error 76 at pgm-ctr:") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Holds the host's file size limit for this process, so that writing past it fails as on
// a full disk.
class FileSizeLimit {
public:
    // By default SIGXFSZ kills a process that writes past the limit. Ignoring it makes the write
    // fail with an error instead, which the editor can then report, so the signal is dealt with
    // before the limit is lowered.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal does; in the other order a write between the two
        // calls could still kill the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy would put the old limit back when it was destroyed, while the first object was still
    // meant to hold the low one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_signal)(int) = nullptr;
};

TEST_F(PainterSession, FullDiskEndsWithTheErrorReportAndKeepsTheLinesWritten) {
    const std::string written = repeated("r1", 121) + "\r\n bm 281, 100 \r\n";
    // Declared outside the block so that the result outlives the limit, which applies to the whole
    // process and should not touch the checks that follow.
    RunResult r;
    {
        FileSizeLimit limit(300);
        r = session(keys("right", 121) + kLift + kLower + keys("left", 121) + keys("up", 5) +
                    kEnter);
    }
    EXPECT_EQ(r.exit_code, 61);  // disk full
    const auto picture = file("pic.pcx");
    ASSERT_TRUE(picture);
    // Just the beginning is compared, because part of the line that failed may have reached the
    // file before the limit stopped it.
    EXPECT_EQ(picture->substr(0, written.size()), written);
    EXPECT_LE(picture->size(), 300u);
}

// The drawing's pixels in the editor and in a replay of its picture file.
std::vector<std::string> g_replay_lines;

// Fits replay to the signature run_scripted wants; g_replay_lines has to be filled first.
void replay_lines(console::Console& c) { painter::replay(c, g_replay_lines); }

// A picture that does not parse is recorded as a failure with the reader's message, and the caller
// goes on with an empty list.
std::vector<std::string> picture_lines(const std::string& bytes) {
    auto picture = painter::read_picture(bytes);
    if (!picture) {
        ADD_FAILURE() << picture.error();
        return {};
    }
    return *std::move(picture);
}

// A drawing of 860 pen-down steps in every direction with lifts, moves, long lines, two
// refused steps and a crossing; it ends lifted with a move line that tells where the
// cursor stands.
const std::string kDrawing =
    keys("right", 150) + keys("pgdn", 30) + keys("up", 80) + kLift + keys("left", 100) + kLower +
    keys("home", 40) + keys("up", 11) + keys("pgup", 1) + keys("end", 60) + keys("left", 140) +
    keys("left", 1) + kLift + keys("down", 30) + keys("right", 50) + kLower + keys("pgdn", 40) +
    keys("right", 300) + keys("pgup", 9) + kLift + keys("right", 10) + kLower + kEnter;

// Compares two independent drawings of the same strokes: the editor's final screen and a fresh
// console that sees nothing but the recorded lines. The rows from y 152 down are left out because
// the editor's help panel is there and the replay has none.
TEST_F(PainterSession, ReplayOfThePictureFileRedrawsTheEditorsStrokes) {
    const RunResult editor = session(kDrawing);
    const auto bytes = file("pic.pcx");
    ASSERT_TRUE(bytes);
    g_replay_lines = picture_lines(*bytes);
    // The last move line tells where the cursor ended. The mask in the loop below relies on it, so
    // a changed drawing has to change these numbers as well.
    ASSERT_EQ(g_replay_lines.back(), " bm 409, 121 ");
    const Snapshot replayed = console::testing::run_scripted(kInfo, replay_lines, "").final_screen;
    ASSERT_EQ(replayed.mode, 2);
    const Snapshot& drawn = editor.final_screen;
    int differences = 0;
    int lit = 0;
    for (int y = 0; y < 152; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The arrow's 6 by 6 cell, x 409 to 414 and y 121 to 126, is on the editor's screen
            // only and would count as a difference.
            if (x >= 409 && x < 415 && y >= 121 && y < 127) continue;  // the cursor
            lit += replayed.pixel(x, y);
            // The counter goes up for each differing pixel, but no more than the first five are
            // printed, which keeps a badly wrong replay from flooding the output.
            if (drawn.pixel(x, y) != replayed.pixel(x, y) && ++differences <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": editor " << drawn.pixel(x, y)
                              << ", replay " << replayed.pixel(x, y);
        }
    }
    EXPECT_EQ(differences, 0);
    // Two blank screens would also agree, so a minimum of lit pixels shows that something was
    // drawn.
    EXPECT_GT(lit, 800);  // the crossing and the corners share pixels
}

std::string command_output(const std::string& command, int& status) {
    // Runs the command through the shell and catches its error stream in a file in the current
    // folder. In a list such as "a; b" the redirection added at the end applies to b.
    const int raw = std::system((command + " 2>replay-errors.txt").c_str());
    // A shell that did not exit normally gives -1, which no exit code can equal.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream errors("replay-errors.txt");
    std::ostringstream text;
    text << errors.rdbuf();
    return text.str();
}

// Where replay_and_write_png puts its PNG; set before the run, like g_replay_lines.
fs::path g_png;

void replay_and_write_png(console::Console& c) {
    painter::replay(c, g_replay_lines);
    const dosten::Done written = c.write_png(g_png);
    EXPECT_TRUE(written) << written.error();
}

// The expected PNG is made in this process by the same replay call, and the program's output must
// equal it byte for byte. A change to the PNG encoding therefore moves both sides together.
TEST_F(PainterSession, ReplayToolWritesThePictureAsPng) {
    session(kDrawing);
    g_replay_lines = picture_lines(*file("pic.pcx"));
    g_png = m_folder / "expected.png";
    console::testing::run_scripted(kInfo, replay_and_write_png, "");
    int status = 0;
    const std::string errors =
        command_output(std::string(PAINTER_REPLAY) + " pic.pcx out.png", status);
    EXPECT_EQ(status, 0) << errors;
    const auto png = file("out.png");
    ASSERT_TRUE(png);
    // The PNG signature has these three letters after its first byte. Without this check two
    // equally wrong files would pass as equal.
    EXPECT_EQ(png->substr(1, 3), "PNG");
    EXPECT_EQ(png, file("expected.png"));
}

// 640x480 shows each of the 200 rows 2.4 rows tall: twice as tall, then stretched smoothly.
// Row y is unblended on output row floor(2.4 y + 1.2), whose centre falls within it.
TEST_F(PainterSession, ReplayToolWritesThePictureAsAMonitorShowedIt) {
    // One picture is written twice, raw and with the monitor's aspect, so the raw PNG serves as
    // the reference for the stretched one.
    session(kDrawing);
    int status = 0;
    std::string errors = command_output(std::string(PAINTER_REPLAY) + " pic.pcx raw.png", status);
    ASSERT_EQ(status, 0) << errors;
    errors =
        command_output(std::string(PAINTER_REPLAY) + " --aspect 4:3 pic.pcx shown.png", status);
    ASSERT_EQ(status, 0) << errors;
    const auto raw = test_support::read_png(m_folder / "raw.png");
    const auto shown = test_support::read_png(m_folder / "shown.png");
    ASSERT_TRUE(raw && shown);
    ASSERT_EQ(raw->width, 640);
    ASSERT_EQ(raw->height, 200);
    ASSERT_EQ(shown->width, 640);
    ASSERT_EQ(shown->height, 480);
    int differences = 0;
    int blended = 0;
    for (int y = 0; y < 200; ++y) {
        // The same formula in whole numbers: row 0 maps to 1, row 1 to 36 / 10 = 3 and row 199 to
        // 4788 / 10 = 478, inside the 480 rows.
        const int row = (24 * y + 12) / 10;
        for (int x = 0; x < 640; ++x) {
            if (shown->at(x, row) != raw->at(x, y) && ++differences <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": raw " << std::hex << raw->at(x, y)
                              << ", shown on row " << std::dec << row << ": " << std::hex
                              << shown->at(x, row);
        }
    }
    for (int row = 0; row < 480; ++row) {
        for (int x = 0; x < 640; ++x) {
            const std::uint32_t pixel = shown->at(x, row);
            // The drawing is pure black and white, so any other value comes from blending two
            // neighbouring rows. Finding some shows that the stretch was smooth and not plain row
            // repetition.
            blended += pixel != 0 && pixel != 0xFFFFFF;
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(blended, 0);  // the seams between rows
}

// The order of a directory_iterator is unspecified, so the names are sorted to make two listings
// comparable. As one string they also read well in a failure message.
std::string entries_here() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}

// A PNG that cannot be written whole (here past a file size limit; a full disk is the same
// to it) is not written at all: painter-replay says why, exits with 1, and the old PNG is
// as it was, with nothing of the new one beside it.
TEST_F(PainterSession, ReplayToolThatCannotWriteThePngKeepsTheOldOne) {
    session(kDrawing);
    int status = 0;
    // This run without a limit shows that the picture can be written. It also creates
    // replay-errors.txt, so that file is already in the listing taken below and does not show up
    // as a change.
    std::string errors = command_output(std::string(PAINTER_REPLAY) + " pic.pcx whole.png", status);
    ASSERT_EQ(status, 0) << errors;
    ASSERT_GT(fs::file_size("whole.png"), 512u);  // more than the limit below allows
    std::ofstream("out.png", std::ios::binary) << "the old picture";
    const std::string before = entries_here();
    // The shell's ulimit -f counts blocks of 512 bytes.
    errors =
        command_output("ulimit -f 1; " + std::string(PAINTER_REPLAY) + " pic.pcx out.png", status);
    // The limit was set in the shell that command_output started, so it ended with that shell and
    // this process can go on writing freely.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, "painter-replay: cannot write out.png: File too large\n");
    EXPECT_EQ(test_support::read_file("out.png"), "the old picture");
    EXPECT_EQ(entries_here(), before);
}

// True once the process has its own handler for the signal (it catches it).
bool catches(pid_t pid, int signal_number) {
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1, so SIGTERM, 15, is bit 14. A
    // process that is gone has no status file, and the answer is then false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1;
    }
    return false;
}

// A stop signal (Ctrl+C, SIGTERM) ends a replay that is still reading an endless picture:
// it says so, exits with 1 and writes no PNG, the old one kept.
TEST_F(PainterSession, ReplayToolStopsReadingWhenAskedTo) {
    // A named pipe has no end as long as a writer holds it open, so the program cannot finish by
    // reaching the end of its picture.
    ASSERT_EQ(::mkfifo("endless.pcx", 0600), 0);
    std::ofstream("out.png", std::ios::binary) << "the old picture";
    const std::string before = entries_here();
    // Carries the child's error output. The parent closes its own write end after the fork, or the
    // reading loop at the end would never see the end of the stream.
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t replay = ::fork();
    // If the program cannot be started, _exit leaves the child at once, without running the test
    // framework's own cleanup a second time.
    if (replay == 0) {
        ::dup2(errors[1], 2);
        ::execl(PAINTER_REPLAY, PAINTER_REPLAY, "endless.pcx", "out.png", nullptr);
        ::_exit(127);
    }
    ::close(errors[1]);
    // Opening a pipe for writing waits until the child has opened it for reading, so the two are
    // in step from here on.
    const int feed = ::open("endless.pcx", O_WRONLY);
    ASSERT_GE(feed, 0);
    // Right and left cancel out, so the pen never leaves the drawing area however often the 4096
    // bytes are repeated.
    const std::string lines = repeated("r1\r\nl1\r\n", 512);
    // A signal sent before the handler is installed would simply kill the child. Lines are fed
    // while waiting, so the child is busy reading when the signal comes.
    while (!catches(replay, SIGTERM))
        ASSERT_EQ(::write(feed, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::kill(replay, SIGTERM);
    // Lines go on coming; a replay deaf to the signal would end only with their end.
    std::signal(SIGPIPE, SIG_IGN);
    // The write fails once the child has closed its end; with SIGPIPE ignored that is an error
    // code and not the death of the test. The limit of 20000 batches, about 82 MB, lets the test
    // finish even if the child never reacts.
    for (int batch = 0; batch < 20000; ++batch)
        if (::write(feed, lines.data(), lines.size()) < 0) break;
    ::close(feed);
    int status = 0;
    ASSERT_EQ(::waitpid(replay, &status, 0), replay);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(errors[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(errors[0]);
    // Tells a normal exit from death by the signal, which would mean that the handler had not done
    // its work.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "painter-replay: stopped before the end of the picture: out.png not written\n");
    EXPECT_EQ(test_support::read_file("out.png"), "the old picture");
    EXPECT_EQ(entries_here(), before);
}

// A long picture is drawn as it is read: painter-replay's memory does not grow with it
// (3 million lines, 12 MB).
TEST_F(PainterSession, ReplayToolDrawsALongPictureInBoundedMemory) {
    constexpr int kLines = 3000000;
    // The text of 12 MB would fit under this limit, but 3 million separate strings, at the usual
    // 32 bytes each about 96 MB, would not.
    constexpr long kGrowthLimitKb = 16 * 1024;
    std::ofstream("short.pcx", std::ios::binary) << "r1\r\nl1\r\n";
    std::ofstream("long.pcx", std::ios::binary) << repeated("r1\r\nl1\r\n", kLines / 2);
    // Gives the peak memory of one run. The short picture sets the base, so the program's own size
    // drops out of the comparison.
    const auto peak_kb = [](const char* picture) {
        const auto result =
            test_support::run_child({.argv = {PAINTER_REPLAY, picture, "out.png"},
                                     .environment = test_support::environment_with({}),
                                     .stderr_path = ""},
                                    std::chrono::seconds(120));
        EXPECT_EQ(result.exit_status, 0) << picture << ": " << result.errors;
        return result.max_rss_kb;
    };
    const long short_kb = peak_kb("short.pcx");
    EXPECT_LT(peak_kb("long.pcx") - short_kb, kGrowthLimitKb);
}

// Columns count from 1, so the x in "r1x1" is at column 3. The two lines before the fault are
// valid, yet no PNG may appear.
TEST_F(PainterSession, ReplayToolReportsTheFaultsLineAndExitsWith2) {
    std::ofstream("bad.pcx", std::ios::binary) << "r1r1\r\n bm 10, 10 \r\nr1x1\r\n";
    int status = 0;
    const std::string errors =
        command_output(std::string(PAINTER_REPLAY) + " bad.pcx out.png", status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(errors, "painter-replay: bad.pcx line 3: no step command at column 3\n");
    EXPECT_FALSE(fs::exists("out.png"));
}

// A folder is no picture file, and the picture file itself, under any of its names, is no
// place for the PNG: both are refused and the picture is left as it was.
TEST_F(PainterSession, ReplayToolRefusesAFolderAndThePictureAsItsOutput) {
    // The text is compared again after each case, since a refusal that came too late could already
    // have emptied the file.
    const std::string picture = "r1r1\r\n";
    std::ofstream("pic.pcx", std::ios::binary) << picture;
    fs::create_directory("folder.pcx");
    fs::create_directory("sub");
    // A hard link is the same file under an unrelated name, so comparing paths could not find it;
    // the case with ./sub/../ covers another spelling of the same path.
    fs::create_hard_link("pic.pcx", "sub/other-name.png");
    struct Case {
        const char* arguments;
        int status;
        const char* error;
    };
    // clang-format off
    for (const Case& c : {
             // A picture that cannot be read exits with 1, and an output that is refused exits
             // with 2. The arguments begin with a blank because they are joined straight to the
             // program's path.
             Case{" folder.pcx out.png", 1, "painter-replay: cannot read folder.pcx: it is a folder\n"},
             Case{" pic.pcx pic.pcx", 2, "painter-replay: will not write pic.pcx: it is the picture file itself\n"},
             Case{" pic.pcx ./sub/../pic.pcx", 2,
                  "painter-replay: will not write ./sub/../pic.pcx: it is the picture file itself\n"},
             Case{" --aspect 4:3 pic.pcx sub/other-name.png", 2,
                  "painter-replay: will not write sub/other-name.png: it is the picture file itself\n"},
         }) {
        // clang-format on
        int status = 0;
        const std::string errors =
            command_output(std::string(PAINTER_REPLAY) + c.arguments, status);
        EXPECT_EQ(status, c.status) << c.arguments;
        EXPECT_EQ(errors, c.error) << c.arguments;
        EXPECT_FALSE(fs::exists("out.png")) << c.arguments;
        EXPECT_EQ(test_support::read_file("pic.pcx"), picture) << c.arguments;
    }
}

// No session runs here, so pic.pcx does not exist either. The wrong aspect must still give the
// usage text and 2, which shows that arguments are judged before files are opened.
TEST_F(PainterSession, ReplayToolRefusesBadArgumentsAndMissingFiles) {
    struct Case {
        const char* arguments;
        int status;
        const char* error_start;
    };
    for (const Case& c :
         {Case{"", 2, "usage: painter-replay [--aspect 4:3] FILE OUT.png"},
          Case{" only-one.pcx", 2, "usage: painter-replay [--aspect 4:3] FILE OUT.png"},
          Case{" --aspect 16:9 pic.pcx out.png", 2,
               "usage: painter-replay [--aspect 4:3] FILE OUT.png"},
          Case{" --aspect 4:3 pic.pcx", 2, "usage: painter-replay [--aspect 4:3] FILE OUT.png"},
          Case{" --aspect 4:3 missing.pcx out.png", 1, "painter-replay: cannot read missing.pcx"},
          Case{" missing.pcx out.png", 1, "painter-replay: cannot read missing.pcx"}}) {
        int status = 0;
        const std::string errors =
            command_output(std::string(PAINTER_REPLAY) + c.arguments, status);
        EXPECT_EQ(status, c.status) << c.arguments;
        // Just the start is compared, which leaves room for further text such as the system's
        // reason.
        EXPECT_TRUE(errors.starts_with(c.error_start)) << errors;
    }
}

}  // namespace
