// The arguments every program of the suite answers: --help and --version.
#pragma once

#include <suite/programs.h>

#include <optional>
#include <ostream>
#include <string>

namespace suite {

// What the program is, its command line, its keys and the window's, where its settings
// are and its manual page: the text of --help.
std::string help_text(const Program& program);

// "NAME VERSION": the text of --version.
std::string version_text(const Program& program);

// The one-line usage message for a bad argument, naming it.
std::string usage_line(const Program& program, std::string_view bad_argument);

// For main(): --help or --version alone answers on standard output and gives 0; with the
// program's own arguments allowed (`own_arguments`), anything else is left to the program
// (nullopt); without, any other argument gives the usage line on standard error and 2, and
// no argument at all nullopt: the program runs.
std::optional<int> answer_arguments(std::string_view name, int argc, const char* const* argv,
                                    bool own_arguments = false);

// The main() of a utility of the suite: --help and --version, else `utility` (which writes
// its line) and its exit status.
inline int utility_main(std::string_view name, int argc, char** argv, int (*utility)()) {
    if (const auto answered = answer_arguments(name, argc, argv)) return *answered;
    return utility();
}

}  // namespace suite
