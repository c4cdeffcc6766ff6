// The stand-ins for the PC's BIOS data and the DOS version, read from the settings
// DOSTEN_BIOS and DOSTEN_DOS_VERSION. The console (peek_byte, VER) and the utilities
// (dosver, pctype) share this one reading, so that they all see the same machine.
#pragma once

#include <dosten/outcome.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dosten::platform {

// Settings by name, as in the environment or the settings file; the same type as the
// console's SettingsMap. A missing or empty value takes the default.
using Settings = std::map<std::string, std::string, std::less<>>;

inline constexpr std::string_view kBiosSetting = "DOSTEN_BIOS";
inline constexpr std::string_view kDosVersionSetting = "DOSTEN_DOS_VERSION";

// The BIOS bytes the programs read. The defaults describe an AT with an EGA card and its
// colour monitor, one floppy drive and a serial port.
struct BiosData {
    // F000:FFFE. FCh is the AT class (286 and later).
    std::uint8_t model = 0xFC;
    // 0040:0087, the EGA information byte. 60h: bit 3 clear (the EGA is the active
    // adapter), bit 1 clear (colour monitor), bits 6-5 set (256 KB of video memory, which
    // an EGA needs for the 640x350 sixteen-colour mode). The directory shell reads
    // bits 5-4 of this byte as the monitor type, and 60h gives its "640x350" answer.
    std::uint8_t ega_info = 0x60;
    // 0040:0010 (0000:0410), the low byte of the equipment word. 21h: bit 0 set (floppy
    // drives present), bit 1 clear (no maths co-processor), bits 5-4 = 10b (80x25 colour
    // at start-up), bits 7-6 = 00b (one floppy drive).
    std::uint8_t equipment = 0x21;
    // 0040:0000, the I/O base address of COM1; 0 would mean no port.
    std::uint16_t com1 = 0x3F8;

    bool operator==(const BiosData&) const = default;
};

// As DOS function 30h returns it: two plain 8-bit numbers, so 3.30 has minor 30 and 3.5
// has minor 5.
struct DosVersion {
    std::uint8_t major = 6;
    std::uint8_t minor = 22;

    bool operator==(const DosVersion&) const = default;
};

// "model=FC,ega=60,equipment=41,com1=3F8": hexadecimal values, any subset in any order,
// the rest keeping their defaults. Blanks around items and the letter case do not matter.
// Fails for an unknown or repeated name, a missing "=", a value that is not hexadecimal or
// does not fit (a byte; a 16-bit word for com1). A failure of a setting is one line naming
// the setting and what is wrong with it; the caller prints it on standard error and exits
// with status 2.
Outcome<BiosData> parse_bios_data(std::string_view text);

// "6.22" -> 6/22, "3.5" -> 3/5, "5.0" -> 5/0: decimal major "." decimal minor, each 0..255.
// Fails otherwise.
Outcome<DosVersion> parse_dos_version(std::string_view text);

// From DOSTEN_BIOS and DOSTEN_DOS_VERSION in the settings, defaults when absent or empty.
Outcome<BiosData> bios_data_from(const Settings& settings);
Outcome<DosVersion> dos_version_from(const Settings& settings);

// "6.22", "5.0", "3.30", "3.5": major "." minor, neither with leading zeros.
std::string version_text(DosVersion version);

// One byte of PC memory at segment:offset, as a real-mode PC addresses it (segment * 16 +
// offset, wrapping at 1 MB as the 8086 does): the model byte, the EGA information byte,
// the equipment byte and the two bytes of the COM1 address (low byte first) come from
// `bios`; every other address reads 0.
std::uint8_t peek_byte(const BiosData& bios, std::uint16_t segment, std::uint16_t offset);

}  // namespace dosten::platform
