#include "backend/terminal/probe.h"

#include <charconv>
#include <vector>

namespace console::detail {
namespace {

// The synchronized output mode's state (DECRQM), the kitty keyboard flags, a one-pixel kitty
// picture that is queried and never shown, the cell size and the text area in pixels, and
// the device attributes.
constexpr std::string_view kQueries =
    "\x1b[?2026$p"
    "\x1b[?u"
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[14t"
    "\x1b[c";

std::vector<int> numbers_of(std::string_view text) {
    std::vector<int> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        int value = 0;
        std::from_chars(text.data() + start, text.data() + end, value);
        out.push_back(value);
        start = end + 1;
    }
    return out;
}

// One answer at the front of `input`: its length, 0 when it has not all come, npos when
// the bytes are no answer.
constexpr std::size_t kNoAnswer = std::string_view::npos;

std::size_t answer_length(std::string_view input) {
    if (input.empty() || input[0] != '\x1b') return kNoAnswer;
    if (input.size() < 2) return 0;
    if (input[1] == '_') {  // an application program command: ESC _ ... ESC backslash
        const std::size_t end = input.find("\x1b\\", 2);
        return end == std::string_view::npos ? 0 : end + 2;
    }
    if (input[1] != '[') return kNoAnswer;
    std::size_t end = 2;
    while (end < input.size()) {
        const auto byte = static_cast<unsigned char>(input[end]);
        if (byte >= 0x40 && byte <= 0x7E) return end + 1;
        if (byte < 0x20 || byte > 0x3F) return kNoAnswer;
        ++end;
    }
    return 0;
}

// Takes one answer; false when it is no answer to the queries (a key).
bool take_answer(std::string_view answer, TerminalAbilities& abilities, bool& attributes) {
    if (answer.starts_with("\x1b_G")) {
        abilities.kitty_graphics = answer.find(";OK") != std::string_view::npos;
        return answer.starts_with("\x1b_Gi=31");
    }
    const std::string_view body = answer.substr(2, answer.size() - 3);
    const char final_byte = answer.back();
    if (final_byte == 'c' && body.starts_with('?')) {
        const auto attributes_list = numbers_of(body.substr(1));
        for (std::size_t i = 1; i < attributes_list.size(); ++i)
            if (attributes_list[i] == 4) abilities.sixel = true;
        attributes = true;
        return true;
    }
    if (final_byte == 'y' && body.starts_with("?2026;")) {
        const int state = numbers_of(body.substr(6, body.size() - 7)).front();
        abilities.synchronized_output = state == 1 || state == 2;
        return true;
    }
    if (final_byte == 'u' && body.starts_with('?')) {
        abilities.kitty_keyboard = true;
        return true;
    }
    if (final_byte == 't') {
        const auto numbers = numbers_of(body);
        if (numbers.size() == 3 && numbers[0] == 6) {
            abilities.cell_height_px = numbers[1];
            abilities.cell_width_px = numbers[2];
            return true;
        }
        if (numbers.size() == 3 && numbers[0] == 4) {
            abilities.screen_height_px = numbers[1];
            abilities.screen_width_px = numbers[2];
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view probe_queries() { return kQueries; }

bool take_probe_answers(std::string& input, TerminalAbilities& abilities) {
    std::string rest;
    bool attributes = false;
    std::size_t at = 0;
    while (at < input.size()) {
        const std::string_view from = std::string_view(input).substr(at);
        const std::size_t length = answer_length(from);
        if (length == 0) {  // the rest of an answer is still on its way
            rest.append(from);
            break;
        }
        if (length == kNoAnswer || !take_answer(from.substr(0, length), abilities, attributes)) {
            const std::size_t taken = length == kNoAnswer ? 1 : length;
            rest.append(from.substr(0, taken));
            at += taken;
            continue;
        }
        at += length;
    }
    input = std::move(rest);
    return attributes;
}

}  // namespace console::detail
