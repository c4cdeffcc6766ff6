/*
 * Writes and reads replays, a line-based text: a magic word with a version, the program, its
 * settings, the events, an end line and a checksum over all that comes before it. Events and the
 * end hold the distance from the point before, which replay_text gets by subtraction and the
 * parser adds up again in m_point. The two sides mirror each other, so a change of format has to
 * be made in both. The writer checks nothing: the record must already hold what the parser
 * accepts, such as a program name without blanks and points that never fall.
 */
#include "scripted/replay_record.h"

#include "system/files.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace console::detail {
namespace {

constexpr std::string_view kMagic = "dosten-replay";
// The parser takes this version and no other, so raising it shuts out replays written before.
constexpr int kVersion = 1;
// A replay is a few KiB a minute; anything far larger is no replay of ours.
constexpr std::size_t kLargestFileBytes = 64u << 20;
constexpr std::size_t kLongestKeyBytes = 2;

// The 32-bit FNV-1a hash: exclusive or first, then the multiplication, wrapping at 32 bits. The
// cast to unsigned keeps a byte above 0x7F from touching the upper bits.
std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string hex_of(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// Undoes hex_of two digits at a time, in either letter case: "1b" gives the byte 27. An empty text
// or an odd length gives none.
std::optional<std::string> bytes_of_hex(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // For "1g" from_chars reads the 1 and reports success, so the end must be checked too.
        if (ec != std::errc{} || end != hex.data() + i + 2) return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

// The whole text has to be the number. A minus sign passes for signed types, so callers test the
// range themselves; `out` may be set even when the answer is false, as by "12x".
template <typename Number>
bool whole_number(std::string_view text, Number& out) {
    if (text.empty() || text.front() == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The next word of `line` (up to a blank), taken off it.
std::string_view next_word(std::string_view& line) {
    // With no blank left, find gives npos and the min makes the word the whole rest, leaving
    // `line` empty. From "150 x 2" the word is "150" and "x 2" remains.
    const std::size_t blank = std::min(line.find(' '), line.size());
    const std::string_view word = line.substr(0, blank);
    line.remove_prefix(std::min(blank + 1, line.size()));
    return word;
}

bool is_shaping(std::string_view name) {
    return std::find(std::begin(kShapingSettings), std::end(kShapingSettings), name) !=
           std::end(kShapingSettings);
}

// A name or message: printable bytes, no line break.
bool printable(std::string_view text) {
    // Through the unsigned cast, bytes from 0x80 up count as printable. An empty text passes, so
    // callers that need some text test for that themselves.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

// Reads the text once, front to back: m_at is the offset of the next unread line, m_line_number
// the line that messages name, and m_point the point of the last event. m_text is a view, so the
// text must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    dosten::Outcome<ReplayRecord> parse();

private:
    bool fail(const std::string& what) {
        m_error = "line " + std::to_string(m_line_number) + ": " + what;
        return false;
    }
    // What fail() has said, or `what` at this line when nothing has.
    dosten::Failure failure(const std::string& what) {
        if (m_error.empty()) fail(what);
        return {m_error};
    }
    // The next line without its line feed; false at the end of the text.
    bool next_line(std::string_view& line);
    bool header(ReplayRecord& record);
    bool event(std::string_view line, ReplayRecord& record);
    bool checksum(std::size_t sum_at, std::string_view line);

    std::string_view m_text;
    std::string m_error;
    std::size_t m_at = 0;
    int m_line_number = 0;
    std::uint64_t m_point = 0;
};

bool Parser::next_line(std::string_view& line) {
    // False has two meanings: the text is used up and nothing is added to m_error, or the last
    // line lacks its line feed and m_error says so. parse() answers through failure(), which keeps
    // the second message.
    if (m_at >= m_text.size()) return false;
    const std::size_t end = m_text.find('\n', m_at);
    if (end == std::string_view::npos) {
        ++m_line_number;
        return fail("the line has no end: the file is cut short");
    }
    line = m_text.substr(m_at, end - m_at);
    m_at = end + 1;
    ++m_line_number;
    return true;
}

bool Parser::header(ReplayRecord& record) {
    std::string_view line;
    if (!next_line(line) || next_word(line) != kMagic) {
        // This replaces whatever next_line said, so an empty or foreign file is called no replay
        // rather than cut short.
        m_line_number = 1;
        return fail("this is no dosten replay");
    }
    int version = 0;
    if (!whole_number(line, version)) return fail("no version number");
    if (version != kVersion)
        return fail("a replay of version " + std::to_string(version) + "; this dosten reads " +
                    std::to_string(kVersion));
    if (!next_line(line) || next_word(line) != "program") return fail("no program line");
    record.program = std::string(next_word(line));
    if (record.program.empty() || !printable(record.program) ||
        !whole_number(line, record.variant) || (record.variant != 1 && record.variant != 2))
        return fail("the program line wants a name and variant 1 or 2");
    return true;
}

bool Parser::event(std::string_view line, ReplayRecord& record) {
    std::uint64_t delta = 0;
    // Compared this way round, the test itself cannot overflow, and m_point never wraps.
    if (!whole_number(next_word(line), delta) || delta > UINT64_MAX - m_point)
        return fail("an event starts with the points since the one before");
    m_point += delta;
    const std::string_view kind = next_word(line);
    ReplayEvent event{.point = m_point};
    if (kind.size() != 1) return fail("no such event");
    // The enumerators' values are the very characters in the file, so changing one changes the
    // format. A character without an enumerator ends in the default case.
    event.kind = static_cast<ReplayEvent::Kind>(kind[0]);
    switch (event.kind) {
    case ReplayEvent::Kind::key: {
        auto key = bytes_of_hex(line);
        if (!key || key->size() > kLongestKeyBytes) return fail("a key is one or two hex bytes");
        event.text = std::move(*key);
        break;
    }
    case ReplayEvent::Kind::clock:
        if (!whole_number(line, event.number) || event.number < 0)
            return fail("a clock read wants its nanoseconds");
        break;
    case ReplayEvent::Kind::break_key:
    case ReplayEvent::Kind::close:
        if (!line.empty()) return fail("this event takes no value");
        break;
    case ReplayEvent::Kind::snap:
        if (line.empty() || !printable(line)) return fail("a snapshot wants its name");
        event.text = std::string(line);
        break;
    case ReplayEvent::Kind::file_failure:
        // next_word takes the number off before the message is tested, so the order of these tests
        // matters. The message may be empty.
        if (!whole_number(next_word(line), event.number) || event.number <= 0 ||
            event.number > 255 || !printable(line))
            return fail("a file failure wants its error number and message");
        event.text = std::string(line);
        break;
    default: return fail("no such event");
    }
    record.events.push_back(std::move(event));
    return true;
}

bool Parser::checksum(std::size_t sum_at, std::string_view line) {
    if (next_word(line) != "sum") return fail("no checksum after the end");
    std::uint32_t sum = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), sum, 16);
    // The writer pads the sum to eight digits; from_chars alone would take fewer.
    if (ec != std::errc{} || end != line.data() + line.size() || line.size() != 8)
        return fail("the checksum is 8 hex digits");
    // sum_at is where the sum line starts, so the hash covers the same bytes as in replay_text,
    // the end line's line feed included.
    if (sum != fnv1a(m_text.substr(0, sum_at))) return fail("the file is damaged (checksum)");
    if (m_at != m_text.size()) return fail("text after the checksum");
    return true;
}

dosten::Outcome<ReplayRecord> Parser::parse() {
    if (m_text.size() > kLargestFileBytes) return dosten::Failure{"too large for a replay"};
    ReplayRecord record;
    if (!header(record)) return dosten::Failure{m_error};
    std::string_view line;
    for (;;) {
        if (!next_line(line)) return failure("the file is cut short: no end line");
        if (line.starts_with("set ")) {
            line.remove_prefix(4);
            const std::size_t equals = line.find('=');
            const std::string_view name = line.substr(0, std::min(equals, line.size()));
            // Settings must stand before the first event. The first '=' splits the line, so a
            // value may hold more of them or be empty; a name given twice keeps its last value.
            if (equals == std::string_view::npos || !is_shaping(name) ||
                !printable(line.substr(equals + 1)) || !record.events.empty())
                return failure("a set line names one of the replay's settings");
            record.settings.insert_or_assign(std::string(name),
                                             std::string(line.substr(equals + 1)));
        } else if (line.starts_with("end ")) {
            std::uint64_t delta = 0;
            if (!whole_number(line.substr(4), delta) || delta > UINT64_MAX - m_point)
                return failure("the end wants its points since the last event");
            // With the last event at 250, "end 50" puts the end at 300.
            record.end_point = m_point + delta;
            break;
        } else if (!event(line, record)) {
            return dosten::Failure{m_error};
        }
    }
    const std::size_t sum_at = m_at;
    if (!next_line(line)) return failure("the file is cut short: no checksum");
    if (!checksum(sum_at, line)) return dosten::Failure{m_error};
    return record;
}

// The whole file, refusing anything but a regular file and anything too large for one.
dosten::Outcome<std::string> read_regular_file(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one; the fstat test then refuses both.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) return dosten::Failure{"cannot open it"};
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > kLargestFileBytes)
        return dosten::Failure{"not a regular file of a replay's size"};
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) return text;
        // The size is tested again because the file may grow after fstat.
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > kLargestFileBytes)
            return dosten::Failure{"cannot read it"};
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string replay_text(const ReplayRecord& record) {
    std::string out = std::string(kMagic) + ' ' + std::to_string(kVersion) + '\n';
    out += "program " + record.program + ' ' + std::to_string(record.variant) + '\n';
    for (const auto& [name, value] : record.settings) out += "set " + name + '=' + value + '\n';
    std::uint64_t point = 0;
    for (const ReplayEvent& event : record.events) {
        // Events at points 100 and 250 are written as 100 and 150. The subtraction is unsigned, so
        // a point below the one before would wrap to a huge number.
        out += std::to_string(event.point - point) + ' ' + static_cast<char>(event.kind);
        point = event.point;
        switch (event.kind) {
        case ReplayEvent::Kind::key: out += ' ' + hex_of(event.text); break;
        case ReplayEvent::Kind::clock: out += ' ' + std::to_string(event.number); break;
        case ReplayEvent::Kind::break_key:
        case ReplayEvent::Kind::close: break;
        case ReplayEvent::Kind::snap: out += ' ' + event.text; break;
        case ReplayEvent::Kind::file_failure:
            out += ' ' + std::to_string(event.number) + ' ' + event.text;
            break;
        }
        out += '\n';
    }
    out += "end " + std::to_string(record.end_point - point) + '\n';
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", fnv1a(out));
    out += "sum " + std::string(sum) + '\n';
    return out;
}

