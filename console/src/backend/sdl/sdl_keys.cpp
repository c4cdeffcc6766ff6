/*
 * Turns one SDL keyboard event into a KeyPress. The modifier and repeat state is copied first, so
 * it is filled in whichever key was pressed. The scan code then picks one of two paths: the letter
 * range, where the layout's own symbol may choose the letter, or a search of kKeys for the named
 * keys and the keypad.
 */
#include "backend/sdl/sdl_keys.h"

#include <array>
#include <utility>

namespace console::detail {

namespace {

// clang-format off
constexpr std::array kKeys = std::to_array<std::pair<SDL_Scancode, PcKey>>({
    {SDL_SCANCODE_RETURN, PcKey::enter},       {SDL_SCANCODE_RETURN2, PcKey::enter},
    {SDL_SCANCODE_ESCAPE, PcKey::escape},      {SDL_SCANCODE_BACKSPACE, PcKey::backspace},
    {SDL_SCANCODE_TAB, PcKey::tab},            {SDL_SCANCODE_UP, PcKey::up},
    {SDL_SCANCODE_DOWN, PcKey::down},          {SDL_SCANCODE_LEFT, PcKey::left},
    {SDL_SCANCODE_RIGHT, PcKey::right},        {SDL_SCANCODE_HOME, PcKey::home},
    {SDL_SCANCODE_END, PcKey::end},            {SDL_SCANCODE_PAGEUP, PcKey::page_up},
    {SDL_SCANCODE_PAGEDOWN, PcKey::page_down}, {SDL_SCANCODE_INSERT, PcKey::insert},
    {SDL_SCANCODE_DELETE, PcKey::del},         {SDL_SCANCODE_F1, PcKey::f1},
    {SDL_SCANCODE_F2, PcKey::f2},              {SDL_SCANCODE_F3, PcKey::f3},
    {SDL_SCANCODE_F4, PcKey::f4},              {SDL_SCANCODE_F5, PcKey::f5},
    {SDL_SCANCODE_F6, PcKey::f6},              {SDL_SCANCODE_F7, PcKey::f7},
    {SDL_SCANCODE_F8, PcKey::f8},              {SDL_SCANCODE_F9, PcKey::f9},
    {SDL_SCANCODE_F10, PcKey::f10},            {SDL_SCANCODE_F11, PcKey::f11},
    {SDL_SCANCODE_F12, PcKey::f12},            {SDL_SCANCODE_KP_0, PcKey::kp0},
    {SDL_SCANCODE_KP_1, PcKey::kp1},           {SDL_SCANCODE_KP_2, PcKey::kp2},
    {SDL_SCANCODE_KP_3, PcKey::kp3},           {SDL_SCANCODE_KP_4, PcKey::kp4},
    {SDL_SCANCODE_KP_5, PcKey::kp5},           {SDL_SCANCODE_KP_6, PcKey::kp6},
    {SDL_SCANCODE_KP_7, PcKey::kp7},           {SDL_SCANCODE_KP_8, PcKey::kp8},
    {SDL_SCANCODE_KP_9, PcKey::kp9},           {SDL_SCANCODE_KP_PERIOD, PcKey::kp_period},
    {SDL_SCANCODE_KP_MINUS, PcKey::kp_minus},  {SDL_SCANCODE_KP_PLUS, PcKey::kp_plus},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::kp_multiply}, {SDL_SCANCODE_KP_DIVIDE, PcKey::kp_divide},
    {SDL_SCANCODE_KP_ENTER, PcKey::kp_enter},  {SDL_SCANCODE_PAUSE, PcKey::pause},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::print_screen},
});
// clang-format on

char letter_of(const SDL_Keysym& keysym) {
    // SDL's codes for a to z are their ASCII values, so the cast alone gives the lower-case
    // letter, shifted or not. On a French layout the key at SDL_SCANCODE_Q carries SDLK_a and
    // yields 'a'. On a Cyrillic one the key at SDL_SCANCODE_C has a symbol outside the range, and
    // the scan code gives 'a' + 2, 'c'.
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return static_cast<char>(keysym.sym);
    // A layout without Latin letters: the key's place on the US keyboard.
    return static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A));
}

}  // namespace

KeyPress key_press_from_sdl(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& keysym = event.keysym;
    KeyPress press;
    // Each mask covers the left and the right key of its kind.
    press.shift = (keysym.mod & KMOD_SHIFT) != 0;
    press.ctrl = (keysym.mod & KMOD_CTRL) != 0;
    press.alt = (keysym.mod & KMOD_ALT) != 0;
    press.num_lock = (keysym.mod & KMOD_NUM) != 0;
    press.repeat = event.repeat != 0;
    // SDL numbers the scan codes A to Z consecutively; this test also keeps the subtraction in
    // letter_of within 'a' to 'z'.
    if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z) {
        press.key = PcKey::letter;
        press.letter = letter_of(keysym);
        return press;
    }
    // No scan code is listed twice, so at most one entry matches; a key not listed leaves
    // press.key as KeyPress sets it.
    for (const auto& [scancode, key] : kKeys) {
        if (scancode == keysym.scancode) press.key = key;
    }
    return press;
}

}  // namespace console::detail
