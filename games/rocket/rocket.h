// Rocket shooting: the player sets the start distance of a pursuing rocket and the launch
// angle of a flying apparatus, and watches its ballistic flight and the rocket's chase in
// the 640x350 mode. A hit scores 50, a lost shot costs 50.
#pragma once

#include <console/console.h>

namespace rocket {

void run(console::Console& c);

// The three opening screens: the maker's ellipse, the sliding titles, the logo with its
// box and sounds. Each of the first and third waits for a key; returns in mode 8.
void play_title(console::Console& c);

// The closing rosette for 500 points. Ends the program.
[[noreturn]] void play_finale(console::Console& c);

}  // namespace rocket
