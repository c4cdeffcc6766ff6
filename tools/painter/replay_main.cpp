// painter-replay [--aspect 4:3] FILE OUT.png: draws a picture file of the paint editor on a
// headless 640x200 two-colour screen and writes the picture as a PNG: the 640x200 pixels as
// they are, or with --aspect 4:3 as a monitor showed them, 640x480.
// Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments or a
// malformed picture file (reported with its line number).
#include <console/program.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture_file.h"

#include <suite/command_line.h>

namespace {

constexpr std::string_view kName = "painter-replay";
// The 640x200 screen filled a 4:3 monitor: each pixel was 2.4 times as tall as wide.
constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;

// What the console program draws and where it puts the picture; run_program takes a plain
// function, so the job is handed over here.
struct ReplayJob {
    std::vector<std::string> lines;
    std::filesystem::path png;
    bool monitor_aspect = false;
    std::string failure;
};
ReplayJob g_job;

void draw_and_save(console::Console& c) {
    painter::replay(c, g_job.lines);
    try {
        if (g_job.monitor_aspect) {
            c.write_png(g_job.png, kMonitorWidth, kMonitorHeight);
        } else {
            c.write_png(g_job.png);
        }
    } catch (const std::runtime_error& error) {
        g_job.failure = error.what();
    }
    c.end_program();
}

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
    if (arguments.size() == 4 && arguments[0] == "--aspect" && arguments[1] == "4:3") {
        g_job.monitor_aspect = true;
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
    auto picture = painter::read_picture(*bytes);
    if (const auto* fault = std::get_if<painter::PictureFault>(&picture)) {
        std::cerr << kName << ": " << source << " line " << fault->line << ": " << fault->message
                  << '\n';
        return 2;
    }
    g_job.lines = std::move(std::get<std::vector<std::string>>(picture));
    g_job.png = arguments[1];
    const console::SettingsMap settings = {
        {"DOSTEN_VIDEO", "headless"}, {"DOSTEN_SPEED", "turbo"}, {"DOSTEN_AUDIO", "off"}};
    const int status =
        console::run_program({kName, console::Variant::one}, draw_and_save, settings);
    if (status != 0) return status;
    if (!g_job.failure.empty()) {
        std::cerr << kName << ": cannot write " << g_job.png.string() << ": " << g_job.failure << '\n';
        return 1;
    }
    return 0;
}
