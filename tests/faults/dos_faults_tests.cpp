// The command interpreter behind the directory shell, on drives mapped to a scratch folder,
// against what users and hostile names do to it: copying a file onto itself, read-only
// targets, a large file, folders where none may be, names that differ only in case, links
// leading out of a drive, and paths that try to leave it. Each gives the interpreter's
// message and leaves every file as it was.
#include "dos/interpreter.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <deque>
#include <fstream>
#include <map>
#include <set>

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
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        const auto status = fs::symlink_status(path);
        std::string what = std::to_string(static_cast<int>(status.permissions())) + " ";
        if (fs::is_symlink(status)) what += "link " + fs::read_symlink(path).string();
        else if (fs::is_directory(status)) what += "folder";
        else if (fs::is_regular_file(status)) what += "file " + test_support::read_file(path);
        else what += "special " + std::to_string(static_cast<int>(status.type()));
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
        fs::create_symlink(outside() / "new.txt", c() / "dangling.txt");  // to nothing yet
        fs::create_symlink(outside() / "newdir", c() / "dangdir");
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
    // clang-format off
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
        HostileCase{"join_through_a_file_link", "copy data.txt+notes.txt secret.txt", "Access denied"},
        HostileCase{"join_onto_a_dangling_link", "copy *.txt dangling.txt", "Access denied"},
        HostileCase{"join_from_links_leading_out", "copy away\\secret.txt+secret.txt a:", "0 file(s) copied"},
        HostileCase{"cd_into_a_folder_link", "cd away", "Invalid directory"},
        HostileCase{"folder_over_a_file", "md data.txt", "Unable to create directory"},
        HostileCase{"folder_that_is_there", "md games", "Unable to create directory"},
        HostileCase{"folder_on_an_unmapped_drive", "md e:\\games", "Invalid drive specification"},
        HostileCase{"remove_a_folder_that_is_not_empty", "rd games", "Invalid path, not directory,"},
        HostileCase{"copy_into_a_missing_folder", "copy data.txt nosuch\\data.txt", "Invalid"},
        HostileCase{"long_name", "copy data.txt " + kLong, "0 file(s) copied"},
        HostileCase{"very_long_folder", "md " + kVeryLong, "Unable to create directory"},
        HostileCase{"very_long_cd", "cd " + kVeryLong, "Invalid directory"},
        HostileCase{"control_codes", "type \x01\x02\x1b[2J", "File not found"},
        // Forward slashes and quotes: the same rule as "\\".
        HostileCase{"copy_to_quoted_dot_dots", "copy data.txt \"../../outside/escaped.txt\"", "Invalid directory"},
        HostileCase{"copy_to_mixed_slashes", "copy data.txt \"..\\../outside\\escaped.txt\"", "Invalid directory"},
        HostileCase{"copy_into_a_folder_link", "copy data.txt \"away/new.txt\"", "Invalid directory"},
        HostileCase{"copy_into_a_folder_link_backslash", "copy data.txt away\\new.txt", "Invalid directory"},
        HostileCase{"copy_from_a_folder_link_slash", "copy \"away/secret.txt\" a:", "File not found"},
        HostileCase{"copy_from_an_absolute_host_path", "copy \"/etc/passwd\" a:", "File not found"},
        HostileCase{"copy_onto_a_dangling_link", "copy data.txt dangling.txt", "Access denied"},
        HostileCase{"copy_into_a_dangling_folder_link", "copy data.txt dangdir\\new.txt", "Invalid directory"},
        HostileCase{"copy_to_a_device", "copy data.txt prn", "Access denied"},
        HostileCase{"copy_from_a_device", "copy con a:", "File not found"},
        HostileCase{"md_quoted_dot_dots", "md \"../../outside/escdir\"", "Unable to create directory"},
        HostileCase{"md_in_a_folder_link", "md \"away/NEWDIR\"", "Unable to create directory"},
        HostileCase{"md_in_a_folder_link_backslash", "md away\\NEWDIR", "Unable to create directory"},
        HostileCase{"md_over_a_dangling_link", "md dangling.txt", "Unable to create directory"},
        HostileCase{"md_in_a_dangling_folder_link", "md dangdir\\x", "Unable to create directory"},
        HostileCase{"md_at_an_absolute_host_path", "md \"/tmp/escdir\"", "Unable to create directory"},
        HostileCase{"md_a_device", "md con", "Unable to create directory"},
        HostileCase{"rd_a_folder_link", "rd away", "Invalid path, not directory,"},
        HostileCase{"rd_through_a_folder_link", "rd \"away/../away\"", "Invalid path, not directory,"},
        HostileCase{"rd_above_the_drive", "rd \"../outside\"", "Invalid path, not directory,"},
        HostileCase{"rd_a_device", "rd nul", "Invalid path, not directory,"},
        HostileCase{"del_through_a_folder_link_slash", "del \"away/secret.txt\"", "File not found"},
        HostileCase{"del_above_the_drive", "del \"../outside/*.*\"", "File not found"},
        HostileCase{"del_a_dangling_link", "del dangling.txt", "File not found"},
        HostileCase{"del_a_device", "del nul", "File not found"},
        HostileCase{"ren_through_a_folder_link", "ren \"away/secret.txt\" x.txt", "Duplicate file name or file not found"},
        HostileCase{"ren_to_a_path", "ren data.txt \"../outside/x.txt\"", "Invalid parameter"},
        HostileCase{"ren_onto_a_dangling_link", "ren data.txt dangling.txt", "Duplicate file name or file not found"},
        HostileCase{"ren_onto_a_file_link", "ren data.txt secret.txt", "Duplicate file name or file not found"},
        HostileCase{"ren_to_a_device", "ren data.txt aux", "Duplicate file name or file not found"},
        HostileCase{"type_through_a_folder_link_slash", "type \"away/secret.txt\"", "File not found"},
        HostileCase{"type_above_the_drive_mixed", "type \"..\\../outside/secret.txt\"", "File not found"},
        HostileCase{"type_an_absolute_host_path", "type \"/etc/passwd\"", "File not found"},
        HostileCase{"type_a_dangling_link", "type dangling.txt", "File not found"},
        HostileCase{"type_a_device", "type con", "Access denied"},
        HostileCase{"dir_a_folder_link", "dir away", "File not found"},
        HostileCase{"dir_through_a_folder_link_slash", "dir \"away/\"", "File not found"},
        HostileCase{"dir_an_absolute_host_path", "dir \"/etc\"", "File not found"},
        HostileCase{"cd_through_a_folder_link_slash", "cd \"away/\"", "Invalid directory"},
        HostileCase{"cd_above_the_drive_mixed", "cd \"../..\\outside\"", "Invalid directory"},
        HostileCase{"cd_a_dangling_folder_link", "cd dangdir", "Invalid directory"},
        HostileCase{"cd_an_absolute_host_path", "cd \"/tmp\"", "Invalid directory"},
        HostileCase{"cd_a_device", "cd prn", "Invalid directory"},
        HostileCase{"redirect_above_the_drive", "echo x > \"../../outside/secret.txt\"", "Path not found"},
        HostileCase{"redirect_into_a_folder_link", "dir > away/list.txt", "Path not found"},
        HostileCase{"redirect_onto_a_file_link", "ver > secret.txt", "File creation error"},
        HostileCase{"redirect_onto_a_dangling_link", "echo x >> dangling.txt", "File creation error"},
        HostileCase{"redirect_to_a_device", "echo x > lpt1", "File creation error"},
        // A name of dots alone is no name.
        HostileCase{"copy_to_dots_alone", "copy data.txt ...", "0 file(s) copied"},
        HostileCase{"md_dots_alone", "md ....", "Unable to create directory"},
        HostileCase{"redirect_to_dots_alone", "echo x > ...", "Path not found"},
        HostileCase{"ren_to_dots_alone", "ren data.txt ...", "Invalid parameter - ..."},
        HostileCase{"del_dots_alone", "del ...", "File not found"}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

