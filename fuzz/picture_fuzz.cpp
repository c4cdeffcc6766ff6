// Picture files of the paint editor as painter-replay reads them; a file the reader accepts
// is replayed on a headless console and must draw without a run-time error.
#include "picture_file.h"

#include <console/program.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;

void replay_lines(console::Console& c) {
    painter::replay(c, g_lines);
    c.end_program();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto picture = painter::read_picture({reinterpret_cast<const char*>(data), size});
    if (!picture) return 0;
    g_lines = *std::move(picture);
    const console::SettingsMap settings = {
        {"DOSTEN_VIDEO", "headless"}, {"DOSTEN_SPEED", "turbo"}, {"DOSTEN_AUDIO", "off"}};
    if (console::run_program({"painter-replay", console::Variant::one}, replay_lines, settings) !=
        0)
        __builtin_trap();
    return 0;
}
