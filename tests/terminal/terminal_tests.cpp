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

}  // namespace
