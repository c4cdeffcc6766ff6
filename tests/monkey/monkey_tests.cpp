// Monkey runs: every program headless on the virtual clock with a long random key script,
// several seeds, under a watchdog on console time (the monkey binary) and on wall time
// (here), with memory that stays flat. The utilities get random settings and outputs that
// fail.
#include "monkey_script.h"

#include "scripted/key_script.h"

#include "child_process.h"

#include <suite/programs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test_support::ChildOptions;
using test_support::ScratchFolder;

// The short form run by ./test; MONKEY_STEPS and MONKEY_SEEDS make a long run.
constexpr int kShortSteps = 1500;
constexpr int kShortSeeds = 2;
// Holds for each child process, so for one seed of one program, and does not grow with
// MONKEY_STEPS.
constexpr auto kWallDeadline = 120s;
// Memory may grow this much from the first sample to the end of a run.
constexpr long kFlatMemoryKb = 16 * 1024;

// Only an unset variable gives the fallback. One that is set but holds no number counts as 0, as
// atoi has it.
int from_environment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// --- The scripts ------------------------------------------------------------------------

TEST(MonkeyScript, SameSeedSameScriptOtherSeedOtherScript) {
    EXPECT_EQ(monkey::make_script({.seed = 7, .steps = 300}),
              monkey::make_script({.seed = 7, .steps = 300}));
    EXPECT_NE(monkey::make_script({.seed = 7, .steps = 300}),
              monkey::make_script({.seed = 8, .steps = 300}));
}

TEST(MonkeyScript, IsAValidKeyScriptWithEveryKindOfInput) {
    // Long enough for the rarest kinds: Esc and Backspace each come up in about one line of 20, so
    // some 200 times here. The fixed seed makes the outcome the same on each run.
    const std::string script = monkey::make_script({.seed = 3, .steps = 4000});
    const auto steps = console::detail::parse_key_script(script, "monkey");
    ASSERT_TRUE(steps) << steps.error();
    // A leading newline ties a pattern to the start of a line; the comment line that opens the
    // script gives even the first step one. "\\r\n" is a written backslash and r followed by the
    // real end of the line.
    for (const char* wanted : {"\ntype ", "\\r\n", "\nkey esc\n", "\nkey backspace\n", "\npolls ",
                               " f10", " pgdn", "\\x"})
        EXPECT_NE(script.find(wanted), std::string::npos) << wanted;
}

TEST(MonkeyScript, CtrlBreakAtRandomPlacesOrNever) {
    for (const bool with_break : {true, false}) {
        const std::string script =
            monkey::make_script({.seed = 11, .steps = 5000, .ctrl_break = with_break});
        std::vector<std::size_t> lines;
        std::size_t line = 0;
        // Looks at the text after each newline. Newline 0 ends the opening comment, so the value
        // of line is also the index of the step that follows it. The 15 characters include the
        // closing newline, so only a whole line matches. After the last newline at + 1 equals the
        // size, which compare accepts as an empty rest.
        for (std::size_t at = 0; (at = script.find('\n', at)) != std::string::npos; ++at, ++line)
            if (script.compare(at + 1, 15, "key ctrl-break\n") == 0) lines.push_back(line);
        if (!with_break) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // At one in kBreakEvery (250), 5000 lines hold about 20 breaks, so 5 and 60 are wide
        // bounds. The first and last positions show that breaks fall in both halves of the script.
        EXPECT_GT(lines.size(), 5u);
        EXPECT_LT(lines.size(), 60u);
        EXPECT_LT(lines.front(), 2500u);
        EXPECT_GT(lines.back(), 2500u);
    }
}

// --- The console programs ---------------------------------------------------------------

struct MonkeyReport {
    int runs = 0;
    std::vector<int> statuses;
    long reads = 0;
    long rss_first_kb = 0;
    long rss_last_kb = 0;
    long rss_end_kb = 0;
};

// The text after "NAME=" up to the next blank.
std::optional<std::string> field(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return std::nullopt;
    // Skips the blank, the name and the equals sign: for "runs" that is 4 + 2 characters. The
    // blank in the search keeps a name from matching the tail of a longer one. If no blank or
    // newline follows, the count becomes huge and substr stops at the end of the line.
    const std::size_t begin = at + name.size() + 2;
    return line.substr(begin, line.find_first_of(" \n", begin) - begin);
}

std::optional<MonkeyReport> parse_report(const std::string& line) {
    const auto runs = field(line, "runs");
    const auto ends = field(line, "ends");
    const auto reads = field(line, "reads");
    const auto rss = field(line, "rss_kb");
    if (!runs || !ends || !reads || !rss) return std::nullopt;
    MonkeyReport report{.runs = std::stoi(*runs), .reads = std::stol(*reads)};
    std::istringstream statuses(*ends);
    // Splits at the commas, and stoi stops at the colon, so "0:3,5:1" gives the statuses 0 and 5.
    // How many runs ended with each is dropped.
    for (std::string end; std::getline(statuses, end, ',');)
        report.statuses.push_back(std::stoi(end));
    if (std::sscanf(rss->c_str(), "%ld..%ld..%ld", &report.rss_first_kb, &report.rss_last_kb,
                    &report.rss_end_kb) != 3)
        return std::nullopt;
    return report;
}

// Ending through end_program (0) or the run-time error report with one of the console's
// error numbers is a defined end; anything else is not.
const std::set<int> kDefinedEnds = {0, 5, 52, 53, 61, 64, 75, 76};

