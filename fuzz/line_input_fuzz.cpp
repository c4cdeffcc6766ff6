// Line input: random key sequences into the line editor, and the splitting of the entered
// line (and of any raw line) into number and string items, in both variants.
#include "text/keyboard.h"
#include "text/line_input.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <vector>

namespace {

using console::ItemKind;

// clang-format off
const std::array<std::string, 9> kSpecialKeys = {
    "\r", "\x1b", "\b", std::string("\0K", 2), std::string("\0M", 2), std::string("\0H", 2),
    std::string("\0;", 2), std::string("\0", 1), "\t",
};
// clang-format on

std::string next_key(FuzzedDataProvider& input) {
    if (input.ConsumeIntegralInRange(0, 7) == 0) return input.PickValueInArray(kSpecialKeys);
    return std::string(1, input.ConsumeIntegral<char>());
}

void split(console::Variant variant, std::string_view line, const std::vector<ItemKind>& items) {
    using namespace console::detail;
    if (variant == console::Variant::one) {
        if (split_items(line, items).size() != items.size()) __builtin_trap();
    } else if (const auto values = parse_items_strict(line, items)) {
        if (values->size() != items.size()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace console::detail;
    FuzzedDataProvider input(data, size);
    const auto variant = input.ConsumeBool() ? console::Variant::one : console::Variant::two;
    std::vector<ItemKind> items(input.ConsumeIntegralInRange<std::size_t>(1, 4));
    for (ItemKind& kind : items) kind = input.ConsumeBool() ? ItemKind::number : ItemKind::string;

    if (input.ConsumeBool()) {  // a raw line, of any length and any bytes
        split(variant, input.ConsumeRemainingBytesAsString(), items);
        return 0;
    }
    LineEditor editor;
    while (input.remaining_bytes() > 0) {
        if (editor.apply(next_key(input)).kind == LineEditor::Edit::finished) break;
        if (editor.text().size() > kMaxLineLength) __builtin_trap();
    }
    split(variant, editor.text(), items);
    return 0;
}
