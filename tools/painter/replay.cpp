#include "replay.h"

#include "picture_file.h"

#include <console/program.h>

#include <sstream>
#include <variant>
#include <vector>

namespace painter {
namespace {

// The 640x200 screen filled a 4:3 monitor: each pixel was 2.4 times as tall as wide.
constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;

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
    const auto& lines = std::get<std::vector<std::string>>(picture);
    std::string failure;
    const auto draw_and_save = [&](console::Console& c) {
        replay(c, lines);
        const dosten::Done written =
            monitor_aspect ? c.write_png(png, kMonitorWidth, kMonitorHeight) : c.write_png(png);
        if (!written) failure = written.error();
        c.end_program();
    };
    const console::SettingsMap settings = {
        {"DOSTEN_VIDEO", "headless"}, {"DOSTEN_SPEED", "turbo"}, {"DOSTEN_AUDIO", "off"}};
    const int status =
        console::run_program({"painter-replay", console::Variant::one}, draw_and_save, settings);
    if (status != 0) return status;
    if (!failure.empty()) {
        error = "cannot write " + png.string() + ": " + failure;
        return 1;
    }
    return 0;
}

}  // namespace painter
