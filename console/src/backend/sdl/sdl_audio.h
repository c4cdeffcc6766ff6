// The sound card through SDL's audio alone, for the window and for the terminal.
#pragma once

#include "backend/backend.h"

#include <SDL.h>

namespace console::detail {

class SdlAudio final : public AudioDevice {
public:
    explicit SdlAudio(int buffer_ms) : m_buffer_ms(buffer_ms) {}
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool start(AudioSource& source) override;
    void stop() override;

private:
    static void callback(void* self, Uint8* stream, int length);

    int m_buffer_ms;
    bool m_subsystem = false;
    SDL_AudioDeviceID m_device = 0;
    // Shared with SDL's audio thread, which calls `callback` and reads nothing else of this
    // object: both are set before the device is unpaused (SDL opens it paused, and unpausing
    // takes the device's lock, which the thread holds around each callback), and changed
    // again only after SDL_CloseAudioDevice, which returns once the callback has finished for
    // good. So no lock of ours is needed.
    AudioSource* m_source = nullptr;
    int m_rate = 0;
};

}  // namespace console::detail
