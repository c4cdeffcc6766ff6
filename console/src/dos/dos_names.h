// DOS names over host names: the 8.3 form a host name shows as, the short alias of a name
// that does not fit, and DOS wildcard matching without regard to letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

// True when the host name is a valid DOS 8.3 name: one to eight name characters, at most
// one dot, at most three extension characters, none of them a blank or a reserved sign.
bool fits_8_3(std::string_view host_name);

// A -> a, the rest unchanged (host names are bytes; only ASCII letters fold).
std::string to_upper_ascii(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The DOS names of one folder's entries, in the order given: an 8.3 name in capitals, or,
// for a name that does not fit (or whose capitals another entry already shows), an alias
// "LONGNA~1.TXT" that no other entry of the folder shows.
std::vector<std::string> short_names(const std::vector<std::string>& host_names);

// "NAME.EXT" -> {"NAME", "EXT"}; the split is at the last dot, a leading dot belongs to
// the name.
struct NameParts {
    std::string base;
    std::string extension;
};
NameParts split_extension(std::string_view name);

bool has_wildcards(std::string_view pattern);
// "*.*" and "*" match every name; "*" matches any run of characters, "?" any one; a
// pattern ending in ".*" also matches the name without any extension ("README.*" matches
// "readme"). Letter case is ignored.
bool wildcard_match(std::string_view pattern, std::string_view name);
bool matches_everything(std::string_view pattern);

}  // namespace console::detail
