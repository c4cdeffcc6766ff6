#include "backend/terminal/key_decoder.h"

#include "backend/terminal/cell_grid.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>

namespace console::detail {
namespace {

constexpr char kEsc = '\x1b';
// A sequence longer than this is no key: its bytes are dropped.
constexpr std::size_t kLongestSequence = 32;

struct SequenceRow {
    std::string_view bytes;
    PcKey key;
    bool shift = false;
};

// clang-format off
// xterm and the terminals that follow it, in their normal and application modes; F1 to F4
// also as the kitty keyboard protocol and the modified forms send them, F1 to F5 as rxvt.
constexpr auto kXtermKeys = std::to_array<SequenceRow>({
    {"\x1b[A", PcKey::up}, {"\x1b[B", PcKey::down}, {"\x1b[C", PcKey::right}, {"\x1b[D", PcKey::left},
    {"\x1b[H", PcKey::home}, {"\x1b[F", PcKey::end},
    {"\x1bOA", PcKey::up}, {"\x1bOB", PcKey::down}, {"\x1bOC", PcKey::right}, {"\x1bOD", PcKey::left},
    {"\x1bOH", PcKey::home}, {"\x1bOF", PcKey::end},
    {"\x1b[1~", PcKey::home}, {"\x1b[2~", PcKey::insert}, {"\x1b[3~", PcKey::del},
    {"\x1b[4~", PcKey::end}, {"\x1b[5~", PcKey::page_up}, {"\x1b[6~", PcKey::page_down},
    {"\x1b[7~", PcKey::home}, {"\x1b[8~", PcKey::end},
    {"\x1bOP", PcKey::f1}, {"\x1bOQ", PcKey::f2}, {"\x1bOR", PcKey::f3}, {"\x1bOS", PcKey::f4},
    {"\x1b[P", PcKey::f1}, {"\x1b[Q", PcKey::f2}, {"\x1b[R", PcKey::f3}, {"\x1b[S", PcKey::f4},
    {"\x1b[11~", PcKey::f1}, {"\x1b[12~", PcKey::f2}, {"\x1b[13~", PcKey::f3}, {"\x1b[14~", PcKey::f4},
    {"\x1b[15~", PcKey::f5}, {"\x1b[17~", PcKey::f6}, {"\x1b[18~", PcKey::f7}, {"\x1b[19~", PcKey::f8},
    {"\x1b[20~", PcKey::f9}, {"\x1b[21~", PcKey::f10}, {"\x1b[23~", PcKey::f11}, {"\x1b[24~", PcKey::f12},
    {"\x1b[Z", PcKey::tab, true},
    {"\x1bOp", PcKey::kp0}, {"\x1bOq", PcKey::kp1}, {"\x1bOr", PcKey::kp2}, {"\x1bOs", PcKey::kp3},
    {"\x1bOt", PcKey::kp4}, {"\x1bOu", PcKey::kp5}, {"\x1bOv", PcKey::kp6}, {"\x1bOw", PcKey::kp7},
    {"\x1bOx", PcKey::kp8}, {"\x1bOy", PcKey::kp9}, {"\x1bOn", PcKey::kp_period},
    {"\x1bOM", PcKey::kp_enter}, {"\x1bOk", PcKey::kp_plus}, {"\x1bOm", PcKey::kp_minus},
    {"\x1bOj", PcKey::kp_multiply}, {"\x1bOo", PcKey::kp_divide},
});

// The Linux console: F1 to F5 of its own, Shift+F1 to F8 as F13 to F20.
constexpr auto kLinuxKeys = std::to_array<SequenceRow>({
    {"\x1b[A", PcKey::up}, {"\x1b[B", PcKey::down}, {"\x1b[C", PcKey::right}, {"\x1b[D", PcKey::left},
    {"\x1bOA", PcKey::up}, {"\x1bOB", PcKey::down}, {"\x1bOC", PcKey::right}, {"\x1bOD", PcKey::left},
    {"\x1b[1~", PcKey::home}, {"\x1b[2~", PcKey::insert}, {"\x1b[3~", PcKey::del},
    {"\x1b[4~", PcKey::end}, {"\x1b[5~", PcKey::page_up}, {"\x1b[6~", PcKey::page_down},
    {"\x1b[[A", PcKey::f1}, {"\x1b[[B", PcKey::f2}, {"\x1b[[C", PcKey::f3}, {"\x1b[[D", PcKey::f4},
    {"\x1b[[E", PcKey::f5}, {"\x1b[17~", PcKey::f6}, {"\x1b[18~", PcKey::f7}, {"\x1b[19~", PcKey::f8},
    {"\x1b[20~", PcKey::f9}, {"\x1b[21~", PcKey::f10}, {"\x1b[23~", PcKey::f11}, {"\x1b[24~", PcKey::f12},
    {"\x1b[25~", PcKey::f1, true}, {"\x1b[26~", PcKey::f2, true}, {"\x1b[28~", PcKey::f3, true},
    {"\x1b[29~", PcKey::f4, true}, {"\x1b[31~", PcKey::f5, true}, {"\x1b[32~", PcKey::f6, true},
    {"\x1b[33~", PcKey::f7, true}, {"\x1b[34~", PcKey::f8, true},
    {"\x1bOp", PcKey::kp0}, {"\x1bOq", PcKey::kp1}, {"\x1bOr", PcKey::kp2}, {"\x1bOs", PcKey::kp3},
    {"\x1bOt", PcKey::kp4}, {"\x1bOu", PcKey::kp5}, {"\x1bOv", PcKey::kp6}, {"\x1bOw", PcKey::kp7},
    {"\x1bOx", PcKey::kp8}, {"\x1bOy", PcKey::kp9}, {"\x1bOn", PcKey::kp_period},
    {"\x1bOM", PcKey::kp_enter}, {"\x1bOl", PcKey::kp_plus}, {"\x1bOS", PcKey::kp_minus},
    {"\x1bOR", PcKey::kp_multiply}, {"\x1bOQ", PcKey::kp_divide},
});

// DEC's VT220: Find and Select stand where Home and End are, PF1 to PF4 for F1 to F4 (its F1
// to F5 are the terminal's own), the keypad's comma where the PC has plus.
constexpr auto kVt220Keys = std::to_array<SequenceRow>({
    {"\x1b[A", PcKey::up}, {"\x1b[B", PcKey::down}, {"\x1b[C", PcKey::right}, {"\x1b[D", PcKey::left},
    {"\x1bOA", PcKey::up}, {"\x1bOB", PcKey::down}, {"\x1bOC", PcKey::right}, {"\x1bOD", PcKey::left},
    {"\x1b[1~", PcKey::home}, {"\x1b[2~", PcKey::insert}, {"\x1b[3~", PcKey::del},
    {"\x1b[4~", PcKey::end}, {"\x1b[5~", PcKey::page_up}, {"\x1b[6~", PcKey::page_down},
    {"\x1bOP", PcKey::f1}, {"\x1bOQ", PcKey::f2}, {"\x1bOR", PcKey::f3}, {"\x1bOS", PcKey::f4},
    {"\x1b[17~", PcKey::f6}, {"\x1b[18~", PcKey::f7}, {"\x1b[19~", PcKey::f8},
    {"\x1b[20~", PcKey::f9}, {"\x1b[21~", PcKey::f10}, {"\x1b[23~", PcKey::f11}, {"\x1b[24~", PcKey::f12},
    {"\x1bOp", PcKey::kp0}, {"\x1bOq", PcKey::kp1}, {"\x1bOr", PcKey::kp2}, {"\x1bOs", PcKey::kp3},
    {"\x1bOt", PcKey::kp4}, {"\x1bOu", PcKey::kp5}, {"\x1bOv", PcKey::kp6}, {"\x1bOw", PcKey::kp7},
    {"\x1bOx", PcKey::kp8}, {"\x1bOy", PcKey::kp9}, {"\x1bOn", PcKey::kp_period},
    {"\x1bOM", PcKey::kp_enter}, {"\x1bOl", PcKey::kp_plus}, {"\x1bOm", PcKey::kp_minus},
});

// The kitty keyboard protocol's numbers for the keys that are no character.
struct KittyRow {
    int code;
    PcKey key;
};

constexpr auto kKittyKeys = std::to_array<KittyRow>({
    {27, PcKey::escape}, {13, PcKey::enter}, {9, PcKey::tab}, {127, PcKey::backspace},
    {57361, PcKey::print_screen}, {57362, PcKey::pause},
    {57399, PcKey::kp0}, {57400, PcKey::kp1}, {57401, PcKey::kp2}, {57402, PcKey::kp3},
    {57403, PcKey::kp4}, {57404, PcKey::kp5}, {57405, PcKey::kp6}, {57406, PcKey::kp7},
    {57407, PcKey::kp8}, {57408, PcKey::kp9}, {57409, PcKey::kp_period}, {57410, PcKey::kp_divide},
    {57411, PcKey::kp_multiply}, {57412, PcKey::kp_minus}, {57413, PcKey::kp_plus},
    {57414, PcKey::kp_enter},
});
// clang-format on

std::span<const SequenceRow> table_of(TerminalKind kind) {
    switch (kind) {
    case TerminalKind::linux_console: return kLinuxKeys;
    case TerminalKind::vt220: return kVt220Keys;
    case TerminalKind::xterm: break;
    }
    return kXtermKeys;
}

const SequenceRow* find_sequence(TerminalKind kind, std::string_view bytes) {
    for (const SequenceRow& row : table_of(kind))
        if (row.bytes == bytes) return &row;
    return nullptr;
}

TerminalKey press_of(PcKey key, bool shift = false, bool ctrl = false, bool alt = false) {
    TerminalKey out;
    out.press = {.key = key, .shift = shift, .ctrl = ctrl, .alt = alt};
    return out;
}

TerminalKey letter_press(char letter, bool shift, bool ctrl, bool alt) {
    TerminalKey out = press_of(PcKey::letter, shift, ctrl, alt);
    out.press.letter = letter;
    if (ctrl && !alt && letter == 'z') out.kind = TerminalKey::Kind::suspend;
    return out;
}

TerminalKey text_of(std::string text) {
    TerminalKey out;
    out.kind = TerminalKey::Kind::text;
    out.text = std::move(text);
    return out;
}

// The control characters a terminal sends for keys and for Ctrl with a letter. Backspace
// sends `erase`, DEL or Ctrl+H, and Ctrl+Backspace the other of the two.
std::optional<TerminalKey> control_key(unsigned char byte, unsigned char erase) {
    switch (byte) {
    case '\r': return press_of(PcKey::enter);
    case '\n': return press_of(PcKey::enter, false, true);
    case '\t': return press_of(PcKey::tab);
    case 0x08:
    case 0x7F:
        return press_of(PcKey::backspace, false, byte != erase && (erase == 0x08 || erase == 0x7F));
    default: break;
    }
    if (byte >= 1 && byte <= 26)
        return letter_press(static_cast<char>('a' + byte - 1), false, true, false);
    return std::nullopt;  // Ctrl+Space and Ctrl with a sign: nothing the PC's programs get
}

// The length of the UTF-8 character that `lead` begins; 1 for a stray byte.
std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// xterm's modifier parameter: 1 + a bit each for Shift, Alt and Ctrl (and Meta, taken as Alt).
Modifiers modifiers_of(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {(bits & 1) != 0, (bits & 2) != 0 || (bits & 8) != 0, (bits & 4) != 0};
}

// The numbers of a CSI sequence's parameters (each parameter's first part, before a colon);
// an empty parameter is 0.
std::vector<int> parameters_of(std::string_view text) {
    std::vector<int> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        std::string_view part = text.substr(start, end - start);
        part = part.substr(0, part.find(':'));
        int value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        out.push_back(value);
        start = end + 1;
    }
    return out;
}

std::optional<TerminalKey> kitty_key(int code, Modifiers mods) {
    for (const KittyRow& row : kKittyKeys)
        if (row.code == code) return press_of(row.key, mods.shift, mods.ctrl, mods.alt);
    if (code >= 'a' && code <= 'z') {
        if (!mods.ctrl && !mods.alt) {
            const char ch = static_cast<char>(mods.shift ? code - 'a' + 'A' : code);
            return text_of(std::string(1, ch));
        }
        return letter_press(static_cast<char>(code), mods.shift, mods.ctrl, mods.alt);
    }
    if (code >= 32 && !mods.ctrl && !mods.alt) {
        std::string text;
        append_utf8(text, static_cast<char32_t>(code));
        return text_of(std::move(text));
    }
    return std::nullopt;
}

}  // namespace

