// Two worms for two players at one keyboard on the 80x25 text screen: each worm never stops,
// leaves a trail and turns in 45-degree steps; every crash is a point against its player,
// and 30 points lose.
#pragma once

#include <console/console.h>

namespace worm {

void run(console::Console& c);

}  // namespace worm
