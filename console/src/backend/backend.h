// The one narrow interface between the console and a host: pixels out, keys in, audio
// pulled, and a place to sleep. sdl/ and headless/ implement it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace console::detail {

struct Picture;

// What a backend delivers from the user. Called on the program thread, inside pump().
class InputSink {
public:
    virtual ~InputSink() = default;
    // A PC key string: one character, or "\0" and a scan code.
    virtual void key(std::string key_string) = 0;
    // Ctrl-Break (Ctrl+Pause, Ctrl+C): ends the program at its next read_key.
    virtual void break_key() = 0;
    // The window was closed, or the process was asked to stop: end the program now.
    virtual void close() = 0;

    // The window's hotkeys, which never reach the program.
    // Mutes the sound or gives it back; true when it is muted now.
    virtual bool toggle_mute() = 0;
    // Moves the volume by `step_percent`, within 0..100, and unmutes; the volume now, in percent.
    virtual int change_volume(int step_percent) = 0;
    // Freezes the program, its clock and its sound, or lets them go on; true when paused now.
    // While paused, the backend goes on delivering input and the program's keys are dropped.
    virtual bool toggle_pause() = 0;
};

// Pulled from the audio thread.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills `samples` (mono, -1..1) at `sample_rate`, advancing the sound engine by as much.
    virtual void render(std::span<float> samples, int sample_rate) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Delivers every waiting input event to the sink; never blocks.
    virtual void pump(InputSink& sink) = 0;
    // Sleeps until an input event arrives or until the deadline (on the steady clock),
    // whichever comes first. A backend without input returns at the deadline.
    virtual void wait_events(std::chrono::steady_clock::time_point deadline) = 0;
    // Shows the picture. Called only when it changed, at most 60 times a second.
    virtual void present(const Picture& picture) = 0;
    // Starts pulling samples from the source on an audio thread; false when there is no
    // audio device (the sound engine is then driven by the clock).
    virtual bool start_audio(AudioSource& source) = 0;
    // Stops pulling samples; after it returns the source is no longer called.
    virtual void stop_audio() = 0;
};

std::unique_ptr<Backend> make_headless_backend();

struct WindowOptions {
    std::string title;
    enum class Scaling { sharp, integer } scaling = Scaling::sharp;  // DOSTEN_SCALE
    bool square_pixels = false;                                      // DOSTEN_ASPECT=square
    bool fullscreen = false;                                         // DOSTEN_FULLSCREEN
    enum class Renderer { automatic, software, gpu } renderer = Renderer::automatic;  // DOSTEN_RENDERER
    int audio_buffer_ms = 20;                                        // DOSTEN_AUDIO_LATENCY
    // DOSTEN_WINDOW_SIZE; 0 x 0: the largest of 1280x960, 960x720, 640x480 that fits.
    int width = 0;
    int height = 0;
    // DOSTEN_SCREENSHOTS; empty: $XDG_PICTURES_DIR/dosten.
    std::string screenshot_folder;
};

// Opens the window; nullptr (with the reason in `error`) when no display can be opened.
std::unique_ptr<Backend> make_sdl_backend(const WindowOptions& options, std::string& error);

}  // namespace console::detail
