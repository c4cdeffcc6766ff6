// The command interpreter: command lines (one per input line; later lines answer its
// questions and the interactive prompt) on drives A: to F: mapped to a scratch folder.
// Host commands go to a shell that cannot be started, so nothing runs outside; when the
// lines are used up the session ends as Ctrl-Break would end it. Beside the
// drives lies a folder with a file that a link on C: points to; no command may touch it.
#include "dos/interpreter.h"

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

struct Scratch {
    fs::path root;
    fs::path outside;

    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "dosten-fuzz-dos-XXXXXX").string();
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
    void reset() {
        for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
        fs::create_directories(outside);
        write_file(outside / "secret.txt", kOutsideText);
        for (const char* drive : {"a", "b", "c", "d", "e", "f"}) fs::create_directories(root / drive);
        write_file(root / "a" / "README.TXT", "a file on A:\r\n");
        write_file(root / "a" / "Long file name.text", "long\r\n");
        fs::create_directories(root / "c" / "GAMES" / "OLD");
        write_file(root / "c" / "GAMES" / "WORM.EXE", "MZ");
        write_file(root / "c" / "notes.txt", "notes\r\n");
        write_file(root / "c" / "NOTES.TXT", "NOTES\r\n");
        fs::create_symlink(outside, root / "c" / "away");
        fs::create_symlink(outside / "secret.txt", root / "c" / "secret.txt");
    }

    void check_outside() const {
        std::ifstream in(outside / "secret.txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::size_t count = 0;
        for (auto it = fs::directory_iterator(outside); it != fs::directory_iterator(); ++it) ++count;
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
    s.reset();
    std::deque<std::string> lines = split_lines({reinterpret_cast<const char*>(data), size});
    const std::string first = lines.front();
    lines.pop_front();
    const std::string second = lines.empty() ? std::string() : lines.front();
    ScriptedTerminal terminal(std::move(lines));
    DosInterpreter interpreter(s.options());
    try {
        interpreter.run(first, terminal);
        interpreter.run(second, terminal);
    } catch (const ShellStartError&) {
        // A host command: its shell is missing on purpose.
    } catch (const InputUsedUp&) {
    }
    s.check_outside();
    return 0;
}
