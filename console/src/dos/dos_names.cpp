#include "dos/dos_names.h"

#include <console/cp866.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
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

// The byte a short name shows for a character of a host name: an ASCII name character in
// capitals, a Cyrillic letter as its code page 866 capital; -1 for any other character.
int short_name_byte(char32_t c) {
    if (c < 0x80) return is_name_char(static_cast<char>(c)) ? upper(static_cast<char>(c)) : -1;
    if (c >= U'А' && c <= U'Я') return 0x80 + static_cast<int>(c - U'А');
    if (c >= U'а' && c <= U'я') return 0x80 + static_cast<int>(c - U'а');
    switch (c) {
    case U'Ё':
    case U'ё': return 0xF0;
    case U'Є':
    case U'є': return 0xF2;
    case U'Ї':
    case U'ї': return 0xF4;
    case U'Ў':
    case U'ў': return 0xF6;
    default: return -1;
    }
}

// Calls visit(character, short_name_byte) for each character of the host text (UTF-8; a
// byte that is no UTF-8 comes as U+FFFD).
template <typename Visit>
void for_each_character(std::string_view text, Visit visit) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = cp866_detail::decode_utf8(text, pos);
        visit(c, short_name_byte(c));
    }
}

// A part of a host name in short-name capitals, none when a character of it has none.
std::optional<std::string> short_name_part(std::string_view text) {
    std::string out;
    bool all = true;
    for_each_character(text, [&](char32_t, int byte) {
        all = all && byte >= 0;
        out.push_back(static_cast<char>(byte));
    });
    if (!all) return std::nullopt;
    return out;
}

// The characters an alias keeps: name characters as short_name_byte shows them, "_" for any
// other; blanks and dots are dropped as DOS drops them.
std::string alias_chars(std::string_view text, std::size_t limit) {
    std::string out;
    for_each_character(text, [&](char32_t c, int byte) {
        if (out.size() == limit || c == U' ' || c == U'.') return;
        out.push_back(byte >= 0 ? static_cast<char>(byte) : '_');
    });
    return out;
}

// An alias shows the first name characters of the long name, 16 bits of a hash of the whole
// host name and a level: "LO3F2A~1.TXT". Each level hashes anew.
constexpr std::size_t kAliasStem = 2;
constexpr int kAliasLevels = 9;  // "~1" .. "~9"

// FNV-1a over the host name's bytes and the level, folded to 16 bits.
unsigned alias_hash(std::string_view host_name, int level) {
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](unsigned char c) { hash = (hash ^ c) * 16777619u; };
    for (char c : host_name) mix(static_cast<unsigned char>(c));
    mix(static_cast<unsigned char>(level));
    return (hash ^ (hash >> 16)) & 0xFFFF;
}

// The alias's stem and hash ("LO3F2A") and its extension.
NameParts alias_parts(std::string_view host_name, int level) {
    const NameParts parts = split_extension(host_name);
    char hash[8];
    std::snprintf(hash, sizeof hash, "%04X", alias_hash(host_name, level));
    return {alias_chars(parts.base, kAliasStem) + hash,
            alias_chars(parts.extension, kMaxExtension)};
}

std::string alias_of(const NameParts& parts, std::string_view tail) {
    return parts.base + std::string(tail) + (parts.extension.empty() ? "" : "." + parts.extension);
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

std::optional<std::string> eight_three_name(std::string_view host_name) {
    if (host_name.empty() || host_name.front() == '.' || host_name.back() == '.') return {};
    if (std::count(host_name.begin(), host_name.end(), '.') > 1) return {};
    const NameParts parts = split_extension(host_name);
    const std::optional<std::string> base = short_name_part(parts.base);
    const std::optional<std::string> extension = short_name_part(parts.extension);
    if (!base || !extension || base->size() > kMaxBase || extension->size() > kMaxExtension)
        return {};
    return extension->empty() ? *base : *base + "." + *extension;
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
    // Of host names with the same capitals the first in byte order shows them ("README.TXT"
    // before "readme.txt"), whatever order the folder reads in.
    std::map<std::string, std::size_t> shown_by;
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        std::optional<std::string> name = eight_three_name(host_names[i]);
        if (!name) continue;
        const auto [it, first] = shown_by.emplace(std::move(*name), i);
        if (!first && host_names[i] < host_names[it->second]) it->second = i;
    }
    std::set<std::string> used;
    for (const auto& [name, index] : shown_by) {
        names[index] = name;
        used.insert(name);
    }
    // Every other name takes its alias of the lowest level that no 8.3 name shows and no
    // other name waiting at that level shares; names whose aliases meet all go on to the
    // next level. So an alias follows from its long name alone unless another's meets it,
    // and an alias that a name leaves when others come or go is taken by none of them.
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < host_names.size(); ++i)
        if (names[i].empty()) waiting.push_back(i);
    for (int level = 1; level <= kAliasLevels && !waiting.empty(); ++level) {
        const std::string tail = "~" + std::to_string(level);
        std::vector<std::string> aliases;
        std::map<std::string, int> sharers;
        for (std::size_t index : waiting) {
            aliases.push_back(alias_of(alias_parts(host_names[index], level), tail));
            ++sharers[aliases.back()];
        }
        std::vector<std::size_t> still_waiting;
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            if (sharers[aliases[k]] == 1 && used.insert(aliases[k]).second)
                names[waiting[k]] = aliases[k];
            else still_waiting.push_back(waiting[k]);
        }
        waiting = std::move(still_waiting);
    }
    // Names whose aliases met on every level (a folder made so, or the same name twice):
    // the first free number from 10 on, in the order of the host names.
    std::sort(waiting.begin(), waiting.end(),
              [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
    int number = kAliasLevels;
    for (std::size_t index : waiting) {
        const NameParts parts = alias_parts(host_names[index], 1);
        for (;;) {
            const std::string tail = "~" + std::to_string(++number);
            std::string alias =
                alias_of({parts.base.substr(0, kMaxBase - tail.size()), parts.extension}, tail);
            if (used.insert(alias).second) {
                names[index] = std::move(alias);
                break;
            }
        }
    }
    return names;
}

std::string typed_name(std::string_view name) {
    if (has_wildcards(name)) return std::string(name);
    const std::size_t last = name.find_last_not_of(". ");
    return last == std::string_view::npos ? std::string() : std::string(name.substr(0, last + 1));
}

bool valid_new_name(std::string_view name) {
    if (name.find_first_not_of('.') == std::string_view::npos || name.size() > kMaxHostName)
        return false;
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
