// The programs in a terminal, as a user has them: each runs in a pseudo-terminal whose other
// end is a terminal emulator, typed keys go in, and the screen the emulator shows is held
// against the console's own dump of the same run (final.txt, final.png) cell by cell, the
// character and its colours.
#include "child_process.h"
#include "png_image.h"
#include "pty_terminal.h"

#include "text/font.h"

#include <console/cp866.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using terminal_testing::PtyRun;
using terminal_testing::Screen;

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr auto kDeadline = 20s;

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

std::vector<std::u32string> dump_rows(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::u32string> rows;
    for (std::string line; std::getline(in, line);) {
        std::u32string row;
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
    std::optional<std::uint32_t> foreground;
    std::optional<std::uint32_t> background;
};

CellColours colours_in(const test_support::PngImage& png, int row, int column, char32_t ch) {
    const auto& font = console::detail::font_8x16();
    const int byte = std::max(console::cp866_detail::byte_for(ch), 0);
    const auto glyph = font.glyph(static_cast<std::uint8_t>(byte));
    constexpr int kAboveCursor = 14;
    CellColours out;
    for (int y = 0; y < kAboveCursor; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t pixel = png.at(column * 8 + x, row * 16 + y);
            auto& colour = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? out.foreground
                                                                              : out.background;
            colour = pixel;
        }
    return out;
}

// Every cell of the text screen, centred in the terminal, against the dump; the first
// difference named.
void expect_screen_as_dumped(const Screen& screen, const std::filesystem::path& dump) {
    const auto rows = dump_rows(dump / "final.txt");
    const auto png = test_support::read_png(dump / "final.png");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTextRows));
    ASSERT_TRUE(png && png->width == 640 && png->height == 400);
    const int top = (screen.rows - kTextRows) / 2;
    const int left = (screen.columns - kTextColumns) / 2;
    for (int r = 0; r < kTextRows; ++r) {
        ASSERT_EQ(rows[static_cast<std::size_t>(r)].size(), static_cast<std::size_t>(kTextColumns));
        for (int c = 0; c < kTextColumns; ++c) {
            const char32_t want = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const auto& cell = screen.at(top + r, left + c);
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
    const char* shown;              // what the program's first screen shows, before the keys
    std::vector<std::string> keys;  // each typed once the output has settled
};

void PrintTo(const TypedRun& run, std::ostream* out) { *out << run.program; }

class ProgramInTerminal : public testing::TestWithParam<TypedRun> {};

TEST_P(ProgramInTerminal, ShowsTheScreenOfItsDumpCellByCell) {
    const TypedRun& run = GetParam();
    test_support::ScratchFolder folder;
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/" + run.program},
               terminal_environment(folder.path()), 100, 30);
    ASSERT_TRUE(pty.read_until_contains(run.shown, kDeadline)) << pty.output();
    for (const std::string& key : run.keys) {
        pty.type(key);
        pty.read_until([](const std::string&) { return false; }, 150ms);
    }
    ASSERT_EQ(pty.wait_exit(kDeadline), 0) << pty.output();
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

// --- The terminal put back on every way out --------------------------------------------

// The painter drawing "pic": a stroke of three steps, the pen lifted (the stroke line is
// written) and lowered (the move line), and two more steps that stay pending.
const std::vector<std::string> kKeysToPendingSteps = {"pic\r", "\x1b[C", "\x1b[C", "\x1b[C",
                                                      "-",     " ",      "\x1b[B", "\x1b[B"};
constexpr std::string_view kWrittenBeforeTheEnd = "r1r1r1\r\n bm 163, 100 \r\n";
constexpr std::string_view kWholePicture = "r1r1r1\r\n bm 163, 100 \r\nd1d1\r\n";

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
    pty->read_until([](const std::string&) { return false; }, 300ms);
    if (GetParam() == WayOut::terminate) {
        ::kill(pty->pid(), SIGTERM);
    } else {
        pty->hang_up();
    }
    ASSERT_EQ(pty->wait_exit(kDeadline), 0) << pty->output();
    EXPECT_EQ(test_support::read_file(picture), kWholePicture);
    if (GetParam() == WayOut::terminate) {
        EXPECT_TRUE(pty->in_line_mode());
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
    EXPECT_EQ(pty->wait_exit(kDeadline), 61) << pty->output();
    EXPECT_TRUE(pty->in_line_mode());
    const std::string& output = pty->output();
    const std::size_t left = output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    // Held while the program had the screen, written after it was put back.
    EXPECT_EQ(output.find("Disk full"), output.find("Disk full", left)) << output;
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
    EXPECT_LT(after.find("\x1b[?1049l"), after.find("\x1b[?1049h"));
    pty.type("\x03");
    ASSERT_EQ(pty.wait_exit(kDeadline), 0);
    expect_screen_as_dumped(
        terminal_testing::emulate(terminal_testing::before_leaving(pty.output()), 90, 28),
        folder.path() / "dump");
}

// --- Sound -------------------------------------------------------------------------------

TEST(TerminalSound, OffInAnSshSessionWithItsNotice) {
    test_support::ScratchFolder folder;
    std::vector<std::string> env =
        terminal_environment(folder.path(), {"SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22"});
    std::erase(env, "DOSTEN_AUDIO=off");
    PtyRun pty({std::string(PROGRAM_FOLDER) + "/worm"}, env, 100, 30);
    ASSERT_TRUE(pty.read_until_contains("\x1b[?1049h", kDeadline));
    pty.type("\x03");
    ASSERT_EQ(pty.wait_exit(kDeadline), 0);
    const std::string& output = pty.output();
    const std::size_t left = output.rfind("\x1b[?1049l");
    EXPECT_NE(output.find("worm: sound off in an SSH session, as it would play on the far machine; "
                          "DOSTEN_AUDIO=on plays it there",
                          left),
              std::string::npos)
        << output.substr(left);
    EXPECT_EQ(output.find("no sound device"), std::string::npos);
}

}  // namespace
