/*
 * Checks the conversions between CP866 bytes and Unicode: single bytes, whole strings in both
 * directions, and literals converted by the compiler.
 */
#include <console/cp866.h>
#include <gtest/gtest.h>

namespace console {
namespace {

// The small Cyrillic letters lie in two runs, 160..175 and 224..239, with the line and block
// symbols between them; the cases test both sides of that gap.
TEST(Cp866, BytesShowAsThePcSymbols) {
    const std::pair<unsigned char, char32_t> cases[] = {
        {0, U' '},        {1, U'\u263A'}, {2, U'\u263B'},   {8, U'\u25D8'},   {13, U'\u266A'},
        {31, U'\u25BC'},  {'A', U'A'},    {127, U'\u2302'}, {128, U'А'},      {159, U'Я'},
        {160, U'а'},      {175, U'п'},    {176, U'\u2591'}, {177, U'\u2592'}, {178, U'\u2593'},
        {196, U'─'},      {201, U'╔'},    {219, U'█'},      {223, U'▀'},      {224, U'р'},
        {239, U'я'},      {240, U'Ё'},    {241, U'ё'},      {252, U'№'},      {254, U'■'},
        {255, U'\u00A0'},
    };
    for (const auto& [byte, want] : cases) {
        EXPECT_EQ(cp866_to_unicode(byte), want) << int(byte);
    }
}

// Every character shown above 127 belongs to one byte only, so the dumps can be read back.
TEST(Cp866, UpperHalfRoundTrips) {
    // An int counter, since an unsigned char could not reach 256 and the loop would not end. The
    // lower half is left out: byte 0 shows as a space, which converts back to 32.
    for (int b = 128; b < 256; ++b) {
        const auto utf8 = cp866_to_utf8(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(utf8_to_cp866(utf8), std::string(1, static_cast<char>(b))) << b;
    }
}

TEST(Cp866, RunTimeConversion) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Игра", "\x88\xA3\xE0\xA0"},
        {"pусская", "p\xE3\xE1\xE1\xAA\xA0\xEF"},  // a Latin p stays Latin
        {"ABC 123", "ABC 123"},
        {"\u263A\u2592", "\x01\xB1"},
        {"\u00E9", "?"},  // not in the code page
        {"\xFF", "?"},    // not UTF-8
        {"\xD0", "?"},    // cut short
        {"", ""},
    };
    for (const auto& [utf8, want] : cases) EXPECT_EQ(utf8_to_cp866(utf8), want) << utf8;
}

TEST(Cp866, DumpTextIsUtf8) {
    // The explicit length 5 keeps the leading zero byte from ending the text, and the split
    // literal keeps A from being read as part of the \x02 escape.
    EXPECT_EQ(cp866_to_utf8(std::string_view{"\x00\x01\x02"
                                             "A\xB0",
                                             5}),
              " \u263A\u263BA\u2591");
}

TEST(Cp866, LiteralIsConvertedAtCompileTime) {
    constexpr std::string_view game = "Игра"_cp866;
    static_assert(game.size() == 4);
    static_assert(game[0] == '\x88');
    EXPECT_EQ(game, utf8_to_cp866("Игра"));
    EXPECT_EQ("Ёё №"_cp866, "\xF0\xF1 \xFC");
    EXPECT_EQ("plain"_cp866, "plain");
    EXPECT_EQ(""_cp866, "");
}

}  // namespace
}  // namespace console
