/*
 * Checks how move lines are written, what the picture reader accepts and refuses, and which pixels
 * a replay lights. Whole texts go through the string form of read_picture; the stream form is fed
 * by a generated stream that counts its bytes, which shows how far the reader runs ahead. The
 * replay tests set g_lines before the scripted run, because replay_lines is given nothing but the
 * console, and then inspect the final screen.
 */
#include <console/testing.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "picture_file.h"

namespace {

TEST(PictureFile, MoveLineHasABlankInEachNumbersSignPlace) {
    for (const auto& [x, y, want] : {std::tuple{160.0f, 100.0f, " bm 160, 100 "},
                                     {0.0f, 0.0f, " bm 0, 0 "},
                                     {5.0f, 0.0f, " bm 5, 0 "},
                                     {630.0f, 170.0f, " bm 630, 170 "}}) {
        // The wanted texts are compared whole, so a lost blank before a number or after the last
        // one fails here.
        EXPECT_EQ(painter::move_line(x, y), want);
    }
    // 3 characters for " bm", 4 for " 160", 1 for the comma, 4 for " 100" and 1 for the closing
    // blank make 13; a one-digit number takes 2 instead of 4, so two zeros give 9.
    EXPECT_EQ(painter::move_line(160, 100).size(), 13u);
    EXPECT_EQ(painter::move_line(0, 0).size(), 9u);
}

// Reads a picture that should be good. ADD_FAILURE is used since the ASSERT macros cannot leave a
// function that returns a value; the recorded failure also keeps a refused picture from passing as
// an empty one.
std::vector<std::string> lines_of(std::string_view bytes) {
    auto picture = painter::read_picture(bytes);
    if (!picture) {
        ADD_FAILURE() << picture.error();
        return {};
    }
    return *std::move(picture);
}

TEST(PictureFile, ReadsTheLinesTheEditorWrites) {
    std::string full_line;
    // 121 steps make 242 characters, the longest line allowed. Leftward they end at x = 160 - 121
    // = 39, still in the drawing area; upward they would leave it after 100 steps.
    for (int i = 0; i < 121; ++i) full_line += "l1";
    EXPECT_EQ(lines_of(""), std::vector<std::string>{});
    EXPECT_EQ(lines_of("r1r1\r\n bm 163, 100 \r\n"),
              (std::vector<std::string>{"r1r1", " bm 163, 100 "}));
    EXPECT_EQ(lines_of(full_line + "\r\n"), std::vector<std::string>{full_line});
    // The eight steps cancel out and bring the pen back to (160, 100). A move to the point where
    // the pen already stands is accepted as well.
    EXPECT_EQ(lines_of("u1d1r1l1h1e1g1f1\r\n bm 0, 0 \r\n bm 0, 0 \r\n"),
              (std::vector<std::string>{"u1d1r1l1h1e1g1f1", " bm 0, 0 ", " bm 0, 0 "}));
}

// One malformed picture: line counts from 1, and message is the text after "line N: ". The name
// becomes part of the test's name, so it must be unique and hold just letters, digits and
// underscores.
struct FaultCase {
    const char* name;
    std::string bytes;
    int line;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FaultCase's namespace;
// without it a failure would show the struct's raw bytes.
void PrintTo(const FaultCase& f, std::ostream* os) { *os << f.name; }

class PictureFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PictureFaults, FirstFaultIsNamedWithItsLine) {
    const FaultCase& f = GetParam();
    const auto picture = painter::read_picture(f.bytes);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error(), "line " + std::to_string(f.line) + ": " + f.message);
}

std::string steps(std::string_view command, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += command;
    return out;
}

