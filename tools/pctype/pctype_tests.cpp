/*
 * Runs the pctype program with chosen settings and output targets and checks its exit status and
 * everything it writes. Each test fills a UtilityOptions, passes it to run_pctype and examines the
 * run that comes back. The expectations follow the program's order of work: settings are checked
 * before anything is written, so a bad one gives status 2 and no output; then come the banner and
 * the type, and a failed write gives status 101.
 */
#include "utility_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using utility_testing::OutputTarget;
using utility_testing::run_utility;
using utility_testing::UtilityOptions;

// Spelled out here and not shared with the program, so a change to the program's text fails the
// tests. It has 38 characters: 16 of credit and 22 of title.
constexpr const char* kBanner = "(c)_1990__DOSTEN. Type Computer ______";

utility_testing::UtilityRun run_pctype(UtilityOptions options = {}) {
    return run_utility(UTILITY_PROGRAM, options);
}

// An environment entry's name ends at its first "=", so "DOSTEN_BIOS=model=FC" sets the value
// "model=FC".
UtilityOptions with_bios(const std::string& setting) {
    UtilityOptions options;
    options.environment = {"DOSTEN_BIOS=" + setting};
    return options;
}

TEST(Pctype, BannerIsTheCreditWithoutBlanksThenTheTypeTitle) {
    const auto run = run_pctype();
    // Stops the test on short output, since substr(16) below would throw on a banner of fewer than
    // 16 characters.
    ASSERT_GE(run.output.size(), 38u);
    const std::string banner = run.output.substr(0, 38);
    EXPECT_EQ(banner.substr(0, 16).find(' '), std::string::npos);
    EXPECT_EQ(banner.substr(16), ". Type Computer ______");
}

