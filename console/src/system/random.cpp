#include "system/random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace console::detail {

float Random::next(float x) {
    if (x == 0) return last;
    if (x < 0) seed(x);
    state = state * 134775813u + 1u;
    // Rounded to single precision, the top few states would give 1.0: keep them below it.
    last = std::min(static_cast<float>(static_cast<double>(state >> 1) / 2147483648.0),
                    std::nextafter(1.0f, 0.0f));
    return last;
}

void Random::seed(float x) {
    static_assert(sizeof(state) == sizeof(x));
    std::memcpy(&state, &x, sizeof(state));
}

}  // namespace console::detail
