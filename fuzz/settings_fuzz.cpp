// Settings from outside: DOSTEN_BIOS, DOSTEN_DOS_VERSION, the settings file, the drive maps
// and the console's own settings (video, speed, audio, clock, ...).
#include "dos/drives.h"
#include "system/settings.h"

#include <dosten/platform/platform_settings.h>
#include <dosten/platform/settings_file.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>

namespace {

namespace platform = dosten::platform;

// clang-format off
constexpr std::array<const char*, 19> kNames = {
    "DOSTEN_VIDEO", "DOSTEN_SCRIPT", "DOSTEN_DUMP", "DOSTEN_SPEED", "DOSTEN_AUDIO",
    "DOSTEN_CLOCK", "DOSTEN_VOLUME", "DOSTEN_SCALE", "DOSTEN_ASPECT", "DOSTEN_FULLSCREEN",
    "DOSTEN_RENDERER", "DOSTEN_AUDIO_LATENCY", "DOSTEN_BIOS",
    "DOSTEN_DOS_VERSION", "DOSTEN_DRIVE_A", "DOSTEN_DRIVE_C", "DOSTEN_DRIVE_F", "XDG_DATA_HOME",
    "HOME",
};
// clang-format on

void platform_values(const std::string& text) {
    if (const auto bios = platform::parse_bios_data(text); !bios && bios.error().empty())
        __builtin_trap();  // a refusal always says why
    // A version that parses must survive the round trip: written out by version_text and parsed
    // again, it has to give an equal value. Refused text is not checked further.
    if (const auto version = platform::parse_dos_version(text)) {
        const auto again = platform::parse_dos_version(platform::version_text(*version));
        if (!again || *again != *version) __builtin_trap();
    }
    console::detail::parse_clock(text);
}

void settings_map(FuzzedDataProvider& input) {
    console::SettingsMap map;
    // Picking a name uses up at least one byte, so the loop ends. A name drawn twice keeps its
    // later value, and a value holds at most 256 characters.
    while (input.remaining_bytes() > 0)
        map[input.PickValueInArray(kNames)] = input.ConsumeRandomLengthString(256);
    const auto settings = console::detail::parse_settings(map);
    // A refusal without a message counts as a failure.
    if (!settings && settings.error().empty()) __builtin_trap();
    console::detail::drive_options_from(map, "/tmp");
    (void)platform::bios_data_from(map);
    (void)platform::dos_version_from(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The selector comes from the end of the data, which leaves the bytes in front as one unbroken
    // text for the first two cases. Empty input selects 0 and tests the empty string.
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: platform_values(input.ConsumeRemainingBytesAsString()); break;
    case 1:
        (void)platform::parse_settings_file(input.ConsumeRemainingBytesAsString(), "fuzz.conf");
        break;
    default: settings_map(input);
    }
    return 0;
}
