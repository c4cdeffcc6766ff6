// The programs in a terminal, as a user has them: each runs in a pseudo-terminal whose other
// end is a terminal emulator, typed keys go in, and the screen the emulator shows is held
// against the console's own dump of the same run (final.txt, final.png) cell by cell, the
// character and its colours.
#include "child_process.h"
#include "png_image.h"
#include "pty_terminal.h"

#include "backend/terminal/cell_grid.h"
#include "session/key_overlay.h"
#include "text/font.h"

#include <console/cp866.h>
#include <suite/console_info.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

using namespace std::chrono_literals;
using terminal_testing::PtyRun;
using terminal_testing::Screen;

// The dumped text screen: 80 glyphs of 8 pixels and 25 of 16 make the 640x400 that
// expect_screen_as_dumped requires of final.png, so these two change together with that check and
// with the cell size in colours_in.
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
// The longest one wait may take, not a delay: each wait returns as soon as its condition holds. A
// test with several waits can take several times this before it fails.
constexpr auto kDeadline = 20s;

// The program gets exactly this list, so nothing of the machine's own environment reaches it, and
// its files stay under `folder`. Entries of `more` are appended without replacing one of the same
// name; a test that must be without an entry erases the whole string from the result.
std::vector<std::string> terminal_environment(const std::filesystem::path& folder,
                                              const std::vector<std::string>& more = {}) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + folder.string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_DATA_HOME=" + (folder / "data").string(),
        "XDG_STATE_HOME=" + (folder / "state").string(),
        "TERM=xterm-256color",
        "COLORTERM=truecolor",
        "DOSTEN_VIDEO=terminal",
        "DOSTEN_AUDIO=off",
        "DOSTEN_DUMP=" + (folder / "dump").string(),
        "LANG=C.UTF-8",
    };
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// One string of code points for each line, so that an index into a row is a screen column. A file
// that cannot be opened gives no rows, which the caller's row count check catches.
std::vector<std::u32string> dump_rows(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::u32string> rows;
    for (std::string line; std::getline(in, line);) {
        std::u32string row;
        // The loop has no step of its own: decode_utf8 moves `pos` past the character it reads.
        for (std::size_t pos = 0; pos < line.size();)
            row.push_back(console::cp866_detail::decode_utf8(line, pos));
        rows.push_back(row);
    }
    return rows;
}

// The colours of one cell of the dumped text screen, read from its pixels through the glyph;
// the foreground only where the glyph has ink (above the cursor's rows, which a cursor may
// fill).
struct CellColours {
    // Empty when no sampled pixel of the cell is of that kind, as the foreground of a space is;
    // the caller then leaves that colour unchecked.
    std::optional<std::uint32_t> foreground;
    std::optional<std::uint32_t> background;
};

CellColours colours_in(const test_support::PngImage& png, int row, int column, char32_t ch) {
    const auto& font = console::detail::font_8x16();
    // A negative answer from byte_for becomes glyph 0, so the index into the font stays in range.
    const int byte = std::max(console::cp866_detail::byte_for(ch), 0);
    const auto glyph = font.glyph(static_cast<std::uint8_t>(byte));
    constexpr int kAboveCursor = 14;
    CellColours out;
    for (int y = 0; y < kAboveCursor; ++y)
        for (int x = 0; x < 8; ++x) {
            // The cell's top left pixel is at (column * 8, row * 16): row 2, column 3 starts at x
            // 24, y 32. The glyph's highest bit is its leftmost pixel, hence 0x80 >> x below.
            const std::uint32_t pixel = png.at(column * 8 + x, row * 16 + y);
            auto& colour = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? out.foreground
                                                                              : out.background;
            // Each pixel overwrites the one before it, so the last sampled pixel of a kind gives
            // the cell's colour.
            colour = pixel;
        }
    return out;
}

// Every cell of the text screen, centred in the terminal, against the dump; the first
// difference named.
void expect_screen_as_dumped(const Screen& screen, const std::filesystem::path& dump) {
    const auto rows = dump_rows(dump / "final.txt");
    const auto png = test_support::read_png(dump / "final.png");
    // A fatal assertion leaves only the function it stands in, so after a failure here the calling
    // test still runs on to its next statement.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTextRows));
    ASSERT_TRUE(png && png->width == 640 && png->height == 400);
    // The margins round down: a 100x30 terminal gives top 2 and left 10, a 90x28 one top 1 and
    // left 5. The screen must be at least 80x25, or these turn negative and the cell lookups leave
    // the screen.
    const int top = (screen.rows - kTextRows) / 2;
    const int left = (screen.columns - kTextColumns) / 2;
    for (int r = 0; r < kTextRows; ++r) {
        ASSERT_EQ(rows[static_cast<std::size_t>(r)].size(), static_cast<std::size_t>(kTextColumns));
        for (int c = 0; c < kTextColumns; ++c) {
            const char32_t want = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const auto& cell = screen.at(top + r, left + c);
            // A cell never written counts as a space, since the dump has a character in every
            // column. Only the first code point of a cell is compared.
            const char32_t got = cell.ch.empty() ? U' ' : cell.ch.front();
            ASSERT_EQ(static_cast<std::uint32_t>(got), static_cast<std::uint32_t>(want))
                << "row " << r + 1 << " column " << c + 1 << ": " << screen.text(top + r);
            const CellColours colours = colours_in(*png, r, c, want);
            if (colours.foreground) {
                ASSERT_EQ(cell.foreground, *colours.foreground)
                    << "foreground at row " << r + 1 << " column " << c + 1;
            }
            if (colours.background) {
                ASSERT_EQ(cell.background, *colours.background)
                    << "background at row " << r + 1 << " column " << c + 1;
            }
        }
    }
}

