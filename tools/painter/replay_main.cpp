// painter-replay [--aspect 4:3] FILE OUT.png: draws a picture file of the paint editor on a
// headless 640x200 two-colour screen and writes the picture as a PNG: the 640x200 pixels as
// they are, or with --aspect 4:3 as a monitor showed them, 640x480.
// Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments or a
// malformed picture file (reported with its line number).
#include "replay.h"

#include <suite/command_line.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kName = "painter-replay";

std::optional<std::string> read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file) return std::nullopt;
    return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments(kName, argc, argv, true)) return *answered;
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    bool monitor_aspect = false;
    if (arguments.size() == 4 && arguments[0] == "--aspect" && arguments[1] == "4:3") {
        monitor_aspect = true;
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() != 2) {
        std::cerr << "usage: " << kName << " [--aspect 4:3] FILE OUT.png\n";
        return 2;
    }
    const std::string source(arguments[0]);
    errno = 0;
    const std::optional<std::string> bytes = read_file(source.c_str());
    if (!bytes) {
        std::cerr << kName << ": cannot read " << source << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    std::string error;
    const int status = painter::replay_to_png(*bytes, std::string(arguments[1]), monitor_aspect, error);
    if (status == 2) {
        std::cerr << kName << ": " << source << " " << error << '\n';
    } else if (status != 0 && !error.empty()) {
        std::cerr << kName << ": " << error << '\n';
    }
    return status;
}
