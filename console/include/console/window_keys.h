// The keys the window keeps for itself, which no program sees: what each does, the keys that
// do it and what the user reads about it. The window binds its keys from this table, and its
// title, the key overlay, --help, the manual pages and the README describe them from it.
#pragma once

#include <array>
#include <string_view>

namespace console {

enum class WindowAction {
    show_keys,          // the key overlay over the frozen program, until any key
    toggle_fullscreen,  // between the window and the full screen
    screenshot,         // the picture shown, saved as PNG files
    save_moment,        // the run until now into a slot, chosen by the next key
    load_moment,        // the run brought back to a slot's moment, chosen by the next key
    rewind,             // the run brought back five seconds of play
    toggle_mute,        // mutes the sound or gives it back
    volume_down,        // the volume a step down (and unmuted)
    volume_up,          // the volume a step up (and unmuted)
    toggle_pause,       // freezes the program, its clock and its sound, or lets them go on
};

struct WindowKey {
    WindowAction action;
    std::string_view name;  // the action's name where a script names it (the page's)
    // The keys that do it, as the user reads them and as the window binds them: one or more
    // separated by ", ", each its modifiers (Ctrl+, Alt+, which must be held; Shift does not
    // matter) and one of F1 to F12, Enter (either Enter), Backspace, Pause, PrintScreen.
    std::string_view keys;
    std::string_view meaning;
    bool repeats = false;  // held down, it acts again and again
};

// clang-format off
inline constexpr auto kWindowKeys = std::to_array<WindowKey>({
    {WindowAction::show_keys, "showKeys", "Ctrl+F1",
     "these keys at a glance, over the program, which stands still until any key"},
    {WindowAction::toggle_fullscreen, "toggleFullscreen", "Alt+Enter, F11", "full screen and back"},
    {WindowAction::screenshot, "screenshot", "Ctrl+F5, PrintScreen",
     "a screenshot: the picture as shown (4:3) and the raw one, as PNG files in "
     "$XDG_PICTURES_DIR/dosten (or DOSTEN_SCREENSHOTS); the title bar names the file for a few "
     "seconds. Most desktops take PrintScreen for themselves; Ctrl+F5 always works"},
    {WindowAction::save_moment, "saveMoment", "Ctrl+F2",
     "saves the moment: the next key picks the slot, 1 to 9 (any other key: the next free one); "
     "saves outlast the program"},
    {WindowAction::load_moment, "loadMoment", "Ctrl+F3",
     "brings a saved moment back: 1 to 9 picks the slot (any other key: the latest), and says "
     "which"},
    {WindowAction::rewind, "rewind", "Ctrl+Backspace", "goes back five seconds of play (held: keeps going back)", true},
    {WindowAction::toggle_mute, "toggleMute", "Ctrl+F7", "sound off and on"},
    {WindowAction::volume_down, "volumeDown", "Ctrl+F8", "volume down by 10 %, and the sound back on if it was off", true},
    {WindowAction::volume_up, "volumeUp", "Ctrl+F9", "volume up by 10 %, and the sound back on if it was off", true},
    {WindowAction::toggle_pause, "togglePause", "Alt+Pause",
     "pause: the program, its clock and its sound stand still until Alt+Pause again; "
     "keys typed meanwhile are dropped"},
});
// clang-format on

constexpr const WindowKey& window_key(WindowAction action) {
    for (const WindowKey& key : kWindowKeys)
        if (key.action == action) return key;
    return kWindowKeys.front();  // every action has its row: see the check below
}

constexpr bool every_action_has_a_key() {
    for (int action = 0; action <= static_cast<int>(WindowAction::toggle_pause); ++action) {
        bool found = false;
        for (const WindowKey& key : kWindowKeys)
            found = found || key.action == static_cast<WindowAction>(action);
        if (!found) return false;
    }
    return true;
}
static_assert(every_action_has_a_key());

}  // namespace console
