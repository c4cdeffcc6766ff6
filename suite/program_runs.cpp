/*
 * Finds a program by name with a linear scan; first match wins.
 */
#include <suite/program_runs.h>

namespace suite {

const ProgramRun* find_program_run(std::string_view name) {
    for (const ProgramRun& run : program_runs())
        if (run.name == name) return &run;
    return nullptr;
}

}  // namespace suite
