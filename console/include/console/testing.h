// Whole programs run in-process on the headless console, for tests.
#pragma once

#include <console/program.h>

#include <cstdint>
#include <string>
#include <vector>

namespace console::testing {

struct SoundLogEntry {
    unsigned divisor;
    unsigned duration;  // engine ticks
    unsigned gap;       // engine ticks
    bool operator==(const SoundLogEntry&) const = default;
};

struct Snapshot {
    int mode = 0;
    int width = 0;  // pixels: the mode's own size, 640x400 for the text screen
    int height = 0;
    std::vector<std::uint8_t> pixels;      // graphics modes: colour numbers; text mode: empty
    std::vector<std::string> text;         // 25 rows, every column, as CP866 bytes
    std::vector<std::uint8_t> attributes;  // text mode: 25 x columns attribute bytes

    int pixel(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * width + x)); }
    // Row and column from 1, as locate takes them.
    std::string row(int r) const { return text.at(static_cast<std::size_t>(r - 1)); }
    std::string at(int r, int c, std::size_t n) const {
        return row(r).substr(static_cast<std::size_t>(c - 1), n);
    }
};

struct RunResult {
    int exit_code = 0;
    Snapshot final_screen;  // the last screen before end_program's mode change
    std::vector<std::pair<std::string, Snapshot>> snaps;  // "snap NAME" lines, in order
    std::vector<SoundLogEntry> sound;                     // every queued entry, in queue order
    std::string error_output;                             // what went to standard error
};

// Runs the program headless on the virtual clock with the key script given as text
// (the DOSTEN_SCRIPT format). Extra settings (DOSTEN_CLOCK, DOSTEN_DRIVE_C, ...) may be given.
RunResult run_scripted(const ProgramInfo& info, ProgramFn program, std::string_view script,
                       const SettingsMap& extra = {});

}  // namespace console::testing
