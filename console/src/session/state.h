// The state of one running program's console, from start-up to end_program. Console holds
// it; each area keeps its part in a member of its own.
#pragma once

#include <console/console.h>
#include <console/program.h>
#include <dosten/platform/platform_settings.h>

#include "display/screen.h"
#include "scripted/timeline.h"
#include "session/key_overlay.h"
#include "session/session.h"
#include "sound/sound.h"
#include "system/clock.h"
#include "system/files.h"
#include "system/presenter.h"
#include "system/random.h"
#include "system/waiter.h"
#include "text/keyboard.h"
#include "text/text_state.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace console::detail {

class DosInterpreter;  // dos/interpreter.h
class Dumper;          // scripted/dumper.h

struct State {
    // Screen and every other area start in their program start-up state; run_program opens
    // the session afterwards.
    State(Variant variant, SettingsMap settings, std::string program_name);
    // Members go in reverse order: the audio output stops before the sound goes, the
    // backend (in the session) after both.
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    Variant variant;
    SettingsMap settings;
    std::string program_name;
    dosten::platform::BiosData bios;  // DOSTEN_BIOS, read at start
    // DOSTEN_DOS_VERSION, read at start, for the command interpreter.
    dosten::platform::DosVersion dos_version;
    double pace = 1.0;  // DOSTEN_PACE: pause() lasts 1 / pace as long
    ConsoleClock clock;
    Presenter presenter;
    Waiter waiter;
    Session session{*this};  // the backend, the input, the end
    Screen screen;
    TextState text;
    Keyboard keyboard;
    std::unique_ptr<KeySource> key_source;  // the key script, if any
    Sound sound;
    AudioOutput audio;  // after the sound: it stops pulling samples before the sound goes
    bool no_sound_device = false;  // the sound was to be heard in a window, and no device opened
    KeyGuide key_guide;            // what the key overlay shows
    Random random;
    Files files;
    std::unique_ptr<DosInterpreter> dos;  // made by the first run_command
    std::unique_ptr<Dumper> dumper;       // with DOSTEN_DUMP
    Timeline timeline{{}};                // what the program reads from outside, point by point
    std::optional<std::filesystem::path> record_file;  // DOSTEN_RECORD: the replay, at the end
    std::vector<std::function<void()>> end_handlers;
    CallSite call_site{0};  // of the program's latest call of an operation that can fail
};

}  // namespace console::detail
