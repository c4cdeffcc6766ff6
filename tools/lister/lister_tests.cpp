// Listovarix run whole and headless with key scripts, drives A:, B: and C: mapped to
// temporary folders.
#include "lister.h"

#include <console/testing.h>

#include <gtest/gtest.h>

#include "child_process.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using console::testing::RunResult;
using console::testing::Snapshot;

constexpr console::ProgramInfo kInfo{"lister", console::Variant::one};

// Packs a colour pair as a text-mode attribute byte, background in the high four bits:
// attribute(4, 6) is 6 * 16 + 4 = 64h. Both values must lie in 0..15, or they spill into each
// other or are cut off.
constexpr std::uint8_t attribute(int foreground, int background) {
    return static_cast<std::uint8_t>(background << 4 | foreground);
}
constexpr std::uint8_t kTitle = attribute(4, 6);
constexpr std::uint8_t kMenu = attribute(7, 5);
constexpr std::uint8_t kScreen = attribute(2, 4);
constexpr std::uint8_t kSystem = attribute(3, 4);
// Light grey on black, the colours expected of text printed by the interpreter whatever colours
// the program has set.
constexpr std::uint8_t kInterpreter = attribute(7, 0);

// Repeated here because the program's own constant is in an unnamed namespace and cannot be
// reached; a change of title has to be made in both places.
const std::string kTitleHead = "________ Listovarix __v.1.5__";

using test_support::read_file;
using test_support::write_file;

// Rows and columns count from 1, while the attributes are one flat sequence of 80 per row: row 2,
// column 45 is index 80 + 44 = 124. An index past the end throws.
std::uint8_t attribute_at(const Snapshot& s, int row, int column) {
    return s.attributes.at(static_cast<std::size_t>((row - 1) * 80 + column - 1));
}

// True when every cell of the run carries the attribute.
bool run_has_attribute(const Snapshot& s, int row, int column, std::size_t length,
                       std::uint8_t want) {
    // The index is flat, so a run going past column 80 carries on in the next row. A length of
    // zero gives true.
    for (std::size_t i = 0; i < length; ++i)
        if (attribute_at(s, row, column + static_cast<int>(i)) != want) return false;
    return true;
}

// The row that begins with the text, or 0.
int row_starting(const Snapshot& s, std::string_view text) {
    for (int row = 1; row <= 25; ++row)
        if (s.row(row).starts_with(text)) return row;
    return 0;
}

// Gives each test its own temporary folder, with one subfolder for each of the drives A:, B: and
// C:. Nothing carries over between tests, but several runs within one test see the same files.
class ListerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/lister_tests_XXXXXX";
        m_base = mkdtemp(pattern);
        for (const char* drive : {"a", "b", "c"}) fs::create_directories(m_base / drive);
        // C: therefore has an entry from the start, which the listing shows as [SUB] and counts as
        // a file.
        fs::create_directories(m_base / "c" / "sub");
        // Lies beside the drive folders, one level above each drive's root, as a target that
        // commands must not reach.
        write_file(m_base / "outside.txt", "not on any drive");
    }
    void TearDown() override { fs::remove_all(m_base); }

    fs::path drive(char letter) const { return m_base / std::string(1, letter); }

    // Plays the script against the real program loop: "type" lines send keys and "snap" lines keep
    // a named copy of the screen. Drives D: to F: get no folder, so a script can choose one to see
    // a drive change fail.
    RunResult run(std::string_view script, console::SettingsMap extra = {}) {
        extra.emplace("DOSTEN_DRIVE_A", drive('a').string());
        extra.emplace("DOSTEN_DRIVE_B", drive('b').string());
        extra.emplace("DOSTEN_DRIVE_C", drive('c').string());
        return console::testing::run_scripted(kInfo, lister::run, script, extra);
    }

    // Returns a reference into the result, which must therefore be kept in a variable while the
    // snapshot is used. An unknown name throws, so a mistyped one fails the test.
    static const Snapshot& snap(const RunResult& result, std::string_view name) {
        for (const auto& [snap_name, snapshot] : result.snaps)
            if (snap_name == name) return snapshot;
        throw std::runtime_error("no snapshot " + std::string(name));
    }

    fs::path m_base;
};

