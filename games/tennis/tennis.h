// Wall tennis for one player in the 320x200 four-colour mode: a ball bounces inside a court
// walled on the top, right and bottom, and the player guards the open left side with a bat
// moved by "u" and "d". Every return scores a point; every fifth makes the ball faster.
#pragma once

#include <console/console.h>

namespace tennis {

// The bat and the ball of one game, in pixels of the 320x200 mode.
struct Rally {
    float bat_top = 160;
    float x = 0, y = 0;    // the ball's centre
    float px = 0, py = 0;  // where the ball was drawn in the pass before
    float dx = 5, dy = 5;  // movement per pass
    float slope = 0;       // dy / dx, worked out afresh in every pass
    float score = 0;
};

// Moves the ball one pass: off the walls with their tones, and on the bat's line either
// back into the court (a point) or past the bat. Returns false when the ball was missed.
bool move_ball(console::Console& c, Rally& rally);

void run(console::Console& c);

}  // namespace tennis
