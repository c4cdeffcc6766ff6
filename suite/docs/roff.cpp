/*
 * Turns plain UTF-8 text into text for a roff line. roff_escaped walks the bytes once, copying
 * ASCII with a few escapes that depend on position; at a byte from 0x80 up next_code_point takes
 * over and moves the shared index.
 */
#include "roff.h"

#include <cstdint>
#include <cstdio>

namespace suite::docs {

namespace {

// The code point of the UTF-8 sequence at text[i], advancing i past it; U+FFFD for a
// malformed sequence.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    // The mask keeps the lead's payload bits: 0xE2 has more = 2, so 0x3F >> 2 = 0x0F leaves 2, and
    // 0x80 0x93 complete U+2013.
    std::uint32_t code = lead & (0x3F >> more);
    for (; more > 0; --more) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return code;
}

}  // namespace

std::string roff_escaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (static_cast<unsigned char>(ch) >= 0x80) {
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]",
                          static_cast<unsigned>(next_code_point(text, i)));
            out += name;
            // next_code_point has already moved i, so the ++i below would skip a character.
            continue;
        }
        const bool word_start =
            i == 0 || text[i - 1] == ' ' || text[i - 1] == '(' || text[i - 1] == '-';
        if (ch == '\\') {
            out += "\\e";
        } else if (ch == '-' && word_start) {
            out += "\\-";
        } else if ((ch == '.' || ch == '\'') && i == 0) {
            out += "\\&";
            out += ch;
        } else {
            out += ch;
        }
        ++i;
    }
    return out;
}

}  // namespace suite::docs