TerminalKind terminal_kind_of(std::string_view term) {
    if (term == "linux" || term.starts_with("linux-")) return TerminalKind::linux_console;
    if (term.starts_with("vt")) return TerminalKind::vt220;
    return TerminalKind::xterm;
}

std::vector<TerminalKey> KeyDecoder::feed(std::string_view bytes) {
    m_pending.append(bytes);
    std::vector<TerminalKey> out;
    std::string_view rest = m_pending;
    while (!rest.empty()) {
        const std::size_t taken = decode_one(rest, out);
        if (taken == 0) break;
        rest.remove_prefix(taken);
    }
    m_pending = std::string(rest);
    return out;
}

std::vector<TerminalKey> KeyDecoder::flush() {
    std::vector<TerminalKey> out;
    std::string rest = std::move(m_pending);
    m_pending.clear();
    if (!rest.empty() && rest.front() == kEsc) {
        out.push_back(press_of(PcKey::escape));
        rest.erase(0, 1);
    } else if (!rest.empty()) {
        rest.clear();  // the start of a UTF-8 character whose rest never came
    }
    for (TerminalKey& key : feed(rest)) out.push_back(std::move(key));
    return out;
}

std::size_t KeyDecoder::decode_one(std::string_view bytes, std::vector<TerminalKey>& out) const {
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead == static_cast<unsigned char>(kEsc)) return decode_escape(bytes, out);
    if (lead < 0x20 || lead == 0x7F) {
        if (auto key = control_key(lead, m_erase)) out.push_back(*key);
        return 1;
    }
    const std::size_t length = utf8_length(lead);
    if (bytes.size() < length) return 0;
    if (lead < 0x80 || length > 1) out.push_back(text_of(std::string(bytes.substr(0, length))));
    return length;
}

