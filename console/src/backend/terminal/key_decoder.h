// The bytes a terminal sends for the keys typed on it, turned back into the keys: typed
// text (UTF-8), control characters, and the escape sequences of the terminal's kind for the
// keys that type nothing. Alt comes as an Esc before the key; Esc alone is told from the
// start of a sequence by the kitty keyboard protocol where the terminal has it, else by the
// pause after it.
#pragma once

#include "backend/key_map.h"

#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

// Terminals differ mostly in what they send for F1 to F5 and the keypad.
enum class TerminalKind {
    xterm,          // xterm and the many that follow it (VTE, kitty, tmux, screen, rxvt)
    linux_console,  // the Linux virtual console
    vt220,          // DEC's VT220 and its emulations
};

// From TERM: "linux" the Linux console, "vt220" and the other "vt" names VT220, anything
// else xterm-like.
TerminalKind terminal_kind_of(std::string_view term);

struct TerminalKey {
    enum class Kind {
        press,    // a key without text of its own, or one with Ctrl or Alt
        text,     // typed characters, UTF-8
        suspend,  // Ctrl+Z: the terminal's suspend key
    } kind = Kind::press;
    KeyPress press;
    std::string text;
    bool operator==(const TerminalKey& other) const {
        return kind == other.kind && text == other.text && press.key == other.press.key &&
               press.letter == other.press.letter && press.shift == other.press.shift &&
               press.ctrl == other.press.ctrl && press.alt == other.press.alt;
    }
};

class KeyDecoder {
public:
    explicit KeyDecoder(TerminalKind kind) : m_kind(kind) {}

    // The byte the terminal's Backspace sends, its erase character (DEL unless told): of
    // DEL and Ctrl+H, the other is Ctrl+Backspace.
    void set_erase(unsigned char erase) { m_erase = erase; }

    // Takes the bytes read and returns the keys they complete. A sequence cut off at the end
    // stays waiting for its rest.
    std::vector<TerminalKey> feed(std::string_view bytes);
    // True while bytes wait that may begin a longer sequence (an Esc, a partial sequence or
    // UTF-8 character).
    bool waiting() const { return !m_pending.empty(); }
    // The pause after the waiting bytes has lasted: an Esc alone is the Esc key (and what
    // follows it keys of their own); a partial UTF-8 character is dropped.
    std::vector<TerminalKey> flush();

private:
    // Decodes one key at the front of `bytes`: the number of bytes it took, 0 when the bytes
    // are the start of a longer sequence that has not all come.
    std::size_t decode_one(std::string_view bytes, std::vector<TerminalKey>& out) const;
    std::size_t decode_escape(std::string_view bytes, std::vector<TerminalKey>& out) const;

    TerminalKind m_kind;
    unsigned char m_erase = 0x7F;
    std::string m_pending;
};

}  // namespace console::detail
