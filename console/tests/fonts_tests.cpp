#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "text/font.h"

namespace console::detail {
namespace {

// The embedded fonts are whole: 256 glyphs each, a blank space, an inked "A".
TEST(Fonts, EmbeddedGlyphsAreThere) {
    for (const Font* font : {&font_8x8(), &font_8x14(), &font_8x16()}) {
        ASSERT_EQ(font->bits.size(), 256u * static_cast<unsigned>(font->height));
        auto blank = font->glyph(' ');
        EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](auto b) { return b == 0; }));
        auto a = font->glyph('A');
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](auto b) { return b != 0; }));
    }
}

int ink(const Font& font, std::uint8_t ch) {
    int n = 0;
    for (auto row : font.glyph(ch)) n += std::popcount(row);
    return n;
}

// The PC's symbols and the code page's own letters, in every size.
TEST(Fonts, CodePage866Glyphs) {
    for (const Font* font : {&font_8x8(), &font_8x14(), &font_8x16()}) {
        const int cell = 8 * font->height;
        // The white face is an outline, the black one is filled.
        EXPECT_GT(ink(*font, 1), 0) << font->height;
        EXPECT_GT(ink(*font, 2), ink(*font, 1)) << font->height;
        // Light, medium and dark shade: a quarter, a half and three quarters of the cell.
        EXPECT_EQ(ink(*font, 176), cell / 4) << font->height;
        EXPECT_EQ(ink(*font, 177), cell / 2) << font->height;
        EXPECT_EQ(ink(*font, 178), 3 * cell / 4) << font->height;
        EXPECT_EQ(ink(*font, 219), cell) << font->height;  // the full block
        // Cyrillic Б and Latin B differ; Cyrillic А and Latin A need not.
        const auto cyrillic_be = font->glyph(0x81);
        const auto latin_b = font->glyph('B');
        EXPECT_FALSE(std::equal(cyrillic_be.begin(), cyrillic_be.end(), latin_b.begin()))
            << font->height;
        EXPECT_GT(ink(*font, 0xEF), 0) << font->height;  // я
    }
}

}  // namespace
}  // namespace console::detail
