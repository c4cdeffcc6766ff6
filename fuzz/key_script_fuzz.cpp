// Key scripts (DOSTEN_SCRIPT): any text, as a user or a test may hand one over.
#include "scripted/key_script.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto steps = console::detail::parse_key_script(text, "fuzz.keys");
    if (!steps && steps.error().empty()) __builtin_trap();  // a refusal always names its line
    return 0;
}
