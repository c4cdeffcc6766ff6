/*
 * Turns UTF-8 that may arrive cut at any byte into CP866, one decoder serving one stream. Feeding
 * converts whole sequences, copies other bytes unchanged and keeps a sequence cut by the end of
 * the input for the next call. Flushing must come last, or those kept bytes are lost.
 */
#include "dos/host_text.h"

#include <console/cp866.h>

#include <utility>

namespace console::detail {

namespace {

// The length of the UTF-8 sequence a byte starts, 0 when it starts none.
std::size_t sequence_length(unsigned char lead) {
    // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they
    // count as no lead.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool continuations(std::string_view bytes) {
    // True for an empty view, so a lead byte that ends the input counts as incomplete, not as
    // broken.
    for (char c : bytes)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) return false;
    return true;
}

}  // namespace

std::string HostTextDecoder::feed(std::string_view bytes) {
    const std::string data = m_tail + std::string(bytes);
    m_tail.clear();
    std::string out;
    out.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        const unsigned char lead = static_cast<unsigned char>(data[i]);
        const std::size_t length = sequence_length(lead);
        if (length == 0) {
            out.push_back(static_cast<char>(lead));  // ASCII, or a byte that is no UTF-8
            ++i;
            continue;
        }
        const std::string_view rest = std::string_view(data).substr(i + 1);
        // E2 82 at the end: length 3, one byte of the two needed, so both wait.
        if (rest.size() < length - 1 && continuations(rest)) {
            m_tail = data.substr(i);
            break;
        }
        if (rest.size() >= length - 1 && continuations(rest.substr(0, length - 1))) {
            out += utf8_to_cp866(std::string_view(data).substr(i, length));
            i += length;
        } else {
            // Only the lead is passed on; E2 41 gives E2, then 41 is examined afresh as "A".
            out.push_back(static_cast<char>(lead));
            ++i;
        }
    }
    return out;
}

std::string HostTextDecoder::flush() { return std::exchange(m_tail, {}); }

std::string host_text_to_cp866(std::string_view text) {
    HostTextDecoder decoder;
    std::string out = decoder.feed(text);
    return out + decoder.flush();
}

std::string host_name_to_cp866(std::string_view name) {
    std::string shown(name);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return host_text_to_cp866(shown);
}

}  // namespace console::detail
