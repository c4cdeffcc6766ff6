// run_program with the extras of an in-process scripted run.
#pragma once

#include <console/program.h>

#include <optional>
#include <string>

namespace console::detail {

struct RunCapture;

struct RunOptions {
    std::optional<std::string> script_text;  // instead of DOSTEN_SCRIPT's file
    RunCapture* capture = nullptr;           // snapshots, final screen and sound log kept here
};

int run_program(const ProgramInfo& info, ProgramFn program, const SettingsMap& settings,
                const RunOptions& options);

}  // namespace console::detail
