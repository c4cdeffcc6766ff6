// Bad input at the edges: key scripts and settings files that are huge, binary or have
// lines of megabytes, a line input fed 100 000 characters, a tune of a megabyte, path
// strings with counts of 2^31. Each ends in its defined way.
#include <console/testing.h>

#include <dosten/platform/platform_settings.h>
#include <dosten/platform/settings_file.h>

#include "child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using namespace std::chrono_literals;
using console::testing::run_scripted;

constexpr console::ProgramInfo kOne{"edges", console::Variant::one};
constexpr console::ProgramInfo kTwo{"edges", console::Variant::two};
// The exit code expected when a tune or path string is refused. A refused key script or settings
// file ends with 2 instead, so the two kinds of failure can't be mistaken for each other.
constexpr int kIllegalFunctionCall = 5;
constexpr std::size_t kMegabyte = 1 << 20;

// The seed is fixed and the standard defines the generator's sequence, so each run gets the same
// bytes. Only the low eight bits of each draw are kept, so newlines and NULs turn up among them.
std::string random_bytes(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

// What the program under test did, for the test to look at afterwards.
std::string g_text;
std::string g_entered;

void read_one_line(console::Console& c) { g_entered = c.input_string("? "); }
// The tune comes in through g_text because the program function takes only the console. A test
// must set it before run_scripted.
void play_the_text(console::Console& c) { c.play_tune(g_text); }
void draw_the_text(console::Console& c) {
    c.set_screen_mode(2);
    c.draw_path(g_text);
}

// --- Key scripts ------------------------------------------------------------------------

struct ScriptCase {
    const char* name;
    std::string script;
    int exit_code;
    const char* error;  // part of the message on standard error, or "" for none
};

// GoogleTest finds this by its name and prints the case with it. That keeps scripts of megabytes
// out of the failure output.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class BadScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(BadScripts, EndTheRunInTheDefinedWay) {
    const auto result = run_scripted(kOne, read_one_line, GetParam().script);
    EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.error_output.substr(0, 200);
    // An empty string starts with its terminating NUL, so cases that expect no error skip both
    // message checks.
    if (*GetParam().error) {
        EXPECT_NE(result.error_output.find(GetParam().error), std::string::npos)
            << result.error_output.substr(0, 200);
        EXPECT_LT(result.error_output.size(), 400u) << "the message quotes the whole line";
    }
}

