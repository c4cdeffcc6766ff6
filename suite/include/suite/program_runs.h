// Every program of the suite that the build has, as a function to run by name: for the
// browser's module, which holds them all, and for the monkey runs. The table is made by the
// build from the programs it adds (cmake/dosten_program.cmake).
#pragma once

#include <console/console.h>

#include <span>
#include <string_view>

namespace suite {

struct ProgramRun {
    ProgramRun(std::string_view name, void (*program)(console::Console&))
        : name(name), program(program) {}
    ProgramRun(std::string_view name, int (*utility)()) : name(name), utility(utility) {}

    std::string_view name;
    void (*program)(console::Console&) = nullptr;  // a program on the console
    int (*utility)() = nullptr;                    // or a utility that writes one line
};

std::span<const ProgramRun> program_runs();

// The program of that name, or nullptr.
const ProgramRun* find_program_run(std::string_view name);

}  // namespace suite
