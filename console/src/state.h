// The state of one running program's console, from start-up to end_program. Console holds
// it; each area keeps its part in a member of its own.
#pragma once

#include <console/console.h>
#include <console/program.h>

#include "display/screen.h"
#include "sound/sound.h"
#include "system/files.h"
#include "system/host.h"
#include "system/random.h"
#include "text/keyboard.h"
#include "text/text_state.h"

#include <functional>
#include <memory>
#include <vector>

namespace console::detail {

class DosInterpreter;  // dos/interpreter.h
class Dumper;          // backend/headless/dumper.h

struct State {
    Variant variant;
    SettingsMap settings;
    Host host;
    Screen screen;
    TextState text;
    Keyboard keyboard;
    std::unique_ptr<KeySource> key_source;  // the key script, if any
    Sound sound;
    Random random;
    Files files;
    std::unique_ptr<DosInterpreter> dos;  // made by the first run_command
    std::unique_ptr<Dumper> dumper;       // with DOSTEN_DUMP
    std::vector<std::function<void()>> end_handlers;
};

}  // namespace console::detail
