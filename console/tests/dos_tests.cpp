// The command interpreter on temporary folders mapped as drives, with a terminal that
// records what is written and answers line reads from a list.
#include "dos/commands.h"
#include "dos/dos_names.h"
#include "dos/host_command.h"
#include "dos/host_text.h"
#include "dos/interpreter.h"

#include <gtest/gtest.h>

#include "child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace console::detail {
namespace {

namespace fs = std::filesystem;

// Takes the terminal's place under the interpreter. Text written and lines read land in one
// string, in the order a user would see them, so a test can compare a whole dialogue with a single
// literal.
class RecordingTerminal final : public DosTerminal {
public:
    void write(std::string_view text) override { output += text; }
    void clear_screen() override {
        // Output holds what was written since the last clear, like a real screen. The count is
        // kept apart, so a test can tell a cleared screen from a silent command.
        output.clear();
        ++clears;
    }
    std::string read_line() override {
        // Throwing makes a question that the test did not expect fail it. Returning an empty line
        // instead could go on forever at a question that is repeated until it gets a valid answer.
        if (lines.empty()) throw std::runtime_error("no more input lines");
        std::string line = lines.front();
        lines.pop_front();
        output += line + "\n";  // the line editor's echo and Enter
        return line;
    }
    bool take_break() override {
        // Once the text has appeared this keeps reporting a break until the output is cleared, as
        // the break is not used up by asking. An empty break_once_shown means that no break is
        // pressed.
        return !break_once_shown.empty() && output.find(break_once_shown) != std::string::npos;
    }

    std::string output;
    std::deque<std::string> lines;
    int clears = 0;
    std::string break_once_shown;  // Ctrl-Break is pressed once this text is on the screen
};

using test_support::read_file;
using test_support::write_file;

// Splits at line feeds. A final line feed adds no empty entry, but blank lines inside are kept:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A: and C: on folders of their own, B: unmapped-by-default replaced by nothing, D: to F:
// unmapped; beside the drives a "secret" folder that nothing may reach.
class DosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the name it chose in place of the X characters.
        char pattern[] = "/tmp/dos_tests_XXXXXX";
        m_base = mkdtemp(pattern);
        fs::create_directories(drive_a());
        fs::create_directories(drive_c() / "games" / "old");
        fs::create_directories(secret());
        write_file(secret() / "keep.txt", "secret");
        DosOptions options;
        // The index is the drive letter's place in the alphabet: 0 is A:, 2 is C:. Entries without
        // a root stay unmapped, which the tests for invalid drives rely on.
        options.drives.drives[0].root = drive_a();
        options.drives.drives[2].root = drive_c();
        // This folder lies above both drive roots and inside neither, so C: starts in its root
        // folder.
        options.drives.start_folder = m_base;
        options.version = {6, 22};
        // Kept so that a test can build another interpreter on the same drives with one setting
        // changed, such as the clock or the shell.
        m_options = options;
        m_dos = std::make_unique<DosInterpreter>(options);
    }
    // Removing the base also clears the links that tests place in the drives. remove_all deletes a
    // link itself and does not follow it.
    void TearDown() override { fs::remove_all(m_base); }

    fs::path drive_a() const { return m_base / "a"; }
    fs::path drive_c() const { return m_base / "c"; }
    fs::path secret() const { return m_base / "secret"; }

    // Runs the lines and returns what they wrote.
    std::string run(std::initializer_list<std::string_view> commands) {
        // The text is emptied first, so the result belongs to these commands alone. The
        // interpreter is not reset: current drive and directories carry over from one call to the
        // next, and so do unread input lines and the count of clears.
        terminal.output.clear();
        for (std::string_view command : commands) m_dos->run(command, terminal);
        return terminal.output;
    }
    // The current location as DOS spells it, in capitals with drive letter and backslashes.
    std::string current() { return m_dos->drives().dos_path(m_dos->drives().current_location()); }

    fs::path m_base;
    DosOptions m_options;
    // Held by pointer so that a test can replace it with one that has a fixed clock. The
    // replacement starts again in the root of C:.
    std::unique_ptr<DosInterpreter> m_dos;
    RecordingTerminal terminal;
};

// --- Names -------------------------------------------------------------------------------

// Cyrillic letters are name characters, shown as their code page 866 capitals.
TEST(DosNames, EightThreeNames) {
    // The expected value for names that do not fit eight characters, a dot and three more. Length
    // counts letters and not bytes: "документ" has 8 letters in 16 bytes and fits, "документы" has
    // 9 and does not. A letter that code page 866 lacks, like the one ending "café", also rules a
    // name out, and so do bytes that are not UTF-8.
    const std::optional<std::string> none;
    // clang-format off
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"README.TXT", "README.TXT"}, {"readme.txt", "README.TXT"}, {"COMMAND.COM", "COMMAND.COM"},
        {"A", "A"}, {"ABCDEFGH.ABC", "ABCDEFGH.ABC"}, {"ABCDEFGHI.TXT", none}, {"A.ABCD", none},
        {"a.b.c", none}, {".bashrc", none}, {"my file.txt", none}, {"x+y.txt", none},
        {"name.", none}, {"", none}, {"$~1_(X).{}", "$~1_(X).{}"},
        {"ЖУК.TXT", "\x86\x93\x8A.TXT"}, {"файл.txt", "\x94\x80\x89\x8B.TXT"},
        {"ёлка.Ўж", "\xF0\x8B\x8A\x80.\xF6\x86"}, {"документ.txt", "\x84\x8E\x8A\x93\x8C\x85\x8D\x92.TXT"},
        {"документы.txt", none}, {"café.txt", none}, {"\x86\x93\x8A.TXT", none},
    };
    // clang-format on
    for (const auto& [name, want] : cases) EXPECT_EQ(eight_three_name(name), want) << name;
}

// A name that already has the 8.3 form in capitals keeps it. Another gets two letters of its stem,
// four hexadecimal digits, "~1" and up to three letters of extension: "readme.txt" cannot share
// README.TXT with its neighbour and becomes RE + FB16 + ~1. Blanks and a leading dot are dropped,
// and the extension is taken after the last dot.
TEST(DosNames, ShortNamesGiveEveryEntryADistinctName) {
    // The hexadecimal digits are the 16-bit hash of each host name (FNV-1a over its bytes and
    // the level 1, folded).
    const std::vector<std::string> host = {"readme.txt",
                                           "README.TXT",
                                           "Long file name.text",
                                           "Long file other.text",
                                           ".profile",
                                           "archive.tar.gz",
                                           "ЖУК",
                                           "длинное имя.txt",
                                           "café.txt"};
    // Cyrillic letters in code page 866 capitals: ЖУК, ДЛ.
    const std::vector<std::string> want = {"REFB16~1.TXT",
                                           "README.TXT",
                                           "LO3B1C~1.TEX",
                                           "LO21BA~1.TEX",
                                           "PR319E~1",
                                           "ARE6AE~1.GZ",
                                           "\x86\x93\x8A",
                                           "\x84\x8B"
                                           "5B43~1.TXT",
                                           "CA39F1~1.TXT"};
    // Results stand at the same index as their host names.
    EXPECT_EQ(short_names(host), want);
}

// An alias follows from its long name, whatever else the folder holds and in whatever order
// it reads: a listing's alias still names the same file after others come and go.
TEST(DosNames, AliasesStayWhenOtherNamesComeAndGo) {
    // The same long names turn up alone, together, in another order and beside a true 8.3 name. If
    // aliases were numbered by position, longname_b.txt would change its alias from folder to
    // folder.
    const std::vector<std::vector<std::string>> folders = {
        {"longname_b.txt"},
        {"longname_a.txt", "longname_b.txt"},
        {"longname_c.txt", "LONGNAME.TXT", "longname_b.txt", "longname_a.txt"},
        {"longname_b.txt", "longname_c.txt"},
    };
    std::map<std::string, std::string> alias_of;
    for (const std::vector<std::string>& folder : folders) {
        const std::vector<std::string> names = short_names(folder);
        for (std::size_t i = 0; i < folder.size(); ++i) {
            // Emplace leaves an existing entry alone, so the map holds the first alias seen for a
            // name, and the check compares later folders with that one.
            const auto [it, first] = alias_of.emplace(folder[i], names[i]);
            EXPECT_EQ(it->second, names[i]) << folder[i];
        }
    }
    // The exact value is pinned too: a different hash would pass the loop above and still change
    // the aliases that users know.
    EXPECT_EQ(alias_of["longname_b.txt"], "LO810E~1.TXT");
    EXPECT_EQ(alias_of["LONGNAME.TXT"], "LONGNAME.TXT");
}

