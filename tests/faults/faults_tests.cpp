// Faults a program survives: stop signals and a closed window (an orderly end_program that
// writes the painter's pending stroke), a file size limit while the painter writes (the
// run-time error report, every line before intact), a second painter on the same picture,
// no display, no audio device.
#include "child_process.h"

#include <console/program.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::ChildOptions;
using test_support::ScratchFolder;
namespace fs = std::filesystem;

// The painter: file name "pic", a stroke of three steps, the pen lifted (the stroke line is
// written) and lowered (the move line), two more steps that stay pending, then a long time
// of polling in which the program is stopped from outside.
constexpr std::string_view kPainterScript =
    "type pic\\r\nkey right right right\ntype -\nkey space\nkey down down\npolls 2000000000\n";
constexpr std::string_view kWrittenBeforeTheStop = "r1r1r1\r\n bm 163, 100 \r\n";
constexpr std::string_view kWholePicture = "r1r1r1\r\n bm 163, 100 \r\nd1d1\r\n";

struct PainterRun {
    ScratchFolder folder;
    fs::path picture() const { return folder.path() / "pic.pcx"; }
    fs::path errors() const { return folder.path() / "errors"; }

    ChildOptions options(std::vector<std::string> extra_environment) const {
        const fs::path script = folder.path() / "keys";
        std::ofstream(script) << kPainterScript;
        extra_environment.push_back("DOSTEN_SCRIPT=" + script.string());
        extra_environment.push_back("DOSTEN_AUDIO=off");
        extra_environment.push_back("XDG_CONFIG_HOME=" + folder.path().string());
        return {.argv = {PAINTER_PROGRAM},
                .environment = test_support::environment_with(extra_environment, {"DOSTEN_VIDEO"}),
                .folder = folder.path(),
                .stderr_path = errors()};
    }
};

// --- Stop signals -----------------------------------------------------------------------

class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsThePainterInOrderWithItsPendingStrokeWritten) {
    PainterRun run;
    Child painter(run.options({"DOSTEN_VIDEO=headless"}));
    ASSERT_TRUE(painter.wait_for_output(run.picture(), kWrittenBeforeTheStop.size(), 20s));
    // The two pending steps follow the move line at once; give them ample time.
    std::this_thread::sleep_for(300ms);
    painter.send(GetParam());
    const auto result = painter.wait(20s);
    ASSERT_FALSE(result.timed_out);
    ASSERT_FALSE(result.signal) << strsignal(*result.signal);
    EXPECT_EQ(result.exit_status, 0) << test_support::read_file(run.errors());
    EXPECT_EQ(test_support::read_file(run.picture()), kWholePicture);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// --- A file size limit ------------------------------------------------------------------

TEST(DiskFull, PainterEndsWithTheReportAndKeepsEveryLineWrittenBefore) {
    PainterRun run;
    ChildOptions options = run.options({"DOSTEN_VIDEO=headless"});
    // Room for the first stroke line and part of the move line.
    options.file_size_limit_bytes = 12;
    options.stderr_path.clear();
    const auto result = test_support::run_child(options, 20s);
    ASSERT_FALSE(result.timed_out);
    ASSERT_FALSE(result.signal) << strsignal(*result.signal);
    EXPECT_EQ(result.exit_status, 61);  // disk full
    EXPECT_NE(result.errors.find("Disk full"), std::string::npos) << result.errors;
    EXPECT_EQ(test_support::read_file(run.picture()), "r1r1r1\r\n");
}

// --- Two painters on one picture ---------------------------------------------------------

// The second painter cannot open the picture the first is drawing: it ends with the report
// of a file in use, and the first's picture stays whole.
TEST(TwoPainters, TheSecondFindsThePictureInUseAndTheFirstKeepsItWhole) {
    PainterRun run;
    Child first(run.options({"DOSTEN_VIDEO=headless"}));
    ASSERT_TRUE(first.wait_for_output(run.picture(), kWrittenBeforeTheStop.size(), 20s));
    ChildOptions options = run.options({"DOSTEN_VIDEO=headless"});
    options.stderr_path.clear();
    const auto second = test_support::run_child(options, 20s);
    ASSERT_FALSE(second.timed_out);
    EXPECT_EQ(second.exit_status, 70) << second.errors;
    EXPECT_NE(second.errors.find("Permission denied"), std::string::npos) << second.errors;
    EXPECT_NE(second.errors.find("in use by another program"), std::string::npos) << second.errors;
    EXPECT_EQ(test_support::read_file(run.picture()), kWrittenBeforeTheStop);
    first.send(SIGTERM);
    const auto result = first.wait(20s);
    EXPECT_EQ(result.exit_status, 0) << test_support::read_file(run.errors());
    EXPECT_EQ(test_support::read_file(run.picture()), kWholePicture);
}

// --- No display -------------------------------------------------------------------------

TEST(NoDisplay, OneClearLineAndANonZeroExit) {
    ScratchFolder folder;
    const fs::path errors = folder.path() / "errors";
    const auto result = test_support::run_child(
        {.argv = {WORM_PROGRAM},
         .environment = test_support::environment_with(
             // A login without a desktop: a runtime folder, but no display in it.
             {"XDG_CONFIG_HOME=" + folder.path().string(),
              "XDG_RUNTIME_DIR=" + folder.path().string()},
             {"DISPLAY", "WAYLAND_DISPLAY", "DOSTEN_VIDEO", "DOSTEN_SCRIPT", "SDL_VIDEODRIVER"}),
         .stderr_path = errors},
        20s);
    ASSERT_FALSE(result.timed_out);
    ASSERT_FALSE(result.signal) << strsignal(*result.signal);
    EXPECT_EQ(result.exit_status, 1);
    const std::string text = test_support::read_file(errors);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(text.starts_with("worm: cannot open a window")) << text;
    EXPECT_NE(text.find("DOSTEN_VIDEO=headless"), std::string::npos) << text;
}

}  // namespace
