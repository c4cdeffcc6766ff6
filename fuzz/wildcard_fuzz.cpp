// DOS names and wildcards: matching, renaming patterns, 8.3 names and their aliases.
#include "dos/commands.h"
#include "dos/dos_names.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace console::detail;
    FuzzedDataProvider input(data, size);
    const std::string pattern = input.ConsumeRandomLengthString(64);
    std::vector<std::string> names;
    while (input.remaining_bytes() > 0 && names.size() < 16)
        names.push_back(input.ConsumeRandomLengthString(64));

    // Every entry of a folder gets a name of its own.
    const std::vector<std::string> shown = short_names(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const bool matched = wildcard_match(pattern, name);
        // A pattern that matches every name matches at least each entry's 8.3 name.
        if (matches_everything(pattern) && !matched && !wildcard_match(pattern, shown[i]))
            __builtin_trap();
        if (!has_wildcards(pattern) && matched != equal_ignoring_case(pattern, name))
            __builtin_trap();
        apply_name_pattern(pattern, name);
        eight_three_name(name);
    }
    if (shown.size() != names.size()) __builtin_trap();
    if (std::set<std::string>(shown.begin(), shown.end()).size() != shown.size()) __builtin_trap();
    return 0;
}