// Appends whole copies until the text has at least the asked size, so it may overshoot: "up " for
// 2097152 bytes gives 699051 copies, 2097153 bytes. An empty line with a size above zero would
// never end.
std::string many_lines(const std::string& line, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += line;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, BadScripts,
    testing::Values(
        ScriptCase{"binary", random_bytes(kMegabyte, 1), 2, "key script:"},
        ScriptCase{"nul_bytes", std::string(kMegabyte, '\0'), 2, "key script:1:"},
        ScriptCase{"megabyte_comment_line", "#" + std::string(4 * kMegabyte, 'x') + "\ntype 5\\r\n",
                   0, ""},
        ScriptCase{"megabyte_type_line", "type " + std::string(kMegabyte, 'a') + "\\r\n", 0, ""},
        ScriptCase{"megabyte_bad_line", std::string(4 * kMegabyte, 'z') + "\n", 2, "key script:1:"},
        ScriptCase{"huge_valid_script", many_lines("key up\n# a comment\n", 8 * kMegabyte), 0, ""},
        ScriptCase{"huge_poll_count", "polls 99999999999999999999999\n", 2, "key script:1:"},
        ScriptCase{"huge_key_line", "key " + many_lines("up ", 2 * kMegabyte) + "\n", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Line input -------------------------------------------------------------------------

TEST(LineInputEdges, HundredThousandCharactersKeepTheFirst255) {
    for (const auto& info : {kOne, kTwo}) {
        // Without this, the second variant could pass on the text the first one left behind.
        g_entered.clear();
        const std::string typed = many_lines("0123456789", 100000);
        // The script gets a backslash and an r as the Enter key, then a real newline that ends the
        // script line.
        const auto result = run_scripted(info, read_one_line, "type " + typed + "\\r\n");
        EXPECT_EQ(result.exit_code, 0) << result.error_output;
        // The digits repeat every ten, so the kept text starts with 0 and ends with 4. Keeping the
        // last 255 characters would start with 5 and fail.
        EXPECT_EQ(g_entered, typed.substr(0, 255));
    }
}

// --- Tunes ------------------------------------------------------------------------------

struct TuneCase {
    const char* name;
    std::string tune;
    int exit_code;
    std::size_t queued;  // sound log entries
};

void PrintTo(const TuneCase& c, std::ostream* os) { *os << c.name; }

class HugeTunes : public testing::TestWithParam<TuneCase> {};

TEST_P(HugeTunes, PlayOrStopAtTheFirstError) {
    for (const auto& info : {kOne, kTwo}) {
        g_text = GetParam().tune;
        const auto result = run_scripted(info, play_the_text, "");
        EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.error_output;
        // Checked for failing tunes too: notes before the error must still be in the log.
        EXPECT_EQ(result.sound.size(), GetParam().queued);
    }
}

// "cdef" is four bytes and four notes, and 1048576 divides by four, so the log has one entry per
// byte of notes; the tempo and length in front add none. The garbage case expects just the leading
// c, which holds only while the bytes of seed 2 play nothing before their first error.
INSTANTIATE_TEST_SUITE_P(
    Edges, HugeTunes,
    testing::Values(
        // A megabyte of the shortest notes: a quarter of a million notes played to the end.
        TuneCase{"megabyte_of_notes", "t255 l64 " + many_lines("cdef", kMegabyte), 0, kMegabyte},
        TuneCase{"megabyte_of_blanks", std::string(kMegabyte, ' ') + "c", 0, 1},
        TuneCase{"megabyte_number", "l" + std::string(kMegabyte, '9'), kIllegalFunctionCall, 0},
        TuneCase{"megabyte_of_garbage_after_a_note", "c" + random_bytes(kMegabyte, 2),
                 kIllegalFunctionCall, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Path strings -----------------------------------------------------------------------

struct PathCase {
    const char* name;
    std::string path;
    int exit_code;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class HugePaths : public testing::TestWithParam<PathCase> {};

// Only the exit code is compared, not what was drawn.
TEST_P(HugePaths, DrawClippedOrStopWithTheReport) {
    g_text = GetParam().path;
    const auto result = run_scripted(kOne, draw_the_text, "");
    EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.error_output;
}

// 2147483647 fits a signed 32-bit integer and is still refused, so the limit lies below plain
// overflow, while 32767 must pass even at scale 255.
INSTANTIATE_TEST_SUITE_P(
    Edges, HugePaths,
    testing::Values(
        PathCase{"count_of_2_31", "u2147483648", kIllegalFunctionCall},
        PathCase{"count_of_2_31_minus_1", "r2147483647", kIllegalFunctionCall},
        PathCase{"move_to_2_31", "m2147483648,2147483648", kIllegalFunctionCall},
        PathCase{"relative_move_of_minus_2_31", "m-2147483648,+0", kIllegalFunctionCall},
        PathCase{"largest_counts_at_the_largest_scale",
                 "s255 " + many_lines("r32767 d32767 l32767 u32767 ", 64 * 1024), 0},
        PathCase{"megabyte_of_steps", many_lines("e1f1", kMegabyte), 0},
        PathCase{"megabyte_count", "u" + std::string(kMegabyte, '9'), kIllegalFunctionCall}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Settings files ---------------------------------------------------------------------

TEST(SettingsFileEdges, BinaryOrMegabyteLinesAreRefusedNamingTheLine) {
    // The last case puts a good comment line first, to show that comment lines count towards the
    // reported number.
    const std::pair<std::string, const char*> cases[] = {
        {random_bytes(kMegabyte, 3), "dosten.conf line "},
        {std::string(4 * kMegabyte, 'x') + "\n", "dosten.conf line 1:"},
        {"# fine\n" + std::string(kMegabyte, '\0'), "dosten.conf line 2:"},
    };
    for (const auto& [text, where] : cases) {
        const auto settings = dosten::platform::parse_settings_file(text, "dosten.conf");
        if (settings) {
            ADD_FAILURE() << "accepted " << text.size() << " bytes";
            // An accepted file has no error to examine; going on lets the other cases still run.
            continue;
        }
        EXPECT_TRUE(settings.error().starts_with(where)) << settings.error().substr(0, 200);
        EXPECT_LT(settings.error().size(), 400u) << "the message quotes the whole line";
    }
}

TEST(SettingsFileEdges, AHugeValidFileIsRead) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "DOSTEN_VOLUME = " + std::to_string(i % 101) + "\n";
    text += "DOSTEN_DOS_VERSION=" + std::string(kMegabyte, '6') + "\n";
    const auto settings = dosten::platform::parse_settings_file(text, "dosten.conf");
    ASSERT_TRUE(settings) << settings.error();
    // The key repeats 200000 times and the last one must win: 199999 % 101 is 19, while the first
    // line says 0.
    EXPECT_EQ(settings->at("DOSTEN_VOLUME"), std::to_string((200000 - 1) % 101));
    // The parser keeps the megabyte of sixes as plain text; it is the conversion to a version that
    // refuses it.
    EXPECT_FALSE(dosten::platform::dos_version_from(*settings));
}

// A program started with a binary settings file: one line on standard error and status 2.
TEST(SettingsFileEdges, AProgramRefusesABinaryFileWithOneLine) {
    test_support::ScratchFolder folder;
    std::filesystem::create_directories(folder.path() / "dosten");
    {
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before the child starts.
        std::ofstream(folder.path() / "dosten" / "dosten.conf", std::ios::binary)
            << random_bytes(kMegabyte, 4);
    }
    const auto result = test_support::run_child(
        {.argv = {WORM_PROGRAM},
         .environment = test_support::environment_with(
             {"XDG_CONFIG_HOME=" + folder.path().string(), "DOSTEN_VIDEO=headless"}),
         .stderr_path = {}},
        20s);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 2);
    // Exactly one newline also shows that none of those in the random bytes were echoed.
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1)
        << result.errors.substr(0, 300);
    EXPECT_LT(result.errors.size(), 400u);
}

}  // namespace
