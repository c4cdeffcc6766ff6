// Key strings waiting to be read, and the function-key texts.
#pragma once

#include <console/keys.h>

#include <array>
#include <cstddef>
#include <deque>
#include <string>

namespace console::detail {

// "\0" and the scan code.
inline std::string extended_key(unsigned char scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

class Keyboard {
public:
    // A key string from the keyboard or a key script: one character or an extended key.
    // Like the PC's BIOS, the keyboard holds at most kMaxWaitingKeys; a key pressed while
    // they wait is dropped (a function-key text being returned does not count).
    static constexpr std::size_t kMaxWaitingKeys = 15;
    void push(std::string key) {
        if (m_waiting.size() < kMaxWaitingKeys) m_waiting.push_back(std::move(key));
    }
    std::size_t room() const { return kMaxWaitingKeys - m_waiting.size(); }
    bool has_waiting() const { return !m_waiting.empty() || !m_pending.empty(); }

    // The read_key rule: pending function-key characters first, then the oldest key, a
    // function key with a text turning into its text. Empty when nothing waits. The key
    // taken from the waiting ones, if one was, goes to `taken`.
    std::string take(std::string* taken = nullptr);

    void set_key_text(int key_number, std::string text);  // 1..10, cut to 15 characters

private:
    std::deque<std::string> m_waiting;
    std::string m_pending;
    std::array<std::string, 10> m_key_texts;
};

}  // namespace console::detail

namespace console::detail {

// Consulted when a keyboard read finds nothing waiting: the key script of a scripted run.
class KeySource {
public:
    enum class Answer {
        keys_queued,  // keys were pushed into the keyboard: read again
        no_key,       // this read finds no key
        exhausted,    // nothing more to give: the read acts as Ctrl-Break
    };
    virtual ~KeySource() = default;
    virtual Answer on_empty_read(Keyboard& keyboard) = 0;
};

}  // namespace console::detail
