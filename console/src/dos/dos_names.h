// DOS names over host names: the 8.3 form a host name shows as, the short alias of a name
// that does not fit, and DOS wildcard matching without regard to letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

// The host name as a DOS 8.3 name in capitals, when it is one: one to eight name characters,
// at most one dot, at most three extension characters, none of them a blank or a reserved
// sign. Name characters are ASCII letters, digits and DOS's signs, and Cyrillic letters,
// shown as their code page 866 capitals: "файл.txt" is "ФАЙЛ.TXT" in CP866.
std::optional<std::string> eight_three_name(std::string_view host_name);

// A -> a, the rest unchanged (host names are bytes; only ASCII letters fold).
std::string to_upper_ascii(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The DOS names of one folder's entries, in the order given: an 8.3 name in capitals, or,
// for a name that does not fit (or whose capitals an entry before it in byte order shows),
// an alias that no other entry of the folder shows: the name's first two name characters,
// four hexadecimal digits of a hash of the host name and "~1", as "LO3F2A~1.TXT". Where
// aliases of two names meet, or one is an 8.3 name shown, the names take their aliases of
// the next level ("~2", a new hash) instead. So an alias does not change when other entries
// come and go, but for such a meeting, and the alias a name leaves then names no entry.
std::vector<std::string> short_names(const std::vector<std::string>& host_names);

// "NAME.EXT" -> {"NAME", "EXT"}; the split is at the last dot, a leading dot belongs to
// the name.
struct NameParts {
    std::string base;
    std::string extension;
};
NameParts split_extension(std::string_view name);

// A name as DOS takes it from what was typed: trailing dots and blanks dropped ("X." and
// "X " are "X"), nothing left of a name of dots alone. A pattern is kept as typed ("*."
// names the names without an extension).
std::string typed_name(std::string_view name);

// True when the interpreter may make an entry of that name: one name (no separator, not
// dots alone), no wildcard, no sign DOS refuses in a name, no control code.
bool valid_new_name(std::string_view name);

bool has_wildcards(std::string_view pattern);
// DOS's matching, letter case ignored. A pattern with a dot matches the name's base and
// extension (split at their last dots) part by part; one without a dot matches the whole
// name. In a part a "*" fills the rest of the part with "?", and "?" matches any one
// character or the padding after the part's end: "*." matches names without an extension,
// "A?.TXT" matches "A.TXT" and "AB.TXT", "*.?*" and "README.*" match "README", "A*B" is
// "A*". A pattern without wildcards matches only the same name.
bool wildcard_match(std::string_view pattern, std::string_view name);
// True when the pattern matches every 8.3 name: "*", "*.*", "????????.???", "*.???".
bool matches_everything(std::string_view pattern);

// DOS's character devices, there under their names (with any extension) in every folder.
enum class Device { none, nul, other };
// NUL is the null device; CON, AUX, PRN, COM1..COM4 and LPT1..LPT3 are devices no command
// here may read or write.
Device device_named(std::string_view name);

}  // namespace console::detail
