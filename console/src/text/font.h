// The code page 866 glyphs, embedded at build time.
#pragma once

#include <cstdint>
#include <span>

namespace console::detail {

struct Font {
    int height;                          // 8, 14 or 16; every glyph is 8 pixels wide
    std::span<const std::uint8_t> bits;  // 256 glyphs of `height` rows, bit 7 leftmost

    std::span<const std::uint8_t> glyph(std::uint8_t ch) const {
        return bits.subspan(static_cast<std::size_t>(ch) * static_cast<std::size_t>(height),
                            static_cast<std::size_t>(height));
    }
};

const Font& font_8x8();
const Font& font_8x14();
const Font& font_8x16();

}  // namespace console::detail
