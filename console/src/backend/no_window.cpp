// The window and the sound card of a build without a window backend: there is none to open.
#include "backend/backend.h"

namespace console::detail {

dosten::Outcome<std::unique_ptr<Backend>> make_window_backend(const WindowOptions&) {
    return dosten::Failure{"this build has no window backend"};
}

std::unique_ptr<AudioDevice> make_audio_device(int) { return nullptr; }

}  // namespace console::detail
