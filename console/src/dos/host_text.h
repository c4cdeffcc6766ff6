// Host text (UTF-8 names and program output) to the CP866 bytes the screen shows. Bytes
// that are not UTF-8 pass through as they are, as DOS would show them.
#pragma once

#include <string>
#include <string_view>

namespace console::detail {

class HostTextDecoder {
public:
    // The CP866 text for the bytes so far; an incomplete UTF-8 sequence at the end waits
    // for the next call.
    std::string feed(std::string_view bytes);
    // What is left waiting, as raw bytes.
    std::string flush();

private:
    std::string m_tail;
};

std::string host_text_to_cp866(std::string_view text);

// A host file name for the screen: as host_text_to_cp866, with the control codes a name
// may hold on the host (a line feed, say) shown as "?" so that they do nothing.
std::string host_name_to_cp866(std::string_view name);

}  // namespace console::detail