struct TypedRun {
    const char* program;
    // Looked for in the raw output bytes and not on the emulated screen, so it must be something
    // the program writes in one piece, with no escape sequence inside it.
    const char* shown;              // what the program's first screen shows, before the keys
    std::vector<std::string> keys;  // each typed once the output has settled
};

// GoogleTest finds this by its name and parameter types and prints the program's name for a
// failing parameter instead of the bytes of the struct.
void PrintTo(const TypedRun& run, std::ostream* out) { *out << run.program; }

class ProgramInTerminal : public testing::TestWithParam<TypedRun> {};

// The last key of each run has to end the program with status 0, because the dump is compared only
// after the exit. The keys before it put the program into the state whose screen is compared.
TEST_P(ProgramInTerminal, ShowsTheScreenOfItsDumpCellByCell) {
    const TypedRun& run = GetParam();
    test_support::ScratchFolder folder;
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/" + run.program},
               terminal_environment(folder.path()), 100, 30);
    ASSERT_TRUE(pty.read_until_contains(run.shown, kDeadline)) << pty.output();
    for (const std::string& key : run.keys) {
        pty.type(key);
        // A condition that is never true makes this a pause of 150 ms that still reads the output
        // and answers the program's queries; a plain sleep would do neither. Its false result is
        // expected and dropped. The other tests settle in the same way.
        pty.read_until([](const std::string&) { return false; }, 150ms);
    }
    ASSERT_EQ(pty.wait_exit(kDeadline), 0) << pty.output();
    // On its way out the program switches back to the terminal's normal screen, so emulating the
    // whole output would show that one. Cutting the output before the switch keeps the program's
    // last screen.
    const Screen screen =
        terminal_testing::emulate(terminal_testing::before_leaving(pty.output()), 100, 30);
    expect_screen_as_dumped(screen, folder.path() / "dump");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Programs, ProgramInTerminal, testing::Values(
    TypedRun{"lister", "Listovarix", {"h", " ", "\x03"}},
    TypedRun{"dosten", "worm", {"\x1b[B", "\x1b[B", "\x1b[B", "\x1b"}},
    TypedRun{"worm", "\xd0", {" ", "\x1b[20~", "+", "\x1b[20~", "-", "\x03"}}),
    [](const auto& info) { return std::string(info.param.program); });
// clang-format on

// --- The key overlay (Ctrl+F1) as text -------------------------------------------------

struct TerminalSize {
    int columns;
    int rows;
};

void PrintTo(const TerminalSize& size, std::ostream* out) {
    *out << size.columns << "x" << size.rows;
}

class KeyOverlayInTerminal : public testing::TestWithParam<TerminalSize> {};

// Takes off spaces only. The early return handles a text of nothing but spaces, for which there is
// no first character to start from. For "  ab " `first` is 2 and the last is 3, so 3 + 1 - 2 = 2
// characters are kept.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The box on the screen: its frame's corners, its rows' text inside the frame (UTF-8,
// trimmed), and the rows that its bottom edge says these are ("rows A-B of N").
struct ShownBox {
    // In the four edges -1 means not found yet, and the search loops of box_on stop on it. The
    // edges are the frame's own cells, so the box is right - left + 1 wide and its text lies
    // strictly between them.
    int top = -1;
    int left = -1;
    int right = -1;
    int bottom = -1;
    std::vector<std::string> rows;
    std::vector<std::uint32_t> inks;  // each row's first character's colour
    // Counted from 1, as the bottom edge writes it. When the edge names no range, the box shows
    // everything: `first` stays 1 and `count` is the number of rows inside.
    std::size_t first = 1;
    std::size_t count = 0;
};