// Checks the layers of the main screen together: the title over row 1, the menu from column 45 on
// rows 2 and 3, and the listing's own header lines at the left of those same rows.
TEST_F(ListerTest, MainScreenShowsTitleMenuAndWideListing) {
    write_file(drive('c') / "readme.txt", "hello");
    const RunResult result = run("snap main\n");
    const Snapshot& s = snap(result, "main");
    EXPECT_EQ(s.row(1).size(), 80u);
    EXPECT_EQ(s.row(1).substr(0, kTitleHead.size()), kTitleHead);
    EXPECT_EQ(s.row(1).back(), '_');
    EXPECT_TRUE(run_has_attribute(s, 1, 1, 80, kTitle));
    EXPECT_EQ(s.at(2, 45, 8), "[H]-Help");
    EXPECT_EQ(s.at(2, 59, 12), "[R]-Run file");
    EXPECT_EQ(s.at(3, 45, 13), "[C]-Copy file");
    EXPECT_EQ(s.at(3, 59, 10), "[D]-Delete");
    EXPECT_TRUE(run_has_attribute(s, 2, 45, 8, kMenu));
    EXPECT_TRUE(run_has_attribute(s, 3, 59, 10, kMenu));
    EXPECT_EQ(s.row(2).substr(0, 25), " Volume Serial Number is ");
    EXPECT_EQ(s.row(3).substr(0, 17), " Directory of C:\\");
    // The row is searched for, so the test does not depend on how many header lines come before
    // the entries.
    const int listing = row_starting(s, "[SUB]");
    ASSERT_GT(listing, 3);
    // A wide listing gives each name 16 columns, so the second entry starts at column 17 and its
    // ten characters end at column 26, the length checked below.
    EXPECT_EQ(s.at(listing, 17, 10), "README.TXT");
    EXPECT_TRUE(run_has_attribute(s, listing, 1, 26, kInterpreter));
    // The two are readme.txt and the folder sub.
    EXPECT_EQ(s.row(listing + 1).substr(0, 17), "        2 file(s)");
    EXPECT_EQ(result.exit_code, 0);  // the used-up script ends it as Ctrl-Break does
}

// Upper-case H is not in the action table, so the main screen stays. On the help screen x is
// ignored too, and only the space, typed as \x20, leads back.
TEST_F(ListerTest, HelpScreenOnlyForLowerCaseH) {
    const RunResult result =
        run("type H\nsnap ignored\ntype h\nsnap help\ntype x\ntype \\x20\nsnap back\n");
    EXPECT_EQ(snap(result, "ignored").row(1).substr(0, kTitleHead.size()), kTitleHead);
    const Snapshot& s = snap(result, "help");
    const std::pair<int, std::string> lines[] = {
        {6, "_____H E L P______Listovarix______"},  {7, "**********************************"},
        {8, "<H>-help,<R>-running files"},          {9, "<V>-version DOS,<C>-copy files"},
        {10, "<D>-delete Files,<ESC>-exit in DOS"}, {11, "<E>-exit from directory"},
        {12, "<P>-passage with disk on the disk"},  {13, "<S>-system information"},
        {14, "**********************************"}, {22, "..press <SPACE> to continue.."},
    };
    for (const auto& [row, text] : lines) {
        EXPECT_EQ(s.at(row, 15, text.size()), text) << row;
        EXPECT_TRUE(run_has_attribute(s, row, 15, text.size(), kScreen)) << row;
        // The 14 columns to the left must be blank, which shows that the listing was cleared
        // before the help was written.
        EXPECT_EQ(s.at(row, 1, 14), std::string(14, ' ')) << row;
    }
    EXPECT_EQ(attribute_at(s, 1, 1), kTitle);  // cleared in the colours the main screen left
    EXPECT_EQ(snap(result, "back").row(1).substr(0, kTitleHead.size()), kTitleHead);
}

