// Cross-and-zero for two people at one keyboard: a text-drawn board in the 640x200 mode,
// the cells claimed by typing their numbers, the figures drawn as graphics.
#pragma once

#include <console/console.h>

namespace crosszero {

void run(console::Console& c);

// The opening picture: the planet with its rings and the maker's banner, while the two
// title tunes play. The first step of run.
void show_title(console::Console& c);

}  // namespace crosszero
