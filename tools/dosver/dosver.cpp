// dosver: writes one line to standard output, the banner and the DOS version as DOS
// function 30h reports it (here: the setting DOSTEN_DOS_VERSION, default 6.22).
#include "dosver.h"

#include <dosten/platform/platform_settings.h>
#include <dosten/platform/runtime_output.h>
#include <dosten/platform/settings_file.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kCredit = "(c)_1990_DOSTEN_Software_____";
constexpr std::string_view kBanner = "(c)_1990_DOSTEN_Software_____Version MSDOS___";
static_assert(kCredit.size() == 29 && kBanner.size() == 45 && kBanner.starts_with(kCredit));

// One write to standard output and its place in the program, for the error report.
struct Write {
    std::string text;
    std::uint16_t location;
};

}  // namespace

int dosver::run() {
    using namespace dosten::platform;
    const auto read =
        read_checked_settings([](const Settings& settings) { return dos_version_from(settings); });
    if (!read) {
        std::fprintf(stderr, "dosver: %s\n", read.error().c_str());
        return 2;
    }
    const DosVersion version = *read;
    RuntimeOutput output;
    const Write writes[] = {
        {std::string(kBanner), 0x0023},
        {std::to_string(version.major), 0x0031},
        {".", 0x0038},
        {std::to_string(version.minor), 0x003F},
        {"\r\n", 0x0046},
    };
    for (const auto& [text, location] : writes) {
        if (!output.write(text, location)) return kDiskWriteError;
    }
    return 0;
}