// Some cases also fix which fault wins. "r1 r1" has 5 characters, so its odd length is reported
// and not the blank at column 3; the overlong third line has no CR LF either, but its length is
// named. Columns count characters from 1: from y = 100, a hundred "u1" reach y = 0, and the next
// one starts at column 2 * 100 + 1 = 201 and would reach -1.
INSTANTIATE_TEST_SUITE_P(
    Picture, PictureFaults,
    ::testing::Values(
        FaultCase{"no_line_end", "r1", 1, "no CR LF at the end of the line"},
        FaultCase{"last_line_without_line_end", "r1\r\nr1", 2, "no CR LF at the end of the line"},
        FaultCase{"line_feed_alone", "r1\n", 1, "no CR LF at the end of the line"},
        FaultCase{"empty_line", "r1\r\n\r\n", 2, "an empty line"},
        FaultCase{"unknown_step", "r1x1\r\n", 1, "no step command at column 3"},
        FaultCase{"step_with_a_count", "r2\r\n", 1, "no step command at column 1"},
        FaultCase{"upper_case_step", "R1\r\n", 1, "no step command at column 1"},
        FaultCase{"blank_between_steps", "r1 r1\r\n", 1,
                  "a stroke line of an odd number of characters"},
        FaultCase{"odd_length", "r1r\r\n", 1, "a stroke line of an odd number of characters"},
        FaultCase{"too_long", steps("r1", 122) + "\r\n", 1,
                  "a line of more than 242 characters (a stroke line has at most 242)"},
        FaultCase{"too_long_after_good_lines",
                  " bm 0, 0 \r\n" + steps("r1", 121) + "\r\nr1" + steps("r1", 200), 3,
                  "a line of more than 242 characters (a stroke line has at most 242)"},
        FaultCase{"longest_line_then_no_line_end", steps("r1", 121) + "\r\nr1", 2,
                  "no CR LF at the end of the line"},
        FaultCase{"move_without_blank", " bm 160,100 \r\n", 1,
                  "not a move line of the form \" bm X, Y \""},
        FaultCase{"move_with_sign", " bm -1, 100 \r\n", 1,
                  "not a move line of the form \" bm X, Y \""},
        FaultCase{"move_with_leading_zero", " bm 0160, 100 \r\n", 1,
                  "not a move line of the form \" bm X, Y \""},
        FaultCase{"move_without_last_blank", " bm 160, 100\r\n", 1,
                  "not a move line of the form \" bm X, Y \""},
        FaultCase{"move_right_of_the_area", " bm 631, 100 \r\n", 1,
                  "a move to (631, 100), outside the drawing area"},
        FaultCase{"move_below_the_area", "r1\r\n bm 160, 171 \r\n", 2,
                  "a move to (160, 171), outside the drawing area"},
        FaultCase{"step_off_the_top_left", " bm 0, 0 \r\nr1h1h1\r\n", 2,
                  "the step at column 3 leaves the drawing area at (0, -1)"},
        FaultCase{"steps_from_the_start_point", steps("u1", 101) + "\r\n", 1,
                  "the step at column 201 leaves the drawing area at (160, -1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream that repeats a text, made as it is read, up to a length (for ever by default);
// it counts what is read of it.
class RepeatedText : public std::streambuf {
public:
    // The unit must not be empty, as underflow takes positions modulo its size.
    explicit RepeatedText(std::string_view unit,
                          std::size_t length = std::numeric_limits<std::size_t>::max())
        : m_unit(unit), m_length(length) {}
    // Counts the bytes put into the buffer, a chunk at a time, so it may run up to 64 ahead of
    // what the reader has consumed.
    std::size_t bytes_read() const { return m_made; }

protected:
    // Called by the stream when its buffer is used up: makes the next chunk and returns its first
    // character without consuming it.
    int_type underflow() override {
        if (m_made >= m_length) return traits_type::eof();
        const std::size_t size = std::min(m_chunk.size(), m_length - m_made);
        // Indexing from m_made carries the text on across chunks: with a unit of 3 characters the
        // second chunk starts at 64 % 3 = 1.
        for (std::size_t i = 0; i < size; ++i) m_chunk[i] = m_unit[(m_made + i) % m_unit.size()];
        setg(m_chunk.data(), m_chunk.data(), m_chunk.data() + size);
        m_made += size;
        return traits_type::to_int_type(m_chunk[0]);
    }

private:
    std::string m_unit;
    std::size_t m_length;
    std::array<char, 64> m_chunk{};
    std::size_t m_made = 0;
};

// Junk is refused at its first line, however long the file: it is not read whole.
TEST(PictureFile, JunkIsRefusedWithoutBeingReadWhole) {
    RepeatedText junk("x");
    std::istream in(&junk);
    const dosten::Done read = painter::read_picture(in, [](const std::string&) {});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(),
              "line 1: a line of more than 242 characters (a stroke line has at most 242)");
    // The longest good line takes 242 + 2 = 244 bytes with its CR LF; the other 64 allow for one
    // chunk fetched but not yet used.
    EXPECT_LE(junk.bytes_read(), 244u + 64u);
}

// Each line is handed on as soon as it is read: a long picture is never held whole, and
// what is read is never more than one chunk of the stream ahead of what was handed on.
TEST(PictureFile, EachLineIsHandedOnAsItIsRead) {
    constexpr std::size_t kLines = 1000000;
    // The unit holds two lines of 4 bytes each. The pen swings between x = 160 and 161, so no
    // number of lines takes it out of the drawing area.
    RepeatedText picture("r1\r\nl1\r\n", kLines * 4);
    std::istream in(&picture);
    std::size_t lines = 0;
    std::size_t most_ahead = 0;
    std::size_t wrong = 0;
    const dosten::Done read = painter::read_picture(in, [&](const std::string& line) {
        // Mismatches are counted and checked once at the end, so a fault does not report up to a
        // million failures.
        wrong += line != (lines % 2 == 0 ? "r1" : "l1");
        ++lines;
        // The count already includes this line, so the difference is what the stream has given
        // beyond it: 64 - 4 = 60 at the first line.
        most_ahead = std::max(most_ahead, picture.bytes_read() - lines * 4);
    });
    EXPECT_TRUE(read) << read.error();
    EXPECT_EQ(lines, kLines);
    EXPECT_EQ(wrong, 0u);
    EXPECT_LE(most_ahead, 64u);
}

// Must be set before each scripted run, since it keeps the lines of the test before.
std::vector<std::string> g_lines;

void replay_lines(console::Console& c) { painter::replay(c, g_lines); }

TEST(PictureReplay, StartsAtTheEditorsStartPointAndMovesWithoutDrawing) {
    g_lines = {"r1r1", " bm 0, 0 ", "d1"};
    const auto s =
        console::testing::run_scripted({"painter", console::Variant::one}, replay_lines, "")
            .final_screen;
    ASSERT_EQ(s.mode, 2);
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 200);
    std::vector<std::pair<int, int>> lit;
    // Scanning row by row sorts the lit pixels by y and then x, the order the expected list needs.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.pixel(x, y) != 0) lit.emplace_back(x, y);
    // "r1r1" lights 160 to 162 on row 100, its starting pixel included; the move lights nothing on
    // its way, and "d1" lights (0, 0) and (0, 1).
    EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{
                       {0, 0}, {0, 1}, {160, 100}, {161, 100}, {162, 100}}));
}

TEST(PictureReplay, EmptyPictureLeavesTheScreenBlank) {
    g_lines = {};
    const auto s =
        console::testing::run_scripted({"painter", console::Variant::one}, replay_lines, "")
            .final_screen;
    ASSERT_EQ(s.mode, 2);
    // ASSERT stops at the first lit pixel instead of reporting up to 128000 of them. The start
    // point (160, 100) must be dark too: placing the pen there draws nothing.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) ASSERT_EQ(s.pixel(x, y), 0) << x << "," << y;
}

}  // namespace