// Finds the double-line frame by its corners: the first top left one in reading order, then the
// top right one along the same row and the bottom left one down the same column. A missing corner
// gives nullopt. A double frame standing earlier on the screen would be taken for the box.
std::optional<ShownBox> box_on(const Screen& screen) {
    ShownBox box;
    for (int r = 0; r < screen.rows && box.top < 0; ++r)
        for (int c = 0; c < screen.columns; ++c)
            if (screen.at(r, c).ch == U"\u2554") {
                box.top = r;
                box.left = c;
                // Leaves the column loop only; the row loop ends on its own test, as `top` is now
                // set.
                break;
            }
    if (box.top < 0) return std::nullopt;
    for (int c = box.left + 1; c < screen.columns && box.right < 0; ++c)
        if (screen.at(box.top, c).ch == U"\u2557") box.right = c;
    for (int r = box.top + 1; r < screen.rows && box.bottom < 0; ++r)
        if (screen.at(r, box.left).ch == U"\u255A") box.bottom = r;
    if (box.right < 0 || box.bottom < 0) return std::nullopt;
    for (int r = box.top + 1; r < box.bottom; ++r) {
        std::string row;
        std::optional<std::uint32_t> ink;
        for (int c = box.left + 1; c < box.right; ++c) {
            const auto& cell = screen.at(r, c);
            // An unwritten cell still adds a space, so words on either side of it don't run
            // together in the row's text.
            if (cell.ch.empty()) row += ' ';
            for (const char32_t ch : cell.ch) console::detail::append_utf8(row, ch);
            // The colour of the first visible character, since a blank's foreground can't be seen.
            // A row without any gets 0, and the test skips the colour of such rows.
            if (!ink && !cell.ch.empty() && cell.ch != U" ") ink = cell.foreground;
        }
        box.rows.push_back(trimmed(row));
        box.inks.push_back(ink.value_or(0));
    }
    box.count = box.rows.size();
    const std::string edge = screen.text(box.bottom);
    // For " rows 3-20 of 24" the 6 skipped characters are " rows ", and the reads give first 3,
    // the dash, last 20, the word "of" and count 24. `last` and `of` are read only to get to the
    // count.
    if (const std::size_t at = edge.find(" rows "); at != std::string::npos) {
        std::istringstream numbers(edge.substr(at + 6));
        std::size_t last = 0;
        char dash = 0;
        std::string of;
        numbers >> box.first >> dash >> last >> of >> box.count;
    }
    return box;
}

