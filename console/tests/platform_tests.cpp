/*
 * Checks the settings that describe the PC a program sees, from their text to the bytes it can
 * peek. parse_bios_data and parse_dos_version turn one text into a struct, or into an error whose
 * message names the setting; bios_data_from and dos_version_from take that text from a Settings
 * map, and peek_byte answers from the finished struct. The other tests follow the map back to its
 * sources: the settings file, the user folder it lies in, and the environment variables that
 * override it.
 */
#include <dosten/platform/platform_settings.h>
#include <dosten/platform/settings_file.h>
#include <dosten/platform/user_folders.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace dosten::platform;
namespace fs = std::filesystem;

// The masks pick out the bits each check is about and leave the others free. Two of them read the
// other way round: bit 3 of ega_info is clear when the EGA is active, and the top two equipment
// bits hold the number of drives less one.
TEST(PlatformBios, DefaultsAreAnAtWithEgaOneFloppyAndCom1) {
    const BiosData bios;
    EXPECT_EQ(bios.model, 0xFC);
    EXPECT_EQ(bios.ega_info & 0x08, 0);      // the EGA is the active adapter
    EXPECT_EQ(bios.ega_info & 0x30, 0x20);   // the shell's "640x350" answer
    EXPECT_EQ(bios.equipment & 0x01, 0x01);  // floppy drives present
    EXPECT_EQ(bios.equipment & 0x02, 0);     // no maths co-processor
    EXPECT_EQ(bios.equipment & 0x30, 0x20);  // 80x25 colour
    EXPECT_EQ(bios.equipment & 0xC0, 0);     // one drive
    EXPECT_EQ(bios.com1, 0x3F8);
}

// A field the text leaves out keeps its default, just as a member left out of the designated
// initialisers does in want. Names and hexadecimal digits count in either case, and spaces around
// names, values and commas are ignored. A 0 is a value like others: "com1=0" replaces the default
// 3F8.
TEST(PlatformBios, ParsesAnySubsetOfTheFields) {
    const struct {
        const char* text;
        BiosData want;
    } cases[] = {
        {"", BiosData{}},
        {"  ", BiosData{}},
        {"model=FE", {.model = 0xFE}},
        {"model=FC,ega=60,equipment=41,com1=3F8",
         {.model = 0xFC, .ega_info = 0x60, .equipment = 0x41, .com1 = 0x3F8}},
        {"com1=0, model=ff", {.model = 0xFF, .com1 = 0}},
        {" EGA = 10 ,Equipment=40", {.ega_info = 0x10, .equipment = 0x40}},
        {"com1=2F8", {.com1 = 0x2F8}},
        {"com1=FFFF", {.com1 = 0xFFFF}},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        const auto bios = parse_bios_data(text);
        ASSERT_TRUE(bios) << bios.error();
        EXPECT_EQ(*bios, want);
    }
}

// Each message starts with the whole setting as it was given, then says what is wrong with it. The
// limit depends on the field, FF for model and ega but FFFF for com1. A comma at the very end has
// its own message, different from the one for an empty entry between two commas.
TEST(PlatformBios, MalformedTextFailsWithAMessageNamingTheSetting) {
    // clang-format off
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"model=FG", "DOSTEN_BIOS=model=FG: \"FG\" for model is not a hexadecimal number from 0 to FF"},
        {"ega=1FF", "DOSTEN_BIOS=ega=1FF: \"1FF\" for ega is not a hexadecimal number from 0 to FF"},
        {"com1=10000", "DOSTEN_BIOS=com1=10000: \"10000\" for com1 is not a hexadecimal number from 0 to FFFF"},
        {"model=-1", "DOSTEN_BIOS=model=-1: \"-1\" for model is not a hexadecimal number from 0 to FF"},
        {"model=FC,,ega=60", "DOSTEN_BIOS=model=FC,,ega=60: \"\" has no \"=\""},
        {"video=60", "DOSTEN_BIOS=video=60: unknown name \"video\""},
        {"ega=60,EGA=10", "DOSTEN_BIOS=ega=60,EGA=10: \"ega\" is given twice"},
        {"model=FC,", "DOSTEN_BIOS=model=FC,: nothing after the last \",\""},
    };
    // clang-format on
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto bios = parse_bios_data(text);
        ASSERT_FALSE(bios) << "no error";
        // Compares only the start of the error, so it may go on after the part listed.
        EXPECT_EQ(bios.error().substr(0, std::string(message).size()), message);
    }
}

