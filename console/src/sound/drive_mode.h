// What moves the sound engine on: the console clock, or the audio device's callback. A
// callback that stops coming (a lost device) hands the engine back to the clock until it
// comes again.
#pragma once

namespace console::detail {

enum class DriveMode {
    clock,     // no callback wanted: headless, no audio device, a WAV file
    callback,  // the callback pulls samples and they move the engine on
    stalled,   // the callback is wanted but has not come for a while: the clock drives
};

enum class DriveEvent {
    callback_started,  // the backend pulls samples now
    callback_stopped,  // it does not (or no more)
    wav_output,        // the samples go to a WAV file, on the clock
    stall,             // the callback has not come for the stall time while the engine runs
    callback_came,     // the callback asked for samples
};

struct DriveStep {
    DriveMode next;
    bool take_over = false;  // the callback counts its samples on from the engine's tick
    bool rebase = false;     // the clock restarts its count at the next catch-up
};

constexpr DriveStep drive_step(DriveMode mode, DriveEvent event) {
    switch (event) {
    case DriveEvent::callback_started: return {DriveMode::callback, true, false};
    case DriveEvent::callback_stopped:
    case DriveEvent::wav_output: return {DriveMode::clock, false, mode == DriveMode::callback};
    case DriveEvent::stall:
        if (mode == DriveMode::callback) return {DriveMode::stalled, false, true};
        return {mode};
    case DriveEvent::callback_came:
        if (mode == DriveMode::stalled) return {DriveMode::callback, true, false};
        return {mode};
    }
    return {mode};
}

}  // namespace console::detail
