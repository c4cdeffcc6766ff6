// Code page 866 text written as UTF-8 in the sources: "Игра"_cp866 is turned into its
// CP866 bytes at compile time. ASCII stays as it is, so a Latin "p" stays a Latin "p".
#pragma once

#include <string>
#include <string_view>

namespace console {

// The Unicode character that the PC shows for a byte (the graphic symbols below 32, as the
// screen dumps write them; byte 0 as a blank).
char32_t cp866_to_unicode(unsigned char byte);

// UTF-8 to CP866 at run time; characters the code page lacks become "?".
std::string utf8_to_cp866(std::string_view utf8);

// TODO(text): the compile-time literal operator ""_cp866.

}  // namespace console
