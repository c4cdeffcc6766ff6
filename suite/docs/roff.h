// Text for manual pages: the roff escapes of plain text.
#pragma once

#include <string>
#include <string_view>

namespace suite::docs {

// `text` safe inside a roff line: backslashes escaped, a hyphen that starts a word as a
// minus (options), characters beyond ASCII as \[uXXXX], and a line that would start with a
// control character guarded by \&.
std::string roff_escaped(std::string_view text);

}  // namespace suite::docs
