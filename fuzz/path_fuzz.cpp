// Path strings (draw_path) in every graphics mode of both variants, from a pen anywhere.
#include "display/path.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>

namespace {

// Each number must be a mode that find_mode knows for both variants, because its result is
// dereferenced directly.
constexpr std::array kGraphicsModes = {1, 2, 8, 9};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace console::detail;
    FuzzedDataProvider input(data, size);
    const auto variant = input.ConsumeBool() ? console::Variant::one : console::Variant::two;
    const int mode = input.PickValueInArray(kGraphicsModes);
    Screen screen(variant);
    screen.change_mode(*find_mode(mode, variant), 1);
    // The pen may start anywhere in the finite float range, far off the screen included; the
    // braces fix the order, so x is consumed before y.
    screen.drawing.last_point = {input.ConsumeFloatingPoint<float>(),
                                 input.ConsumeFloatingPoint<float>()};
    const std::string commands = input.ConsumeRemainingBytesAsString();
    run_path(screen, commands);
    return 0;
}
