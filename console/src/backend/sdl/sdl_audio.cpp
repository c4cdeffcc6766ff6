#include "backend/sdl/sdl_audio.h"

#include <algorithm>

#include <dlfcn.h>

namespace console::detail {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kMinimumBufferSamples = 64;
constexpr int kMaximumBufferSamples = 8192;

// ALSA's library writes its configuration errors to standard error, eight lines of them on a
// machine without a sound card, where having no audio is normal and SDL reports it anyway.
void quiet_alsa_handler(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
    // The same library SDL's ALSA driver loads; kept loaded so that the handler stays.
    static void* const alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set_handler(&quiet_alsa_handler);
    }
}

}  // namespace

SdlAudio::~SdlAudio() {
    stop();
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::start(AudioSource& source) {
    stop();
    silence_alsa();
    // The console handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!m_subsystem && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Kept until this goes: quitting it waits for SDL's device-watching thread, up to 100 ms,
    // which a failed open at start-up would add before the first frame.
    m_subsystem = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(
        std::clamp(kSampleRate * m_buffer_ms / 1000, kMinimumBufferSamples, kMaximumBufferSamples));
    wanted.callback = &SdlAudio::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    m_source = &source;
    // Not SDL_AUDIO_ALLOW_SAMPLES_CHANGE: with it, SDL 2.26's dummy driver hands the callback
    // a length larger than the buffer it allocated.
    m_device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (m_device == 0) {
        m_source = nullptr;
        return false;
    }
    m_rate = obtained.freq;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudio::stop() {
    if (m_device == 0) return;
    // Returns only when the callback has finished for good.
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_source = nullptr;
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    auto* audio = static_cast<SdlAudio*>(self);
    const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
    audio->m_source->render(std::span<float>(reinterpret_cast<float*>(stream), count),
                            audio->m_rate);
}

std::unique_ptr<AudioDevice> make_audio_device(int buffer_ms) {
    return std::make_unique<SdlAudio>(buffer_ms);
}

}  // namespace console::detail
