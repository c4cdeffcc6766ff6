// monkey PROGRAM SEED STEPS SCRATCH: runs one program headless on the virtual clock through
// a random key script of STEPS lines, starting it again whenever it ends (after an Esc, a
// Ctrl+Break, the end of a game) until the script is used up. Its drives and current folder
// are in the folder SCRATCH. Prints one line of figures:
//   PROGRAM seed=N steps=N runs=N ends=STATUS:RUNS,.. reads=N virtual_s=X longest_stretch_s=X
//   wall_s=X rss_kb=FIRST..LAST..END
// and exits 0, or 3 when the console-clock watchdog stopped a run (more than
// kLongestStretch of console time without a keyboard read). Wall time is the caller's
// watchdog: it kills a run that takes too long.
#include "monkey_script.h"

#include "scripted/key_script.h"
#include "session/console_state.h"
#include "system/runner.h"
#include "text/keyboard.h"

#include <suite/console_info.h>
#include <suite/program_runs.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using console::detail::Duration;
using console::detail::KeySource;

// The longest a program may go on, in console time, between two keyboard reads. The
// programs poll the keyboard in every pass of their loops; the longest things they do
// without it are tunes and title sequences of some seconds.
constexpr std::chrono::seconds kLongestStretch{120};
// Resident memory is sampled every this many empty reads.
constexpr long kSampleEvery = 512;

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Figures {
    long reads = 0;
    Duration longest_stretch{0};
    double virtual_seconds = 0;  // over all runs
    long rss_first_kb = 0;       // the first sample, after the program has set itself up
    long rss_last_kb = 0;
    bool watchdog = false;
};
Figures g_figures;

// The script's steps, shared by every run of the program: each run goes on where the last
// one stopped.
struct Script {
    std::vector<console::detail::ScriptStep> steps;
    std::size_t next = 0;
    const console::detail::ScriptKeys* line = nullptr;  // whose keys are being handed over
    std::size_t line_next = 0;
    int polls_left = 0;
    bool used_up() const {
        return next >= steps.size() && polls_left == 0 && (!line || line_next >= line->keys.size());
    }
};
Script g_script;

// The keyboard's source in place of the run's own key script: plays the shared script (a
// Ctrl+Break ends this run only), times the stretches between reads on the console clock
// and samples memory.
class MonkeyKeys : public KeySource {
public:
    explicit MonkeyKeys(const console::detail::ConsoleClock& clock) : m_clock(clock) {}
    Answer on_empty_read(console::detail::Keyboard& keyboard) override {
        Figures& f = g_figures;
        const Duration now = m_clock.now();
        const Duration stretch = now - m_last_read;
        f.longest_stretch = std::max(f.longest_stretch, stretch);
        m_last_read = now;
        if (++f.reads % kSampleEvery == 0) {
            f.rss_last_kb = resident_kb();
            if (f.rss_first_kb == 0) f.rss_first_kb = f.rss_last_kb;
        }
        if (stretch > kLongestStretch) {
            f.watchdog = true;
            return Answer::exhausted;
        }
        return play(keyboard);
    }
    ~MonkeyKeys() override {
        g_figures.virtual_seconds += std::chrono::duration<double>(m_last_read).count();
    }

private:
    static Answer play(console::detail::Keyboard& keyboard) {
        Script& s = g_script;
        if (s.line && console::detail::hand_over(*s.line, s.line_next, keyboard))
            return Answer::keys_queued;
        if (s.polls_left > 0) {
            --s.polls_left;
            return Answer::no_key;
        }
        while (s.next < s.steps.size()) {
            const auto& step = s.steps[s.next++];
            if (const auto* keys = std::get_if<console::detail::ScriptKeys>(&step)) {
                s.line = keys;
                s.line_next = 0;
                if (console::detail::hand_over(*s.line, s.line_next, keyboard))
                    return Answer::keys_queued;
                continue;
            }
            if (const auto* polls = std::get_if<console::detail::ScriptPolls>(&step)) {
                s.polls_left = polls->count - 1;
                return Answer::no_key;
            }
            if (std::holds_alternative<console::detail::ScriptBreak>(step))
                return Answer::exhausted;
        }
        return Answer::exhausted;
    }

    const console::detail::ConsoleClock& m_clock;
    Duration m_last_read{0};
};

// The program with the monkey's keys in place of the run's own key script.
console::ProgramFn watched(console::ProgramFn program) {
    return [program](console::Console& c) {
        console::detail::State& state = console::detail::state_of(c);
        state.key_source = std::make_unique<MonkeyKeys>(state.clock);
        program(c);
    };
}

console::SettingsMap settings_for(const std::filesystem::path& scratch) {
    console::SettingsMap settings = {
        {"DOSTEN_VIDEO", "headless"},
        {"DOSTEN_SPEED", "turbo"},
        {"DOSTEN_AUDIO", "off"},
        {"DOSTEN_CLOCK", "1994-05-31 06:22:00"},
    };
    for (char drive = 'A'; drive <= 'F'; ++drive) {
        const std::filesystem::path folder =
            scratch / std::string(1, static_cast<char>(drive + 32));
        std::filesystem::create_directories(folder);
        settings[std::string("DOSTEN_DRIVE_") + drive] = folder.string();
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    const suite::ProgramRun* program = argc == 5 ? suite::find_program_run(argv[1]) : nullptr;
    if (!program || !program->program) {
        std::fprintf(stderr, "usage: monkey PROGRAM SEED STEPS SCRATCH\n");
        return 2;
    }
    const monkey::ScriptOptions options{.seed = std::strtoull(argv[2], nullptr, 10),
                                        .steps = std::atoi(argv[3])};
    const std::filesystem::path scratch = std::filesystem::absolute(argv[4]);
    const console::SettingsMap settings = settings_for(scratch);
    std::filesystem::current_path(scratch / "c");  // the painter's files land here

    auto steps = console::detail::parse_key_script(monkey::make_script(options), "monkey");
    if (!steps) {
        std::fprintf(stderr, "monkey: %s\n", steps.error().c_str());
        return 2;
    }
    g_script.steps = std::move(*steps);
    const console::ProgramFn watched_program = watched(program->program);

    const auto started = std::chrono::steady_clock::now();
    std::map<int, int> ends;  // exit status -> runs that ended so
    int runs = 0;
    const suite::ConsoleInfo info(program->name);
    for (; !g_script.used_up() && !g_figures.watchdog; ++runs) {
        const std::size_t before = g_script.next;
        const int status = console::detail::run_program(info.info(), watched_program, settings,
                                                        {.script_text = ""});
        ++ends[status];
        if (g_script.next == before && g_script.polls_left == 0) break;  // it reads no keys at all
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    const Figures& f = g_figures;
    std::string statuses;
    for (const auto& [status, count] : ends)
        statuses +=
            (statuses.empty() ? "" : ",") + std::to_string(status) + ":" + std::to_string(count);
    std::printf(
        "%s seed=%llu steps=%d runs=%d ends=%s reads=%ld virtual_s=%.1f "
        "longest_stretch_s=%.1f wall_s=%.2f rss_kb=%ld..%ld..%ld\n",
        argv[1], static_cast<unsigned long long>(options.seed), options.steps, runs,
        statuses.c_str(), f.reads, f.virtual_seconds,
        std::chrono::duration<double>(f.longest_stretch).count(), wall.count(), f.rss_first_kb,
        f.rss_last_kb, resident_kb());
    return f.watchdog ? 3 : 0;
}