// "long name 22.txt" and "long name 113.txt" share their first alias, LOCDE7~1.TXT: both
// take their second instead, so neither takes the one the other had alone.
TEST(DosNames, NamesWhoseAliasesMeetBothLeaveThem) {
    // Each name alone gets the first level, where both hash to CDE7.
    EXPECT_EQ(short_names({"long name 22.txt"}), std::vector<std::string>{"LOCDE7~1.TXT"});
    EXPECT_EQ(short_names({"long name 113.txt"}), std::vector<std::string>{"LOCDE7~1.TXT"});
    // The level goes into the hash, so at level 2 the digits change along with the number after
    // the tilde: CDE7 becomes F272 for one name and CF5A for the other, which parts them.
    EXPECT_EQ(short_names({"long name 113.txt", "long name 22.txt"}),
              (std::vector<std::string>{"LOF272~2.TXT", "LOCF5A~2.TXT"}));
}

// Many long names of one stem all get names of their own, in the alias's form.
TEST(DosNames, ManyAliasesOfOneStem) {
    // The first entry already looks like an alias but is a valid 8.3 name, so it must come through
    // unchanged.
    std::vector<std::string> host = {"LONGFI~3.TXT"};
    // With 2,000 names over 65,536 possible hashes, about 2000 * 1999 / 2 / 65536 = 30 pairs can
    // be expected to meet, so the later levels come into use as well.
    for (int i = 0; i < 2000; ++i) host.push_back("longfile_" + std::to_string(i) + ".txt");
    const std::vector<std::string> names = short_names(host);
    // The size of the set equals the number of host names only if no two short names are the same.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), host.size());
    EXPECT_EQ(names[0], "LONGFI~3.TXT");
    for (std::size_t i = 1; i < names.size(); ++i) {
        // Twelve characters are eight, a dot and three. The tilde at index 6 leaves room for two
        // letters and four digits before it and for a single level digit after it.
        EXPECT_TRUE(names[i].starts_with("LO") && names[i].ends_with(".TXT") &&
                    names[i].size() == 12 && names[i][6] == '~')
            << names[i];
    }
}

TEST(DosNames, AnAliasNeverTakesAnEightThreeName) {
    // Alone, the long name gets its first alias, LO259A~1.TXT. As soon as a file is really called
    // that, the long name moves on to level 2, wherever the two stand in the folder.
    EXPECT_EQ(short_names({"longername.txt"}), std::vector<std::string>{"LO259A~1.TXT"});
    EXPECT_EQ(short_names({"longername.txt", "LO259A~1.TXT"}),
              (std::vector<std::string>{"LO2E53~2.TXT", "LO259A~1.TXT"}));
}

// Stem and extension are matched separately and without regard to case, the extension being what
// follows the last dot: "*.TXT" refuses "notes.txt.bak". A "?" before other characters must take
// one: in "?B.TXT" it takes the B of "B.TXT", and nothing is left for the pattern's own B.
TEST(DosNames, Wildcards) {
    // clang-format off
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {
        {"*.*", "anything", true},      {"*", "a.b.c", true},         {"*.TXT", "notes.txt", true},
        {"*.TXT", "notes.txt.bak", false}, {"N?TES.*", "notes.doc", true}, {"readme.*", "README", true},
        {"readme.*", "readme.md", true}, {"r*", "README", true},       {"?", "ab", false},
        {"a*b*c", "aXXbYYc", true},     {"*.c", "main.cpp", false},   {"*.c", "main.", false},
        // "*." names no extension; a "?" that ends a part may match nothing.
        {"*.", "README", true},         {"*.", "README.TXT", false},  {"A?.TXT", "A.TXT", true},
        {"A?.TXT", "AB.TXT", true},     {"A?.TXT", "ABC.TXT", false}, {"A?.TXT", ".TXT", false},
        {"?B.TXT", "B.TXT", false},     {"*.T?", "x.T", true},        {"*.T?", "x.TXT", false},
        {"????????.???", "README.TXT", true}, {"????????.???", "A", true},
        {"????????.???", "LONGNAME.TX", true}, {"??.*", "abc.d", false}, {"a.", "a", false},
        // A "*" fills the rest of its part with "?": what follows it counts for nothing, and
        // "?*" also matches an empty part.
        {"a*b*c", "aXXbYY", true},      {"a*b", "a", true},           {"*x.TXT", "notes.txt", true},
        {"*.?*", "X", true},            {"*.?*", "_", true},          {"*.?", "README", true},
        {"?*.*", "X", true},            {"*.?*", "x.c", true},        {"?*.?", "x.ab", false},
    };
    // clang-format on
    for (const auto& [pattern, name, want] : cases)
        EXPECT_EQ(wildcard_match(pattern, name), want) << pattern << " " << name;
}

TEST(DosNames, PatternsThatMatchEveryName) {
    // clang-format off
    const std::pair<std::string_view, bool> cases[] = {
        {"*.*", true},  {"*", true},     {"????????.???", true}, {"*.???", true}, {"?*.*", true},
        {"???????.???", false}, {"????????.??", false}, {"*.", false}, {"*.TXT", false}, {"a*.*", false},
    };
    // clang-format on
    for (const auto& [pattern, everything] : cases)
        EXPECT_EQ(matches_everything(pattern), everything) << pattern;
}

// The name before the first dot or colon decides, whatever extension follows: "Nul.txt" is the
// null device, while "x.nul" is an ordinary file. The other devices are told apart from NUL so
// that callers can treat them differently.
TEST(DosNames, DeviceNames) {
    // clang-format off
    const std::pair<std::string_view, Device> cases[] = {
        {"NUL", Device::nul},  {"nul", Device::nul},    {"Nul.txt", Device::nul}, {"NUL:", Device::nul},
        {"CON", Device::other}, {"prn", Device::other}, {"COM4", Device::other},  {"lpt1.doc", Device::other},
        {"aux", Device::other}, {"NULL", Device::none}, {"COM5", Device::none},   {"console", Device::none},
        {"x.nul", Device::none},
    };
    // clang-format on
    for (const auto& [name, device] : cases) EXPECT_EQ(device_named(name), device) << name;
}

TEST(DosNames, RenamePatterns) {
    // Pattern and old name are read side by side. For "?X*.*" on "abc.d" the "?" keeps a, the X
    // replaces b, and "*" keeps c and then d, giving "aXc.d". A pattern without an extension drops
    // the old one, so "*" turns "a.txt" into "a".
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"*.BAK", "notes.txt", "notes.BAK"}, {"*.*", "a.txt", "a.txt"}, {"?X*.*", "abc.d", "aXc.d"},
        {"new.txt", "old.txt", "new.txt"},   {"*", "a.txt", "a"},
    };
    for (const auto& [pattern, name, want] : cases)
        EXPECT_EQ(apply_name_pattern(pattern, name), want) << pattern << " " << name;
}

TEST(HostText, Utf8BecomesCp866AndOtherBytesStay) {
    EXPECT_EQ(host_text_to_cp866("Жук ok\n"), "\x86\xE3\xAA ok\n");
    // 0xFF cannot start a UTF-8 character, and 0xC3 needs a continuation byte, which "(" is not.
    // Such bytes pass through as they are, so text that is already in another encoding is not
    // lost.
    EXPECT_EQ(host_text_to_cp866("\xFF\xC3("), "\xFF\xC3(");
    // Output of a host program arrives in pieces that may cut a character in two. The decoder
    // keeps the unfinished bytes from one feed to the next, so the first half gives nothing and
    // the second gives the whole letter.
    HostTextDecoder decoder;
    const std::string zhe = "Ж";  // two bytes, split over two reads
    EXPECT_EQ(decoder.feed(zhe.substr(0, 1)), "");
    EXPECT_EQ(decoder.feed(zhe.substr(1) + "!"), "\x86!");
}

// Switches are taken out wherever they stand, even directly behind a closing quote, and are stored
// in capitals without the slash. Words keep their order and spelling, and quotes hold blanks
// together without becoming part of the word.
TEST(Arguments, WordsSwitchesAndQuotes) {
    const Arguments a = parse_arguments("/w *.txt \"long name.txt\"/P  b:");
    EXPECT_EQ(a.words, (std::vector<std::string>{"*.txt", "long name.txt", "b:"}));
    EXPECT_EQ(a.switches, (std::vector<std::string>{"W", "P"}));
}

// --- Drives and directories --------------------------------------------------------------

