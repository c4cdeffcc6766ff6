#include "text/font.h"

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace console::detail