TEST_F(ListerTest, VersionScreen) {
    const RunResult result = run("type v\nsnap version\n", {{"DOSTEN_DOS_VERSION", "3.30"}});
    const Snapshot& s = snap(result, "version");
    // VER's own blank line on row 11, its text on row 12 beside the title.
    EXPECT_EQ(s.row(11), std::string(80, ' '));
    // The text is 19 characters long; the blank in the twentieth cell shows that it ends with the
    // version number.
    EXPECT_EQ(s.row(12).substr(0, 20), "MS-DOS Version 3.30 ");
    EXPECT_TRUE(run_has_attribute(s, 12, 1, 19, kInterpreter));
    EXPECT_EQ(s.at(12, 24, 35), "______V E R S I O N ____D O S______");
    EXPECT_TRUE(run_has_attribute(s, 12, 24, 35, kScreen));
    EXPECT_EQ(s.at(22, 26, 29), "..press <SPACE> to continue..");
}

// Each case sets BIOS bytes and compares what is left on the screen after all the overlapping
// writes.
TEST_F(ListerTest, SystemInformationFromTheBiosData) {
    struct Case {
        // Name and value pairs, the values in hexadecimal: ega=60 is 96, with bits 5 and 6 set.
        std::string bios;
        // Padded to ten characters, the length of the longest answer, so anything left behind it
        // would show.
        std::string computer;  // at row 10, column 32
        std::string video;     // row 12 from column 10
        std::string floppy;
        std::string com1;
    };
    // With ega=38, bit 3 is set and the plain label stays. 38h & 30h = 48 meets two conditions, so
    // the 11 characters of "VGA or SVGA" cover the start of the 18-character mono text and its
    // last seven remain. equipment=40 and 41 differ only in bit 0, the floppy bit.
    const Case cases[] = {
        {"", "AT/286-586", "YOUR type vide card____E EGA(640x350)", "FLOPPY DISK__________Yes",
         "Port COM1______Yes"},
        {"model=F8,ega=60,equipment=40,com1=0", "          ",
         "YOUR type vide card____E EGA(640x350)", "FLOPPY DISK___________No",
         "Port COM1________No"},
        {"model=FE,ega=0,equipment=41", "XT/8088   ", "YOUR type Video Card_____            ",
         "FLOPPY DISK__________Yes", "Port COM1______Yes"},
        {"model=FF,ega=38", "PC/8086   ", "YOUR type Video Card_____VGA or SVGAmonoVGA",
         "FLOPPY DISK__________Yes", "Port COM1______Yes"},
        {"model=FD,ega=10", "PCjr      ", "YOUR type vide card____E EGA(320x200)",
         "FLOPPY DISK__________Yes", "Port COM1______Yes"},
    };
    // The clock is set to a fixed moment, so the date and time on row 18 can be compared as plain
    // text.
    for (const Case& c : cases) {
        const RunResult result =
            run("type s\nsnap system\n",
                {{"DOSTEN_BIOS", c.bios}, {"DOSTEN_CLOCK", "1994-05-31 06:22:00"}});
        const Snapshot& s = snap(result, "system");
        EXPECT_EQ(s.at(6, 10, 53), "_____S Y S T E M___________I N F O R M A T I O N_____");
        EXPECT_EQ(s.at(10, 10, 22), "YOUR type computer____");
        EXPECT_EQ(s.at(10, 32, c.computer.size()), c.computer) << c.bios;
        EXPECT_EQ(s.at(12, 10, c.video.size()), c.video) << c.bios;
        EXPECT_EQ(s.at(14, 10, c.floppy.size()), c.floppy) << c.bios;
        EXPECT_EQ(s.at(16, 10, c.com1.size()), c.com1) << c.bios;
        EXPECT_EQ(s.at(18, 10, 26), "Date____________05-31-1994");
        EXPECT_EQ(s.at(18, 39, 22), "Time_____________06:22");
        EXPECT_EQ(s.at(22, 15, 28), "..press an key to continue..");
        EXPECT_TRUE(run_has_attribute(s, 14, 10, 24, kSystem));
    }
}