TEST_P(KeyOverlayInTerminal, ShowsEveryKeyAsTextAndAKeyBringsTheProgramBack) {
    const TerminalSize size = GetParam();
    test_support::ScratchFolder folder;
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/worm"}, terminal_environment(folder.path()),
               size.columns, size.rows);
    ASSERT_TRUE(pty.read_until_contains("\xd0", kDeadline)) << pty.output();
    // The screen has to be at rest before it is kept as `before`, because the closed overlay must
    // bring back exactly this one, colours included.
    pty.read_until([](const std::string&) { return false; }, 300ms);
    const Screen before = terminal_testing::emulate(pty.output(), size.columns, size.rows);

    // Waits that follow a key search from this offset; without it, text that was written before
    // the key could satisfy them at once.
    std::size_t from = pty.output().size();
    pty.type("\x1b[1;5P");  // Ctrl+F1 as xterm sends it
    ASSERT_TRUE(pty.read_until_contains(" worm: keys ", kDeadline, from));
    pty.read_until([](const std::string&) { return false; }, 150ms);
    auto box = box_on(terminal_testing::emulate(pty.output(), size.columns, size.rows));
    ASSERT_TRUE(box) << pty.output().substr(from);
    EXPECT_LE(box->right - box->left + 1, size.columns);

    // The rows the box has room for at its width, each shown once scrolled to.
    const suite::ConsoleInfo worm("worm");
    console::detail::KeyGuide guide = console::detail::key_guide_of(worm.info());
    // A terminal has no full screen of its own to give.
    const std::string full_screen(
        console::window_key(console::WindowAction::toggle_fullscreen).keys);
    // erase_if returns how many lines it removed, so this both takes the full screen key out of
    // the expected rows and checks that the guide listed it exactly once.
    ASSERT_EQ(
        std::erase_if(guide.window, [&](const auto& line) { return line.keys == full_screen; }),
        1u);
    // There are right - left - 1 cells between the frame's sides and the text gets two fewer. With
    // left 10 and right 89 that is 78 cells, 76 of them for text.
    auto want = console::detail::key_overlay_rows(
        guide, static_cast<std::size_t>(box->right - box->left - 3));
    // The frame's top and bottom edges take two of the terminal's rows, which leaves 23 for text
    // in one of 25.
    console::detail::leave_out_blank_rows_beyond(want, static_cast<std::size_t>(size.rows - 2));
    ASSERT_EQ(box->count, want.size());
    // Optional, so that a row never scrolled into view can be told from one that was shown blank.
    std::vector<std::optional<std::string>> shown(want.size());
    std::vector<std::uint32_t> inks(want.size());
    // The bound keeps the test from paging forever if PgDn stops moving the box; rows still
    // missing then fail the check after the loop.
    for (int page = 0; page < 10; ++page) {
        for (std::size_t i = 0; i < box->rows.size(); ++i) {
            // `first` counts from 1 and the vector from 0: a page that starts at row 3 fills
            // shown[2] onwards. Pages may overlap, the later one then overwriting the same rows,
            // and at() throws if the edge names rows beyond the expected ones.
            shown.at(box->first - 1 + i) = box->rows[i];
            inks.at(box->first - 1 + i) = box->inks[i];
        }
        // The last page is reached when its end meets the count: first 3 with 22 rows gives 2 + 22
        // = 24 of 24.
        if (box->first - 1 + box->rows.size() >= box->count) break;
        from = pty.output().size();
        pty.type("\x1b[6~");  // PgDn
        // First any new output, which shows that the key was taken, then a pause for the rest of
        // the repaint; the pause alone could end before a slow program had begun to answer.
        ASSERT_TRUE(
            pty.read_until([&](const std::string& out) { return out.size() > from; }, kDeadline));
        pty.read_until([](const std::string&) { return false; }, 150ms);
        box = box_on(terminal_testing::emulate(pty.output(), size.columns, size.rows));
        ASSERT_TRUE(box);
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(shown[i]) << "row " << i + 1 << " never shown";
        EXPECT_EQ(*shown[i], trimmed(console::cp866_to_utf8(want[i].keys + want[i].text)))
            << "row " << i + 1;
        // In the window's colours: headings light cyan, keys yellow (a meaning's later rows
        // start in its white), the note grey.
        using Style = console::detail::OverlayRow::Style;
        std::uint32_t ink = 0xAAAAAA;
        if (want[i].style == Style::heading) ink = 0x55FFFF;
        if (want[i].style == Style::key) ink = trimmed(want[i].keys).empty() ? 0xFFFFFF : 0xFFFF55;
        if (!shown[i]->empty()) {
            EXPECT_EQ(inks[i], ink) << "row " << i + 1;
        }
    }
    // `want` comes from the same row builder as the overlay, so a key missing from both would pass
    // the comparison above. Going back to the guide's own lines catches that. Dereferencing `row`
    // is allowed because each entry was asserted to be set.
    for (const auto& lines : {guide.program, guide.window})
        for (const auto& line : lines) {
            bool found = false;
            for (const auto& row : shown)
                found = found || row->starts_with(console::cp866_to_utf8(line.keys));
            EXPECT_TRUE(found) << line.keys;
        }

    // Any other key closes it, and is spent on it: the program's screen as it was.
    from = pty.output().size();
    pty.type("x");
    pty.read_until([](const std::string&) { return false; }, 300ms);
    const Screen after = terminal_testing::emulate(pty.output(), size.columns, size.rows);
    for (int r = 0; r < size.rows; ++r) {
        // The text goes first, so that a difference is reported as a whole row and not only as a
        // colour at one cell.
        ASSERT_EQ(after.text(r), before.text(r)) << "row " << r + 1;
        for (int c = 0; c < size.columns; ++c) {
            ASSERT_EQ(after.at(r, c).foreground, before.at(r, c).foreground)
                << "row " << r + 1 << " column " << c + 1;
            ASSERT_EQ(after.at(r, c).background, before.at(r, c).background)
                << "row " << r + 1 << " column " << c + 1;
        }
    }
    pty.type("\x03");
    EXPECT_EQ(pty.wait_exit(kDeadline), 0);
}

// 80x25 is just the size of the text screen, with no margin around it, while 100x30 leaves one on
// every side. The printed sizes become test names, so PrintTo may write only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, KeyOverlayInTerminal,
                         testing::Values(TerminalSize{80, 25}, TerminalSize{100, 30}),
                         [](const auto& info) { return testing::PrintToString(info.param); });

// --- The terminal put back on every way out --------------------------------------------

// The painter drawing "pic": a stroke of three steps, the pen lifted (the stroke line is
// written) and lowered (the move line), and two more steps that stay pending.
const std::vector<std::string> kKeysToPendingSteps = {"pic\r", "\x1b[C", "\x1b[C", "\x1b[C",
                                                      "-",     " ",      "\x1b[B", "\x1b[B"};
// 23 bytes: 8 for the stroke line with its line end and 15 for the move line. Only the length is
// used, to tell when both lines have reached the file.
constexpr std::string_view kWrittenBeforeTheEnd = "r1r1r1\r\n bm 163, 100 \r\n";
// The two steps down are still pending when the program is told to end, so "d1d1" is in the file
// only if the way out writes it.
constexpr std::string_view kWholePicture = "r1r1r1\r\n bm 163, 100 \r\nd1d1\r\n";

// Polls until the file has at least `bytes` bytes, looking at its length and not at what it holds.
// The terminal is not read meanwhile.
bool file_holds(const std::filesystem::path& file, std::size_t bytes,
                std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::error_code ec;
    while (std::chrono::steady_clock::now() < until) {
        if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) >= bytes)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Runs in the scratch folder, where the picture is then found. It returns right after the last key