TEST_F(DosTest, CdMovesInsideTheDriveAndDotsStopAtItsRoot) {
    // clang-format off
    const std::pair<std::string_view, std::string_view> steps[] = {
        {"cd games", "C:\\GAMES"},   {"cd OLD", "C:\\GAMES\\OLD"}, {"cd ..", "C:\\GAMES"},
        {"cd\\", "C:\\"},            {"cd ..\\..\\..", "C:\\"},    {"cd games\\old", "C:\\GAMES\\OLD"},
        {"cd..", "C:\\GAMES"},       {"cd \\games\\..\\..\\..\\games", "C:\\GAMES"},
        {"chdir \\", "C:\\"},
    };
    // clang-format on
    for (const auto& [command, want] : steps) {
        // The steps build on one another: each starts in the directory where the one before it
        // ended, so their order matters.
        run({command});
        EXPECT_EQ(current(), want) << command;
    }
    run({"cd games\\old"});
    // The DOS path is in capitals while the host folders are in small letters. Comparing the
    // folders by identity shows that the path leads to the existing ones.
    EXPECT_TRUE(fs::equivalent(m_dos->drives().host_path(m_dos->drives().current_location()),
                               drive_c() / "games" / "old"));
}

TEST_F(DosTest, BadDirectoriesAndDrivesChangeNothing) {
    run({"cd games"});
    // The folder "secret" is a neighbour of the drive's root on the host. As ".." stops at the
    // root, "cd ..\..\secret" looks for C:\SECRET, which does not exist.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"cd nowhere", "Invalid directory\n"},        {"cd d:\\", "Invalid drive specification\n"},
        {"d:", "Invalid drive specification\n"},      {"z:", "Invalid drive specification\n"},
        {"cd ..\\..\\secret", "Invalid directory\n"}, {"cd *", "Invalid directory\n"},
    };
    for (const auto& [command, message] : cases) {
        EXPECT_EQ(run({command}), message) << command;
        EXPECT_EQ(current(), "C:\\GAMES") << command;
    }
}

TEST_F(DosTest, EachDriveKeepsItsCurrentDirectory) {
    fs::create_directories(drive_a() / "Docs");
    // The first command moves inside C:, the others act on A:. A CD without an argument prints the
    // current directory, here in capitals although the host folder is called "Docs".
    EXPECT_EQ(run({"cd games", "a:", "cd docs", "cd"}), "A:\\DOCS\n");
    // CD with a bare drive letter reports that drive's directory and leaves the current drive
    // alone.
    EXPECT_EQ(run({"cd c:"}), "C:\\GAMES\n");
    EXPECT_EQ(run({"c:", "cd"}), "C:\\GAMES\n");
    // From C:, "cd a:\" moves A: back to its root without going there, so the last CD still prints
    // C:\GAMES.
    EXPECT_EQ(run({"cd a:\\", "cd a:", "cd"}), "A:\\\nC:\\GAMES\n");
}

TEST_F(DosTest, LinksLeadingOutOfTheDriveAreNotThere) {
    // Three links lead out of the drive: to a folder, to a file, and to the folder above the
    // drive's root. The fourth, "inner", points to a folder of the same drive and has to go on
    // working.
    fs::create_directory_symlink(secret(), drive_a() / "out");
    fs::create_symlink(secret() / "keep.txt", drive_a() / "link.txt");
    fs::create_directory_symlink(drive_a() / "..", drive_a() / "up");
    fs::create_directories(drive_a() / "real");
    fs::create_directory_symlink(drive_a() / "real", drive_a() / "inner");
    run({"a:"});
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"cd out", "Invalid directory\n"},
        {"cd up", "Invalid directory\n"},
        {"type link.txt", "File not found - link.txt\n"},
        {"type out\\keep.txt", "File not found - out\\keep.txt\n"},
    };
    for (const auto& [command, message] : cases) EXPECT_EQ(run({command}), message) << command;
    // The outside links are also left out of the listing, so a user does not see names that cannot
    // be used.
    const std::string listing = run({"dir/w"});
    EXPECT_EQ(listing.find("OUT"), std::string::npos);
    EXPECT_EQ(listing.find("LINK"), std::string::npos);
    EXPECT_NE(listing.find("[INNER]"), std::string::npos);
    // An answer is ready in case DEL asks. If the link were counted as a file, it would be
    // confirmed and deleted, and the checks below would notice.
    terminal.lines = {"y"};
    run({"del *.*", "copy c:\\*.* a:", "cd inner"});
    EXPECT_EQ(current(), "A:\\INNER");
    EXPECT_EQ(read_file(secret() / "keep.txt"), "secret");
    // Neither the file behind the link nor the link itself was touched.
    EXPECT_TRUE(fs::is_symlink(drive_a() / "link.txt"));
}

TEST_F(DosTest, NamesMatchWithoutRegardToCase) {
    write_file(drive_c() / "Notes.Txt", "hello");
    EXPECT_EQ(run({"type NOTES.TXT"}), "hello");
    EXPECT_EQ(run({"type notes.txt"}), "hello");
    write_file(drive_c() / "A long name.text", "long");
    // The alias takes the first two letters with the blank left out, "AL", and cuts the extension
    // "text" to three letters. It opens the same file as the quoted long name.
    EXPECT_EQ(run({"type AL2E4F~1.TEX"}), "long");
    EXPECT_EQ(run({"type \"a long name.text\""}), "long");
}

// The host marks a removed file's path with " (deleted)"; a name that ends so is a name.
TEST_F(DosTest, NamesEndingInTheHostsRemovalMarkAreNames) {
    // Linux reports the path of an open file that has been removed with this suffix. Looking at
    // the suffix alone would take this existing file for a removed one.
    write_file(drive_c() / "old (deleted)", "kept");
    fs::create_directories(drive_c() / "dir (deleted)");
    const std::pair<std::string_view, std::string_view> steps[] = {
        {"type \"old (deleted)\"", "kept"},
        {"copy \"old (deleted)\" a:", "        1 file(s) copied\n"},
        {"ren \"old (deleted)\" \"new (deleted)\"", ""},
        {"echo x > \"out (deleted)\"", ""},
        {"del \"new (deleted)\"", ""},
        {"cd \"dir (deleted)\"", ""},
        {"md \"made (deleted)\"", ""},
    };
    // The order counts: the copy needs the file under its old name, RENAME gives it the one DEL
    // removes, and the folder for MD is entered before the new folder is made in it.
    for (const auto& [command, output] : steps) EXPECT_EQ(run({command}), output) << command;
    EXPECT_EQ(read_file(drive_a() / "old (deleted)"), "kept");
    // ECHO writes the blank that stands before the ">" too, and the line ends in carriage return
    // and line feed.
    EXPECT_EQ(read_file(drive_c() / "out (deleted)"), "x \r\n");
    EXPECT_FALSE(fs::exists(drive_c() / "new (deleted)"));
    EXPECT_TRUE(fs::is_directory(drive_c() / "dir (deleted)" / "made (deleted)"));
    EXPECT_TRUE(fs::equivalent(m_dos->drives().host_path(m_dos->drives().current_location()),
                               drive_c() / "dir (deleted)"));
}

// A folder removed while it is open lies nowhere, also where a folder of the name it would
// show then is there.
TEST_F(DosTest, ARemovedFolderLiesInNoDrive) {
    fs::create_directories(drive_c() / "gone");
    // Canonical, so that a link in the path of the temporary folder does not make the two paths
    // differ.
    const fs::path root = fs::canonical(drive_c());
    std::optional<OpenFolder> folder = OpenFolder::open(drive_c() / "gone", root);
    ASSERT_TRUE(folder);
    // The descriptor stays open through the rest of the test, and it is what gets checked, not the
    // path it was opened by.
    EXPECT_TRUE(descriptor_inside(folder->fd(), root));
    fs::remove(drive_c() / "gone");
    EXPECT_FALSE(descriptor_inside(folder->fd(), root));
    // The removed folder's reported path, "gone (deleted)", now names a real folder inside the
    // drive. The open descriptor is still a different folder, so finding the path in place is not
    // enough; the identity has to agree.
    fs::create_directories(drive_c() / "gone (deleted)");
    EXPECT_FALSE(descriptor_inside(folder->fd(), root));
}

