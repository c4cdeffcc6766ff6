// Bringing a moment back (Ctrl+F3, Ctrl+Backspace): the program runs again from its start up
// to the moment, unseen on the virtual clock. Here the moment is the end of ten minutes of
// tennis played with its bats moving, the longest catching up a load of such a game takes.
#include <suite/console_info.h>
#include <suite/program_runs.h>

#include "scripted/replay_record.h"
#include "system/errors.h"
#include "system/runner.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace dosten::bench {
namespace {

namespace fs = std::filesystem;

struct LongRun {
    fs::path replay;
    std::uint64_t points = 0;
    std::string error;  // why there is none
};

constexpr std::string_view kProgram = "tennis";

int run_tennis(const console::SettingsMap& settings, const std::string& script) {
    const suite::ConsoleInfo info(kProgram);
    std::string errors;
    console::detail::ErrorCapture capture(errors);
    return console::detail::run_program(info.info(), suite::find_program_run(kProgram)->program,
                                        settings, {.script_text = script});
}

// Recorded once: the bats moving up and down between the passes, "y" at each game's end,
// and a snapshot at ten minutes on the console clock that shows the run got there.
const LongRun& ten_minutes_of_tennis() {
    static const LongRun run = [] {
        LongRun made;
        const fs::path folder =
            fs::temp_directory_path() / ("dosten-replay-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        made.replay = folder / "tennis.replay";
        // Some 2.1 s of console time a turn: 290 of them pass the ten minutes, and the snapshot
        // at 660 s is not reached, so the run ends between the two.
        std::string script = "key space\nsnap ten at 600\nsnap eleven at 660\n";
        for (int i = 0; i < 290; ++i) script += "polls 20\ntype u\npolls 20\ntype d\ntype y\\r\n";
        run_tennis({{"DOSTEN_VIDEO", "headless"},
                    {"DOSTEN_AUDIO", "off"},
                    {"DOSTEN_CLOCK", "2024-01-02 03:04:05"},
                    {"DOSTEN_RECORD", made.replay.string()},
                    {"DOSTEN_DUMP", (folder / "dump").string()}},
                   script);
        const auto record = console::detail::read_replay_file(made.replay.string(), kProgram, 2);
        if (!fs::exists(folder / "dump" / "ten.png") || fs::exists(folder / "dump" / "eleven.png"))
            made.error = "the run did not end between 10 and 11 minutes";
        if (!record) made.error = record.error();
        if (record) made.points = record->end_point;
        return made;
    }();
    return run;
}

void BM_replay_load_after_ten_minutes(benchmark::State& state) {
    const LongRun& run = ten_minutes_of_tennis();
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    for (auto _ : state) {
        run_tennis({{"DOSTEN_VIDEO", "headless"},
                    {"DOSTEN_AUDIO", "off"},
                    {"DOSTEN_REPLAY", run.replay.string()}},
                   "");
    }
    state.counters["points"] = static_cast<double>(run.points);
    state.counters["file_KiB"] = static_cast<double>(fs::file_size(run.replay)) / 1024.0;
}
BENCHMARK(BM_replay_load_after_ten_minutes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dosten::bench
