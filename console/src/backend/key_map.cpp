#include "backend/key_map.h"

#include <console/cp866.h>
#include <console/keys.h>
#include <console/window_keys.h>

#include <array>
#include <optional>
#include <string_view>

namespace console::detail {

namespace {

// The PC BIOS's scan codes of an extended key: alone (console/keys.h's), with Shift, with
// Ctrl, with Alt; 0 where the BIOS gives nothing.
struct ExtendedRow {
    PcKey key;
    unsigned char plain, shift, ctrl, alt;
};

namespace scan = keys::scan;

// clang-format off
constexpr std::array kExtended = std::to_array<ExtendedRow>({
    {PcKey::f1, scan::f1, 84, 94, 104},    {PcKey::f2, scan::f2, 85, 95, 105},
    {PcKey::f3, scan::f3, 86, 96, 106},    {PcKey::f4, scan::f4, 87, 97, 107},
    {PcKey::f5, scan::f5, 88, 98, 108},    {PcKey::f6, scan::f6, 89, 99, 109},
    {PcKey::f7, scan::f7, 90, 100, 110},   {PcKey::f8, scan::f8, 91, 101, 111},
    {PcKey::f9, scan::f9, 92, 102, 112},   {PcKey::f10, scan::f10, 93, 103, 113},
    {PcKey::f12, scan::f12, 136, 138, 140},
    {PcKey::home, scan::home, scan::home, 119, 151},
    {PcKey::up, scan::up, scan::up, 141, 152},
    {PcKey::page_up, scan::pgup, scan::pgup, 132, 153},
    {PcKey::left, scan::left, scan::left, 115, 155},
    {PcKey::right, scan::right, scan::right, 116, 157},
    {PcKey::end, scan::end, scan::end, 117, 159},
    {PcKey::down, scan::down, scan::down, 145, 154},
    {PcKey::page_down, scan::pgdn, scan::pgdn, 118, 161},
    {PcKey::insert, scan::ins, scan::ins, 146, 162},
    {PcKey::del, scan::del, scan::del, 147, 163},
});
// clang-format on

// The keypad: its digit (or point) with Num Lock on, the cursor key it stands for with it off.
struct KeypadRow {
    PcKey key;
    char digit;
    PcKey cursor;  // PcKey::none: the centre key, which gives nothing
};

// clang-format off
constexpr std::array kKeypad = std::to_array<KeypadRow>({
    {PcKey::kp0, '0', PcKey::insert},   {PcKey::kp1, '1', PcKey::end},
    {PcKey::kp2, '2', PcKey::down},     {PcKey::kp3, '3', PcKey::page_down},
    {PcKey::kp4, '4', PcKey::left},     {PcKey::kp5, '5', PcKey::none},
    {PcKey::kp6, '6', PcKey::right},    {PcKey::kp7, '7', PcKey::home},
    {PcKey::kp8, '8', PcKey::up},       {PcKey::kp9, '9', PcKey::page_up},
    {PcKey::kp_period, '.', PcKey::del},
});
// clang-format on

// Keys that give one character whatever Num Lock says; ctrl 0: as without Ctrl.
struct CharacterRow {
    PcKey key;
    char plain;
    char ctrl;
};

// clang-format off
constexpr std::array kCharacters = std::to_array<CharacterRow>({
    {PcKey::enter, 13, 10},   {PcKey::kp_enter, 13, 10}, {PcKey::escape, 27, 0},
    {PcKey::backspace, 8, 127}, {PcKey::tab, 9, 0},      {PcKey::kp_minus, '-', 0},
    {PcKey::kp_plus, '+', 0}, {PcKey::kp_multiply, '*', 0}, {PcKey::kp_divide, '/', 0},
});
// clang-format on

constexpr unsigned char kScanShiftTab = 15;

std::optional<InputEvent> key_string(std::string s) { return InputEvent::key(std::move(s)); }

std::optional<InputEvent> extended(const KeyPress& press, PcKey key) {
    for (const ExtendedRow& row : kExtended) {
        if (row.key != key) continue;
        const unsigned char scan = press.alt     ? row.alt
                                   : press.ctrl  ? row.ctrl
                                   : press.shift ? row.shift
                                                 : row.plain;
        if (scan == 0) return std::nullopt;
        return key_string(std::string{'\0', static_cast<char>(scan)});
    }
    return std::nullopt;
}

std::optional<InputEvent> keypad(const KeyPress& press, const KeypadRow& row) {
    // Shift turns the keypad the other way, as on the PC.
    if (press.num_lock != press.shift) return key_string(std::string(1, row.digit));
    if (row.cursor == PcKey::none) return std::nullopt;
    KeyPress unshifted = press;
    unshifted.shift = false;
    return extended(unshifted, row.cursor);
}

// One of a window key's keys, as kWindowKeys names it: "Ctrl+F5", "Alt+Enter".
struct Chord {
    PcKey key = PcKey::none;
    bool ctrl = false;
    bool alt = false;
};

constexpr std::string_view kFunctionKeyNames[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                  "F7", "F8", "F9", "F10", "F11", "F12"};

Chord parse_chord(std::string_view name) {
    Chord chord;
    for (;;) {
        if (name.starts_with("Ctrl+")) {
            chord.ctrl = true;
            name.remove_prefix(5);
        } else if (name.starts_with("Alt+")) {
            chord.alt = true;
            name.remove_prefix(4);
        } else {
            break;
        }
    }
    for (std::size_t i = 0; i < std::size(kFunctionKeyNames); ++i)
        if (name == kFunctionKeyNames[i])
            chord.key = static_cast<PcKey>(static_cast<int>(PcKey::f1) + i);
    if (name == "Enter") chord.key = PcKey::enter;
    if (name == "Backspace") chord.key = PcKey::backspace;
    if (name == "Pause") chord.key = PcKey::pause;
    if (name == "PrintScreen") chord.key = PcKey::print_screen;
    return chord;
}

bool matches(const Chord& chord, const KeyPress& press) {
    const PcKey key = press.key == PcKey::kp_enter ? PcKey::enter : press.key;
    return chord.key == key && chord.ctrl == press.ctrl && chord.alt == press.alt;
}

// The window's key that the press is one of the keys of, if any.
const WindowKey* window_key_of(const KeyPress& press) {
    for (const WindowKey& window_key : kWindowKeys) {
        std::string_view keys = window_key.keys;
        while (!keys.empty()) {
            const auto comma = keys.find(", ");
            if (matches(parse_chord(keys.substr(0, comma)), press)) return &window_key;
            keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 2);
        }
    }
    return nullptr;
}

bool is_break(const KeyPress& press) {
    return press.ctrl &&
           (press.key == PcKey::pause || (press.key == PcKey::letter && press.letter == 'c'));
}

}  // namespace

