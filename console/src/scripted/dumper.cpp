/*
 * Turns the live screen and sound log into snapshots in memory and into PNG, text and log files.
 * take_snapshot copies the screen; the .txt is made from that copy but the PNG is rendered from
 * the live screen, so the two agree only while nothing draws in between. The folder and the
 * capture are independent, and either one works without the other. A file that cannot be written
 * gives an error line and the run goes on.
 */
#include "scripted/dumper.h"

#include "display/render.h"
#include "display/screen.h"
#include "sound/engine.h"
#include "system/errors.h"
#include "system/files.h"
#include "system/png.h"
#include "system/whole_file.h"
#include "text/text_render.h"

#include <console/cp866.h>

#include <system_error>

namespace console::detail {
namespace {

// Picks the shortest UTF-8 form by the range of the code point. U+0410, for instance, takes two
// bytes: 0x410 >> 6 is 0x10 and the low six bits are 0x10, giving D0 90.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text screen's glyphs are 8x16, so it is dumped at 640x400.
constexpr int kTextCellWidth = 8;
constexpr int kTextCellHeight = 16;

}  // namespace

testing::Snapshot take_snapshot(const Screen& screen) {
    const ModeInfo& mode = screen.mode();
    testing::Snapshot s;
    s.mode = mode.number;
    // A text mode leaves the pixels empty and takes its size from the cell grid: 80 columns by 25
    // rows give 640x400.
    if (mode.text) {
        s.width = mode.columns * kTextCellWidth;
        s.height = mode.rows * kTextCellHeight;
    } else {
        s.width = mode.width;
        s.height = mode.height;
        s.pixels = screen.pixels();
    }
    for (int row = 0; row < mode.rows; ++row) {
        std::string line;
        for (int column = 0; column < mode.columns; ++column) {
            const TextCell& cell = screen.cell(row, column);
            // The characters stay CP866 bytes here; text_dump converts them. Attributes form one
            // flat list, row by row, so a cell's is at row * columns + column.
            line += static_cast<char>(cell.ch);
            if (mode.text) s.attributes.push_back(cell.attribute);
        }
        s.text.push_back(std::move(line));
    }
    return s;
}

std::string text_dump(const testing::Snapshot& snapshot) {
    std::string out;
    for (const std::string& row : snapshot.text) {
        for (char ch : row) append_utf8(out, cp866_to_unicode(static_cast<unsigned char>(ch)));
        out += '\n';
    }
    return out;
}

std::string sound_log_text(const std::vector<testing::SoundLogEntry>& entries) {
    std::string out;
    for (const auto& e : entries)
        out += std::to_string(e.divisor) + " " + std::to_string(e.duration) + " " +
               std::to_string(e.gap) + "\n";
    return out;
}

Dumper::Dumper(std::optional<std::filesystem::path> folder, RunCapture* capture, DumpSource source,
               std::string program_name)
    : m_folder(std::move(folder)),
      m_capture(capture),
      m_source(source),
      m_program_name(std::move(program_name)) {
    if (!m_folder) return;
    std::error_code ec;
    std::filesystem::create_directories(*m_folder, ec);
    // The error is only reported: m_folder stays set, so later writes still try the folder and
    // report their own failures.
    if (ec)
        write_error_line(m_program_name + ": DOSTEN_DUMP: cannot make " + m_folder->string() +
                         ": " + ec.message());
}

void Dumper::snap(std::string_view name) {
    testing::Snapshot snapshot = take_snapshot(m_source.screen);
    write_snapshot_files(snapshot, name);
    // The snapshot is moved away here, so the files have to be written first.
    if (m_capture) m_capture->snaps.emplace_back(std::string(name), std::move(snapshot));
}

void Dumper::final() {
    testing::Snapshot snapshot = take_snapshot(m_source.screen);
    std::vector<testing::SoundLogEntry> sound;
    for (const SoundEntry& e : m_source.sound_log) sound.push_back({e.divisor, e.duration, e.gap});
    write_snapshot_files(snapshot, "final");
    write_text_file("sound.log", sound_log_text(sound));
    if (m_capture) {
        m_capture->final_screen = std::move(snapshot);
        m_capture->sound = std::move(sound);
    }
}

void Dumper::write_snapshot_files(const testing::Snapshot& snapshot, std::string_view name) {
    // Tested before rendering, so that a run with only a capture skips the drawing.
    if (!m_folder) return;
    Picture picture;
    render(m_source.screen, m_source.text, true, picture);
    if (const auto written = write_png_file(*m_folder / (std::string(name) + ".png"), picture);
        !written)
        write_error_line(m_program_name + ": DOSTEN_DUMP: " + written.error());
    write_text_file(std::string(name) + ".txt", text_dump(snapshot));
}

void Dumper::write_text_file(std::string_view file_name, const std::string& text) {
    // final() comes here directly for sound.log, past the test in write_snapshot_files.
    if (!m_folder) return;
    const dosten::Done written =
        replace_file(*m_folder / file_name, [&](int fd) { return write_all(fd, text); });
    if (!written) write_error_line(m_program_name + ": DOSTEN_DUMP: " + written.error());
}

}  // namespace console::detail