// The minor number is a whole number, not a decimal fraction: "3.30" gives 30, "3.5" gives 5 and
// "4.01" gives 1. version_text writes no leading zero, so "4.01" is shown as "4.1" and the text
// does not always survive the round trip.
TEST(PlatformDosVersion, ParsesMajorAndMinorAsPlainNumbers) {
    // clang-format off
    const struct {
        const char* text;
        DosVersion want;
        const char* shown;
    } cases[] = {
        {"6.22", {6, 22}, "6.22"}, {"3.30", {3, 30}, "3.30"}, {"3.5", {3, 5}, "3.5"},
        {"5.0", {5, 0}, "5.0"},    {"4.01", {4, 1}, "4.1"},   {" 7.10 ", {7, 10}, "7.10"},
        {"255.255", {255, 255}, "255.255"},
    };
    // clang-format on
    for (const auto& [text, want, shown] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_dos_version(text);
        ASSERT_TRUE(parsed) << parsed.error();
        const DosVersion version = *parsed;
        EXPECT_EQ(version, want);
        EXPECT_EQ(version_text(version), shown);
    }
}

// Both halves must be there, as digits only, with one dot between them. 256 is the first number
// too large for either half, since "255.255" is accepted.
TEST(PlatformDosVersion, MalformedTextFails) {
    for (const char* text :
         {"6", "6.", ".22", "6.22.1", "256.0", "6.256", "6,22", "v6.22", "6.2a", "+6.22"}) {
        SCOPED_TRACE(text);
        const auto version = parse_dos_version(text);
        ASSERT_FALSE(version);
        EXPECT_TRUE(version.error().starts_with("DOSTEN_DOS_VERSION=")) << version.error();
    }
}

// A missing name and an empty value both mean the default. A value that is present but malformed
// is an error and does not fall back: "model" fails for want of an "=".
TEST(PlatformSettings, ValuesComeFromTheSettingsOrTheDefaults) {
    EXPECT_EQ(*bios_data_from({}), BiosData{});
    EXPECT_EQ(*dos_version_from({}), DosVersion{});
    EXPECT_EQ(*dos_version_from({{"DOSTEN_DOS_VERSION", ""}}), DosVersion{});
    const Settings settings{{"DOSTEN_BIOS", "model=FE"}, {"DOSTEN_DOS_VERSION", "3.30"}};
    EXPECT_EQ(*bios_data_from(settings), BiosData{.model = 0xFE});
    EXPECT_EQ(*dos_version_from(settings), (DosVersion{3, 30}));
    EXPECT_FALSE(bios_data_from({{"DOSTEN_BIOS", "model"}}));
}

// The address is segment * 16 + offset, so 0040:0087 and 0000:0487 are both 00487, and F800:7FFE
// is F8000 + 7FFE = FFFFE, the model byte. FFFF:0410 adds up to 100400 and wraps to 00400. com1
// takes two bytes, the low one first: 2F8 reads as F8 at 0040:0000 and as 02 at 0040:0001.
TEST(PlatformPeek, AnswersTheBiosAddressesAndZeroElsewhere) {
    const BiosData bios{.model = 0xFE, .ega_info = 0x60, .equipment = 0x41, .com1 = 0x2F8};
    // clang-format off
    const struct {
        std::uint16_t segment;
        std::uint16_t offset;
        int want;
    } cases[] = {
        {0xF000, 0xFFFE, 0xFE}, {0x0040, 0x0087, 0x60}, {0x0000, 0x0410, 0x41},
        {0x0040, 0x0000, 0xF8}, {0x0040, 0x0001, 0x02},
        // The same bytes through other segment:offset pairs of the same address.
        {0x0040, 0x0010, 0x41}, {0x0000, 0x0487, 0x60}, {0xFFFF, 0x000E, 0xFE}, {0xF800, 0x7FFE, 0xFE},
        // Past 1 MB the address wraps to 0000:0400, as on an 8086.
        {0xFFFF, 0x0410, 0xF8},
        // Everything else reads 0.
        {0xF000, 0xFFFF, 0}, {0x0040, 0x0002, 0}, {0x0040, 0x0086, 0}, {0x0000, 0x0000, 0}, {0xB800, 0x0000, 0},
    };
    // clang-format on
    for (const auto& [segment, offset, want] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << segment << ":" << offset);
        EXPECT_EQ(peek_byte(bios, segment, offset), want);
    }
}

