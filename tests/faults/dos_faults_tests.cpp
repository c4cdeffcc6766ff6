// The command interpreter behind the directory shell, on drives mapped to a scratch folder,
// against what users and hostile names do to it: copying a file onto itself, read-only
// targets, a large file, folders where none may be, names that differ only in case, links
// leading out of a drive, and paths that try to leave it. Each gives the interpreter's
// message and leaves every file as it was.
#include "dos/interpreter.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace console::detail;

class Terminal final : public DosTerminal {
public:
    void write(std::string_view text) override { output += text; }
    void clear_screen() override { output.clear(); }
    std::string read_line() override {
        if (answers.empty()) return "n";  // "Are you sure": no
        std::string line = answers.front();
        answers.pop_front();
        return line;
    }
    bool take_break() override { return false; }

    std::string output;
    std::deque<std::string> answers;
};

using test_support::write_file;

// Every entry under a folder, links not followed: its kind, permissions and contents (or
// the link's target).
using Tree = std::map<std::string, std::string>;

Tree tree_of(const fs::path& root) {
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const auto status = fs::symlink_status(path);
        std::string what = std::to_string(static_cast<int>(status.permissions())) + " ";
        if (fs::is_symlink(status)) what += "link " + fs::read_symlink(path).string();
        else if (fs::is_directory(status)) what += "folder";
        else what += "file " + test_support::read_file(path);
        tree[fs::relative(path, root).string()] = what;
    }
    return tree;
}

// A: and C: on folders of their own, D: to F: unmapped. Beside them a folder outside every
// drive, which C: reaches only through links.
class DosFaults : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(a());
        fs::create_directories(c() / "games");
        fs::create_directories(outside());
        write_file(outside() / "secret.txt", "outside the drives\r\n");
        write_file(c() / "data.txt", "data\r\n");
        write_file(c() / "notes.txt", "lower\r\n");
        write_file(c() / "NOTES.TXT", "UPPER\r\n");
        write_file(c() / "games" / "worm.exe", "MZ");
        fs::create_symlink(outside(), c() / "away");
        fs::create_symlink(outside() / "secret.txt", c() / "secret.txt");
        DosOptions options;
        options.drives.drives[0].root = a();
        options.drives.drives[2].root = c();
        options.drives.start_folder = c();
        options.shell = "/nonexistent/shell";  // nothing here may reach a host shell
        m_dos = std::make_unique<DosInterpreter>(options);
    }

    fs::path a() const { return m_scratch.path() / "a"; }
    fs::path c() const { return m_scratch.path() / "c"; }
    fs::path outside() const { return m_scratch.path() / "outside"; }

    std::string run(std::string_view command) {
        terminal.output.clear();
        m_dos->run(command, terminal);
        return terminal.output;
    }

    test_support::ScratchFolder m_scratch;
    std::unique_ptr<DosInterpreter> m_dos;
    Terminal terminal;
};

struct HostileCase {
    const char* name;
    std::string command;
    const char* message;  // part of what the interpreter writes
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostilePaths : public DosFaults, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostilePaths, GiveTheMessageAndLeaveEveryFileAsItWas) {
    const Tree before = tree_of(m_scratch.path());
    const std::string shown = run(GetParam().command);
    EXPECT_NE(shown.find(GetParam().message), std::string::npos) << shown;
    EXPECT_EQ(tree_of(m_scratch.path()), before) << shown;
    // The current directory stays inside C:.
    EXPECT_TRUE(run("cd").starts_with("C:\\")) << run("cd");
}

