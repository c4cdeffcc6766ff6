// Runs one of the utilities as a child process, the way a user would start it, and
// collects what it wrote where: the tests of dosver and pctype.
#pragma once

#include <string>
#include <vector>

namespace utility_testing {

enum class OutputTarget {
    file,          // an ordinary file
    full_device,   // /dev/full: every write fails with "no space left"
    closed_pipe,   // a pipe nobody reads any more
    size_limited,  // an ordinary file under a file size limit (RLIMIT_FSIZE) of 10 bytes
};

struct UtilityRun {
    int exit_status = -1;  // -1 when a signal ended the child, or it ran 20 s and was ended
    std::string output;    // standard output (when it went to a file)
    std::string errors;    // standard error
    std::string terminal;  // what reached the controlling terminal
};

struct UtilityOptions {
    // The child's whole environment besides XDG_CONFIG_HOME, which points at a fresh
    // folder so that no settings file of the user's is read.
    std::vector<std::string> environment;
    std::string settings_file;  // written as dosten.conf when not empty
    OutputTarget output = OutputTarget::file;
    // Give the child a controlling terminal (a pseudo-terminal); without one it runs in a
    // session of its own with no terminal at all.
    bool with_terminal = false;
};

UtilityRun run_utility(const std::string& program, const UtilityOptions& options);

}  // namespace utility_testing
