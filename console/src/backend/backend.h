// The one narrow interface between the console and a host: pixels out, keys in, audio
// pulled, and a place to sleep. headless/, terminal/ and the window backends (sdl/, web/)
// implement it; a backend only translates its platform's events, and the console above it
// decides what they do.
#pragma once

#include <console/window_keys.h>
#include <dosten/outcome.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace console::detail {

struct Picture;

// The window's own keys, which never reach the program (console/window_keys.h binds and
// describes them). A backend reports them; what they do is the console's, the same for
// every backend.
using Hotkey = WindowAction;

// One thing the user did, as a backend translates it from its platform's events.
struct InputEvent {
    enum class Kind {
        key,        // a PC key string for the program: one character, or "\0" and a scan code
        break_key,  // Ctrl-Break (Ctrl+Pause, Ctrl+C): ends the program at its next read_key
        close,      // the window was closed: end the program now
        hotkey,     // one of the window's own keys
    };
    Kind kind = Kind::key;
    std::string key_string;  // Kind::key
    Hotkey hotkey{};         // Kind::hotkey

    static InputEvent key(std::string key_string) { return {Kind::key, std::move(key_string), {}}; }
    static InputEvent break_key() { return {Kind::break_key, {}, {}}; }
    static InputEvent close() { return {Kind::close, {}, {}}; }
    static InputEvent window_key(Hotkey hotkey) { return {Kind::hotkey, {}, hotkey}; }
    bool operator==(const InputEvent&) const = default;
};

// Pulled from the audio thread.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills `samples` (mono, -1..1) at `sample_rate`, advancing the sound engine by as much.
    virtual void render(std::span<float> samples, int sample_rate) = 0;
    // Whether the next samples may be anything but silence (a note plays or is queued, or the
    // last one fades out). A backend that pulls on the program's thread pulls often while it
    // is true, and may sleep long while it is false.
    virtual bool sounding() const { return true; }
};

// A window's size out of full screen (in screen coordinates) and whether it is in full screen.
struct WindowShape {
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool operator==(const WindowShape&) const = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Called on the program thread whenever the console polls (every step of a wait, every
    // key read): the input events that came since the last call, oldest first. Never blocks.
    virtual std::vector<InputEvent> pump() = 0;
    // Called when the console has nothing to do before `deadline` (on the steady clock):
    // sleeps until an input event arrives or the deadline, whichever comes first. A backend
    // without input returns at the deadline.
    virtual void wait_events(std::chrono::steady_clock::time_point deadline) = 0;
    // Called when the picture changed (or a blink phase turned), at most 60 times a second,
    // never in a headless run: shows it.
    virtual void present(const Picture& picture) = 0;
    // Called once at start-up when the sound plays in real time: starts pulling samples from
    // the source on an audio thread; false when there is no audio device (the sound engine
    // is then driven by the clock).
    [[nodiscard]] virtual bool start_audio(AudioSource& source) = 0;
    // Called by the one that started the audio, before the source goes away: stops pulling
    // samples; after it returns the source is no longer called.
    virtual void stop_audio() = 0;
    // Called after a hotkey with what it did ("(volume 60%)"); empty takes the note away. A
    // passing note goes after a few seconds, the other stays until the next. A backend
    // without a place for it leaves it.
    virtual void show_note(const std::string& /*note*/, bool /*passing*/) {}
    // Called for the full-screen hotkey. A backend without a full screen leaves it.
    virtual void toggle_fullscreen() {}
    // Called for the screenshot hotkey: true when the backend's host takes the screenshot
    // itself (the page downloads the picture as it shows it); false leaves it to the console,
    // which saves the picture as PNG files.
    virtual bool take_own_screenshot() { return false; }
    // Called at start-up and at the end, to keep the window as the user left it for the
    // next run; nothing from a backend without a window.
    virtual std::optional<WindowShape> window_shape() const { return std::nullopt; }
    // Called once after opening: `lost` is what to do when the connection to the display
    // breaks (the display server goes away, or the window system kills the window) inside
    // a platform call that cannot return to the program; `lost` does not return. A backend
    // whose platform cannot lose its display leaves it.
    virtual void on_display_lost(std::function<void()> /*lost*/) {}
};

std::unique_ptr<Backend> make_headless_backend();

struct TerminalOptions {
    std::string title;         // the program's name, in the terminal's title while it runs
    int audio_buffer_ms = 20;  // DOSTEN_AUDIO_LATENCY
};

// True when standard input and output are a terminal that can show the programs (not a
// "dumb" one): where a run without a display goes.
bool terminal_at_hand();

// Takes over the terminal of standard input and output (backend/terminal/); fails with the
// reason when they are no terminal.
dosten::Outcome<std::unique_ptr<Backend>> make_terminal_backend(const TerminalOptions& options);

struct WindowOptions {
    std::string title;
    enum class Scaling { sharp, integer } scaling = Scaling::sharp;  // DOSTEN_SCALE
    bool square_pixels = false;                                      // DOSTEN_ASPECT=square
    bool fullscreen = false;                                         // DOSTEN_FULLSCREEN
    enum class Renderer {
        automatic,
        software,
        gpu
    } renderer = Renderer::automatic;  // DOSTEN_RENDERER
    int audio_buffer_ms = 20;          // DOSTEN_AUDIO_LATENCY
    // DOSTEN_WINDOW_SIZE; 0 x 0: the largest of 1280x960, 960x720, 640x480 that fits.
    int width = 0;
    int height = 0;
    // DOSTEN_SCREENSHOTS; empty: $XDG_PICTURES_DIR/dosten.
    std::string screenshot_folder;
    // DOSTEN_TRACE; empty: no trace.
    std::string trace_file;
};

// The machine's sound card, without a window.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts pulling samples from the source on an audio thread; false when there is no
    // audio device.
    [[nodiscard]] virtual bool start(AudioSource& source) = 0;
    // Stops pulling; after it returns the source is no longer called.
    virtual void stop() = 0;
};

// The sound card with a buffer of `buffer_ms` (DOSTEN_AUDIO_LATENCY). Defined by the window
// backend the build chose (sdl/); a build without one has no_window.cpp's, which has none
// (nullptr).
std::unique_ptr<AudioDevice> make_audio_device(int buffer_ms);

// Opens the window; fails with the reason when no display can be opened. Defined by the
// window backend the build chose (DOSTEN_WITH_SDL: sdl/, DOSTEN_WITH_WEB: web/); a build
// without one has no_window.cpp's, which says so.
dosten::Outcome<std::unique_ptr<Backend>> make_window_backend(const WindowOptions& options);

}  // namespace console::detail
