// The window and the sound card of a build without a window backend: there is none to open.
#include "backend/backend.h"

namespace console::detail {

std::unique_ptr<Backend> make_window_backend(const WindowOptions&, std::string& error) {
    error = "this build has no window backend";
    return nullptr;
}

std::unique_ptr<AudioDevice> make_audio_device(int) { return nullptr; }

}  // namespace console::detail