// is typed, when the program may not have read it yet, so a caller has to wait before relying on
// the pending steps. The pointer is needed because a PtyRun can be neither copied nor moved.
std::unique_ptr<PtyRun> painter_with_pending_steps(const test_support::ScratchFolder& folder,
                                                   unsigned long file_size_limit = 0) {
    auto pty =
        std::make_unique<PtyRun>(std::vector<std::string>{std::string(PROGRAM_FOLDER) + "/painter"},
                                 // The titles' tunes pass at once on the virtual clock.
                                 terminal_environment(folder.path(), {"DOSTEN_SPEED=turbo"}), 100,
                                 30, folder.path().string(), file_size_limit);
    // The name's prompt is drawn once the program has the screen.
    pty->read_until_contains("\x1b[?1049h", kDeadline);
    for (const std::string& key : kKeysToPendingSteps) {
        pty->read_until([](const std::string&) { return false; }, 100ms);
        pty->type(key);
    }
    return pty;
}

// SIGTERM leaves the terminal in place, so its modes and last output can be checked. A hang-up
// takes the terminal away, and only the exit status and the picture remain to check.
enum class WayOut { terminate, hang_up };

void PrintTo(WayOut way, std::ostream* out) {
    *out << (way == WayOut::terminate ? "terminate" : "hang_up");
}

class PainterEndedFromOutside : public testing::TestWithParam<WayOut> {};

TEST_P(PainterEndedFromOutside, WritesItsPendingStepsAndPutsTheTerminalBack) {
    test_support::ScratchFolder folder;
    auto pty = painter_with_pending_steps(folder);
    const auto picture = folder.path() / "pic.pcx";
    ASSERT_TRUE(file_holds(picture, kWrittenBeforeTheEnd.size(), kDeadline)) << pty->output();
    // The last two steps write nothing to the file, so its length can't tell that they have
    // arrived; this pause gives the program time to take them before it is ended.
    pty->read_until([](const std::string&) { return false; }, 300ms);
    if (GetParam() == WayOut::terminate) {
        ::kill(pty->pid(), SIGTERM);
    } else {
        pty->hang_up();
    }
    // Status 0 means that the program ended by itself: wait_exit gives -1 for a program that a
    // signal killed.
    ASSERT_EQ(pty->wait_exit(kDeadline), 0) << pty->output();
    EXPECT_EQ(test_support::read_file(picture), kWholePicture);
    if (GetParam() == WayOut::terminate) {
        EXPECT_TRUE(pty->in_line_mode());
        // The output must end with these three sequences and nothing after them: show the cursor,
        // leave the alternate screen, take the saved title back.
        const std::string& output = pty->output();
        EXPECT_TRUE(output.ends_with("\x1b[?25h\x1b[?1049l\x1b[23;0t"))
            << testing::PrintToString(output.substr(output.size() - 40));
    }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, PainterEndedFromOutside,
                         testing::Values(WayOut::terminate, WayOut::hang_up),
                         [](const auto& info) { return testing::PrintToString(info.param); });

TEST(FatalErrorInTerminal, TheReportStandsOnThePutBackScreen) {
    test_support::ScratchFolder folder;
    // Room for the first stroke line and part of the move line: the painter's Disk full.
    auto pty = painter_with_pending_steps(folder, 12);
    // The limit of 12 bytes holds the 8 of the stroke line and 4 of the move line, so the write
    // fails partway through the second line and the program ends with the error's number as its
    // status.
    EXPECT_EQ(pty->wait_exit(kDeadline), 61) << pty->output();
    EXPECT_TRUE(pty->in_line_mode());
    const std::string& output = pty->output();
    const std::size_t left = output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    // Held while the program had the screen, written after it was put back.
    EXPECT_EQ(output.find("Disk full"), output.find("Disk full", left)) << output;
    // The whole output this time, and not the part before leaving, because the report belongs on
    // the normal screen that comes back.
    const Screen screen = terminal_testing::emulate(output, 100, 30);
    bool shown = false;
    for (int row = 0; row < screen.rows; ++row)
        shown =
            shown || screen.text(row).find("painter: Error 61 at pgm-ctr:") != std::string::npos;
    EXPECT_TRUE(shown) << output.substr(left);
}

