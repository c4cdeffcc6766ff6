// painter-replay [--aspect 4:3] FILE OUT.png: draws a picture file of the paint editor on a
// headless 640x200 two-colour screen and writes the picture as a PNG: the 640x200 pixels as
// they are, or with --aspect 4:3 as a monitor showed them, 640x480.
// Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments or a
// malformed picture file (reported with its line number).
#include "replay.h"

#include <suite/command_line.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kName = "painter-replay";

// Fails when the picture file cannot be drawn into `out`: it is a folder (status 1, it
// cannot be read), or `out` is that very file, by identity, so that another name for it
// counts too (status 2, bad arguments: the picture is never overwritten).
painter::ReplayDone check_paths(const std::filesystem::path& source,
                                const std::filesystem::path& out) {
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec))
        return painter::ReplayFailure{1, "cannot read " + source.string() + ": it is a folder"};
    if (std::filesystem::equivalent(source, out, ec))
        return painter::ReplayFailure{
            2, "will not write " + out.string() + ": it is the picture file itself"};
    return {};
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
    const std::filesystem::path source(arguments[0]);
    const std::filesystem::path out(arguments[1]);
    if (const painter::ReplayDone checked = check_paths(source, out); !checked) {
        std::cerr << kName << ": " << checked.error() << '\n';
        return checked.failure().status;
    }
    errno = 0;
    std::ifstream picture(source, std::ios::binary);
    if (!picture) {
        std::cerr << kName << ": cannot read " << source.string() << ": " << std::strerror(errno)
                  << '\n';
        return 1;
    }
    const painter::ReplayDone replayed = painter::replay_to_png(picture, out, monitor_aspect);
    if (replayed) return 0;
    const painter::ReplayFailure& failure = replayed.failure();
    if (failure.status == 2) {
        std::cerr << kName << ": " << source.string() << " " << failure.message << '\n';
    } else if (!failure.message.empty()) {
        std::cerr << kName << ": " << failure.message << '\n';
    }
    return failure.status;
}