// Only the first "=" divides a line, so the value "model=FE,ega=60" keeps its own. Of two lines
// for one name the later wins, and an empty value is still stored. The word export is dropped only
// when a space or tab follows it, which leaves "exported" a name. The "\r" of a DOS line end does
// not become part of the value.
TEST(PlatformSettingsFile, ParsesNamesAndValues) {
    const auto settings = parse_settings_file(
        "# dosten settings\r\n"
        "\n"
        "  DOSTEN_VIDEO = headless  \r\n"
        "DOSTEN_BIOS=model=FE,ega=60\n"
        "DOSTEN_DOS_VERSION=5.0\n"
        "DOSTEN_DOS_VERSION=3.30\n"
        "DOSTEN_SCRIPT=\n"
        "export DOSTEN_SPEED=turbo\n"
        "  export\tDOSTEN_PACE = 2\n"
        "exported=1\n",
        "dosten.conf");
    const Settings want{{"DOSTEN_VIDEO", "headless"},
                        {"DOSTEN_BIOS", "model=FE,ega=60"},
                        {"DOSTEN_DOS_VERSION", "3.30"},
                        {"DOSTEN_SCRIPT", ""},
                        {"DOSTEN_SPEED", "turbo"},
                        {"DOSTEN_PACE", "2"},
                        {"exported", "1"}};
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(*settings, want);
}

TEST(PlatformSettingsFile, MalformedLineNamesTheFileAndLine) {
    for (const char* text : {"DOSTEN_VIDEO=headless\nDOSTEN_AUDIO off\n", "# x\n = off\n"}) {
        SCOPED_TRACE(text);
        const auto settings = parse_settings_file(text, "/home/u/.config/dosten/dosten.conf");
        ASSERT_FALSE(settings) << "no error";
        EXPECT_EQ(
            settings.error(),
            "/home/u/.config/dosten/dosten.conf line 2: expected NAME=VALUE, as in DOSTEN_VIDEO=headless");
    }
}

