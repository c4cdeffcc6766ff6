/*
 * Runs dosver through run_utility and checks its exit status, standard output, standard error and
 * terminal text. The tests describe a run in a UtilityOptions, with environment entries, the text
 * of a settings file or a kind of output target, and run_dosver passes it on. Three outcomes are
 * covered: status 0 with banner and version, status 2 when a setting is refused, and status 101
 * when a write fails.
 */
#include "utility_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using utility_testing::OutputTarget;
using utility_testing::run_utility;
using utility_testing::UtilityOptions;

// The tests' own copy of the text in dosver.cpp, so both have to change together: 29 characters of
// credit, then 16 of title.
constexpr const char* kBanner = "(c)_1990_DOSTEN_Software_____Version MSDOS___";

utility_testing::UtilityRun run_dosver(UtilityOptions options = {}) {
    return run_utility(UTILITY_PROGRAM, options);
}

TEST(Dosver, BannerIsTheCreditWithoutBlanksThenTheVersionTitle) {
    const auto run = run_dosver();
    // Ends the test on short output, since banner.substr(29) below throws when there are fewer
    // than 29 characters.
    ASSERT_GE(run.output.size(), 45u);
    const std::string banner = run.output.substr(0, 45);
    EXPECT_EQ(banner.substr(0, 29).find(' '), std::string::npos);
    EXPECT_EQ(banner.substr(29), "Version MSDOS___");
}

TEST(Dosver, WritesTheVersionAsDosReportsIt) {
    // Major and minor are printed as plain integers, so a leading zero is lost: 4.01 has minor 1
    // and prints 4.1, while 3.30 and 3.5 stay apart as 30 and 5. An empty setting gives the
    // default, as an unset one does.
    const struct {
        const char* setting;  // nullptr: not set
        const char* printed;
    } cases[] = {
        {nullptr, "6.22"}, {"6.22", "6.22"}, {"5.0", "5.0"},  {"3.30", "3.30"},
        {"3.5", "3.5"},    {"", "6.22"},     {"4.01", "4.1"},
    };
    for (const auto& [setting, printed] : cases) {
        SCOPED_TRACE(setting ? setting : "(not set)");
        UtilityOptions options;
        if (setting) options.environment = {std::string("DOSTEN_DOS_VERSION=") + setting};
        const auto run = run_dosver(options);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, std::string(kBanner) + printed + "\r\n");
        EXPECT_EQ(run.errors, "");
    }
}

TEST(Dosver, ReadsTheSettingsFileUnderTheEnvironment) {
    UtilityOptions options;
    options.settings_file = "# the machine\nDOSTEN_DOS_VERSION = 5.0\n";
    EXPECT_EQ(run_dosver(options).output, std::string(kBanner) + "5.0\r\n");

    // The options still hold the file with 5.0, so both sources name a version here and the
    // environment's 3.30 has to win.
    options.environment = {"DOSTEN_DOS_VERSION=3.30"};
    EXPECT_EQ(run_dosver(options).output, std::string(kBanner) + "3.30\r\n");
}

// The settings file is checked as the console programs check it: a name that is no setting is
// refused with its line (a misspelt DOSTEN_ name and any other), a bad value is named with its
// file line, and the console's own settings pass, "export " before them too.
TEST(Dosver, SettingsFileIsCheckedAsTheConsoleProgramsCheckIt) {
    const struct {
        const char* file;
        int status;
        const char* error;  // a part of it; "" for none at all
    } cases[] = {
        {"# machine\nexport DOSTEN_DOS_VERSION=5.0\nDOSTEN_VIDEO=headless\n", 0, ""},
        {"# machine\nDOSTEN_DOS_VERSION=5.0\nOTHER_NAME=1\n", 2,
         "dosten.conf line 3: OTHER_NAME: no such setting\n"},
        {"DOSTEN_DOS_VERSION=5.0\nDOSTEN_DOS_VERSON=5.0\n", 2,
         "dosten.conf line 2: DOSTEN_DOS_VERSON: no such setting\n"},
        {"# machine\n\nDOSTEN_DOS_VERSION=six\n", 2,
         "dosten.conf line 3: DOSTEN_DOS_VERSION=six: expected MAJOR.MINOR"},
    };
    for (const auto& [file, status, error] : cases) {
        SCOPED_TRACE(file);
        UtilityOptions options;
        options.settings_file = file;
        const auto run = run_dosver(options);
        EXPECT_EQ(run.exit_status, status);
        if (*error == '\0') {
            EXPECT_EQ(run.errors, "");
        } else {
            // Settings are read before the first write, so after a refusal not even the banner is
            // out.
            EXPECT_EQ(run.output, "");
            EXPECT_TRUE(run.errors.starts_with("dosver: ")) << run.errors;
            EXPECT_NE(run.errors.find(error), std::string::npos) << run.errors;
        }
    }
}

TEST(Dosver, MalformedSettingEndsWithStatus2AndAMessage) {
    // In turn: no minor part, a word for a number, a minor above 255, a third part, a sign, and a
    // comma for the point.
    for (const char* setting : {"6", "six.22", "6.256", "6.22.1", "-6.22", "6,22"}) {
        SCOPED_TRACE(setting);
        UtilityOptions options;
        options.environment = {std::string("DOSTEN_DOS_VERSION=") + setting};
        const auto run = run_dosver(options);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find(std::string("DOSTEN_DOS_VERSION=") + setting +
                                  ": expected MAJOR.MINOR"),
                  std::string::npos)
            << run.errors;
    }
}

TEST(Dosver, MalformedSettingsFileEndsWithStatus2) {
    UtilityOptions options;
    options.settings_file = "DOSTEN_DOS_VERSION=5.0\nthis line has no value\n";
    const auto run = run_dosver(options);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("dosten.conf line 2: expected NAME=VALUE"), std::string::npos)
        << run.errors;
}

TEST(Dosver, FailedWriteGivesTheRuntimeErrorReport) {
    for (const auto target :
         {OutputTarget::full_device, OutputTarget::closed_pipe, OutputTarget::size_limited}) {
        SCOPED_TRACE(static_cast<int>(target));
        UtilityOptions options;
        options.output = target;
        const auto run = run_dosver(options);
        EXPECT_EQ(run.exit_status, 101);
        // 0023 is the location dosver.cpp gives its first write, the banner, so each of these
        // targets has to fail there and not at a later write.
        EXPECT_EQ(run.errors, "Runtime error 101 at 0000:0023.\r\n");
    }
}

TEST(Dosver, ReportGoesToTheTerminalWhenThereIsOne) {
    UtilityOptions options;
    options.output = OutputTarget::full_device;
    options.with_terminal = true;
    const auto run = run_dosver(options);
    EXPECT_EQ(run.exit_status, 101);
    EXPECT_EQ(run.terminal, "Runtime error 101 at 0000:0023.\r\n");
    // The report goes to one place: with a terminal, standard error stays empty.
    EXPECT_EQ(run.errors, "");
}

}  // namespace
