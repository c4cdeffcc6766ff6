// The backend of a run without a display: no input of its own (keys come from the key
// script), nothing shown, no audio device.
#include "backend/backend.h"

#include <thread>

namespace console::detail {
namespace {

class HeadlessBackend : public Backend {
public:
    std::vector<InputEvent> pump() override { return {}; }
    void wait_events(std::chrono::steady_clock::time_point deadline) override {
        std::this_thread::sleep_until(deadline);
    }
    void present(const Picture&) override {}
    bool start_audio(AudioSource&) override { return false; }
    void stop_audio() override {}
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace console::detail