bool replaces_typed_text(const KeyPress& press) {
    const bool keypad = press.key >= PcKey::kp0 && press.key <= PcKey::kp_enter;
    // Ctrl+Alt may be how the desktop reports AltGr, which types text.
    return keypad || (press.ctrl && !press.alt);
}

std::optional<InputEvent> translate_key(const KeyPress& press) {
    if (const WindowKey* own = window_key_of(press)) {
        // A held volume key goes on stepping; a held toggle toggles once.
        if (press.repeat && !own->repeats) return std::nullopt;
        return InputEvent::window_key(own->action);
    }
    if (is_break(press)) return InputEvent::break_key();
    if (press.key == PcKey::letter) {
        // Without Ctrl the letter arrives as typed text.
        if (!press.ctrl || press.alt || press.letter < 'a' || press.letter > 'z')
            return std::nullopt;
        return key_string(std::string(1, static_cast<char>(press.letter - 'a' + 1)));
    }
    if (press.key == PcKey::tab && press.shift)
        return key_string(std::string{'\0', static_cast<char>(kScanShiftTab)});
    for (const CharacterRow& row : kCharacters) {
        if (row.key == press.key)
            return key_string(std::string(1, press.ctrl && row.ctrl ? row.ctrl : row.plain));
    }
    for (const KeypadRow& row : kKeypad) {
        if (row.key == press.key) return keypad(press, row);
    }
    return extended(press, press.key);
}

std::string typed_text_to_cp866(const std::string& utf8) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const int byte = cp866_detail::byte_for(cp866_detail::decode_utf8(utf8, pos));
        // Control bytes and their symbols are never typed.
        if (byte >= 32 && byte != 127) out.push_back(static_cast<char>(byte));
    }
    return out;
}

}  // namespace console::detail
