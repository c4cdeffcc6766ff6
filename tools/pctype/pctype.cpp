// pctype: writes one line to standard output, the banner and the computer type as the
// BIOS model byte at F000:FFFE tells it (here: the setting DOSTEN_BIOS, default an AT).
#include "pctype.h"

#include <dosten/platform/platform_settings.h>
#include <dosten/platform/runtime_output.h>
#include <dosten/platform/settings_file.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kCredit = "(c)_1990__DOSTEN";
constexpr std::string_view kBanner = "(c)_1990__DOSTEN. Type Computer ______";
static_assert(kCredit.size() == 16 && kBanner.size() == 38 && kBanner.starts_with(kCredit));

struct ComputerType {
    std::uint8_t model;
    std::string_view text;
};

// Any other model byte writes nothing after the banner, not even the line end.
constexpr ComputerType kComputerTypes[] = {
    {0xFF, "PC"},
    {0xFE, "XT"},
    {0xFD, "PCjr"},
    {0xFC, "AT-286\\386\\486\\P\\P2"},
    {0xF9, "Compartable-PC"},
};

// Places of the writes in the program, for the error report.
constexpr std::uint16_t kBannerWrite = 0x0021;
constexpr std::uint16_t kTypeWrite = 0x0047;
constexpr std::uint16_t kLineEndWrite = 0x004E;

}  // namespace

int pctype::run() {
    using namespace dosten::platform;
    const auto read =
        read_checked_settings([](const Settings& settings) { return bios_data_from(settings); });
    if (!read) {
        std::fprintf(stderr, "pctype: %s\n", read.error().c_str());
        return 2;
    }
    const BiosData bios = *read;
    RuntimeOutput output;
    if (!output.write(kBanner, kBannerWrite)) return kDiskWriteError;
    const std::uint8_t model = peek_byte(bios, 0xF000, 0xFFFE);
    const auto* type = std::find_if(std::begin(kComputerTypes), std::end(kComputerTypes),
                                    [&](const ComputerType& t) { return t.model == model; });
    if (type == std::end(kComputerTypes)) return 0;
    if (!output.write(type->text, kTypeWrite) || !output.write("\r\n", kLineEndWrite))
        return kDiskWriteError;
    return 0;
}
