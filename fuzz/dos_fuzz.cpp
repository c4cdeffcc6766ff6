// The command interpreter: command lines (one per input line; later lines answer its
// questions and the interactive prompt) on drives A: to F: mapped to a scratch folder.
// Host commands go to a shell that cannot be started, so nothing runs outside; when the
// lines are used up the session ends as Ctrl-Break would end it. Beside the
// drives lies a folder with a file that a link on C: points to; no command may touch it.
// One scratch folder serves every input, on a memory file system where there is one, and
// is made anew only after an input changed it.
#include "dos/interpreter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace console::detail;

constexpr std::size_t kMaxLines = 8;
constexpr std::size_t kMaxShown = 1 << 20;
constexpr std::string_view kOutsideText = "outside the drives\n";
// Files up to this size count by their contents in the tree's signature; every file the
// scratch starts with is smaller.
constexpr std::uintmax_t kSignedBytes = 64;

// The user has nothing more to type: in a program, Ctrl-Break would end it here.
struct InputUsedUp {};

class ScriptedTerminal : public DosTerminal {
public:
    explicit ScriptedTerminal(std::deque<std::string> answers) : m_answers(std::move(answers)) {}
    void write(std::string_view text) override {
        if (m_shown.size() < kMaxShown) m_shown += text;
    }
    void clear_screen() override { m_shown.clear(); }
    std::string read_line() override {
        if (m_answers.empty()) throw InputUsedUp{};
        std::string line = std::move(m_answers.front());
        m_answers.pop_front();
        return line;
    }
    bool take_break() override { return false; }

private:
    std::deque<std::string> m_answers;
    std::string m_shown;
};

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    if (fd >= 0) ::close(fd);
    return text;
}

// Everything under the folder that a command could change: each entry's name, kind and
// permissions, a link's target, a small file's contents and a large file's size.
std::string tree_signature(const fs::path& root) {
    std::string signature;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        signature += it->path().string() + '\0' + std::to_string(static_cast<int>(status.type())) +
                     ' ' + std::to_string(static_cast<int>(status.permissions())) + ' ';
        if (fs::is_symlink(status)) {
            signature += fs::read_symlink(it->path(), ec).string();
        } else if (fs::is_regular_file(status)) {
            const std::uintmax_t size = it->file_size(ec);
            signature += size <= kSignedBytes ? read_file(it->path()) : std::to_string(size);
        }
        signature += '\0';
    }
    return ec ? std::string() : signature;
}

fs::path scratch_parent() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

struct Scratch {
    fs::path root;
    fs::path outside;
    std::string pristine;  // the signature right after reset

    Scratch() {
        std::string pattern = (scratch_parent() / "dosten-fuzz-dos-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        outside = root / "outside";
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Every input starts from the same drives.
    void prepare() {
        if (pristine.empty() || tree_signature(root) != pristine) reset();
    }

    void reset() {
        for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
        fs::create_directories(outside);
        write_file(outside / "secret.txt", kOutsideText);
        for (const char* drive : {"a", "b", "c", "d", "e", "f"})
            fs::create_directories(root / drive);
        write_file(root / "a" / "README.TXT", "a file on A:\r\n");
        write_file(root / "a" / "Long file name.text", "long\r\n");
        fs::create_directories(root / "c" / "GAMES" / "OLD");
        write_file(root / "c" / "GAMES" / "WORM.EXE", "MZ");
        write_file(root / "c" / "notes.txt", "notes\r\n");
        write_file(root / "c" / "NOTES.TXT", "NOTES\r\n");
        fs::create_symlink(outside, root / "c" / "away");
        fs::create_symlink(outside / "secret.txt", root / "c" / "secret.txt");
        pristine = tree_signature(root);
    }

    void check_outside() const {
        const std::string text = read_file(outside / "secret.txt");
        std::size_t count = 0;
        for (auto it = fs::directory_iterator(outside); it != fs::directory_iterator(); ++it)
            ++count;
        if (text != kOutsideText || count != 1) __builtin_trap();  // a command left its drive
    }

    DosOptions options() const {
        DosOptions options;
        for (int drive = 0; drive < kDriveCount; ++drive)
            options.drives.drives[static_cast<std::size_t>(drive)].root =
                root / std::string(1, static_cast<char>('a' + drive));
        options.drives.start_folder = root / "c";
        options.shell = "/nonexistent/dosten-fuzz-shell";
        return options;
    }
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

std::deque<std::string> split_lines(std::string_view text) {
    std::deque<std::string> lines;
    while (lines.size() < kMaxLines) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scratch& s = scratch();
    s.prepare();
    std::deque<std::string> lines = split_lines({reinterpret_cast<const char*>(data), size});
    const std::string first = lines.front();
    lines.pop_front();
    const std::string second = lines.empty() ? std::string() : lines.front();
    ScriptedTerminal terminal(std::move(lines));
    DosInterpreter interpreter(s.options());
    try {
        interpreter.run(first, terminal);
        interpreter.run(second, terminal);
    } catch (const InputUsedUp&) {
    }
    s.check_outside();
    return 0;
}