TEST(TerminalRun, ResizeAndSuspendPaintTheScreenAnew) {
    test_support::ScratchFolder folder;
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/lister"}, terminal_environment(folder.path()), 100,
               30);
    ASSERT_TRUE(pty.read_until_contains("Listovarix", kDeadline));
    // "Listovarix" is already in the output, so each later wait for it starts at a fresh offset
    // and only a new painting can satisfy it.
    std::size_t from = pty.output().size();
    pty.resize(70, 20);
    ASSERT_TRUE(pty.read_until_contains("The terminal is 70x20; lister needs at least 80x25.",
                                        kDeadline, from));
    from = pty.output().size();
    pty.resize(90, 28);
    ASSERT_TRUE(pty.read_until_contains("Listovarix", kDeadline, from));
    // Ctrl+Z: the terminal put back, and taken again at the return (here at once: a session
    // without job control drops the stop).
    from = pty.output().size();
    pty.type("\x1a");
    ASSERT_TRUE(pty.read_until_contains("Listovarix", kDeadline, from))
        << pty.output().substr(from);
    const std::string after = pty.output().substr(from);
    // Left first and entered again afterwards. If the program never left, find gives npos, the
    // largest value, and the comparison fails as well.
    EXPECT_LT(after.find("\x1b[?1049l"), after.find("\x1b[?1049h"));
    pty.type("\x03");
    ASSERT_EQ(pty.wait_exit(kDeadline), 0);
    // What was written for 100x30 and 70x20 also passes through this 90x28 emulator. The cells can
    // still match because the program paints its whole screen again at the last size.
    expect_screen_as_dumped(
        terminal_testing::emulate(terminal_testing::before_leaving(pty.output()), 90, 28),
        folder.path() / "dump");
}

// --- Pictures in the terminal's own graphics -------------------------------------------

// The painter's name prompt (640x200) in a terminal that has a picture protocol and cells of
// 8x16 pixels; the output up to where it left its screen.
std::string painter_prompt_in(const std::string& attributes,
                              const test_support::ScratchFolder& folder) {
    // The program lives only as long as this call, so its output is returned as a string. The
    // folder belongs to the caller, which reads the dump from it afterwards.
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/painter"},
               terminal_environment(folder.path(), {"DOSTEN_SPEED=turbo"}), 100, 30,
               folder.path().string());
    pty.answer_attributes_with(attributes);
    pty.read_until_contains("\x1b[?1049h", kDeadline);
    pty.read_until([](const std::string&) { return false; }, 500ms);
    pty.type("\x03");
    // EXPECT and not ASSERT, as a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(pty.wait_exit(kDeadline), 0);
    return terminal_testing::before_leaving(pty.output());
}

// The picture shown against final.png, each shown pixel against the dumped one under its top
// left corner; `tolerance` for the colours sixel gives in whole percents.
void expect_picture_as_dumped(const test_support::PngImage& shown,
                              const std::filesystem::path& dump, int tolerance) {
    const auto dumped = test_support::read_png(dump / "final.png");
    ASSERT_TRUE(dumped);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            // The division rounds down to the nearest dumped pixel to the left and above: at a
            // shown width of 618 and a dumped one of 640, x 309 reads 309 * 640 / 618 = 320. With
            // equal sizes each pixel is compared with itself.
            const std::uint32_t want =
                dumped->at(x * dumped->width / shown.width, y * dumped->height / shown.height);
            const std::uint32_t got = shown.at(x, y);
            for (int shift : {16, 8, 0})
                ASSERT_LE(std::abs(static_cast<int>(want >> shift & 0xFF) -
                                   static_cast<int>(got >> shift & 0xFF)),
                          tolerance)
                    << "pixel " << x << "," << y << ": " << std::hex << got << " for " << want;
        }
}

TEST(TerminalPictures, SixelWhereTheTerminalSaysItHasIt) {
    test_support::ScratchFolder folder;
    // The answer first reports cells 16 pixels high and 8 wide, then device attributes whose 4
    // stands for sixel graphics.
    const std::string output = painter_prompt_in("\x1b[6;16;8t\x1b[?62;4;22c", folder);
    // The last picture in the output, since the program may have sent several and the dump holds
    // its final screen.
    const std::size_t start = output.rfind("\x1bP0;1;0q");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = output.find("\x1b\\", start);
    ASSERT_NE(end, std::string::npos);
    // 4:3 in the 100x29 cells above the last row, of 8x16 pixels: 618x464 over 78 columns,
    // from row 1, column 12.
    EXPECT_EQ(output.substr(start - 7, 7), "\x1b[1;12H");
    test_support::write_file(folder.path() / "shown.six", output.substr(start, end + 2 - start));
    const std::string decode = "sixel2png -i '" + (folder.path() / "shown.six").string() +
                               "' -o '" + (folder.path() / "shown.png").string() + "'";
    // Decoding is left to the sixel2png command, which has to be installed where the tests run;
    // without it the status is not 0 and the test fails here.
    ASSERT_EQ(std::system(decode.c_str()), 0);
    const auto shown = test_support::read_png(folder.path() / "shown.png");
    ASSERT_TRUE(shown);
    // 29 rows of 16 pixels are 464, and 464 * 4 / 3 rounds down to 618. That needs 78 columns of
    // 8, and (100 - 78) / 2 = 11 columns before it put the picture at column 12.
    EXPECT_EQ(shown->width, 618);
    EXPECT_EQ(shown->height, 464);
    // A whole percent is about 2.55 of the 255 levels, so rounding to one moves a channel by less
    // than 2.
    expect_picture_as_dumped(*shown, folder.path() / "dump", 2);
}