// DOS drops the dots and blanks that end a name: "X." is "X".
TEST_F(DosTest, TrailingDotsAndBlanksAreDropped) {
    write_file(drive_c() / "data.txt", "data");
    // The commands depend on those before them: x is made, read, renamed to y and finally deleted,
    // and "cd .." leaves the new folder again before "games" is used.
    const std::pair<std::string_view, std::string_view> steps[] = {
        {"copy data.txt x.", "        1 file(s) copied\n"},
        {"type x.", "data"},
        {"type \"x \"", "data"},
        {"ren x. y..", ""},
        {"md new.", ""},
        {"cd new.", ""},
        {"cd ..", ""},
        {"echo z > games.\\z.", ""},
        {"del y.", ""},
    };
    for (const auto& [command, output] : steps) EXPECT_EQ(run({command}), output) << command;
    EXPECT_FALSE(fs::exists(drive_c() / "y"));
    EXPECT_TRUE(fs::is_directory(drive_c() / "new"));
    // The dots are dropped from the folder in the middle of the path as well as from the file's
    // name.
    EXPECT_EQ(read_file(drive_c() / "games" / "z"), "z \r\n");
    // The complete list of names shows that no command left a host entry with a trailing dot or
    // blank. It is sorted because a directory iterator gives no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(drive_c()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "games", "new", "old", "z"}));
}

// --- DIR ---------------------------------------------------------------------------------

TEST_F(DosTest, DirShowsTheDosLook) {
    // The sizes are chosen for the totals: 1234 needs a thousands separator, and with the 2 bytes
    // of the second file the sum is 1,236.
    write_file(drive_c() / "games" / "readme.txt", std::string(1234, 'x'));
    write_file(drive_c() / "games" / "a rather long name.txt", "12");
    // A name that starts with a dot is neither listed nor counted, as the number of lines and the
    // totals below show.
    write_file(drive_c() / "games" / ".hidden", "no");
    const std::vector<std::string> lines = lines_of(run({"cd games", "dir"}));
    // Four lines of heading, the entries ".", ".." and OLD, two files and two lines of totals make
    // eleven.
    ASSERT_EQ(lines.size(), 11u) << terminal.output;
    EXPECT_EQ(lines[0], " Volume in drive C has no label");
    // Just the beginning is compared, since the test does not fix the serial number.
    EXPECT_EQ(lines[1].substr(0, 25), " Volume Serial Number is ");
    EXPECT_EQ(lines[2], " Directory of C:\\GAMES");
    EXPECT_EQ(lines[3], "");
    // Columns 0 to 26 hold name, extension and size or <DIR>. Date and time follow up to column 43
    // and are left unchecked because they depend on when the test runs.
    EXPECT_EQ(lines[4].substr(0, 27), ".            <DIR>         ");
    EXPECT_EQ(lines[5].substr(0, 27), "..           <DIR>         ");
    EXPECT_EQ(lines[6].substr(0, 27), "OLD          <DIR>         ");
    EXPECT_EQ(lines[7].substr(0, 27), "ARA20C~1 TXT             2 ");
    // The long name starts at column 43, and only for a file whose short name is an alias.
    EXPECT_EQ(lines[7].substr(43), " a rather long name.txt");
    EXPECT_EQ(lines[8].substr(0, 27), "README   TXT         1,234 ");
    // No long name follows here, as README.TXT differs from the host's name in its letter case
    // alone.
    EXPECT_EQ(lines[8].size(), 43u);
    // The count takes in ".", "..", the folder and both files, while the bytes come from the
    // files.
    EXPECT_EQ(lines[9], "        5 file(s)          1,236 bytes");
    EXPECT_EQ(lines[10].substr(lines[10].size() - 11), " bytes free");
    // The last line is longer by " free", which is five characters, so the two numbers end in the
    // same column.
    EXPECT_EQ(lines[10].size(), lines[9].size() + 5);
}

// Short names of Cyrillic names are in code page 866 capitals, as a Russian DOS shows them;
// the long name of an alias stands beside it.
TEST_F(DosTest, CyrillicNamesShowTheirLetters) {
    write_file(drive_c() / "файл.txt", "1");
    write_file(drive_c() / "длинное имя.txt", "22");
    const std::vector<std::string> lines = lines_of(run({"dir"}));
    // The root folder lists no "." and "..", so GAMES is at index 4 and the files start at 5. The
    // line count is checked first because the lines below are read by index.
    ASSERT_GE(lines.size(), 7u) << terminal.output;
    EXPECT_EQ(lines[5].substr(0, 27),
              "\x84\x8B"
              "5B43~1 TXT             2 ");
    // The short name is in capitals, whereas the long name keeps its small letters and is just
    // converted to code page 866.
    EXPECT_EQ(lines[5].substr(43), " \xA4\xAB\xA8\xAD\xAD\xAE\xA5 \xA8\xAC\xEF.txt");
    EXPECT_EQ(lines[6].substr(0, 27), "\x94\x80\x89\x8B     TXT             1 ");
    EXPECT_EQ(lines[6].size(), 43u);
}

TEST_F(DosTest, ControlCodesInHostNamesAreShownAsQuestionMarks) {
    // A line feed shown as it is would break the entry into two lines, and a form feed could act
    // on the screen. Neither character can be part of an 8.3 name, so the file also gets an alias.
    write_file(drive_c() / "two\nlines\x0c.txt", "1");
    const std::vector<std::string> lines = lines_of(run({"dir", "copy *.* a:"}));
    ASSERT_GE(lines.size(), 10u) << terminal.output;
    EXPECT_EQ(lines[5].substr(0, 27), "TWE98D~1 TXT             1 ");
    EXPECT_EQ(lines[5].substr(43), " two?lines?.txt");
    // Entries 0 to 7 belong to DIR, so this is COPY's own line for the file. It needs the same
    // replacement, as it shows the long name here.
    EXPECT_EQ(lines[8], "two?lines?.txt");
    EXPECT_EQ(terminal.clears, 0);
}

TEST_F(DosTest, DirWideListsFiveColumnsWithBrackets) {
    for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt", "five.txt", "six.txt"})
        write_file(drive_c() / name, "1");
    const std::vector<std::string> lines = lines_of(run({"dir /w"}));
    ASSERT_EQ(lines.size(), 8u) << terminal.output;
    EXPECT_EQ(lines[2], " Directory of C:\\");
    // The columns are 16 characters wide and five fit on a line; the last one is not padded. The
    // folder comes first in brackets, and then the files by name.
    EXPECT_EQ(lines[4], "[GAMES]         FIVE.TXT        FOUR.TXT        ONE.TXT         SIX.TXT");
    EXPECT_EQ(lines[5], "THREE.TXT       TWO.TXT");
    EXPECT_EQ(lines[6], "        7 file(s)              6 bytes");
    // The spellings agree on everything but the free space, which others' writes change.
    const auto without_free_line = [](const std::string& output) {
        // The last line is the one with the free space.
        std::vector<std::string> kept = lines_of(output);
        kept.pop_back();
        return kept;
    };
    // Computed before the next run, because run empties the output.
    const auto wide = without_free_line(terminal.output);
    EXPECT_EQ(without_free_line(run({"dir/w"})), wide);
    EXPECT_EQ(without_free_line(run({"DIR/W"})), wide);
}

TEST_F(DosTest, DirOfAPatternADriveAndNothing) {
    write_file(drive_a() / "x.txt", "1");
    write_file(drive_a() / "y.doc", "1");
    std::vector<std::string> lines = lines_of(run({"dir/w a:*.txt"}));
    ASSERT_GE(lines.size(), 5u);
    // The heading names the folder that is searched, without the pattern.
    EXPECT_EQ(lines[2], " Directory of A:\\");
    EXPECT_EQ(lines[4], "X.TXT");
    lines = lines_of(run({"dir *.zip"}));
    // A pattern that finds nothing still gets the heading, with this message in place of the
    // totals.
    EXPECT_EQ(lines.back(), "File not found");
    // An unmapped drive or an unknown switch is reported before a heading is written, so the
    // message is the whole output.
    EXPECT_EQ(run({"dir e:"}), "Invalid drive specification\n");
    EXPECT_EQ(run({"dir /x"}), "Invalid switch - /X\n");
}

// --- DEL, COPY, TYPE, REN, MD, RD --------------------------------------------------------

