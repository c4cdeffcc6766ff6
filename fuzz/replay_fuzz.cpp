// Replay files (DOSTEN_REPLAY, the saves): any bytes, as a damaged or foreign file may hold.
#include "scripted/replay_record.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = console::detail::parse_replay(text);
    if (!record && record.error().empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
