// Russian roulette for two players at one keyboard: a six-chamber drum spun anew every
// turn, the chamber named by typing its number; a hit ends the game with a cross over the
// loser.
#pragma once

#include <console/console.h>

namespace roulette {

void run(console::Console& c);

}  // namespace roulette