TEST_F(DosTest, DelAllAsksAndDeletesOnlyPlainFilesAfterYes) {
    write_file(drive_c() / "games" / "a.txt", "1");
    write_file(drive_c() / "games" / "b.dat", "2");
    run({"cd games"});
    // Anything but yes leaves the files in place. The recorded answer appears in the expected text
    // because the terminal echoes it.
    terminal.lines = {"n"};
    EXPECT_EQ(run({"del *.*"}), "All files in directory will be deleted!\nAre you sure (Y/N)?n\n");
    EXPECT_TRUE(fs::exists(drive_c() / "games" / "a.txt"));
    // An answer that is neither yes nor no repeats the question but not the warning above it.
    terminal.lines = {"maybe", "Y"};
    EXPECT_EQ(run({"del *.*"}),
              "All files in directory will be deleted!\nAre you sure (Y/N)?maybe\n"
              "Are you sure (Y/N)?Y\n");
    EXPECT_FALSE(fs::exists(drive_c() / "games" / "a.txt"));
    EXPECT_FALSE(fs::exists(drive_c() / "games" / "b.dat"));
    EXPECT_TRUE(fs::is_directory(drive_c() / "games" / "old"));
    // With just a folder left there is nothing to delete, so DEL does not ask. The list of answers
    // is empty by now, and a question would throw.
    EXPECT_EQ(run({"del *.*"}), "File not found\n");
}

TEST_F(DosTest, DelOfAPatternThatMatchesEveryNameAsks) {
    for (const char* pattern : {"????????.???", "*.???", "*"}) {
        write_file(drive_c() / "a.txt", "1");
        write_file(drive_c() / "b", "1");
        // The same files are first refused and then confirmed, so it is the answer that decides.
        terminal.lines = {"n"};
        EXPECT_EQ(run({std::string("del ") + pattern}),
                  "All files in directory will be deleted!\nAre you sure (Y/N)?n\n")
            << pattern;
        EXPECT_TRUE(fs::exists(drive_c() / "a.txt")) << pattern;
        terminal.lines = {"y"};
        run({std::string("del ") + pattern});
        EXPECT_FALSE(fs::exists(drive_c() / "a.txt")) << pattern;
        EXPECT_FALSE(fs::exists(drive_c() / "b")) << pattern;
    }
}

TEST_F(DosTest, WildcardsSelectAsDosSelects) {
    // The names cover stems of one, two, three and more letters, with and without an extension.
    // The folder GAMES has no extension either, so "*." and "*.?" list it too.
    for (const char* name : {"a.txt", "ab.txt", "abc.txt", "readme", "makefile", "x.c"})
        write_file(drive_c() / name, "1");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"dir/w *.", "[GAMES]         MAKEFILE        README\n"},
        {"dir/w a?.txt", "A.TXT           AB.TXT\n"},
        {"dir/w ??.*", "A.TXT           AB.TXT          X.C\n"},
        {"dir/w *.?", "[GAMES]         MAKEFILE        README          X.C\n"},
        // DIR takes a name without an extension with any extension.
        {"dir/w a", "A.TXT\n"},
        {"dir/w x", "X.C\n"},
        {"dir/w readme", "README\n"},
    };
    for (const auto& [command, listing] : cases) {
        const std::vector<std::string> lines = lines_of(run({command}));
        ASSERT_GE(lines.size(), 5u) << command << "\n" << terminal.output;
        // Index 4 is the first line below the heading. The expected entries fit on that one line,
        // five at most.
        EXPECT_EQ(lines[4] + "\n", listing) << command;
    }
}

// DOS's read-only attribute is the missing write permission: DEL spares such a file, also
// for root, and deletes the others.
TEST_F(DosTest, DelSparesReadOnlyFiles) {
    // The protected name lies between the other two in the alphabet. Both of them disappear later,
    // so a refusal in the middle does not end the command.
    for (const char* name : {"a.txt", "ro.txt", "z.txt"}) write_file(drive_c() / name, "1");
    // The file keeps its read permission and loses write permission. On the host, removing a file
    // needs write permission on its folder and not on the file, so DEL has to look at the file's
    // own mode.
    fs::permissions(drive_c() / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(run({"del ro.txt"}), "Access denied - RO.TXT\n");
    EXPECT_TRUE(fs::exists(drive_c() / "ro.txt"));
    terminal.lines = {"y"};
    // Confirming the question for the whole folder does not override the attribute.
    EXPECT_EQ(
        run({"del *.*"}),
        "All files in directory will be deleted!\nAre you sure (Y/N)?y\nAccess denied - RO.TXT\n");
    EXPECT_EQ(read_file(drive_c() / "ro.txt"), "1");
    EXPECT_FALSE(fs::exists(drive_c() / "a.txt"));
    EXPECT_FALSE(fs::exists(drive_c() / "z.txt"));
}

TEST_F(DosTest, NulIsTheNullDevice) {
    write_file(drive_c() / "data.txt", "data");
    // NUL is recognised in a folder's path and with an extension too. Copying to it counts as a
    // success, reading from it gives nothing, and it cannot be made or entered as a folder.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"copy data.txt nul", "        1 file(s) copied\n"},
        {"copy data.txt games\\NUL.TXT", "        1 file(s) copied\n"},
        {"copy *.* nul", "DATA.TXT\n        1 file(s) copied\n"},
        {"type nul", ""},
        {"type NUL:", ""},
        {"echo lost > nul", ""},
        {"md nul", "Unable to create directory\n"},
        {"cd nul", "Invalid directory\n"},
    };
    for (const auto& [command, output] : cases) EXPECT_EQ(run({command}), output) << command;
    // The recursive list proves that no command left a host file called "nul" and that the source
    // is still there.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(drive_c()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "games", "old"}));
}