TEST(Pctype, WritesTheTypeOfTheModelByte) {
    // Besides the table's five bytes, the cases cover lower-case digits, a setting that leaves the
    // model out and an empty setting; the last two give the default AT.
    const struct {
        const char* bios;
        const char* after_banner;
    } cases[] = {
        {"model=FF", "PC\r\n"},
        {"model=FE", "XT\r\n"},
        {"model=FD", "PCjr\r\n"},
        {"model=FC", "AT-286\\386\\486\\P\\P2\r\n"},
        {"model=fc", "AT-286\\386\\486\\P\\P2\r\n"},
        {"model=F9", "Compartable-PC\r\n"},
        {"ega=10,equipment=41", "AT-286\\386\\486\\P\\P2\r\n"},  // the model keeps its default
        {"", "AT-286\\386\\486\\P\\P2\r\n"},
        // Outside the table: the banner alone, without a line end.
        {"model=F8", ""},
        {"model=FB", ""},
        {"model=FA", ""},
        {"model=00", ""},
    };
    for (const auto& [bios, after_banner] : cases) {
        SCOPED_TRACE(bios);
        const auto run = run_pctype(with_bios(bios));
        // A model byte outside the table is no error: the status is 0 there too.
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, std::string(kBanner) + after_banner);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(Pctype, DefaultMachineIsAnAt) {
    EXPECT_EQ(run_pctype().output, std::string(kBanner) + "AT-286\\386\\486\\P\\P2\r\n");
}

TEST(Pctype, ReadsTheModelFromTheSettingsFile) {
    UtilityOptions options;
    options.settings_file = "DOSTEN_BIOS=model=FE\n";
    // XT is not the default type, so this answer shows that the file was read.
    EXPECT_EQ(run_pctype(options).output, std::string(kBanner) + "XT\r\n");
}

// The settings file is checked as the console programs check it: a name that is no setting is
// refused with its line (a misspelt DOSTEN_ name and any other), a bad value is named with its
// file line, and the console's own settings pass, "export " before them too.
TEST(Pctype, SettingsFileIsCheckedAsTheConsoleProgramsCheckIt) {
    const struct {
        const char* file;
        int status;
        const char* error;  // a part of it; "" for none at all
    } cases[] = {
        {"# machine\nexport DOSTEN_BIOS=model=FE\nDOSTEN_VIDEO=headless\n", 0, ""},
        {"# machine\nDOSTEN_BIOS=model=FE\nOTHER_NAME=1\n", 2,
         "dosten.conf line 3: OTHER_NAME: no such setting\n"},
        {"DOSTEN_BIOS=model=FE\nDOSTEN_DOS_VERSON=5.0\n", 2,
         "dosten.conf line 2: DOSTEN_DOS_VERSON: no such setting\n"},
        {"# machine\n\nDOSTEN_BIOS=model=FG\n", 2,
         "dosten.conf line 3: DOSTEN_BIOS=model=FG: \"FG\" for model is not a hexadecimal number"},
    };
    for (const auto& [file, status, error] : cases) {
        SCOPED_TRACE(file);
        UtilityOptions options;
        options.settings_file = file;
        const auto run = run_pctype(options);
        EXPECT_EQ(run.exit_status, status);
        if (*error == '\0') {
            EXPECT_EQ(run.errors, "");
        } else {
            // No banner may come out before the refusal, even where a good DOSTEN_BIOS line
            // precedes the bad one.
            EXPECT_EQ(run.output, "");
            EXPECT_TRUE(run.errors.starts_with("pctype: ")) << run.errors;
            EXPECT_NE(run.errors.find(error), std::string::npos) << run.errors;
        }
    }
}

TEST(Pctype, MalformedSettingEndsWithStatus2AndAMessage) {
    // Two values lie just past their range: 100 is 256, one more than FF, and 10000 is 65536, one
    // more than FFFF. A name given twice is refused; neither value wins.
    const struct {
        const char* bios;
        const char* message;
    } cases[] = {
        {"model=FG", "\"FG\" for model is not a hexadecimal number from 0 to FF"},
        {"model=100", "\"100\" for model is not a hexadecimal number from 0 to FF"},
        {"model=0xFC", "\"0xFC\" for model is not a hexadecimal number"},
        {"com1=10000", "\"10000\" for com1 is not a hexadecimal number from 0 to FFFF"},
        {"type=FC", "unknown name \"type\""},
        {"model", "\"model\" has no \"=\""},
        {"model=FC,model=FE", "\"model\" is given twice"},
        {"model=FC,", "nothing after the last \",\""},
        {"model=", "\"\" for model is not a hexadecimal number"},
    };
    for (const auto& [bios, message] : cases) {
        SCOPED_TRACE(bios);
        const auto run = run_pctype(with_bios(bios));
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.output, "");
        // A setting from the environment is named without a file line: "pctype:
        // DOSTEN_BIOS=model=FG: " and then the reason.
        EXPECT_NE(run.errors.find(std::string("pctype: DOSTEN_BIOS=") + bios + ": " + message),
                  std::string::npos)
            << run.errors;
    }
}

TEST(Pctype, FailedBannerWriteGivesTheReportAndStopsThere) {
    // The report names the banner's write: the program went no further.
    for (const auto target :
         {OutputTarget::full_device, OutputTarget::closed_pipe, OutputTarget::size_limited}) {
        SCOPED_TRACE(static_cast<int>(target));
        // With this model two more writes would follow the banner, at 0047 and 004E, so the
        // address in the report tells which write failed.
        UtilityOptions options = with_bios("model=FC");
        options.output = target;
        const auto run = run_pctype(options);
        EXPECT_EQ(run.exit_status, 101);
        EXPECT_EQ(run.errors, "Runtime error 101 at 0000:0021.\r\n");
    }
}

TEST(Pctype, ReportGoesToTheTerminalWhenThereIsOne) {
    UtilityOptions options;
    // Only standard output fails here; the terminal can still take the report.
    options.output = OutputTarget::full_device;
    options.with_terminal = true;
    const auto run = run_pctype(options);
    EXPECT_EQ(run.exit_status, 101);
    EXPECT_EQ(run.terminal, "Runtime error 101 at 0000:0021.\r\n");
    // The terminal takes the place of standard error, so the report must not appear on both.
    EXPECT_EQ(run.errors, "");
}

}  // namespace
