/*
 * Hands out waiting keys one read at a time, replacing a function key that has a text by the
 * characters of that text. The text is copied into m_pending when its key is taken, and later
 * reads empty it before they touch the next waiting key.
 */
#include "text/keyboard.h"

namespace console::detail {

namespace {

constexpr std::size_t kKeyTextLength = 15;

// The function key number 1..10 of an extended key string, or 0.
int function_key_number(const std::string& key) {
    if (key.size() != 2 || key[0] != '\0') return 0;
    const auto scan = static_cast<unsigned char>(key[1]);
    return scan >= keys::scan::f1 && scan <= keys::scan::f10 ? scan - keys::scan::f1 + 1 : 0;
}

}  // namespace

std::string Keyboard::take(std::string* taken) {
    if (m_pending.empty() && !m_waiting.empty()) {
        std::string key = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Set only when a key leaves the queue; reads that continue a function-key text leave it
        // as it was.
        if (taken) *taken = key;
        const int number = function_key_number(key);
        if (number == 0 || m_key_texts[static_cast<std::size_t>(number - 1)].empty()) return key;
        m_pending = m_key_texts[static_cast<std::size_t>(number - 1)];
    }
    if (m_pending.empty()) return {};
    std::string next(1, m_pending.front());
    m_pending.erase(0, 1);
    return next;
}

void Keyboard::set_key_text(int key_number, std::string text) {
    if (text.size() > kKeyTextLength) text.resize(kKeyTextLength);
    // A key number outside 1..10 makes at() throw, as 0 - 1 turns into a huge index.
    m_key_texts.at(static_cast<std::size_t>(key_number - 1)) = std::move(text);
}

}  // namespace console::detail
