// Snapshots of a headless run: NAME.png and NAME.txt, final.*, sound.log.
#pragma once

#include <console/testing.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console::detail {

class Screen;
struct SoundEntry;
struct TextState;

// What run_scripted keeps in memory of a run.
struct RunCapture {
    std::vector<std::pair<std::string, testing::Snapshot>> snaps;
    std::optional<testing::Snapshot> final_screen;
    std::vector<testing::SoundLogEntry> sound;
};

// The screen as the program left it: mode, size, pixels (graphics) and the character grid.
testing::Snapshot take_snapshot(const Screen& screen);

// The character grid as UTF-8, one line (ending in a newline) per row, every column.
std::string text_dump(const testing::Snapshot& snapshot);

// One "divisor duration gap" line per queued entry.
std::string sound_log_text(const std::vector<testing::SoundLogEntry>& entries);

// What the dumps show: the screen with its text cursor, and the sound's log.
struct DumpSource {
    const Screen& screen;
    const TextState& text;
    const std::vector<SoundEntry>& sound_log;
};

class Dumper {
public:
    // Files go to `folder` (DOSTEN_DUMP; made if missing), snapshots to `capture`; either
    // may be absent. Failures are reported after the program's name.
    Dumper(std::optional<std::filesystem::path> folder, RunCapture* capture, DumpSource source,
           std::string program_name);

    // "snap NAME": NAME.png and NAME.txt.
    void snap(std::string_view name);
    // At end_program, before a mode is put back: final.png, final.txt and sound.log.
    void final();

private:
    void write_snapshot_files(const testing::Snapshot& snapshot, std::string_view name);
    void write_text_file(std::string_view file_name, const std::string& text);

    std::optional<std::filesystem::path> m_folder;
    RunCapture* m_capture;
    DumpSource m_source;
    std::string m_program_name;
};

}  // namespace console::detail
