#include "replay.h"

#include "picture_file.h"

#include <console/program.h>

namespace painter {
namespace {

// The 640x200 screen filled a 4:3 monitor: each pixel was 2.4 times as tall as wide.
constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;

}  // namespace

ReplayDone replay_to_png(std::istream& in, const std::filesystem::path& png, bool monitor_aspect) {
    dosten::Done read;
    std::string failure;
    bool read_whole = false;
    // Each line is drawn as it is read, so the picture file is never held whole; a faulty
    // one writes no PNG, nor does a replay stopped before the end (an endless picture).
    const auto draw_and_save = [&](console::Console& c) {
        start_replay(c);
        read = read_picture(in, [&c](const std::string& line) {
            c.draw_path(line);
            c.check_for_close();
        });
        read_whole = true;
        if (read) {
            const dosten::Done written =
                monitor_aspect ? c.write_png(png, kMonitorWidth, kMonitorHeight) : c.write_png(png);
            if (!written) failure = written.error();
        }
        c.end_program();
    };
    // An empty key script: the replay reads no keys, and says nothing of them.
    const console::SettingsMap settings = {{"DOSTEN_VIDEO", "headless"},
                                           {"DOSTEN_SPEED", "turbo"},
                                           {"DOSTEN_AUDIO", "off"},
                                           {"DOSTEN_SCRIPT", "/dev/null"}};
    const int status =
        console::run_program({"painter-replay", console::Variant::one}, draw_and_save, settings);
    if (status != 0) return ReplayFailure{status, ""};
    if (!read_whole)
        return ReplayFailure{
            1, "stopped before the end of the picture: " + png.string() + " not written"};
    if (!read) return ReplayFailure{2, read.error()};
    if (!failure.empty()) return ReplayFailure{1, "cannot write " + failure};  // name and reason
    return {};
}

}  // namespace painter
