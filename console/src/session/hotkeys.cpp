/*
 * Turns one hotkey into its effect on the sound, the backend or a callback, all reached through
 * HotkeyTargets, and reports most results as a note. act_on_hotkey first turns away sound keys
 * when there is no device, then chooses the action. Nothing is kept here between calls.
 */
#include "session/hotkeys.h"

#include "sound/sound.h"
#include "system/screenshot.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace console::detail {
namespace {

constexpr int kVolumeStepPercent = 10;

void change_volume(Sound& sound, int step_percent, Backend& backend) {
    // Rounded, not truncated, so that a volume of 0.7 counts as 70 even if the float product falls
    // just short.
    const int percent = static_cast<int>(std::lround(sound.volume() * 100.0f));
    // From 95 a step up stops at 100, and from 5 a step down stops at 0.
    const int changed = std::clamp(percent + step_percent, 0, 100);
    // A volume key gives a muted sound back, at the new volume.
    sound.set_muted(false);
    sound.set_volume(static_cast<float>(changed) / 100.0f);
    backend.show_note("(volume " + std::to_string(changed) + "%)", true);
}

void take_screenshot(const HotkeyTargets& targets) {
    // With no picture to save, the key does nothing and shows no note.
    if (targets.shown.width == 0) return;
    const std::filesystem::path folder =
        targets.screenshot_folder.empty() ? screenshot_folder() : targets.screenshot_folder;
    const auto saved = save_screenshot(targets.shown, folder, targets.screenshot_name,
                                       std::chrono::system_clock::now());
    if (saved) {
        targets.backend.show_note("(saved " + saved->shown.string() + ")", true);
    } else {
        targets.backend.show_note("(no screenshot: " + saved.error() + ")", true);
    }
}

}  // namespace

void act_on_hotkey(Hotkey key, const HotkeyTargets& targets) {
    Backend& backend = targets.backend;
    Sound& sound = targets.sound;
    const bool sound_key =
        key == Hotkey::toggle_mute || key == Hotkey::volume_down || key == Hotkey::volume_up;
    if (sound_key && targets.no_sound_device) {
        backend.show_note("(no sound device)", true);
        return;
    }
    switch (key) {
    case Hotkey::toggle_mute:
        sound.set_muted(!sound.muted());
        // Muting is read again after the switch, so the note tells the new state.
        backend.show_note(sound.muted() ? "(sound off: Ctrl+F7 gives it back)" : "(sound on)",
                          true);
        break;
    case Hotkey::volume_down: change_volume(sound, -kVolumeStepPercent, backend); break;
    case Hotkey::volume_up: change_volume(sound, kVolumeStepPercent, backend); break;
    // toggle_pause runs while the note's text is chosen, so the text follows the new state.
    case Hotkey::toggle_pause:
        // The note stays for as long as the pause.
        backend.show_note(targets.toggle_pause() ? "(paused: Alt+Pause goes on)" : "", false);
        break;
    case Hotkey::toggle_fullscreen: backend.toggle_fullscreen(); break;
    case Hotkey::screenshot:
        // The backend goes first; the shown picture is saved here only if it declines.
        if (!backend.take_own_screenshot()) take_screenshot(targets);
        break;
    case Hotkey::show_keys: targets.show_keys(); break;
    case Hotkey::save_moment:
    case Hotkey::load_moment:
    case Hotkey::rewind: break;  // the session's: they run the program again
    }
}

}  // namespace console::detail
