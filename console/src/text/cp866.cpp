/*
 * Converts text between code page 866 and UTF-8, one character at a time by way of its Unicode
 * code point.
 */
#include <console/cp866.h>

namespace console {

char32_t cp866_to_unicode(unsigned char byte) { return cp866_detail::kGlyphs[byte]; }

std::string utf8_to_cp866(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        // The loop has no step of its own and relies on decode_utf8 to move pos on; a character
        // without a CP866 byte becomes '?'.
        const int b = cp866_detail::byte_for(cp866_detail::decode_utf8(utf8, pos));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

namespace {

// Writes one to three bytes, enough for code points below 0x10000. U+0416 takes two: 0xC0 | 0x10
// and 0x80 | 0x16, that is D0 96.
void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

}  // namespace

std::string cp866_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes) append_utf8(out, cp866_to_unicode(static_cast<unsigned char>(b)));
    return out;
}

}  // namespace console
