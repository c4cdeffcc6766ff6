// Code page 866 text written as UTF-8 in the sources: "Игра"_cp866 is turned into its
// CP866 bytes at compile time. ASCII stays as it is, so a Latin "p" stays a Latin "p".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace console {

namespace cp866_detail {

// The character the PC shows for each byte: the graphic symbols below 32 and at 127 (byte 0
// shows nothing), ASCII, Cyrillic, box drawing and shades.
// clang-format off
inline constexpr std::array<char32_t, 256> kGlyphs = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 128..175: А..Я, а..п
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    // 176..223: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 224..255: р..я, Ukrainian and Belarusian letters, signs
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0',
};
// clang-format on
static_assert(kGlyphs[255] == U'\u00A0', "256 glyphs");

// The byte for a Unicode character, or -1 when the code page lacks it. ASCII maps to itself;
// the graphic symbols of the control bytes map back to those bytes.
constexpr int byte_for(char32_t ch) {
    if (ch < 0x80) return static_cast<int>(ch);
    for (int b = 1; b < 256; ++b) {
        if ((b < 32 || b >= 127) && kGlyphs[static_cast<std::size_t>(b)] == ch) return b;
    }
    return -1;
}

// Decodes one UTF-8 sequence at `pos` and moves `pos` past it; U+FFFD for a bad sequence.
constexpr char32_t decode_utf8(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos++]);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead >= 0xF8) return U'\uFFFD';
    char32_t ch = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80)
            return U'\uFFFD';
        ch = (ch << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    return ch;
}

constexpr std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) decode_utf8(s, pos);
    return n;
}

// A UTF-8 string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Utf8Literal S>
consteval auto to_cp866() {
    std::array<char, code_point_count(S.view())> out{};
    std::size_t pos = 0;
    for (char& byte : out) {
        const int b = byte_for(decode_utf8(S.view(), pos));
        if (b < 0) throw "character not in code page 866";  // a compile-time error
        byte = static_cast<char>(b);
    }
    return out;
}

template <Utf8Literal S>
inline constexpr auto kCp866Bytes = to_cp866<S>();

}  // namespace cp866_detail

// The Unicode character that the PC shows for a byte (the graphic symbols below 32, as the
// screen dumps write them; byte 0 as a blank).
char32_t cp866_to_unicode(unsigned char byte);

// UTF-8 to CP866 at run time; characters the code page lacks become "?".
std::string utf8_to_cp866(std::string_view utf8);

// CP866 bytes to UTF-8, every byte as the character the PC shows for it.
std::string cp866_to_utf8(std::string_view bytes);

inline namespace literals {

// "Игра"_cp866: the CP866 bytes of the text, converted at compile time, in static storage.
// A character the code page lacks does not compile.
template <cp866_detail::Utf8Literal S>
constexpr std::string_view operator""_cp866() {
    const auto& bytes = cp866_detail::kCp866Bytes<S>;
    return {bytes.data(), bytes.size()};
}

}  // namespace literals

}  // namespace console
