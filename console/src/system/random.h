// The PC's pseudo-random generator: a 32-bit linear congruential state.
#pragma once

#include <cstdint>

namespace console::detail {

struct Random {
    std::uint32_t state = 0xFFFFFFFFu;
    float last = 0;

    // random_number(x): x < 0 reseeds from x first; x = 0 repeats the last value;
    // otherwise the state advances. A value in [0, 1).
    float next(float x = 1);
    // The state becomes the 32 bits of x as a single-precision number.
    void seed(float x);
};

}  // namespace console::detail
