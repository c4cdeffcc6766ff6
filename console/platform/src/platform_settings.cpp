/*
 * Turns the text of two settings into typed values and answers byte reads from them as a PC's
 * memory would. A comma-separated text goes item by item through a table of field names, limits
 * and store functions, and the first bad item discards the whole result. Fields that no item names
 * keep what a fresh BiosData holds. The functions that take a settings map treat a missing name
 * like an empty value. Failure messages start with the setting's name, which with_origin needs to
 * find the file line.
 */
#include <dosten/platform/platform_settings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>

namespace dosten::platform {
namespace {

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Parses all of `text` as a number in `base` no greater than `max`.
bool parse_number(std::string_view text, int base, unsigned max, unsigned& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // from_chars reads no sign, blank or prefix here, so "0x3F8" in base 16 stops at the x and
    // fails the end check. A number too big for unsigned sets the error instead of wrapping.
    return error == std::errc{} && stop == end && value <= max;
}

Failure bad_setting(std::string_view name, std::string_view text, const std::string& problem) {
    return {std::string(name) + "=" + std::string(text) + ": " + problem};
}

// The fields of DOSTEN_BIOS, by the names the setting uses.
struct BiosField {
    std::string_view name;
    unsigned max;
    // Runs only after the value has passed max, so the narrowing cast in each row loses nothing.
    void (*store)(BiosData&, unsigned);
};

// clang-format off
constexpr std::array kBiosFields{
    BiosField{"model", 0xFF, [](BiosData& b, unsigned v) { b.model = static_cast<std::uint8_t>(v); }},
    BiosField{"ega", 0xFF, [](BiosData& b, unsigned v) { b.ega_info = static_cast<std::uint8_t>(v); }},
    BiosField{"equipment", 0xFF, [](BiosData& b, unsigned v) { b.equipment = static_cast<std::uint8_t>(v); }},
    BiosField{"com1", 0xFFFF, [](BiosData& b, unsigned v) { b.com1 = static_cast<std::uint16_t>(v); }},
};
// clang-format on

constexpr std::string_view kBiosForm =
    " (expected items like model=FC,ega=60,equipment=41,com1=3F8)";

Done parse_bios_item(std::string_view text, std::string_view item, BiosData& bios,
                     std::array<bool, kBiosFields.size()>& seen) {
    const auto equals = item.find('=');
    if (equals == std::string_view::npos)
        return bad_setting(kBiosSetting, text,
                           "\"" + std::string(item) + "\" has no \"=\"" + std::string(kBiosForm));
    const std::string name = lower(trim(item.substr(0, equals)));
    const std::string_view value = trim(item.substr(equals + 1));
    const auto field = std::find_if(kBiosFields.begin(), kBiosFields.end(),
                                    [&](const BiosField& f) { return f.name == name; });
    if (field == kBiosFields.end())
        return bad_setting(kBiosSetting, text,
                           "unknown name \"" + name + "\"" + std::string(kBiosForm));
    // The row's index doubles as the index into seen: com1 is the fourth row, so it marks seen[3].
    auto& field_seen = seen[static_cast<std::size_t>(field - kBiosFields.begin())];
    if (field_seen) return bad_setting(kBiosSetting, text, "\"" + name + "\" is given twice");
    field_seen = true;
    unsigned number = 0;
    // For com1, 3F8 gives 1016 and fits FFFF; 1FC for model gives 508 and is refused because the
    // row allows 255.
    if (!parse_number(value, 16, field->max, number))
        return bad_setting(kBiosSetting, text,
                           "\"" + std::string(value) + "\" for " + name +
                               " is not a hexadecimal number from 0 to " +
                               (field->max == 0xFF ? "FF" : "FFFF"));
    field->store(bios, number);
    return {};
}

std::string_view setting_value(const Settings& settings, std::string_view name) {
    const auto found = settings.find(name);
    return found == settings.end() ? std::string_view{} : std::string_view(found->second);
}

}  // namespace

Outcome<BiosData> parse_bios_data(std::string_view text) {
    BiosData bios;
    std::array<bool, kBiosFields.size()> seen{};
    std::string_view rest = text;
    while (!trim(rest).empty()) {
        const auto comma = rest.find(',');
        if (const Done item = parse_bios_item(text, rest.substr(0, comma), bios, seen); !item)
            return item.failure();
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        // Without this check a closing comma would leave a blank rest, end the loop and pass. An
        // empty item elsewhere, as in "model=FC,,ega=60", fails in parse_bios_item for want of
        // "=".
        if (comma != std::string_view::npos && trim(rest).empty())
            return bad_setting(kBiosSetting, text, "nothing after the last \",\"");
    }
    return bios;
}

Outcome<DosVersion> parse_dos_version(std::string_view text) {
    const std::string_view version = trim(text);
    const auto dot = version.find('.');
    unsigned major = 0;
    unsigned minor = 0;
    const unsigned max = std::numeric_limits<std::uint8_t>::max();
    // A second dot fails too: for "6.22.1" the minor part is "22.1", which parse_number cannot
    // read to its end. The minor is a plain number, so 6.2 gives 2 and not 20.
    if (dot == std::string_view::npos || !parse_number(version.substr(0, dot), 10, max, major) ||
        !parse_number(version.substr(dot + 1), 10, max, minor))
        return bad_setting(
            kDosVersionSetting, text,
            "expected MAJOR.MINOR, two whole numbers from 0 to 255, as in 6.22 or 3.30");
    return DosVersion{static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor)};
}

Outcome<BiosData> bios_data_from(const Settings& settings) {
    return parse_bios_data(setting_value(settings, kBiosSetting));
}

Outcome<DosVersion> dos_version_from(const Settings& settings) {
    const std::string_view text = setting_value(settings, kDosVersionSetting);
    // parse_dos_version refuses empty text, so an unset or blank setting has to get the default
    // here.
    if (trim(text).empty()) return DosVersion{};
    return parse_dos_version(text);
}

std::string version_text(DosVersion version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

std::uint8_t peek_byte(const BiosData& bios, std::uint16_t segment, std::uint16_t offset) {
    constexpr std::uint32_t kAddressMask = 0xFFFFF;
    // Segment times 16 plus offset, cut to 20 bits: FFFF:000E and F000:FFFE both give FFFFE, and
    // FFFF:0010 wraps to 0.
    const std::uint32_t address = ((std::uint32_t{segment} << 4) + offset) & kAddressMask;
    switch (address) {
    case 0xFFFFE: return bios.model;
    case 0x00487: return bios.ega_info;
    case 0x00410: return bios.equipment;
    // Low byte first, as the PC stores words: with com1 at 3F8, address 400 reads F8 and 401 reads
    // 03.
    case 0x00400: return static_cast<std::uint8_t>(bios.com1 & 0xFF);
    case 0x00401: return static_cast<std::uint8_t>(bios.com1 >> 8);
    default: return 0;
    }
}

}  // namespace dosten::platform