// Points XDG_CONFIG_HOME and HOME at a fresh folder for the test and puts them back after.
class PlatformHostSettings : public testing::Test {
protected:
    // The folder carries the running test's name, so tests of this fixture do not share one, and
    // anything left from an earlier run is removed first. The variables are saved before the first
    // change. A test that sets a further variable must add it to the list, or its value stays for
    // the tests that follow.
    void SetUp() override {
        m_folder = fs::temp_directory_path() /
                   ("dosten-platform-" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        for (const char* name : {"XDG_CONFIG_HOME", "HOME", "DOSTEN_DOS_VERSION", "DOSTEN_BIOS"})
            save(name);
        ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
        ::unsetenv("DOSTEN_DOS_VERSION");
        ::unsetenv("DOSTEN_BIOS");
    }
    void TearDown() override {
        // A saved value without content means that the variable did not exist, so it is removed
        // again; setting it to "" would leave a different environment.
        for (const auto& [name, value] : m_saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        fs::remove_all(m_folder);
    }
    void write_file(const std::string& text) {
        fs::create_directories(m_folder / "dosten");
        // The stream is a temporary, closed at the end of this statement, so the text can be read
        // as soon as write_file returns. A second call replaces the file.
        std::ofstream(m_folder / "dosten" / "dosten.conf") << text;
    }

    fs::path m_folder;

private:
    void save(const char* name) {
        const char* value = std::getenv(name);
        // Copies the text, because a later setenv or unsetenv may change or free what getenv
        // points to.
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The path follows the environment at each call, so one test can go through three states: an
// absolute XDG_CONFIG_HOME, a relative one that gives way to HOME, and neither, which gives no
// path at all.
TEST_F(PlatformHostSettings, FileLocationFollowsXdgThenHome) {
    EXPECT_EQ(settings_file_path(), m_folder / "dosten" / "dosten.conf");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // a relative base is ignored
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(settings_file_path(), fs::path("/home/someone/.config/dosten/dosten.conf"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(settings_file_path(), std::nullopt);
}

// Every user folder by the one rule: its variable when absolute, else under HOME.
TEST(UserFolders, TheVariableWhenAbsoluteElseUnderHome) {
    // The two variables' values are passed in directly, so this test leaves the environment alone
    // and needs no fixture. HOME has to be absolute as well: with "rel/home" there is no folder,
    // rather than one that depends on the working directory.
    struct Case {
        UserFolder folder;
        const char* xdg;
        const char* home;
        std::optional<fs::path> want;
    };
    const Case cases[] = {
        {UserFolder::config, "/x/conf", "/home/u", fs::path("/x/conf")},
        {UserFolder::config, "", "/home/u", fs::path("/home/u/.config")},
        {UserFolder::data, "/x/data", "/home/u", fs::path("/x/data")},
        {UserFolder::data, "rel/data", "/home/u", fs::path("/home/u/.local/share")},
        {UserFolder::state, "", "/home/u", fs::path("/home/u/.local/state")},
        {UserFolder::state, "rel/state", "rel/home", std::nullopt},
        {UserFolder::data, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(variable_of(c.folder) + "=" + c.xdg + " HOME=" + c.home);
        EXPECT_EQ(user_folder(c.folder, c.xdg, c.home), c.want);
    }
    EXPECT_EQ(variable_of(UserFolder::state), "XDG_STATE_HOME");
}

// SetUp makes the base folder but not the dosten folder in it, so the file does not exist. That
// counts as a file with no settings, not as an error.
TEST_F(PlatformHostSettings, MissingFileGivesNoSettings) {
    EXPECT_EQ(*read_settings_file(m_folder / "dosten" / "dosten.conf"), Settings{});
}

TEST_F(PlatformHostSettings, UnreadableFileFails) {
    // Something exists at the path here, so unlike a missing file it has to be reported.
    fs::create_directories(m_folder / "dosten" / "dosten.conf");  // a folder, not a file
    const auto settings = read_settings_file(m_folder / "dosten" / "dosten.conf");
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(),
              (m_folder / "dosten" / "dosten.conf").string() + ": cannot be read");
}

TEST_F(PlatformHostSettings, OriginsNameTheFileLineUnlessTheEnvironmentWins) {
    write_file("# machine\nDOSTEN_DOS_VERSION=5.0\n\nDOSTEN_BIOS=model=FE\n");
    ::setenv("DOSTEN_DOS_VERSION", "3.30", 1);
    SettingOrigins origins;
    ASSERT_TRUE(read_host_settings(&origins));
    const std::string file = (m_folder / "dosten" / "dosten.conf").string();
    EXPECT_EQ(origins, (SettingOrigins{{"DOSTEN_BIOS", file + " line 4"}}));
}

// The two sources are merged name by name: the version comes from the environment, while the BIOS
// text, which SetUp removed from there, comes from the file. XDG_CONFIG_HOME is set during this
// test, so the last check shows that it is really filtered out.
TEST_F(PlatformHostSettings, EnvironmentOverridesTheFile) {
    write_file("DOSTEN_DOS_VERSION=5.0\nDOSTEN_BIOS=model=FE\n");
    ::setenv("DOSTEN_DOS_VERSION", "3.30", 1);
    const auto read = read_host_settings();
    ASSERT_TRUE(read) << read.error();
    const Settings& settings = *read;
    EXPECT_EQ(settings.at("DOSTEN_DOS_VERSION"), "3.30");
    EXPECT_EQ(settings.at("DOSTEN_BIOS"), "model=FE");
    EXPECT_FALSE(settings.contains("XDG_CONFIG_HOME"));  // only the DOSTEN_ variables
}

}  // namespace