TEST_F(DosTest, RedirectionWritesTheOutputToAFileOfTheDrive) {
    write_file(drive_c() / "data.txt", "line\r\nnext\n");
    struct Case {
        std::string_view command;
        fs::path file;
        std::string content;
    };
    // The cases run in this order on the same files: ">>" appends to what the case before it
    // wrote, and "OUT.txt" later replaces the content of the existing "out.txt". A line feed is
    // written as carriage return and line feed, but an existing pair is not doubled, as the copy
    // of data.txt shows. A ">" inside quotes is plain text.
    const Case cases[] = {
        {"echo hello > out.txt", drive_c() / "out.txt", "hello \r\n"},
        {"echo more>>out.txt", drive_c() / "out.txt", "hello \r\nmore\r\n"},
        {"ver >out.txt", drive_c() / "out.txt", "\r\nMS-DOS Version 6.22\r\n\r\n"},
        {"type data.txt > games\\copy.txt", drive_c() / "games" / "copy.txt", "line\r\nnext\r\n"},
        {"echo \"a > b\" > \"two words.txt\"", drive_c() / "two words.txt", "\"a > b\" \r\n"},
        {"echo to a >a:/OUT.TXT", drive_a() / "OUT.TXT", "to a \r\n"},
        {"echo case > OUT.txt", drive_c() / "out.txt", "case \r\n"},  // the file that is there
        // The name of a built-in ends where a redirection starts.
        {"ver>v.txt", drive_c() / "v.txt", "\r\nMS-DOS Version 6.22\r\n\r\n"},
        {"cd>>v.txt", drive_c() / "v.txt", "\r\nMS-DOS Version 6.22\r\n\r\nC:\\\r\n"},
    };
    for (const Case& c : cases) {
        // Redirected output must not appear on the screen as well.
        EXPECT_EQ(run({c.command}), "") << c.command;
        EXPECT_EQ(read_file(c.file), c.content) << c.command;
    }
    // The comma expression runs DIR first for its effect and then yields the path, so the file
    // exists by the time it is read.
    const std::string listing =
        read_file((run({"dir > games\\list.txt"}), drive_c() / "games" / "list.txt"));
    EXPECT_NE(listing.find(" Directory of C:\\\r\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("OUT      TXT"), std::string::npos) << listing;
    // CON sends the text back to the screen, where the line ends in a plain line feed.
    EXPECT_EQ(run({"echo shown > con"}), "shown \n");
    // The three targets fail for different reasons and get different messages: a folder that is
    // not there, a name that belongs to a folder, and a drive that is not mapped.
    EXPECT_EQ(run({"echo x > nowhere\\x.txt"}), "Path not found\n");
    EXPECT_EQ(run({"echo x > games"}), "File creation error\n");
    EXPECT_EQ(run({"echo x > e:x.txt"}), "Invalid drive specification\n");
}

TEST_F(DosTest, CopyOntoItselfUnderAnotherCase) {
    // On the host these are two files, but to DOS they have one name. Copying one onto the other
    // is therefore refused, even with a spelling such as "Notes.Txt" that matches neither exactly.
    write_file(drive_c() / "notes.txt", "lower");
    write_file(drive_c() / "NOTES.TXT", "UPPER");
    for (const char* command :
         {"copy notes.txt NOTES.TXT", "copy NOTES.TXT notes.txt", "copy notes.txt c:\\Notes.Txt"}) {
        EXPECT_EQ(run({command}), "File cannot be copied onto itself\n        0 file(s) copied\n")
            << command;
        // Both contents are read after each command, so damage to either file shows which command
        // did it.
        EXPECT_EQ(read_file(drive_c() / "notes.txt"), "lower") << command;
        EXPECT_EQ(read_file(drive_c() / "NOTES.TXT"), "UPPER") << command;
    }
}

TEST_F(DosTest, DelOfANameOrPatternDoesNotAsk) {
    write_file(drive_c() / "a.txt", "1");
    write_file(drive_c() / "b.txt", "1");
    write_file(drive_c() / "c.doc", "1");
    // A single name or a pattern that leaves some names out is deleted without a question and
    // without a message.
    EXPECT_EQ(run({"del A.TXT"}), "");
    EXPECT_EQ(run({"erase *.txt"}), "");
    EXPECT_FALSE(fs::exists(drive_c() / "b.txt"));
    EXPECT_TRUE(fs::exists(drive_c() / "c.doc"));
    EXPECT_EQ(run({"del games"}), "File not found\n");  // holds only a folder
    EXPECT_EQ(run({"del c"}), "File not found\n");      // only DIR adds ".*"
    EXPECT_EQ(run({"del"}), "Required parameter missing\n");
}

TEST_F(DosTest, CopyAllReportsEachNameAndTheCount) {
    write_file(drive_a() / "one.txt", "first");
    write_file(drive_a() / "Two.dat", "second");
    fs::create_directories(drive_a() / "sub");
    // C: is left standing in GAMES before the change to A:, so the target "c:" means C:\GAMES and
    // not the root.
    run({"cd games", "a:"});
    // The lines show DOS names in capitals, but the new host files keep the spelling of their
    // sources. The folder "sub" is neither copied nor counted.
    EXPECT_EQ(run({"copy *.* c:"}), "ONE.TXT\nTWO.DAT\n        2 file(s) copied\n");
    EXPECT_EQ(read_file(drive_c() / "games" / "one.txt"), "first");
    EXPECT_EQ(read_file(drive_c() / "games" / "Two.dat"), "second");
    EXPECT_FALSE(fs::exists(drive_c() / "games" / "sub"));
    EXPECT_EQ(current(), "A:\\");
}

TEST_F(DosTest, CopyNeverTruncatesItsSource) {
    write_file(drive_c() / "data.txt", "precious");
    // A hard link is the same file under a second name in another folder, so comparing paths would
    // not recognise it. Opening that target for writing would empty the source before it was read.
    fs::create_hard_link(drive_c() / "data.txt", drive_c() / "games" / "twin.txt");
    // The ways to name the source as its own target: no target at all, another letter case, the
    // same folder by its drive, and the hard link.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"copy data.txt", "File cannot be copied onto itself\n        0 file(s) copied\n"},
        {"copy data.txt DATA.TXT", "File cannot be copied onto itself\n        0 file(s) copied\n"},
        {"copy *.* c:", "DATA.TXT\nFile cannot be copied onto itself\n        0 file(s) copied\n"},
        {"copy data.txt games\\twin.txt",
         "File cannot be copied onto itself\n        0 file(s) copied\n"},
    };
    for (const auto& [command, message] : cases) {
        EXPECT_EQ(run({command}), message) << command;
        EXPECT_EQ(read_file(drive_c() / "data.txt"), "precious") << command;
    }
}

TEST_F(DosTest, CopyKeepsNamesThatDifferOnlyInCaseApart) {
    write_file(drive_c() / "notes.txt", "lower");
    write_file(drive_c() / "NOTES.TXT", "UPPER");
    // After the first file has been copied, its new copy on A: also matches the second name if
    // case is ignored. COPY must not take it for the target, or the second file would overwrite
    // the first.
    EXPECT_NE(run({"copy *.* a:"}).find("2 file(s) copied"), std::string::npos) << terminal.output;
    EXPECT_EQ(read_file(drive_a() / "notes.txt"), "lower");
    EXPECT_EQ(read_file(drive_a() / "NOTES.TXT"), "UPPER");
    // A file that was there before is still overwritten whatever its letter case.
    write_file(drive_c() / "data.txt", "new");
    write_file(drive_a() / "DATA.TXT", "old");
    run({"copy data.txt a:"});
    // The content goes into the file that was already there, which keeps its own spelling, and no
    // second file appears beside it.
    EXPECT_EQ(read_file(drive_a() / "DATA.TXT"), "new");
    EXPECT_FALSE(fs::exists(drive_a() / "data.txt"));
}

TEST_F(DosTest, CopyOntoAReadOnlyFileIsAccessDenied) {
    write_file(drive_c() / "data.txt", "new");
    write_file(drive_a() / "ro.txt", "old");
    fs::permissions(drive_a() / "ro.txt", fs::perms::owner_read);
    // The message names the source, although it is the target that refuses the write.
    EXPECT_EQ(run({"copy data.txt a:ro.txt"}),
              "Access denied - DATA.TXT\n        0 file(s) copied\n");
    EXPECT_EQ(read_file(drive_a() / "ro.txt"), "old");
}

TEST_F(DosTest, CopyOneFileToANameAFolderOrADrive) {
    write_file(drive_c() / "src.txt", "content");
    write_file(drive_c() / "games" / "OLD.TXT", "old");
    // A target name is first looked up without regard to case, so "old.txt" finds OLD.TXT.
    EXPECT_EQ(run({"copy src.txt games\\old.txt"}), "        1 file(s) copied\n");
    EXPECT_EQ(read_file(drive_c() / "games" / "OLD.TXT"),
              "content");  // the existing file, not a twin
    EXPECT_FALSE(fs::exists(drive_c() / "games" / "old.txt"));
    // Here the target is a folder, so the file goes into it under its own name.
    EXPECT_EQ(run({"copy src.txt games\\old"}), "        1 file(s) copied\n");
    EXPECT_EQ(read_file(drive_c() / "games" / "old" / "src.txt"), "content");
    EXPECT_EQ(run({"copy src.txt a:"}), "        1 file(s) copied\n");
    EXPECT_EQ(read_file(drive_a() / "src.txt"), "content");
    // The message repeats the name as it was typed, and the count follows even when nothing was
    // copied.
    EXPECT_EQ(run({"copy nothing.txt a:"}),
              "File not found - nothing.txt\n        0 file(s) copied\n");
    EXPECT_EQ(run({"copy src.txt f:"}), "Invalid drive specification\n        0 file(s) copied\n");
}

// COPY A+B C and COPY *.TXT ONE.TXT join the sources into one file, listing each; as MS-DOS
// joins files as text, each source counts up to its first Ctrl-Z and the new file ends in
// one. COPY NUL X makes an empty file. The joined file takes the clock's time.
TEST_F(DosTest, CopyJoinsFiles) {
    constexpr std::time_t kClock = 770000000;
    DosOptions options = m_options;
    options.clock = [] { return kClock; };
    // The interpreter is replaced by one with a fixed clock, so the time of the joined files can
    // be compared exactly.
    m_dos = std::make_unique<DosInterpreter>(options);
    write_file(drive_c() / "a.txt", "first\r\n");
    // The literal is split because the "a" and "f" of "after" are hexadecimal digits and would
    // otherwise be read as part of the \x1A escape.
    write_file(drive_c() / "b.txt",
               "second\x1A"
               "after");
    write_file(drive_c() / "c.doc", "third");
    write_file(drive_c() / "log.txt", "log\r\n");
    struct Case {
        std::string_view command;
        std::string output;
        fs::path file;
        std::string content;
    };
    const std::string copied = "        1 file(s) copied\n";
    // The cases run in order and use each other's files: "*.txt" also finds ab.txt from the first
    // one, so all.dat holds "first", then "first" and "second", then "second", then "log". If the
    // target is the first source, the others are appended to it. If it is a later source, its
    // content is gone before its turn comes, which COPY reports. Without a target the first source
    // is used.
    const Case cases[] = {
        {"copy a.txt+b.txt ab.txt", "A.TXT\nB.TXT\n" + copied, drive_c() / "ab.txt",
         "first\r\nsecond\x1A"},
        {"copy a.txt + c.doc games\\x.txt", "A.TXT\nC.DOC\n" + copied,
         drive_c() / "games" / "x.txt", "first\r\nthird\x1A"},
        {"copy *.txt a:all.dat", "A.TXT\nAB.TXT\nB.TXT\nLOG.TXT\n" + copied, drive_a() / "all.dat",
         "first\r\nfirst\r\nsecondsecondlog\r\n\x1A"},
        {"copy c.doc+missing.txt cm.txt", "File not found - missing.txt\nC.DOC\n" + copied,
         drive_c() / "cm.txt", "third\x1A"},
        {"copy nul empty.txt", copied, drive_c() / "empty.txt", ""},
        {"copy log.txt+c.doc log.txt", "LOG.TXT\nC.DOC\n" + copied, drive_c() / "log.txt",
         "log\r\nthird\x1A"},
        {"copy c.doc+log.txt log.txt",
         "C.DOC\nLOG.TXT\nContent of destination lost before copy\n" + copied,
         drive_c() / "log.txt", "third\x1A"},
        {"copy a.txt+c.doc", "A.TXT\nC.DOC\n" + copied, drive_c() / "a.txt", "first\r\nthird\x1A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({c.command}), c.output) << c.command;
        EXPECT_EQ(read_file(c.file), c.content) << c.command;
        struct stat info {};
        // A failed stat counts as time 0, so a missing file fails the comparison.
        EXPECT_EQ(::stat(c.file.c_str(), &info) == 0 ? info.st_mtime : 0, kClock) << c.command;
    }
    EXPECT_EQ(read_file(drive_c() / "c.doc"), "third");
    // If no source is found at all, the target is not created. In the case above, with one of two
    // sources missing, the rest is still joined.
    EXPECT_EQ(run({"copy nosuch.txt+none.txt x.txt"}),
              "File not found - nosuch.txt\nFile not found - none.txt\n        0 file(s) copied\n");
    EXPECT_FALSE(fs::exists(drive_c() / "x.txt"));
    // A "+" inside quotes is part of a name.
    write_file(drive_c() / "x+y.txt", "plus");
    EXPECT_EQ(run({"copy \"x+y.txt\" a:"}), copied);
    EXPECT_EQ(read_file(drive_a() / "x+y.txt"), "plus");
}

TEST_F(DosTest, TypeShowsTheFileUpToCtrlZ) {
    // The literal is split so that the first letters of "after" do not become part of the \x1A
    // escape.
    write_file(drive_c() / "t.txt",
               "line one\r\nline two\x1A"
               "after");
    EXPECT_EQ(run({"type t.txt"}), "line one\r\nline two");
    EXPECT_EQ(run({"type missing.txt"}), "File not found - missing.txt\n");
    // The same answer is expected with the folder empty of files and with a file in it, so TYPE
    // does not take a folder's name to mean its contents.
    EXPECT_EQ(run({"type games"}), "File not found - games\n");
    write_file(drive_c() / "games" / "inside.txt", "x");
    EXPECT_EQ(run({"type games"}), "File not found - games\n");
    EXPECT_EQ(run({"type *.txt"}), "File not found - *.txt\n");
}

TEST_F(DosTest, RenMdRd) {
    write_file(drive_c() / "a.txt", "1");
    write_file(drive_c() / "b.txt", "2");
    EXPECT_EQ(run({"ren a.txt c.txt"}), "");
    EXPECT_EQ(read_file(drive_c() / "c.txt"), "1");
    // The new name matches b.txt without regard to case. RENAME refuses and does not replace the
    // other file.
    EXPECT_EQ(run({"ren c.txt B.TXT"}), "Duplicate file name or file not found\n");
    // Both text files match and keep their stems, so one command makes b.bak and c.bak.
    EXPECT_EQ(run({"ren *.txt *.bak"}), "");
    EXPECT_TRUE(fs::exists(drive_c() / "b.bak"));
    EXPECT_TRUE(fs::exists(drive_c() / "c.bak"));
    // A new name may not contain a path, so RENAME cannot move a file.
    EXPECT_EQ(run({"ren b.bak ..\\x"}), "Invalid parameter - ..\\x\n");
    // The first MD is silent, so the output is the second one's complaint that the folder exists.
    EXPECT_EQ(run({"md new", "md new"}), "Unable to create directory\n");
    EXPECT_TRUE(fs::is_directory(drive_c() / "new"));
    // RD refuses the folder it stands in with a message of its own, also when the folder is named
    // by its full path.
    EXPECT_EQ(run({"cd new", "rd \\new"}), "Attempt to remove current directory - \\new\n");
    // GAMES still holds OLD and so is not empty. The commands after this get the same message for
    // a folder that is already gone.
    EXPECT_EQ(run({"cd \\", "rd games"}), "Invalid path, not directory,\nor directory not empty\n");
    EXPECT_EQ(run({"rd new", "rd new"}), "Invalid path, not directory,\nor directory not empty\n");
    EXPECT_FALSE(fs::exists(drive_c() / "new"));
}

// A file or folder a command makes or changes takes the interpreter's clock's time; a copy
// keeps its source's, as DOS keeps it.
TEST_F(DosTest, MadeAndChangedFilesTakeTheClocksTime) {
    constexpr std::time_t kClock = 770000000;  // 1994-05-26
    // Different from both the fixed clock and the real time, so the results show which of the
    // three a file received.
    constexpr std::time_t kSource = 700000000;
    DosOptions options = m_options;
    options.clock = [] { return kClock; };
    m_dos = std::make_unique<DosInterpreter>(options);
    write_file(drive_c() / "data.txt", "data");
    write_file(drive_c() / "old.txt", "old");
    // The first entry is the access time, the second the modification time. Both sources are set
    // back so that appending to old.txt has to move its time forward to the clock's.
    const timespec source_times[2] = {{kSource, 0}, {kSource, 0}};
    for (const char* name : {"data.txt", "old.txt"})
        ASSERT_EQ(::utimensat(AT_FDCWD, (drive_c() / name).c_str(), source_times, 0), 0);
    run({"echo new > made.txt", "echo more >> old.txt", "md folder", "copy data.txt a:"});
    const std::pair<fs::path, std::time_t> cases[] = {
        {drive_c() / "made.txt", kClock},
        {drive_c() / "old.txt", kClock},
        {drive_c() / "folder", kClock},
        {drive_a() / "data.txt", kSource},
    };
    for (const auto& [path, want] : cases) {
        // The keyword struct is needed because the function stat has the same name.
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mtime, want) << path;
    }
}

TEST_F(DosTest, VerEchoCls) {
    EXPECT_EQ(run({"ver"}), "\nMS-DOS Version 6.22\n\n");
    EXPECT_EQ(run({"VER"}), "\nMS-DOS Version 6.22\n\n");
    // Everything behind ECHO and one blank is printed as typed, with the comma and both blanks
    // kept.
    EXPECT_EQ(run({"echo hello,  world"}), "hello,  world\n");
    EXPECT_EQ(run({"echo"}), "ECHO is on\n");
    // With a dot directly behind it, ECHO prints an empty line and not its state.
    EXPECT_EQ(run({"echo."}), "\n");
    run({"echo x", "cls"});
    // The screen was cleared through the terminal and not by writing a control code, so the text
    // of the ECHO is gone as well.
    EXPECT_EQ(terminal.clears, 1);
    EXPECT_EQ(terminal.output, "");
}

// --- Host commands -----------------------------------------------------------------------

TEST_F(DosTest, HostCommandsRunInTheCurrentFolderWithTheirOutputShown) {
    run({"cd games\\old"});
    // Canonical, so that the comparison with what pwd prints does not depend on links in the path
    // of the temporary folder.
    const std::string folder = fs::canonical(drive_c() / "games" / "old").string();
    EXPECT_EQ(run({"pwd"}), folder + "\n");
    // Standard output and standard error both reach the terminal, in the order they were written.
    EXPECT_EQ(run({"printf 'out\\n'; printf 'err\\n' >&2"}), "out\nerr\n");
    // Since cat finds the end of its input at once, the command cannot wait for keys that the
    // interpreter wants to read itself.
    EXPECT_EQ(run({"cat; echo done"}), "done\n");  // standard input is closed
    EXPECT_EQ(run({"printf 'Жук\\n'"}), "\x86\xE3\xAA\n");
}

// The command runs in the folder that was checked and opened, also when that folder's path
// is swapped for a link to another folder between the check and the start.
TEST_F(DosTest, AHostCommandRunsInTheFolderItWasGivenNotWhereItsPathLeadsLater) {
    fs::create_directories(drive_c() / "work");
    write_file(drive_c() / "work" / "mine.txt", "");
    // From here on the open descriptor stands for the folder, whatever happens to its path.
    const std::optional<OpenFolder> folder =
        OpenFolder::open(drive_c() / "work", fs::canonical(drive_c()));
    ASSERT_TRUE(folder);
    fs::rename(drive_c() / "work", drive_c() / "moved");
    // The old path now leads to "secret". A command started by path would list keep.txt and not
    // mine.txt.
    fs::create_symlink(secret(), drive_c() / "work");
    ASSERT_TRUE(run_host_command("/bin/sh", folder, "ls", terminal));
    EXPECT_EQ(terminal.output, "mine.txt\n");
}

// The interpreter ignores SIGXFSZ for its own copies; a host command has it at its default.
TEST_F(DosTest, AHostCommandHasTheSignalsAtTheirDefaults) {
    write_file(drive_c() / "data.txt", "data");
    // The copy comes first so that the interpreter has already set the signal to ignored when the
    // host command starts.
    run({"copy data.txt a:"});
    // std::signal returns the previous setting, so this reads it and leaves it unchanged. An
    // ignored signal stays ignored across exec unless the child resets it.
    EXPECT_EQ(std::signal(SIGXFSZ, SIG_IGN), SIG_IGN);
    // At its default the signal ends the shell, so the echo behind it is not reached. Text here
    // would mean that the ignored setting was passed on.
    EXPECT_EQ(run({"kill -XFSZ $$; echo survived"}), "");
}

TEST_F(DosTest, AnUnknownCommandGivesTheShellsMessage) {
    const std::string output = run({"no-such-command-here"});
    // Shells word this message differently, so only the command's name and the common part are
    // looked for.
    EXPECT_NE(output.find("no-such-command-here"), std::string::npos) << output;
    EXPECT_NE(output.find("not found"), std::string::npos) << output;
}

TEST_F(DosTest, BuiltInArgumentsNeverReachAShell) {
    // Each line starts with a built-in and carries shell syntax in its arguments: command
    // substitution, a semicolon, backquotes and ${IFS}. To a built-in these are ordinary
    // characters of a name or text.
    run({"echo $(touch pwned1)", "type \"x; touch pwned2\"", "dir `touch pwned3`",
         "cd ;touch pwned4", "copy a;touch${IFS}pwned5 b"});
    // Host commands run in the current folder, here the root of C:, so a touch that reached a
    // shell would have left its file there.
    for (const char* name : {"pwned1", "pwned2", "pwned3", "pwned4", "pwned5"})
        EXPECT_FALSE(fs::exists(drive_c() / name)) << name;
}

TEST_F(DosTest, CtrlBreakStopsAHostCommand) {
    // The break arrives after the first text is on the screen, so the command is certainly running
    // by then. It must be stopped during its long sleep, before "late" is printed.
    terminal.break_once_shown = "early";
    const std::string output = run({"printf 'early\\n'; sleep 30; printf late"});
    EXPECT_EQ(output, "early\n^C\n");
}

// The interpreter's message, and the interpreter goes on with the next command.
TEST_F(DosTest, AShellThatCannotStartIsReported) {
    write_file(m_base / "not-a-program", "text");
    // One shell does not exist, the other exists but cannot be executed. The two get different
    // messages.
    const std::pair<fs::path, std::string_view> cases[] = {
        {m_base / "no-shell", "Bad command or file name\n"},
        {m_base / "not-a-program", "Access denied\n"},
    };
    for (const auto& [shell, message] : cases) {
        DosOptions options = m_options;
        options.shell = shell.string();
        // A separate interpreter, as the shell is fixed when it is built. VER afterwards shows
        // that the failed start did not end it or leave a second copy of it running.
        DosInterpreter dos(options);
        terminal.output.clear();
        dos.run("ls", terminal);
        dos.run("ver", terminal);
        EXPECT_EQ(terminal.output, std::string(message) + "\nMS-DOS Version 6.22\n\n") << shell;
    }
}

// --- The interactive prompt --------------------------------------------------------------

TEST_F(DosTest, AnEmptyLineGivesAPromptUntilExit) {
    // The second input is an empty line, which gives a new prompt without a blank line between.
    // After a command a blank line comes before the next prompt, but after VER, whose text already
    // ends in one, there is no second.
    terminal.lines = {"cd games", "", "ver", "echo hi", "EXIT"};
    const std::vector<std::string> lines = lines_of(run({""}));
    ASSERT_GE(lines.size(), 11u) << terminal.output;
    // Only the end is compared, so the test leaves open what is written ahead of the first prompt.
    const std::vector<std::string> tail(lines.end() - 11, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"C:\\>cd games", "", "C:\\GAMES>", "C:\\GAMES>ver",
                                              "", "MS-DOS Version 6.22", "", "C:\\GAMES>echo hi",
                                              "hi", "", "C:\\GAMES>EXIT"}));
    // A change of directory made at the prompt stays in force after EXIT.
    EXPECT_EQ(current(), "C:\\GAMES");
}

