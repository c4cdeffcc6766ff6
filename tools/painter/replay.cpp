#include "replay.h"

#include "picture_file.h"

#include <console/program.h>

#include <sstream>
#include <stdexcept>
#include <variant>
#include <vector>

namespace painter {
namespace {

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
    replay(c, g_job.lines);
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

}  // namespace

int replay_to_png(std::string_view picture_bytes, const std::filesystem::path& png,
                  bool monitor_aspect, std::string& error) {
    std::istringstream picture{std::string(picture_bytes)};
    return replay_to_png(picture, png, monitor_aspect, error);
}

int replay_to_png(std::istream& in, const std::filesystem::path& png, bool monitor_aspect,
                  std::string& error) {
    auto picture = read_picture(in);
    if (const auto* fault = std::get_if<PictureFault>(&picture)) {
        error = "line " + std::to_string(fault->line) + ": " + fault->message;
        return 2;
    }
    g_job = {std::move(std::get<std::vector<std::string>>(picture)), png, monitor_aspect, {}};
    const console::SettingsMap settings = {
        {"DOSTEN_VIDEO", "headless"}, {"DOSTEN_SPEED", "turbo"}, {"DOSTEN_AUDIO", "off"}};
    const int status =
        console::run_program({"painter-replay", console::Variant::one}, draw_and_save, settings);
    if (status != 0) return status;
    if (!g_job.failure.empty()) {
        error = "cannot write " + png.string() + ": " + g_job.failure;
        return 1;
    }
    return 0;
}

}  // namespace painter
