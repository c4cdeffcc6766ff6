// The level game: a shooting gallery in the 320x200 four-colour mode. A gun at the bottom
// of a star field fires at one random target at a time; thirty hits finish a level, every
// level keeps its targets a shorter time, ninety shots make a life, three lives a game, and
// 980 points win it.
#pragma once

#include <console/console.h>

#include <chrono>

namespace levels {

// The PC ran the game's loop as fast as it could; these give its pace.
// One pass of the main loop: a target stays 2000 passes (5 s) on the first level and 500
// passes (1.25 s) on the seventh.
inline constexpr std::chrono::microseconds kPassDuration{2500};
// One round of the counted empty loops: 100 rounds before each explosion ring (the
// explosion takes 0.3 s), 16000 rounds (2.4 s) for the level message.
inline constexpr std::chrono::microseconds kLoopRoundDuration{150};

void run(console::Console& c);

// Screens that the next step clears before any key is read: run calls them in turn.
// The message of the level change, shown for its counted loop.
void show_level_message(console::Console& c, float level);
// The endings, each with its tune, up to the closing question.
void show_game_over(console::Console& c);
void show_win(console::Console& c);

}  // namespace levels