// Gathers 6 bits for each digit and gives out a byte whenever 8 are there. For "TW" the digits 19
// and 22 make 1238 in 12 bits; shifted right by 4 that is 77, the letter M. Fewer than 8 bits left
// at the end are padding and are dropped.
std::vector<std::uint8_t> from_base64(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        // strchr also finds the closing zero of the digit string, so a zero character would count
        // as a 65th digit without its own test.
        if (c == '=' || !at || c == 0) continue;
        bits = bits << 6 | static_cast<std::uint32_t>(at - digits);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count & 0xFF));
        }
    }
    return out;
}

TEST(TerminalPictures, KittyWhereTheTerminalSaysItHasIt) {
    test_support::ScratchFolder folder;
    const std::string output =
        painter_prompt_in("\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;22c", folder);
    // Raw RGB (f=24) of 640x200 pixels, stretched over 80 columns and 30 rows. In cells of 8x16
    // that is 640x480, so 4:3, and the 20 spare columns put it at column 11.
    const std::size_t start = output.rfind("\x1b_Ga=T,f=24,q=2,C=1,i=1,s=640,v=200,c=80,r=30,");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(output.substr(start - 7, 7), "\x1b[1;11H");
    std::string data;
    // The picture comes in pieces, each with its own header, a semicolon, base64 data and a
    // terminator. The pieces are joined before decoding, and the loop ends at the one marked m=0.
    for (std::size_t at = start;;) {
        const std::size_t payload = output.find(';', at) + 1;
        const std::size_t end = output.find("\x1b\\", payload);
        data += output.substr(payload, end - payload);
        // `payload` is just past the semicolon, so the three characters from payload - 4 are the
        // header's last key, and this works only while m stands last.
        if (output.compare(payload - 4, 3, "m=0") == 0) break;
        at = output.find("\x1b_G", end);
        ASSERT_NE(at, std::string::npos);
    }
    const std::vector<std::uint8_t> rgb = from_base64(data);
    ASSERT_EQ(rgb.size(), 640u * 200u * 3u);
    // No tolerance, as this protocol carries the full 8 bits of every channel.
    expect_picture_as_dumped({640, 200, rgb}, folder.path() / "dump", 0);
}

// Over a picture the key overlay is text too (the picture goes, the program darkened in
// half blocks under the box), and the picture comes back after it.
TEST(TerminalPictures, TheKeyOverlayIsTextAndThePictureComesBack) {
    test_support::ScratchFolder folder;
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/painter"},
               terminal_environment(folder.path(), {"DOSTEN_SPEED=turbo"}), 100, 30,
               folder.path().string());
    pty.answer_attributes_with("\x1b[6;16;8t\x1b[?62;4;22c");
    constexpr std::string_view kSixel = "\x1bP0;1;0q";
    ASSERT_TRUE(pty.read_until_contains(std::string(kSixel), kDeadline));
    pty.read_until([](const std::string&) { return false; }, 300ms);
    std::size_t from = pty.output().size();
    pty.type("\x1b[1;5P");
    ASSERT_TRUE(pty.read_until_contains(" painter: keys ", kDeadline, from));
    pty.read_until([](const std::string&) { return false; }, 150ms);
    // From the key on no picture may be sent, or it would cover the overlay's text.
    EXPECT_EQ(pty.output().find(kSixel, from), std::string::npos);
    const Screen shown = terminal_testing::emulate(pty.output(), 100, 30);
    bool written = false;
    for (int row = 0; row < shown.rows; ++row)
        written = written || shown.text(row).find("Ctrl+F1") != std::string::npos;
    EXPECT_TRUE(written);
    from = pty.output().size();
    pty.type("x");
    EXPECT_TRUE(pty.read_until_contains(std::string(kSixel), kDeadline, from));
    pty.type("\x03");
    EXPECT_EQ(pty.wait_exit(kDeadline), 0);
}

// The state letter of a process in /proc ('T' when stopped), or 0 when it is gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold spaces or a closing one, so the
    // fields are counted from the last. In "123 (lister) T 1" it is at 11 and the state at 13. A
    // process that is gone leaves the text empty, which gives 0.
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// The one child of `parent`, from /proc; -1 when there is none.
pid_t child_of(pid_t parent) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        // A process can end between the listing and the reading; its text is then empty and it is
        // passed over.
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        // After the name come the state and then the parent's id.
        rest >> state >> ppid;
        if (ppid == parent) return static_cast<pid_t>(std::stoi(name));
    }
    return -1;
}

