/*
 * Runs a program headless at turbo speed on a key script given as text, and gathers its exit code,
 * error output, final screen, snapshots and sound into one result.
 */
#include <console/testing.h>

#include "scripted/dumper.h"
#include "system/errors.h"
#include "system/runner.h"

#include <cstdlib>

namespace console::testing {

RunResult run_scripted(const ProgramInfo& info, ProgramFn program, std::string_view script,
                       const SettingsMap& extra) {
    SettingsMap settings = extra;
    // Set after the copy, so these win over the same keys in `extra`.
    settings["DOSTEN_VIDEO"] = "headless";
    settings["DOSTEN_SPEED"] = "turbo";
    settings.erase("DOSTEN_SCRIPT");
    // DOSTEN_DUMP in the environment writes a test's snapshots out as well, to look at.
    if (const char* dump = std::getenv("DOSTEN_DUMP"); dump && !settings.contains("DOSTEN_DUMP"))
        settings["DOSTEN_DUMP"] = dump;

    RunResult result;
    detail::RunCapture capture;
    {
        // The block ends this capture before `result`, whose error_output it was given, is
        // returned.
        detail::ErrorCapture errors(result.error_output);
        result.exit_code = detail::run_program(
            info, program, settings, {.script_text = std::string(script), .capture = &capture});
    }
    if (capture.final_screen) result.final_screen = std::move(*capture.final_screen);
    result.snaps = std::move(capture.snaps);
    result.sound = std::move(capture.sound);
    return result;
}

}  // namespace console::testing
