#include "backend/web/web_keys.h"

#include <array>
#include <utility>

namespace console::detail {
namespace {

// clang-format off
constexpr auto kKeys = std::to_array<std::pair<std::string_view, PcKey>>({
    {"Enter", PcKey::enter},          {"Escape", PcKey::escape},
    {"Backspace", PcKey::backspace},  {"Tab", PcKey::tab},
    {"ArrowUp", PcKey::up},           {"ArrowDown", PcKey::down},
    {"ArrowLeft", PcKey::left},       {"ArrowRight", PcKey::right},
    {"Home", PcKey::home},            {"End", PcKey::end},
    {"PageUp", PcKey::page_up},       {"PageDown", PcKey::page_down},
    {"Insert", PcKey::insert},        {"Delete", PcKey::del},
    {"F1", PcKey::f1},                {"F2", PcKey::f2},
    {"F3", PcKey::f3},                {"F4", PcKey::f4},
    {"F5", PcKey::f5},                {"F6", PcKey::f6},
    {"F7", PcKey::f7},                {"F8", PcKey::f8},
    {"F9", PcKey::f9},                {"F10", PcKey::f10},
    {"F11", PcKey::f11},              {"F12", PcKey::f12},
    {"Numpad0", PcKey::kp0},          {"Numpad1", PcKey::kp1},
    {"Numpad2", PcKey::kp2},          {"Numpad3", PcKey::kp3},
    {"Numpad4", PcKey::kp4},          {"Numpad5", PcKey::kp5},
    {"Numpad6", PcKey::kp6},          {"Numpad7", PcKey::kp7},
    {"Numpad8", PcKey::kp8},          {"Numpad9", PcKey::kp9},
    {"NumpadDecimal", PcKey::kp_period}, {"NumpadSubtract", PcKey::kp_minus},
    {"NumpadAdd", PcKey::kp_plus},    {"NumpadMultiply", PcKey::kp_multiply},
    {"NumpadDivide", PcKey::kp_divide}, {"NumpadEnter", PcKey::kp_enter},
    {"Pause", PcKey::pause},          {"PrintScreen", PcKey::print_screen},
});
// clang-format on

// Browsers report Ctrl+Pause as the key "Cancel" on the code "Pause", and some as "CtrlBreak".
bool is_break_code(std::string_view code) { return code == "Pause" || code == "CtrlBreak"; }

// The length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

KeyPress key_press_from_browser(const BrowserKey& key) {
    KeyPress press;
    press.shift = key.shift;
    press.ctrl = key.ctrl;
    press.alt = key.alt;
    press.num_lock = key.num_lock;
    press.repeat = key.repeat;
    const std::string_view code = key.code;
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        press.key = PcKey::letter;
        const bool latin =
            key.key.size() == 1 && ((key.key[0] | 0x20) >= 'a' && (key.key[0] | 0x20) <= 'z');
        // A layout without Latin letters: the key's place on the US keyboard.
        press.letter = static_cast<char>(latin ? (key.key[0] | 0x20) : code[3] - 'A' + 'a');
        return press;
    }
    if (is_break_code(code)) {
        press.key = PcKey::pause;
        return press;
    }
    for (const auto& [name, pc_key] : kKeys) {
        if (name == code) press.key = pc_key;
    }
    return press;
}

std::string_view typed_text(const BrowserKey& key) {
    if (key.key.empty()) return {};
    // One character: a named key's name is longer than its first character's sequence.
    return sequence_length(static_cast<unsigned char>(key.key[0])) == key.key.size()
               ? key.key
               : std::string_view{};
}

}  // namespace console::detail
