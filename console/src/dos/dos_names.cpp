#include "dos/dos_names.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace console::detail {

namespace {

constexpr std::string_view kNameSigns = "!#$%&'()-@^_`{}~";
constexpr std::size_t kMaxBase = 8;
constexpr std::size_t kMaxExtension = 3;
constexpr std::size_t kMaxHostName = 255;  // NAME_MAX of the host's file systems
// Signs DOS never allows in a name; "/" and "\\" separate names, and "*" and "?" match them.
constexpr std::string_view kNotInNames = "/\\:*?\"<>|";

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_name_char(char c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    return letter || digit || kNameSigns.find(c) != std::string_view::npos;
}

bool all_name_chars(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_name_char);
}

// The characters an alias keeps: name characters in capitals, "_" for any other sign;
// blanks and dots are dropped as DOS drops them.
std::string alias_chars(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() == limit) break;
        if (c == ' ' || c == '.') continue;
        out.push_back(is_name_char(c) ? upper(c) : '_');
    }
    return out;
}

std::string make_alias(std::string_view host_name, int number) {
    NameParts parts = split_extension(host_name);
    const std::string tail = "~" + std::to_string(number);
    std::string base = alias_chars(parts.base, kMaxBase - tail.size());
    if (base.empty()) base = "_";
    const std::string extension = alias_chars(parts.extension, kMaxExtension);
    return base + tail + (extension.empty() ? "" : "." + extension);
}

// One part of a name (the base or the extension) against one part of a pattern, as DOS
// expands the pattern: a "*" fills the rest of its part with "?" (so what follows it in the
// part counts for nothing), and a "?" matches any one character or the blank padding after
// the name's end. So "?*" matches every part, the empty one too, and "A?" matches "A".
bool part_match(std::string_view pattern, std::string_view part) {
    const std::size_t star = pattern.find('*');
    const std::string_view fixed = pattern.substr(0, star);
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        if (i == part.size()) return fixed.find_first_not_of('?', i) == std::string_view::npos;
        if (fixed[i] != '?' && upper(fixed[i]) != upper(part[i])) return false;
    }
    return star != std::string_view::npos || part.size() == fixed.size();
}

// A part that matches every part of up to `width` characters.
bool matches_every_part(std::string_view pattern, std::size_t width) {
    if (pattern.find_first_not_of("*?") != std::string_view::npos) return false;
    return pattern.find('*') != std::string_view::npos || pattern.size() >= width;
}

const std::array<std::string_view, 11> kDeviceNames = {
    "CON", "AUX", "PRN", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

}  // namespace

NameParts split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

bool fits_8_3(std::string_view host_name) {
    if (host_name.empty() || host_name.front() == '.') return false;
    if (std::count(host_name.begin(), host_name.end(), '.') > 1) return false;
    const NameParts parts = split_extension(host_name);
    if (host_name.back() == '.') return false;
    return parts.base.size() <= kMaxBase && parts.extension.size() <= kMaxExtension &&
           all_name_chars(parts.base) && all_name_chars(parts.extension);
}

std::string to_upper_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

std::vector<std::string> short_names(const std::vector<std::string>& host_names) {
    std::vector<std::string> names(host_names.size());
    std::set<std::string> used;
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        if (!fits_8_3(host_names[i])) continue;
        std::string name = to_upper_ascii(host_names[i]);
        if (used.insert(name).second) names[i] = std::move(name);
    }
    // Names whose aliases agree for every number share the search: each starts after the
    // number the last of them took, as every number up to that one is taken already. So a
    // folder of many long names of one stem is named in one pass.
    std::map<std::string, int> last_number;
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        if (!names[i].empty()) continue;
        const NameParts parts = split_extension(host_names[i]);
        int& number = last_number[alias_chars(parts.base, kMaxBase - 2) + '.' +
                                  alias_chars(parts.extension, kMaxExtension)];
        for (;;) {
            std::string alias = make_alias(host_names[i], ++number);
            if (used.insert(alias).second) {
                names[i] = std::move(alias);
                break;
            }
        }
    }
    return names;
}

bool valid_new_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxHostName) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || kNotInNames.find(c) != std::string_view::npos;
    });
}

bool has_wildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool matches_everything(std::string_view pattern) {
    if (pattern == "*") return true;
    const std::size_t dot = pattern.rfind('.');
    return dot != std::string_view::npos && matches_every_part(pattern.substr(0, dot), kMaxBase) &&
           matches_every_part(pattern.substr(dot + 1), kMaxExtension);
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (!has_wildcards(pattern)) return equal_ignoring_case(pattern, name);
    const std::size_t dot = pattern.rfind('.');
    if (dot == std::string_view::npos) return part_match(pattern, name);
    const NameParts parts = split_extension(name);
    return part_match(pattern.substr(0, dot), parts.base) &&
           part_match(pattern.substr(dot + 1), parts.extension);
}

Device device_named(std::string_view name) {
    if (name.ends_with(':')) name.remove_suffix(1);  // "NUL:" as DOS also writes it
    const std::string base = to_upper_ascii(name.substr(0, name.find('.')));
    if (base == "NUL") return Device::nul;
    const bool device =
        std::find(kDeviceNames.begin(), kDeviceNames.end(), base) != kDeviceNames.end();
    return device ? Device::other : Device::none;
}

}  // namespace console::detail