dosten::Outcome<ReplayRecord> parse_replay(std::string_view text) { return Parser(text).parse(); }

dosten::Outcome<ReplayRecord> read_replay_file(const std::string& path, std::string_view program,
                                               int variant) {
    const auto failed = [&](const std::string& why) { return dosten::Failure{path + ": " + why}; };
    const auto text = read_regular_file(path);
    if (!text) return failed(text.error());
    auto record = parse_replay(*text);
    if (!record) return failed(record.error());
    // A well-formed replay is still refused when its program or its variant is not the caller's.
    if (record->program != program || record->variant != variant)
        return failed("a replay of " + record->program + " (variant " +
                      std::to_string(record->variant) + "), not of this program");
    return record;
}

dosten::Done write_replay_file(const std::string& path, const ReplayRecord& record) {
    struct stat status {};
    // lstat looks at a link itself, so a symbolic link is refused instead of being replaced. A
    // path that does not exist yet makes lstat fail, and the writing goes on.
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return dosten::Failure{path + ": not a regular file; the replay is not written over it"};
    // The temporary file lies in the same directory, so the rename can put it in place in one
    // step.
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(::mkstemp(temporary.data()));
    if (!file.valid()) return dosten::Failure{path + ": cannot write the replay beside it"};
    // fsync comes before the rename, so that after a crash the name does not lead to contents that
    // never reached the disk.
    const bool written = write_all(file.get(), replay_text(record)) && ::fsync(file.get()) == 0;
    // close() stands first, so the descriptor is closed even after a failed write. If any of the
    // three fails, the temporary file is removed and an earlier replay at `path` stays as it was.
    if (!file.close() || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return dosten::Failure{path + ": cannot write the replay (is the disk full?)"};
    }
    return {};
}

}  // namespace console::detail