TEST(TerminalRun, CtrlZStopsTheProgramUnderAShellAndFgPaintsItAgain) {
    test_support::ScratchFolder folder;
    std::vector<std::string> env = terminal_environment(folder.path(), {"PS1=$ "});
    // Without line editing the shell reads its lines in the terminal's own line mode.
    PtyRun shell({"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}, env, 100, 30);
    ASSERT_TRUE(shell.read_until_contains("$ ", kDeadline));
    shell.type(std::string(PROGRAM_FOLDER) + "/lister\r");
    ASSERT_TRUE(shell.read_until_contains("Listovarix", kDeadline));
    // Taken once the program's screen is up, when the shell has surely started it and it is the
    // shell's child.
    const pid_t lister = child_of(shell.pid());
    ASSERT_GT(lister, 0);
    std::size_t from = shell.output().size();
    shell.type("\x1a");
    ASSERT_TRUE(shell.read_until_contains("Stopped", kDeadline, from))
        << shell.output().substr(from);
    EXPECT_EQ(process_state(lister), 'T');
    // The shell's own screen, and its modes, while the program is stopped.
    const std::string stopped = shell.output().substr(from);
    // The shell's notice must come after the program has left its screen, or it would be lost with
    // that screen.
    EXPECT_LT(stopped.find("\x1b[?1049l"), stopped.find("Stopped"));
    EXPECT_TRUE(shell.in_line_mode());
    from = shell.output().size();
    shell.type("fg\r");
    ASSERT_TRUE(shell.read_until_contains("Listovarix", kDeadline, from))
        << shell.output().substr(from);
    EXPECT_NE(shell.output().find("\x1b[?1049h", from), std::string::npos);
    shell.type("\x03");
    ASSERT_TRUE(shell.read_until_contains("$ ", kDeadline, shell.output().size()));
    // The prompt's return shows that lister has ended, so its dump can be read although the shell
    // still runs.
    expect_screen_as_dumped(
        terminal_testing::emulate(terminal_testing::before_leaving(shell.output()), 100, 30),
        folder.path() / "dump");
    shell.type("exit\r");
    // A plain exit in bash passes on the status of the last command, so 0 here also says that
    // lister ended well.
    EXPECT_EQ(shell.wait_exit(kDeadline), 0);
}

TEST(TerminalRun, ChosenByItselfWhereThereIsNoDisplay) {
    test_support::ScratchFolder folder;
    std::vector<std::string> env = terminal_environment(folder.path());
    // Only an entry equal to the whole string is removed, so this text must stay the same as in
    // terminal_environment; otherwise the variable stays and the test no longer shows that the
    // program chose the terminal itself.
    std::erase(env, "DOSTEN_VIDEO=terminal");
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/lister"}, env, 100, 30);
    ASSERT_TRUE(pty.read_until_contains("Listovarix", kDeadline)) << pty.output();
    pty.type("\x03");
    EXPECT_EQ(pty.wait_exit(kDeadline), 0);
    EXPECT_NE(pty.output().find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(pty.output().find("cannot open a window"), std::string::npos) << pty.output();
}

TEST(TerminalRun, TheWindowsVolumeKeySaysWhatItDidInTheTitle) {
    test_support::ScratchFolder folder;
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/worm"}, terminal_environment(folder.path()), 100,
               30);
    ASSERT_TRUE(pty.read_until_contains("\x1b]2;worm\x07", kDeadline));
    const std::size_t from = pty.output().size();
    pty.type("\x1b[20;5~");  // Ctrl+F9 as xterm sends it
    // The opening parenthesis tells this title from the plain one, which ends right after the
    // name.
    EXPECT_TRUE(pty.read_until_contains("\x1b]2;worm (", kDeadline, from))
        << pty.output().substr(from);
    pty.type("\x03");
    EXPECT_EQ(pty.wait_exit(kDeadline), 0);
}

// --- Sound -------------------------------------------------------------------------------

TEST(TerminalSound, OffInAnSshSessionWithItsNotice) {
    test_support::ScratchFolder folder;
    std::vector<std::string> env =
        terminal_environment(folder.path(), {"SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22"});
    // Without this the setting would already turn the sound off, and the SSH variable would not be
    // what decides.
    std::erase(env, "DOSTEN_AUDIO=off");
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/worm"}, env, 100, 30);
    ASSERT_TRUE(pty.read_until_contains("\x1b[?1049h", kDeadline));
    pty.type("\x03");
    ASSERT_EQ(pty.wait_exit(kDeadline), 0);
    const std::string& output = pty.output();
    // The notice is looked for from here on, so it counts only when written after the normal
    // screen is back, where the user can still read it.
    const std::size_t left = output.rfind("\x1b[?1049l");
    EXPECT_NE(output.find("worm: sound off in an SSH session, as it would play on the far machine; "
                          "DOSTEN_AUDIO=on plays it there",
                          left),
              std::string::npos)
        << output.substr(left);
    EXPECT_EQ(output.find("no sound device"), std::string::npos);
}

}  // namespace