// A DIR typed at the prompt starts with a blank line; after CLS the prompt is on the top row.
TEST_F(DosTest, ThePromptsDirAndCls) {
    terminal.lines = {"dir /w", "EXIT"};
    const std::string listing = run({""});
    EXPECT_NE(listing.find("C:\\>dir /w\n\n Volume in drive C has no label\n"), std::string::npos)
        << listing;
    // Run directly and not typed at the prompt, DIR starts with its heading. The 17 characters
    // compared begin with the heading's own blank.
    EXPECT_EQ(run({"dir /w"}).substr(0, 17), " Volume in drive ");  // a program's DIR: none
    terminal.lines = {"echo before", "cls", "ver", "EXIT"};
    // CLS removes the earlier prompts and texts, and the new prompt comes without the usual blank
    // line above it.
    EXPECT_EQ(run({""}), "C:\\>ver\n\nMS-DOS Version 6.22\n\nC:\\>EXIT\n");
    EXPECT_EQ(terminal.clears, 1);
}

// --- Settings ----------------------------------------------------------------------------

TEST(DosSettings, DrivesFromTheSettings) {
    // One absolute path, one relative path and a data folder, with nothing for C:, E: and F:, so
    // that the defaults show as well.
    const SettingsMap settings = {
        {"DOSTEN_DRIVE_D", "/srv/d"}, {"DOSTEN_DRIVE_A", "rel"}, {"XDG_DATA_HOME", "/data"}};
    const DriveOptions options = drive_options_from(settings, "/start");
    // A relative path is resolved against the start folder: "rel" becomes /start/rel. Folders
    // named in the settings are not created on use; that is reserved for the default folders.
    EXPECT_EQ(options.drives[0].root, fs::path("/start/rel"));
    EXPECT_FALSE(options.drives[0].create_on_use);
    // B: has no setting of its own and falls back to a folder below XDG_DATA_HOME. C: falls back
    // to the host's root, while D: to F: exist only if they are set.
    EXPECT_EQ(options.drives[1].root, fs::path("/data/dosten/b"));
    EXPECT_TRUE(options.drives[1].create_on_use);
    EXPECT_EQ(options.drives[2].root, fs::path("/"));
    EXPECT_EQ(options.drives[3].root, fs::path("/srv/d"));
    EXPECT_FALSE(options.drives[4].root);
    EXPECT_FALSE(options.drives[5].root);
}