std::size_t KeyDecoder::decode_escape(std::string_view bytes, std::vector<TerminalKey>& out) const {
    if (bytes.size() < 2) return 0;
    if (bytes[1] == 'O') {
        if (bytes.size() < 3) return 0;
        if (const SequenceRow* row = find_sequence(m_kind, bytes.substr(0, 3)))
            out.push_back(press_of(row->key, row->shift));
        return 3;
    }
    if (bytes[1] != '[') {
        // Alt: an Esc before the key.
        std::vector<TerminalKey> keys;
        const std::size_t taken = decode_one(bytes.substr(1), keys);
        if (taken == 0) return 0;
        for (TerminalKey key : keys) {
            if (key.kind == TerminalKey::Kind::text) {
                const char ch = key.text.size() == 1 ? key.text.front() : 0;
                const char lower = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
                if (lower < 'a' || lower > 'z') continue;
                key = letter_press(lower, lower != ch, false, true);
            }
            key.kind = TerminalKey::Kind::press;
            key.press.alt = true;
            out.push_back(key);
        }
        return taken + 1;
    }
    // The Linux console's F1 to F5: Esc, two brackets and a letter.
    if (bytes.size() >= 3 && bytes[2] == '[') {
        if (bytes.size() < 4) return 0;
        if (const SequenceRow* row = find_sequence(m_kind, bytes.substr(0, 4)))
            out.push_back(press_of(row->key, row->shift));
        return 4;
    }
    // A control sequence: parameters and intermediates, then one final byte.
    std::size_t end = 2;
    while (end < bytes.size() && end < kLongestSequence) {
        const auto byte = static_cast<unsigned char>(bytes[end]);
        if (byte >= 0x40 && byte <= 0x7E) break;
        if (byte < 0x20 || byte > 0x3F) return end;  // no sequence: dropped up to here
        ++end;
    }
    if (end >= kLongestSequence) return end;
    if (end >= bytes.size()) return 0;
    const std::string_view sequence = bytes.substr(0, end + 1);
    const char final_byte = bytes[end];
    if (const SequenceRow* row = find_sequence(m_kind, sequence)) {
        out.push_back(press_of(row->key, row->shift));
        return sequence.size();
    }
    const std::string_view text = bytes.substr(2, end - 2);
    if (text.empty() || text.front() < '0' || text.front() > '9') return sequence.size();
    const std::vector<int> parameters = parameters_of(text);
    const Modifiers mods = modifiers_of(parameters.size() > 1 ? parameters[1] : 1);
    if (final_byte == 'u') {
        if (auto key = kitty_key(parameters[0], mods)) out.push_back(*key);
        return sequence.size();
    }
    // A modified key: "CSI 1 ; m X" for the one-letter sequences, "CSI n ; m ~" for the
    // numbered ones.
    std::string plain = "\x1b[";
    if (final_byte == '~') plain += std::to_string(parameters[0]);
    plain += final_byte;
    const SequenceRow* row = find_sequence(m_kind, plain);
    if (!row && final_byte != '~') row = find_sequence(m_kind, std::string("\x1bO") + final_byte);
    if (row) out.push_back(press_of(row->key, row->shift || mods.shift, mods.ctrl, mods.alt));
    return sequence.size();
}

}  // namespace console::detail