// The names of the menu's utilities, or of its programs on the console.
std::vector<std::string> menu_programs_that(bool write_a_line) {
    std::vector<std::string> names;
    // The two sides must agree: true keeps the utilities, false keeps everything else, so each
    // menu program falls into exactly one of the two test suites below.
    for (const suite::Program& program : suite::menu_programs())
        if ((program.kind == suite::Kind::utility) == write_a_line)
            names.emplace_back(program.name);
    return names;
}

// The parameter is the program's name, handed to the monkey binary as its PROGRAM argument.
class Monkey : public testing::TestWithParam<std::string> {};

TEST_P(Monkey, RandomKeysEndInTheDefinedWayWithFlatMemory) {
    const int steps = from_environment("MONKEY_STEPS", kShortSteps);
    const int seeds = from_environment("MONKEY_SEEDS", kShortSeeds);
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(testing::Message() << GetParam() << " seed " << seed);
        // A new folder for each seed, so files that the keys of one seed made a program write are
        // not there for the next.
        ScratchFolder scratch;
        const auto out = scratch.path() / "report";
        const auto err = scratch.path() / "errors";
        ChildOptions child{
            .argv = {MONKEY_PROGRAM, GetParam(), std::to_string(seed), std::to_string(steps),
                     scratch.path().string()},
            // No program on the search path: whatever a typed command line says, the shell
            // finds nothing to run but its built-ins.
            .environment = test_support::environment_with(
                {"PATH=/nonexistent", "ASAN_OPTIONS=quarantine_size_mb=8"}),
            .stdout_path = out,
            .stderr_path = err,
        };
        const auto result = test_support::run_child(child, kWallDeadline);
        const std::string report = test_support::read_file(out);
        // Printed ahead of the checks, so that whatever figures there are also show for a run that
        // fails.
        std::cout << report;
        ASSERT_FALSE(result.timed_out) << "wall-clock watchdog";
        ASSERT_FALSE(result.signal) << "signal " << *result.signal << "\n"
                                    << test_support::read_file(err);
        // The report is parsed only after status 0. Monkey returns 3 when its console-clock
        // watchdog stopped a run and 2 for bad arguments or a script that does not parse.
        ASSERT_EQ(result.exit_status, 0) << "console-clock watchdog or a fault\n"
                                         << report << test_support::read_file(err);
        const auto figures = parse_report(report);
        ASSERT_TRUE(figures) << report;
        for (const int status : figures->statuses)
            EXPECT_TRUE(kDefinedEnds.contains(status)) << report << test_support::read_file(err);
        EXPECT_GT(figures->reads, 0);
        // The first sample is taken at empty read 512. A shorter run reports 0 here, and comparing
        // with that would count the whole process as growth.
        if (figures->rss_first_kb > 0) {
            EXPECT_LT(figures->rss_end_kb - figures->rss_first_kb, kFlatMemoryKb) << report;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Monkey, testing::ValuesIn(menu_programs_that(false)));

// --- The utilities ----------------------------------------------------------------------

std::string random_setting(std::mt19937_64& random) {
    static constexpr std::string_view kPieces[] = {
        "model=", "ega=", "equipment=", "com1=", "FC", "F8", "3F8", ",",
        ".",      "6",    "22",         "-1",    "zz", "=",  " ",   "99999999999999999999",
        "\x01",   "0x"};
    std::string text;
    // 0 to 5 pieces, so the empty setting comes up too. They are joined in any order and may
    // repeat: "com1=" and "3F8" can give "com1=3F8" or "3F8com1=".
    const int count = static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) text += kPieces[random() % std::size(kPieces)];
    return text;
}

// The parameter is both the utility's name in the menu and its file name in UTILITY_FOLDER.
class MonkeyUtility : public testing::TestWithParam<std::string> {};

TEST_P(MonkeyUtility, RandomSettingsAndFailingOutputsEndInTheDefinedWay) {
    const std::string program = std::string(UTILITY_FOLDER) + "/" + GetParam();
    // Seeded once for all 60 runs and with a fixed number, so each utility gets the same settings
    // in the same order and a failure can be repeated.
    std::mt19937_64 random(1);
    ScratchFolder scratch;
    // Picked by run % 3, so the order matters: the check at the end of the loop counts on index 1
    // being /dev/full, where each write fails for lack of space.
    const std::filesystem::path outputs[] = {scratch.path() / "out", "/dev/full", "/dev/null"};
    for (int run = 0; run < 60; ++run) {
        const std::string bios = random_setting(random);
        const std::string version = random_setting(random);
        SCOPED_TRACE("DOSTEN_BIOS=" + bios + " DOSTEN_DOS_VERSION=" + version);
        ChildOptions child{
            .argv = {program},
            .environment = test_support::environment_with(
                {"DOSTEN_BIOS=" + bios, "DOSTEN_DOS_VERSION=" + version,
                 "XDG_CONFIG_HOME=" + scratch.path().string()}),
            .stdout_path = outputs[run % 3],
        };
        const auto result = test_support::run_child(child, 10s);
        ASSERT_FALSE(result.timed_out);
        // Must be an ASSERT: the checks below dereference the status, which is not there for a
        // child that a signal ended.
        ASSERT_TRUE(result.exit_status) << "signal " << result.signal.value_or(0);
        EXPECT_TRUE(*result.exit_status == 0 || *result.exit_status == 2 ||
                    *result.exit_status == 101)
            << *result.exit_status;
        // Runs 1, 4, 7 and so on up to 58, 20 of the 60, write to /dev/full. For them the status 0
        // accepted above is ruled out, whatever the random settings were.
        if (run % 3 == 1) {
            EXPECT_NE(*result.exit_status, 0) << "a write to a full disk reported as done";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Utilities, MonkeyUtility, testing::ValuesIn(menu_programs_that(true)));

}  // namespace
