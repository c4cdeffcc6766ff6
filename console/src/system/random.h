// The PC's pseudo-random generator: a 32-bit linear congruential state.
#pragma once

#include <cstdint>

namespace console::detail {

struct Random {
    std::uint32_t state = 0xFFFFFFFFu;
    float last = 0;
    // TODO(runtime): next(), seed().
};

}  // namespace console::detail
