// run_program with the extras of an in-process scripted run.
#pragma once

#include <console/program.h>

#include "backend/backend.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace console::detail {

struct RunCapture;

struct RunOptions {
    std::optional<std::string> script_text;  // instead of DOSTEN_SCRIPT's file
    RunCapture* capture = nullptr;           // snapshots, final screen and sound log kept here
    // In a window: the file of the window as the user left it (session/window_memory.h),
    // read at start under the settings and written at the end.
    std::optional<std::filesystem::path> window_memory;
    // In place of the backend the settings choose (tests of the window's keys).
    std::function<std::unique_ptr<Backend>()> backend;
};

int run_program(const ProgramInfo& info, ProgramFn program, const SettingsMap& settings,
                const RunOptions& options);

}  // namespace console::detail