TEST(DosSettings, CStartsInTheStartFolderAndDefaultFoldersAreMadeOnFirstUse) {
    char pattern[] = "/tmp/dos_tests_XXXXXX";
    const fs::path base = mkdtemp(pattern);
    fs::create_directories(base / "start" / "here");
    const SettingsMap settings = {{"XDG_DATA_HOME", (base / "data").string()}};
    // With C: mapped to the host's root, the start folder lies inside the drive and becomes its
    // current directory.
    Drives drives(drive_options_from(settings, base / "start" / "here"));
    EXPECT_TRUE(
        fs::equivalent(drives.host_path(drives.current_location()), base / "start" / "here"));
    // Building the drives must not create anything; the folder for B: appears when that drive is
    // first selected.
    EXPECT_FALSE(fs::exists(base / "data"));
    EXPECT_TRUE(drives.select(1));
    EXPECT_TRUE(fs::is_directory(base / "data" / "dosten" / "b"));
    // Selecting an unmapped drive fails and leaves the current one in place, so B: is still
    // selected.
    EXPECT_FALSE(drives.select(3));
    EXPECT_EQ(drives.current_drive(), 1);
    // Removed by hand, because this test does not use the fixture that cleans up after the others.
    fs::remove_all(base);
}

}  // namespace
}  // namespace console::detail