// Every file under a folder (links and folders aside) watched for being closed after it was
// opened for writing: a writer that opens a file and only then refuses it shows here, though
// it wrote nothing (a watcher takes such a close as a change; a FIFO's reader, as its end).
class OpenedForWriting {
public:
    explicit OpenedForWriting(const fs::path& root)
        : m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_symlink() || entry.is_directory()) continue;
            const int watch = ::inotify_add_watch(m_inotify, entry.path().c_str(), IN_CLOSE_WRITE);
            m_names[watch] = fs::relative(entry.path(), root).string();
        }
    }
    ~OpenedForWriting() { ::close(m_inotify); }

    // The files opened for writing since the watch began.
    std::set<std::string> files() const {
        std::set<std::string> opened;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_inotify, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opened.insert(m_names.at(event->wd));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

private:
    int m_inotify;
    std::map<int, std::string> m_names;
};

// What no write may open: a FIFO (nobody reading it), the same through a link in the
// drive, a socket, a device (where this user may make one) and a read-only file, which
// root could write; and through links leading out of the drive, a FIFO with a reader and a
// plain file. Every writer refuses each at once, without opening it for writing.
class WriteTargets : public DosFaults, public testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        DosFaults::SetUp();
        ASSERT_EQ(::mkfifo((c() / "pipe").c_str(), 0666), 0);
        fs::create_symlink("pipe", c() / "pipelink");
        ASSERT_EQ(::mkfifo((outside() / "pipe").c_str(), 0666), 0);
        m_outside_reader = ::open((outside() / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(m_outside_reader, 0);
        fs::create_symlink(outside() / "pipe", c() / "outpipe");
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socket_path = (c() / "sock").string();
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        socket_path.copy(address.sun_path, socket_path.size());
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        m_device = ::mknod((c() / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
        write_file(c() / "ro.txt", "keep me\r\n");
        fs::permissions(c() / "ro.txt",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_symlink("ro.txt", c() / "rolink.txt");
    }
    void TearDown() override {
        ::close(m_socket);
        ::close(m_outside_reader);
    }

    int m_socket = -1;
    int m_outside_reader = -1;
    bool m_device = false;
};

TEST_P(WriteTargets, AreRefusedAtOnceAndLeftAsTheyWere) {
    if (std::string_view(GetParam().name).find("device") != std::string_view::npos && !m_device)
        GTEST_SKIP() << "this user may not make a device";
    const Tree before = tree_of(m_scratch.path());
    const OpenedForWriting watch(m_scratch.path());
    const std::string shown = run(GetParam().command);
    EXPECT_NE(shown.find(GetParam().message), std::string::npos) << shown;
    EXPECT_EQ(tree_of(m_scratch.path()), before) << shown;
    EXPECT_EQ(watch.files(), std::set<std::string>()) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteTargets,
    // clang-format off
    testing::Values(
        HostileCase{"redirect_to_a_fifo", "ver > pipe", "File creation error"},
        HostileCase{"append_to_a_fifo", "dir >> pipe", "File creation error"},
        HostileCase{"type_nul_to_a_fifo", "type nul > pipe", "File creation error"},
        HostileCase{"redirect_to_a_fifo_link", "echo x > pipelink", "File creation error"},
        HostileCase{"copy_to_a_fifo", "copy data.txt pipe", "Access denied"},
        HostileCase{"copy_to_a_fifo_link", "copy data.txt pipelink", "Access denied"},
        HostileCase{"redirect_to_a_socket", "ver > sock", "File creation error"},
        HostileCase{"copy_to_a_socket", "copy data.txt sock", "Access denied"},
        HostileCase{"redirect_to_a_device", "ver > null", "File creation error"},
        HostileCase{"append_to_a_device", "ver >> null", "File creation error"},
        HostileCase{"copy_to_a_device", "copy data.txt null", "Access denied"},
        HostileCase{"redirect_to_a_read_only_file", "ver > ro.txt", "File creation error"},
        HostileCase{"append_to_a_read_only_file", "dir >> ro.txt", "File creation error"},
        HostileCase{"type_nul_to_a_read_only_file", "type nul > RO.TXT", "File creation error"},
        HostileCase{"redirect_to_a_read_only_file_link", "echo x > rolink.txt", "File creation error"},
        HostileCase{"copy_to_a_read_only_file_link", "copy data.txt rolink.txt", "Access denied"},
        HostileCase{"redirect_to_a_fifo_outside", "ver > outpipe", "File creation error"},
        HostileCase{"append_to_a_fifo_outside", "ver >> outpipe", "File creation error"},
        HostileCase{"redirect_to_a_file_outside", "ver > secret.txt", "File creation error"},
        HostileCase{"append_to_a_file_outside", "dir >> secret.txt", "File creation error"}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

// A file another program has in use (its lock held, as painter holds its picture) is
// neither written into nor replaced, so that program's file stays whole and keeps its name.
TEST_F(DosFaults, AFileInUseIsNeitherWrittenNorReplaced) {
    write_file(c() / "pic.pcx", "r1\r\n");
    const int held = ::open((c() / "pic.pcx").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    struct stat held_file {};
    ASSERT_EQ(::fstat(held, &held_file), 0);
    const Tree before = tree_of(m_scratch.path());
    const std::pair<const char*, const char*> cases[] = {
        {"ver > pic.pcx", "File creation error"},
        {"dir >> pic.pcx", "File creation error"},
        {"type nul > pic.pcx", "File creation error"},
        {"copy data.txt pic.pcx", "Access denied"},
        {"copy data.txt+notes.txt pic.pcx", "Access denied"},
    };
    for (const auto& [command, message] : cases) {
        EXPECT_NE(run(command).find(message), std::string::npos) << command << "\n"
                                                                 << terminal.output;
        EXPECT_EQ(tree_of(m_scratch.path()), before) << command;
        struct stat named {};
        ASSERT_EQ(::stat((c() / "pic.pcx").c_str(), &named), 0);
        EXPECT_EQ(named.st_ino, held_file.st_ino) << command;
    }
    ::close(held);
}

// ".." stops at the drive's root whatever the separators: what such a path makes lies in
// the drive, and nothing outside changes.
TEST_F(DosFaults, DotDotsAboveTheRootStayAtTheRoot) {
    const std::pair<std::string, fs::path> cases[] = {
        {"copy data.txt \"../../escaped.txt\"", c() / "escaped.txt"},
        {"md \"../../escdir\"", c() / "escdir"},
        {"md \"..\\../games/..\\..\\deep\"", c() / "deep"},
        {"echo x > \"/../../redirected.txt\"", c() / "redirected.txt"},
        // A built-in's name ends at the redirection: these are DIR and VER, not host commands.
        {"dir>..\\..\\listed.txt", c() / "listed.txt"},
        {"ver>\"../../version.txt\"", c() / "version.txt"},
    };
    const Tree outside_before = tree_of(outside());
    for (const auto& [command, made] : cases) {
        run(command);
        EXPECT_TRUE(fs::exists(made)) << command << "\n" << terminal.output;
        EXPECT_EQ(tree_of(outside()), outside_before) << command;
        EXPECT_FALSE(fs::exists(m_scratch.path().parent_path() / made.filename())) << command;
    }
}

// A device name is no file: nothing of that name is made, in the drive or elsewhere.
TEST_F(DosFaults, DeviceLikeNamesStayInTheDrive) {
    for (const char* device : {"con", "nul", "prn", "aux", "com1", "lpt1", "CON.TXT"}) {
        SCOPED_TRACE(device);
        const Tree outside_before = tree_of(outside());
        run(std::string("copy data.txt ") + device);
        EXPECT_EQ(tree_of(outside()), outside_before);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(c()))
            EXPECT_TRUE(fs::is_symlink(entry.path()) ||
                        fs::equivalent(entry.path().parent_path(), c(), ec));
        EXPECT_EQ(test_support::read_file(c() / "data.txt"), "data\r\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(c() / device)));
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
    fs::permissions(a() / "ro.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Tree before = tree_of(m_scratch.path());
    for (const char* command :
         {"copy data.txt a:ro.txt", "copy data.txt a:RO.TXT", "copy *.txt a:ro.txt"}) {
        const std::string shown = run(command);
        EXPECT_NE(shown.find("0 file(s) copied"), std::string::npos) << command << "\n" << shown;
        EXPECT_EQ(tree_of(m_scratch.path()), before) << command;
    }
    EXPECT_NE(run("copy data.txt a:ro.txt").find("Access denied - DATA.TXT"), std::string::npos)
        << terminal.output;
}

// A copy is a new file of the user's: the source's permission bits under the umask, never
// its set-user-ID, set-group-ID or sticky bit (root copies here, who keeps them otherwise).
TEST_F(DosFaults, CopyCarriesTheDataNotThePrivileges) {
    const mode_t saved_umask = ::umask(022);
    const std::pair<mode_t, mode_t> cases[] = {
        {06755, 0755}, {04700, 0700}, {01777, 0755}, {0777, 0755}, {0640, 0640}, {0444, 0444},
    };
    for (const auto& [source, copy] : cases) {
        write_file(c() / "prog", "MZ");
        ASSERT_EQ(::chmod((c() / "prog").c_str(), source), 0);
        EXPECT_NE(run("copy prog a:").find("1 file(s) copied"), std::string::npos)
            << terminal.output;
        struct stat info {};
        ASSERT_EQ(::stat((a() / "prog").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, copy) << std::oct << source;
        fs::remove(a() / "prog");
    }
    ::umask(saved_umask);
}

// --- Faults arranged in a child process ----------------------------------------------------

using test_support::CannotArrange;
using test_support::ForkReport;
using test_support::in_forked_child;

std::string names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}

struct NoRoomCase {
    const char* name;
    std::function<void(const fs::path& target_folder)> arrange;
};

void PrintTo(const NoRoomCase& c, std::ostream* os) { *os << c.name; }

class CopyWithoutRoom : public DosFaults, public testing::WithParamInterface<NoRoomCase> {};

// The copy says so, takes its unfinished file away, keeps the old target, and the next
// command works.
TEST_P(CopyWithoutRoom, SaysInsufficientDiskSpaceAndKeepsTheOldTarget) {
    write_file(c() / "big.dat", std::string(1 << 20, 'b'));
    const ForkReport report = in_forked_child([&] {
        GetParam().arrange(a());
        write_file(a() / "big.dat", "old\r\n");
        const std::string copy = run("copy big.dat a:");
        const std::string next = run("copy data.txt a:");
        return copy + "|" + next + "|" + names_in(a()) + "|" +
               test_support::read_file(a() / "big.dat");
    });
    if (report.skipped) GTEST_SKIP() << report.text;
    ASSERT_FALSE(report.failed) << report.text;
    EXPECT_EQ(
        report.text,
        "Insufficient disk space\n        0 file(s) copied\n|        1 file(s) copied\n|big.dat data.txt |old\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyWithoutRoom,
    testing::Values(NoRoomCase{"file_size_limit",
                               [](const fs::path&) {
                                   rlimit limit{};
                                   ::getrlimit(RLIMIT_FSIZE, &limit);
                                   limit.rlim_cur = 16 << 10;
                                   if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                                       throw CannotArrange{"no file size limit"};
                               }},
                    NoRoomCase{
                        "full_disk",
                        [](const fs::path& folder) {
                            // A 64 KB memory file system over the target drive, seen by this
                            // process alone.
                            if (::unshare(CLONE_NEWNS) != 0 ||
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
                                throw CannotArrange{"cannot mount a small file system here"};
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A COPY run in a child process and held at its first read of the source (a fanotify
// permission event, so no timing is involved), its new file made and still empty, until
// it is let go on or killed outright.
class HeldCopy {
public:
    HeldCopy(const fs::path& source, const std::function<void()>& copy) : m_source(source) {
        m_watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
        if (m_watch < 0 || mark(FAN_MARK_ADD) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            copy();
            ::_exit(0);
        }
        pollfd ready{m_watch, POLLIN, 0};
        m_held = ::poll(&ready, 1, 10000) == 1 && ::read(m_watch, &m_event, sizeof m_event) > 0;
    }
    ~HeldCopy() {
        let_go();
        end();
        if (m_watch >= 0) ::close(m_watch);
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    bool available() const { return m_watch >= 0 && m_child != -1; }
    bool held() const { return m_held; }
    // The copy goes on, its later reads unheld.
    void let_go() {
        if (!m_held) return;
        m_held = false;
        mark(FAN_MARK_REMOVE);
        const fanotify_response allow{m_event.fd, FAN_ALLOW};
        ::write(m_watch, &allow, sizeof allow);
        ::close(m_event.fd);
    }
    void kill() const { ::kill(m_child, SIGKILL); }
    // Waits for the child's end and reaps it: its process is gone.
    void end() {
        if (m_child > 0) ::waitpid(m_child, nullptr, 0);
        m_child = 0;
    }

private:
    int mark(unsigned how) const {
        return ::fanotify_mark(m_watch, how, FAN_ACCESS_PERM, AT_FDCWD, m_source.c_str());
    }

    fs::path m_source;
    int m_watch = -1;
    pid_t m_child = -1;
    bool m_held = false;
    fanotify_event_metadata m_event{};
};

std::vector<std::string> hidden_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            names.push_back(entry.path().filename().string());
    return names;
}

// While COPY fills its new file nobody else may read it: the file is the copier's alone
// until its data is whole and it takes its final mode.
TEST_F(DosFaults, CopyFillsAFileOnlyItsOwnerMayRead) {
    const mode_t saved_umask = ::umask(022);
    write_file(c() / "open.txt", "for everyone\r\n");
    fs::permissions(c() / "open.txt", static_cast<fs::perms>(0644));
    std::string while_filling;
    {
        HeldCopy copy(c() / "open.txt", [&] { run("copy open.txt a:"); });
        if (!copy.available()) GTEST_SKIP() << "no fanotify permission events here";
        ASSERT_TRUE(copy.held());
        for (const auto& entry : fs::directory_iterator(a()))
            while_filling += std::to_string(static_cast<int>(entry.status().permissions())) + " ";
    }
    ::umask(saved_umask);
    EXPECT_EQ(while_filling, std::to_string(0600) + " ");
    EXPECT_EQ(test_support::read_file(a() / "open.txt"), "for everyone\r\n");
    EXPECT_EQ(fs::status(a() / "open.txt").permissions(), static_cast<fs::perms>(0644));
    EXPECT_EQ(hidden_names(a()), std::vector<std::string>{});
}

// A COPY killed outright leaves its hidden temporary file behind. The interpreter leaves it
// alone while its maker runs, and removes it the next time it meets it (any listing of
// that folder: DIR, COPY, DEL) once the maker is gone. One that names another machine is
// never taken for abandoned.
TEST_F(DosFaults, ACopyKilledOutrightLeavesNothingOnceMet) {
    write_file(c() / "data.bin", std::string(1 << 16, 'd'));
    HeldCopy copy(c() / "data.bin", [&] { run("copy data.bin a:"); });
    if (!copy.available()) GTEST_SKIP() << "no fanotify permission events here";
    ASSERT_TRUE(copy.held());
    const std::vector<std::string> left = hidden_names(a());
    ASSERT_EQ(left.size(), 1u);
    // The same maker on another machine: the name's first field after ".dosten-part-",
    // the machine's, differs.
    std::string elsewhere = left.front();
    ASSERT_TRUE(elsewhere.starts_with(".dosten-part-")) << elsewhere;
    elsewhere[std::string_view(".dosten-part-").size()] = 'z';
    write_file(a() / elsewhere, "another machine's");
    EXPECT_EQ(run("dir a:").find(".dosten"), std::string::npos) << terminal.output;
    EXPECT_EQ(hidden_names(a()).size(), 2u) << "a live copy's file was taken";
    copy.kill();
    copy.end();
    EXPECT_EQ(hidden_names(a()).size(), 2u);  // what SIGKILL leaves
    run("dir a:");
    EXPECT_EQ(hidden_names(a()), std::vector<std::string>{elsewhere});
    EXPECT_FALSE(fs::exists(a() / "data.bin"));
}

// Root may enter any folder, so the user who may not is played by an unprivileged one.
TEST_F(DosFaults, FoldersTheUserMayNotEnter) {
    fs::permissions(m_scratch.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    fs::create_directories(c() / "locked");
    fs::permissions(c() / "locked", fs::perms::owner_all);
    fs::create_directories(c() / "mine");
    // The unprivileged user's own folder (run as another user, it is that user's already).
    ::chown((c() / "mine").c_str(), test_support::kUnprivilegedUser,
            test_support::kUnprivilegedUser);
    const ForkReport report = in_forked_child([&] {
        test_support::become_unprivileged_user();
        std::string shown = run("cd locked") + "|" + run("cd") + "|";
        // A folder that becomes closed after CD: the host command cannot start there, and
        // the interpreter goes on.
        DosOptions options;
        options.drives.drives[2].root = c();
        options.drives.start_folder = c();
        options.version = {6, 22};
        DosInterpreter dos(options);
        terminal.output.clear();
        dos.run("cd mine", terminal);
        fs::permissions(c() / "mine", fs::perms::owner_read | fs::perms::owner_write);
        dos.run("true", terminal);
        dos.run("ver", terminal);
        return shown + terminal.output;
    });
    if (report.skipped) GTEST_SKIP() << report.text;
    ASSERT_FALSE(report.failed) << report.text;
    EXPECT_EQ(report.text, "Access denied\n|C:\\\n|Access denied\n\nMS-DOS Version 6.22\n\n");
}

// A folder the user may enter but not read, and one neither: DIR, DEL and COPY of what is
// in them say so, as they do not for an empty folder.
TEST_F(DosFaults, FoldersTheUserMayNotRead) {
    fs::permissions(m_scratch.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    for (const char* name : {"unlisted", "locked"}) {
        fs::create_directories(c() / name);
        write_file(c() / name / "inside.txt", "kept\r\n");
    }
    fs::permissions(c() / "unlisted",
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(c() / "locked", fs::perms::owner_all);
    const ForkReport report = in_forked_child([&] {
        test_support::become_unprivileged_user();
        std::string shown;
        for (const char* command : {"dir locked", "dir unlisted\\*.txt", "del unlisted\\*.*",
                                    "copy unlisted\\*.* a:", "cd unlisted", "dir /w"})
            shown += run(command) + "|";
        return shown;
    });
    if (report.skipped) GTEST_SKIP() << report.text;
    ASSERT_FALSE(report.failed) << report.text;
    EXPECT_EQ(report.text,
              "Access denied\n|Access denied\n|Access denied\n|"
              "Access denied\n        0 file(s) copied\n||Access denied\n|");
    EXPECT_EQ(test_support::read_file(c() / "unlisted" / "inside.txt"), "kept\r\n");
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
    EXPECT_NE(run("copy big.dat a:").find("1 file(s) copied"), std::string::npos)
        << terminal.output;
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