const std::string kLong(300, 'n');
const std::string kVeryLong(100000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, HostilePaths,
    testing::Values(
        HostileCase{"copy_onto_itself", "copy data.txt data.txt", "File cannot be copied onto itself"},
        HostileCase{"copy_onto_itself_in_capitals", "copy data.txt C:\\DATA.TXT", "File cannot be copied onto itself"},
        HostileCase{"copy_all_onto_themselves", "copy *.* c:", "File cannot be copied onto itself"},
        HostileCase{"dot_dot_chain", "type ..\\..\\..\\..\\..\\..\\outside\\secret.txt", "File not found"},
        HostileCase{"drive_and_dot_dot", "copy C:..\\outside\\secret.txt a:", "File not found"},
        HostileCase{"drive_relative_dot_dot", "dir C:..", " Directory of C:\\\n"},
        HostileCase{"absolute_host_path", "type \\etc\\passwd", "File not found"},
        HostileCase{"host_slashes", "del /etc/passwd", "Invalid switch"},
        HostileCase{"through_a_folder_link", "type away\\secret.txt", "File not found"},
        HostileCase{"delete_through_a_folder_link", "del away\\*.*", "File not found"},
        HostileCase{"copy_out_of_a_folder_link", "copy away\\*.* a:", "File not found"},
        HostileCase{"read_a_file_link", "type secret.txt", "File not found"},
        HostileCase{"delete_a_file_link", "del secret.txt", "File not found"},
        HostileCase{"write_through_a_file_link", "copy data.txt secret.txt", "Access denied"},
        HostileCase{"cd_into_a_folder_link", "cd away", "Invalid directory"},
        HostileCase{"folder_over_a_file", "md data.txt", "Unable to create directory"},
        HostileCase{"folder_that_is_there", "md games", "Unable to create directory"},
        HostileCase{"folder_on_an_unmapped_drive", "md e:\\games", "Invalid drive specification"},
        HostileCase{"remove_a_folder_that_is_not_empty", "rd games", "Invalid path, not directory,"},
        HostileCase{"copy_into_a_missing_folder", "copy data.txt nosuch\\data.txt", "Invalid"},
        HostileCase{"long_name", "copy data.txt " + kLong, "0 file(s) copied"},
        HostileCase{"very_long_folder", "md " + kVeryLong, "Unable to create directory"},
        HostileCase{"very_long_cd", "cd " + kVeryLong, "Invalid directory"},
        HostileCase{"control_codes", "type \x01\x02\x1b[2J", "File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device name is a name like any other on the host: the copy makes a file of that name
// in the drive and touches nothing else.
TEST_F(DosFaults, DeviceLikeNamesStayInTheDrive) {
    for (const char* device : {"con", "nul", "prn", "aux", "com1", "lpt1", "CON.TXT"}) {
        SCOPED_TRACE(device);
        const Tree outside_before = tree_of(outside());
        run(std::string("copy data.txt ") + device);
        EXPECT_EQ(tree_of(outside()), outside_before);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(c()))
            EXPECT_TRUE(fs::is_symlink(entry.path()) || fs::equivalent(entry.path().parent_path(), c(), ec));
        EXPECT_EQ(test_support::read_file(c() / "data.txt"), "data\r\n");
    }
}

TEST_F(DosFaults, NamesDifferingOnlyInCaseAreTwoFiles) {
    EXPECT_NE(run("copy *.* a:").find("3 file(s) copied"), std::string::npos) << terminal.output;
    EXPECT_EQ(test_support::read_file(a() / "notes.txt"), "lower\r\n");
    EXPECT_EQ(test_support::read_file(a() / "NOTES.TXT"), "UPPER\r\n");
    run("del notes.txt");
    EXPECT_FALSE(fs::exists(c() / "notes.txt"));
    EXPECT_EQ(test_support::read_file(c() / "NOTES.TXT"), "UPPER\r\n");
}

// DOS's read-only attribute is the host's missing write permission; root, which could
// write anyway, is refused all the same.
TEST_F(DosFaults, ReadOnlyTargetIsRefusedAndKeepsItsContents) {
    write_file(a() / "ro.txt", "keep me\r\n");
    fs::permissions(a() / "ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Tree before = tree_of(m_scratch.path());
    for (const char* command : {"copy data.txt a:ro.txt", "copy data.txt a:RO.TXT", "copy *.txt a:ro.txt"}) {
        const std::string shown = run(command);
        EXPECT_NE(shown.find("0 file(s) copied"), std::string::npos) << command << "\n" << shown;
        EXPECT_EQ(tree_of(m_scratch.path()), before) << command;
    }
    EXPECT_NE(run("copy data.txt a:ro.txt").find("Access denied - DATA.TXT"), std::string::npos) << terminal.output;
}

// 256 MB, copied in chunks: the interpreter's memory does not grow with the file.
TEST_F(DosFaults, LargeFileIsCopiedInChunks) {
    constexpr std::uintmax_t kSize = std::uintmax_t{256} << 20;
    constexpr long kMemoryGrowthLimitKb = 32 * 1024;
    {
        std::ofstream big(c() / "big.dat", std::ios::binary);
        big << "first";
        big.seekp(static_cast<std::streamoff>(kSize - 4));
        big << "last";
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_NE(run("copy big.dat a:").find("1 file(s) copied"), std::string::npos) << terminal.output;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, kMemoryGrowthLimitKb);
    ASSERT_EQ(fs::file_size(a() / "big.dat"), kSize);
    std::ifstream copy(a() / "big.dat", std::ios::binary);
    char head[5] = {}, tail[4] = {};
    copy.read(head, 5);
    copy.seekg(static_cast<std::streamoff>(kSize - 4));
    copy.read(tail, 4);
    EXPECT_EQ(std::string(head, 5), "first");
    EXPECT_EQ(std::string(tail, 4), "last");
}

}  // namespace
