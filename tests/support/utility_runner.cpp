/*
 * Turns UtilityOptions into one child run and gathers what came out. The files of a run lie in a
 * scratch folder that lives only as long as run_utility, so output and errors are read into the
 * UtilityRun before it returns. Where standard error goes depends on the output target, and the
 * result is taken from the same place.
 */
#include "utility_runner.h"

#include <chrono>
#include <filesystem>

#include "child_process.h"

namespace utility_testing {

using namespace std::chrono_literals;
using test_support::ChildOptions;

constexpr unsigned long kSizeLimitBytes = 10;

UtilityRun run_utility(const std::string& program, const UtilityOptions& options) {
    const test_support::ScratchFolder folder;
    if (!options.settings_file.empty()) {
        std::filesystem::create_directories(folder.path() / "dosten");
        test_support::write_file(folder.path() / "dosten" / "dosten.conf", options.settings_file);
    }
    ChildOptions child{.argv = {program}, .environment = options.environment};
    child.environment.push_back("XDG_CONFIG_HOME=" + folder.path().string());
    switch (options.output) {
    case OutputTarget::file: child.stdout_path = folder.path() / "out"; break;
    case OutputTarget::full_device: child.stdout_path = "/dev/full"; break;
    case OutputTarget::closed_pipe: child.stdout_to_closed_pipe = true; break;
    case OutputTarget::size_limited:
        child.stdout_path = folder.path() / "out";
        child.file_size_limit_bytes = kSizeLimitBytes;
        break;
    }
    // Under a size limit standard error goes through a pipe, which the limit does not bind.
    child.stderr_path = options.output == OutputTarget::size_limited ? std::filesystem::path{}
                                                                     : folder.path() / "err";
    // The inherited setting is not used here, so the program does not get the terminal the tests
    // themselves were started from.
    child.terminal =
        options.with_terminal ? ChildOptions::Terminal::pseudo : ChildOptions::Terminal::none;

    const test_support::ChildResult result = test_support::run_child(child, 20s);
    UtilityRun run;
    run.exit_status = result.exit_status.value_or(-1);
    // The other two targets leave no file behind, so output stays empty for them.
    if (options.output == OutputTarget::file || options.output == OutputTarget::size_limited)
        run.output = test_support::read_file(folder.path() / "out");
    run.errors =
        child.stderr_path.empty() ? result.errors : test_support::read_file(folder.path() / "err");
    run.terminal = result.terminal;
    return run;
}

}  // namespace utility_testing
