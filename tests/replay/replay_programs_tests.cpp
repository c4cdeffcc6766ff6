// Every game and painter recorded on the real clock with a key script, then played back
// headless at turbo speed: the same snapshots, final screen and sound log, and a replay of
// the replay is the same file.
#include <suite/console_info.h>
#include <suite/program_runs.h>

#include "child_process.h"

#include "system/errors.h"
#include "system/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string_view name;
    std::string_view script;
};

// Scripts that play a while: keys the program acts on, stretches of empty reads between
// them (on the real clock the program's pace decides where the keys fall) and snapshots.
const Case kCases[] = {
    {"crosszero",
     "key space\nsnap board\ntype 5\\r\npolls 3\ntype 1\\r\npolls 3\ntype 9\\r\nsnap later\n"},
    {"rocket",
     "key space\nkey space\ntype 20000\\r\ntype 45\\r\nsnap shot\ntype y\ntype 900\\r\n"
     "type 30\\r\nsnap again\ntype n\n"},
    {"tennis",
     "key space\npolls 10\ntype u\npolls 10\ntype d\npolls 20\nsnap rally\ntype dd\npolls 30\n"},
    {"painter",
     "type pic\\r\nkey space right right down down\ntype -\nkey left up\nsnap drawn\nkey enter\n"},
    {"roulette", "key space\ntype 3\\r\nsnap turned\npolls 5\ntype 5\\r\nkey esc\n"},
    {"levels",
     "polls 5\nkey space\npolls 10\nkey right right\nkey space\npolls 10\nsnap field\nkey esc\n"},
    {"worm", "key space\npolls 30\nsnap moving\nkey f9\npolls 20\nkey f10\npolls 20\n"},
};

// lister runs commands on the host's files, which a replay does not run again.
TEST(ReplayPrograms, EveryProgramOnTheConsoleButListerHasACase) {
    for (const suite::ProgramRun& run : suite::program_runs()) {
        if (!run.program || run.name == "lister") continue;
        EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const Case& c) {
            return c.name == run.name;
        })) << run.name;
    }
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

int run(const Case& c, console::SettingsMap settings, const std::string& script) {
    settings["DOSTEN_VIDEO"] = "headless";
    settings["DOSTEN_AUDIO"] = "off";
    std::string errors;
    console::detail::ErrorCapture capture(errors);
    const suite::ConsoleInfo info(c.name);
    const int status = console::detail::run_program(
        info.info(), suite::find_program_run(c.name)->program, settings, {.script_text = script});
    EXPECT_TRUE(errors.empty()) << errors;
    return status;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ReplayPrograms : public ::testing::TestWithParam<Case> {};

TEST_P(ReplayPrograms, PlayBackTheirRecordedRunsExactly) {
    {
        const Case& c = GetParam();
        test_support::ScratchFolder scratch;
        const fs::path& at = scratch.path();
        const fs::path start = fs::current_path();
        fs::current_path(at);  // painter writes its picture here
        const int recorded = run(c,
                                 {{"DOSTEN_SPEED", "real"},
                                  {"DOSTEN_PACE", "10"},
                                  {"DOSTEN_RECORD", (at / "one.replay").string()},
                                  {"DOSTEN_DUMP", (at / "one").string()}},
                                 std::string(c.script));
        const bool wrote_picture = fs::exists(at / "PIC.pcx") || fs::exists(at / "pic.pcx");
        fs::remove(at / "PIC.pcx");
        fs::remove(at / "pic.pcx");
        const int played = run(c,
                               {{"DOSTEN_REPLAY", (at / "one.replay").string()},
                                {"DOSTEN_RECORD", (at / "two.replay").string()},
                                {"DOSTEN_DUMP", (at / "two").string()}},
                               "");
        fs::current_path(start);

        EXPECT_EQ(played, recorded);
        const auto names = names_in(at / "one");
        EXPECT_TRUE(names.contains("final.png") && names.contains("sound.log"));
        EXPECT_GE(names.size(), 5u);  // a snapshot's two files at least
        EXPECT_EQ(names_in(at / "two"), names);
        for (const std::string& name : names)
            EXPECT_EQ(test_support::read_file(at / "one" / name),
                      test_support::read_file(at / "two" / name))
                << name;
        EXPECT_EQ(test_support::read_file(at / "one.replay"),
                  test_support::read_file(at / "two.replay"));
        // The replay plays the picture's writing without writing it again.
        EXPECT_EQ(wrote_picture, c.name == "painter");
        EXPECT_FALSE(fs::exists(at / "PIC.pcx") || fs::exists(at / "pic.pcx"));
    }
}

INSTANTIATE_TEST_SUITE_P(EachProgram, ReplayPrograms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
