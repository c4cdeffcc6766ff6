// The state of one running program's console, from start-up to end_program. Console holds
// it; each area keeps its part in a member of its own.
#pragma once

#include <console/console.h>

#include "display/screen.h"
#include "sound/sound.h"
#include "system/host.h"
#include "text/keyboard.h"
#include "text/text_state.h"

#include <functional>
#include <vector>

namespace console::detail {

struct State {
    // TODO(runtime): settings, random state, files, key script, dumps, DOS interpreter.
    Variant variant;
    Host host;
    Screen screen;
    TextState text;
    Keyboard keyboard;
    Sound sound;
    std::vector<std::function<void()>> end_handlers;
};

}  // namespace console::detail