// Deleting must act on the drive chosen just before: the file on B: goes, the one on C: stays, and
// B: is still current afterwards.
TEST_F(ListerTest, ChangeDriveThenDeleteThere) {
    write_file(drive('b') / "b1.txt", "1");
    write_file(drive('c') / "keep.txt", "1");
    // The program's own questions take a single key, so x is ignored and b is enough. The
    // interpreter's question takes a line, so y is followed by \r for Enter.
    const RunResult result = run(
        "type p\nsnap question\ntype x\ntype b\nsnap listed\ntype d\nsnap confirm\ntype y\\r\nsnap after\n");
    const Snapshot& question = snap(result, "question");
    EXPECT_EQ(question.at(22, 5, 31), "PASSAGE Enter number disk (A-F)");
    EXPECT_TRUE(run_has_attribute(question, 22, 5, 31, attribute(4, 1)));
    const Snapshot& listed = snap(result, "listed");
    EXPECT_EQ(listed.row(3).substr(0, 17), " Directory of B:\\");
    EXPECT_EQ(listed.row(5).substr(0, 6), "B1.TXT");
    const Snapshot& confirm = snap(result, "confirm");
    EXPECT_EQ(confirm.at(23, 5, 39), "All files in directory will be deleted!");
    EXPECT_EQ(confirm.row(24).substr(0, 19), "Are you sure (Y/N)?");
    EXPECT_FALSE(fs::exists(drive('b') / "b1.txt"));
    EXPECT_TRUE(fs::exists(drive('c') / "keep.txt"));
    EXPECT_EQ(snap(result, "after").row(3).substr(0, 17), " Directory of B:\\");
}

// The d here answers the drive question and does not start a deletion. It is among the letters
// accepted, but no folder is mapped to D:, so C: stays current.
TEST_F(ListerTest, AnUnmappedDriveChangesNothing) {
    const RunResult result = run("type p\ntype d\nsnap after\n");
    EXPECT_EQ(snap(result, "after").row(3).substr(0, 17), " Directory of C:\\");
}

// A setting that cannot be read as a version ends the run with status 2, and the error output
// names the setting.
TEST_F(ListerTest, AMalformedDosVersionEndsWithStatus2) {
    const RunResult result = run("type v\n", {{"DOSTEN_DOS_VERSION", "six"}});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.error_output.find("DOSTEN_DOS_VERSION"), std::string::npos)
        << result.error_output;
}

// The first run answers n and leaves the file for the second, which answers y. The folder sub
// survives, as del *.* removes files only.
TEST_F(ListerTest, DeleteOnlyAfterYes) {
    write_file(drive('c') / "one.txt", "1");
    run("type d\ntype n\\r\n");
    EXPECT_TRUE(fs::exists(drive('c') / "one.txt"));
    run("type d\ntype y\\r\n");
    EXPECT_FALSE(fs::exists(drive('c') / "one.txt"));
    EXPECT_TRUE(fs::is_directory(drive('c') / "sub"));
}

TEST_F(ListerTest, DeleteSparesReadOnlyFiles) {
    write_file(drive('c') / "one.txt", "1");
    write_file(drive('c') / "kept.txt", "1");
    // Leaves the file without write permission. On the host, removing a file depends on the rights
    // of its folder and not on its own, so it is the interpreter that has to spare it.
    fs::permissions(drive('c') / "kept.txt", fs::perms::owner_read);
    run("type d\ntype y\\r\n");
    EXPECT_FALSE(fs::exists(drive('c') / "one.txt"));
    EXPECT_EQ(read_file(drive('c') / "kept.txt"), "1");
}

// A folder that cannot be entered any more (its user took the permission away with a host
// command): the next host command cannot start there, which the interpreter says, and the
// program goes on. Root may enter any folder, so an unprivileged user plays the part.
TEST_F(ListerTest, AHostCommandThatCannotStartLeavesTheProgramRunning) {
    // mkdtemp makes a folder that only its owner may enter; without these rights the unprivileged
    // user could not reach the drives below it.
    fs::permissions(m_base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(drive('c') / "mine");
    // The unprivileged user's own folder (run as another user, it is that user's already).
    ::chown((drive('c') / "mine").c_str(), test_support::kUnprivilegedUser,
            test_support::kUnprivilegedUser);
    // The change of user happens in a child process, so the test itself keeps the rights it needs
    // to clean up. An assertion made in the child would not count in the parent, so the findings
    // come back as one string joined by bars.
    const test_support::ForkReport report = test_support::in_forked_child([&] {
        test_support::become_unprivileged_user();
        // The first command enters the folder, the second takes away the right to enter it, and
        // the third is a host command that would have to start there.
        const RunResult result = run(
            "type r\ntype cd mine\\r\ntype r\ntype chmod 600 .\\r\ntype r\ntype true\\r\nsnap after\n");
        return std::to_string(result.exit_code) + "|" +
               snap(result, "after").row(1).substr(0, kTitleHead.size()) + "|" +
               result.error_output;
    });
    if (report.skipped) GTEST_SKIP() << report.text;
    ASSERT_FALSE(report.failed) << report.text;
    // Status 0, the main screen's title and, after the last bar, no error output.
    EXPECT_EQ(report.text, "0|" + kTitleHead + "|");
}

// q and z are keys that the two questions must ignore. two.dat exists on both drives with
// different contents, to show that the copy replaces the one on C:.
TEST_F(ListerTest, CopyEveryFileOfAToC) {
    write_file(drive('a') / "one.txt", "first");
    write_file(drive('a') / "two.dat", "second");
    write_file(drive('c') / "two.dat", "old");
    const RunResult result =
        run("type c\nsnap which\ntype q\ntype a\nsnap listing\ntype z\ntype y\nsnap after\n");
    const Snapshot& which = snap(result, "which");
    EXPECT_EQ(which.at(22, 5, 18), "Enter disk(A or C)");
    EXPECT_TRUE(run_has_attribute(which, 22, 5, 18, attribute(5, 3)));
    const Snapshot& listing = snap(result, "listing");
    EXPECT_EQ(listing.row(3).substr(0, 17), " Directory of A:\\");
    // ONE.TXT is filled up to 16 columns, which puts TWO.DAT at column 17.
    EXPECT_EQ(listing.row(5).substr(0, 23), "ONE.TXT         TWO.DAT");
    EXPECT_EQ(listing.at(23, 5, 27), "COPY ALL FILES <A-C> Yes/No");
    EXPECT_EQ(read_file(drive('c') / "one.txt"), "first");
    EXPECT_EQ(read_file(drive('c') / "two.dat"), "second");
    EXPECT_EQ(read_file(drive('a') / "one.txt"), "first");
    EXPECT_EQ(snap(result, "after").row(3).substr(0, 17),
              " Directory of A:\\");  // A: stays current
}

// The first c opens the copy screen and the second chooses C: as the source. After n nothing
// reaches A:, and C: is still current.
TEST_F(ListerTest, CopyFromCAnsweredNoCopiesNothing) {
    write_file(drive('c') / "c.txt", "1");
    const RunResult result = run("type c\ntype c\nsnap listing\ntype n\nsnap after\n");
    EXPECT_EQ(snap(result, "listing").at(23, 5, 27), "COPY ALL FILES <C-A> Yes/No");
    EXPECT_FALSE(fs::exists(drive('a') / "c.txt"));
    EXPECT_EQ(snap(result, "after").row(3).substr(0, 17), " Directory of C:\\");
}

TEST_F(ListerTest, RootDirectoryAfterRunningCd) {
    const RunResult result =
        run("type r\nsnap prompt\ntype cd sub\\r\nsnap in_sub\ntype e\nsnap root\n");
    const Snapshot& prompt = snap(result, "prompt");
    // The prompt itself has 39 characters; the question mark and blank that the input adds make it
    // 41.
    EXPECT_EQ(prompt.at(23, 10, 41), "Enter running filename (directory [CD])? ");
    EXPECT_TRUE(run_has_attribute(prompt, 23, 10, 41, attribute(3, 5)));
    EXPECT_EQ(snap(result, "in_sub").row(3).substr(0, 21), " Directory of C:\\SUB ");
    // The blank after the backslash tells the root from a subdirectory, whose name would begin in
    // that cell.
    EXPECT_EQ(snap(result, "root").row(3).substr(0, 18), " Directory of C:\\ ");
}

// The run prompt asks for a single item and a comma ends it, so "md made,other" reaches the
// interpreter as "md made". The rest is dropped and makes no second folder.
TEST_F(ListerTest, RunEntryIsCutAtTheComma) {
    run("type r\ntype md made,other\\r\n");
    EXPECT_TRUE(fs::is_directory(drive('c') / "made"));
    EXPECT_FALSE(fs::exists(drive('c') / "made,other"));
    EXPECT_FALSE(fs::exists(drive('c') / "other"));
}

// What a command makes takes the console clock's date and time, so a scripted run's listing
// is the same on every machine.
TEST_F(ListerTest, MadeFilesTakeTheConsoleClocksTime) {
    // One file made by redirection and one folder made by md, so both ways of making an entry are
    // checked.
    run("type r\ntype echo x > made.txt\\r\ntype r\ntype md folder\\r\n",
        {{"DOSTEN_CLOCK", "1994-05-31 06:22:00"}});
    for (const char* name : {"made.txt", "folder"}) {
        struct stat info {};
        ASSERT_EQ(::stat((drive('c') / name).c_str(), &info), 0) << name;
        // Converted to local time, as the clock setting carries no zone, and compared to the
        // minute.
        std::tm local{};
        localtime_r(&info.st_mtime, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
        EXPECT_STREQ(text, "1994-05-31 06:22") << name;
    }
}

// touch is not a DOS command, so it runs on the host. The file must appear in sub, which shows
// that host commands start in the folder standing for the current directory.
TEST_F(ListerTest, RunHostCommandInTheCurrentFolder) {
    run("type r\ntype cd sub\\r\ntype r\ntype touch made.txt\\r\n");
    EXPECT_TRUE(fs::exists(drive('c') / "sub" / "made.txt"));
}

TEST_F(ListerTest, EscapeAttemptStaysOnTheDrive) {
    write_file(drive('a') / "mine.txt", "1");
    // Backslashes are escaped twice, once for C++ and once for the script, so four in the source
    // type one. The commands try to climb above the root of A: with cd, type and del.
    const RunResult result = run(
        "type p\ntype a\ntype r\ntype cd ..\\\\..\\\\..\\r\nsnap after_cd\n"
        "type r\ntype type ..\\\\outside.txt\\r\ntype r\ntype del ..\\\\..\\\\outside.txt\\r\n");
    const Snapshot& s = snap(result, "after_cd");
    // More steps up than there are levels end at the root of A:, and its listing shows only what
    // that drive holds.
    EXPECT_EQ(s.row(3).substr(0, 18), " Directory of A:\\ ");
    EXPECT_EQ(s.row(5).substr(0, 8), "MINE.TXT");
    EXPECT_TRUE(fs::exists(m_base / "outside.txt"));
}

// The screen is cleared before the program ends, so the final screen is blank on all 25 rows.
TEST_F(ListerTest, EscClearsAndEnds) {
    const RunResult result = run("type \\e\n");
    EXPECT_EQ(result.exit_code, 0);
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(result.final_screen.row(row), std::string(80, ' '));
}

}  // namespace
