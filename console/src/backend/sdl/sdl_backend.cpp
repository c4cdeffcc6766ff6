// The window backend: an SDL window showing the picture, the keyboard as PC key strings, and
// the sound card pulling samples from the sound engine.
#include "backend/backend.h"
#include "backend/key_map.h"
#include "backend/sdl/sdl_audio.h"
#include "backend/sdl/sdl_keys.h"
#include "backend/sdl/sdl_view.h"
#include "backend/sdl/x11_wait.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

#include <dlfcn.h>

namespace console::detail {

namespace {

// How long a passing note stays in the title bar.
constexpr std::chrono::seconds kTitleNoteTime{4};

// The X11 library's fatal-I/O-error hook: called when the connection to the X server breaks
// (the server went away, or the window was killed with XKillClient), in the middle of an X
// call. The library ends the process when the hook returns, so the hook must end the
// program itself; it is set on the library SDL loaded, looked up at run time as SDL looks up
// everything of it, so that nothing of X11 is linked here.
using IoErrorHandler = int (*)(void*);

std::function<void()> g_display_lost;
IoErrorHandler g_previous_io_error_handler = nullptr;

int on_x_connection_broken(void* /*display*/) {
    if (g_display_lost) g_display_lost();
    return 0;
}

// Sets the hook (or, with nullptr, puts the one before it back); what it replaces.
IoErrorHandler set_x_io_error_handler(IoErrorHandler handler) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return nullptr;
    void* const x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return nullptr;
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    IoErrorHandler previous = nullptr;
    if (auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler")))
        previous = set_handler(handler);
    dlclose(x11);  // SDL keeps the library loaded
    return previous;
}

// DOSTEN_TRACE=FILE, for the whole-process measurements: a line "key NS" for every key
// press as it arrives and "present NS" for every picture shown, on the steady clock.
class Trace {
public:
    explicit Trace(const std::string& path) {
        if (!path.empty() && (m_file = std::fopen(path.c_str(), "w")))
            std::setvbuf(m_file, nullptr, _IOLBF, 0);
    }
    ~Trace() {
        if (m_file) std::fclose(m_file);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void event(const char* what) {
        if (!m_file) return;
        const auto ns =
            std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
        std::fprintf(m_file, "%s %lld\n", what, static_cast<long long>(ns));
    }

private:
    std::FILE* m_file = nullptr;
};

class SdlBackend final : public Backend {
public:
    SdlBackend(const WindowOptions& options, std::unique_ptr<PictureView> view)
        : m_options(options),
          m_view(std::move(view)),
          m_x11_wait(X11EventWait::for_window(m_view->window())) {
        SDL_StartTextInput();
    }

    ~SdlBackend() override {
        // The program that the hook ends is gone.
        if (m_catches_display_loss) set_x_io_error_handler(g_previous_io_error_handler);
        g_display_lost = nullptr;
        m_audio.stop();
        m_view.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::vector<InputEvent> pump() override {
        std::vector<InputEvent> events;
        SDL_Event event;
        bool redraw = false;
        while (SDL_PollEvent(&event)) handle(event, events, redraw);
        if (redraw) m_view->redraw();
        if (m_title_note_until && std::chrono::steady_clock::now() >= *m_title_note_until) {
            m_view->set_title_note({});
            m_title_note_until.reset();
        }
        return events;
    }

    void wait_events(std::chrono::steady_clock::time_point deadline) override {
        // Wake up in time to take the note off the title.
        if (m_title_note_until) deadline = std::min(deadline, *m_title_note_until);
        const auto now = std::chrono::steady_clock::now();
        if (deadline <= now) return;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int timeout_ms = static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
        if (m_x11_wait) {
            m_x11_wait->wait(timeout_ms);
        } else {
            // A null event leaves the event queued for pump().
            SDL_WaitEventTimeout(nullptr, timeout_ms);
        }
    }

    void present(const Picture& picture) override {
        m_view->show(picture);
        m_trace.event("present");
    }

    bool start_audio(AudioSource& source) override { return m_audio.start(source); }
    void stop_audio() override { m_audio.stop(); }
    void show_note(const std::string& note, bool passing) override;
    void toggle_fullscreen() override { m_view->toggle_fullscreen(); }
    std::optional<WindowShape> window_shape() const override {
        // SDL learns a size the window manager gave the window (leaving full screen, say) from
        // its events: a program that ends right after may not have taken them yet. Taken in
        // here, they stay queued for pump().
        SDL_PumpEvents();
        return m_view->shape();
    }
    void on_display_lost(std::function<void()> lost) override {
        g_display_lost = std::move(lost);
        if (!m_catches_display_loss)
            g_previous_io_error_handler = set_x_io_error_handler(&on_x_connection_broken);
        m_catches_display_loss = true;
    }

private:
    void handle(const SDL_Event& event, std::vector<InputEvent>& events, bool& redraw);
    void key_down(const SDL_KeyboardEvent& event, std::vector<InputEvent>& events);
    void text_input(const char* text, std::vector<InputEvent>& events);

    WindowOptions m_options;
    std::unique_ptr<PictureView> m_view;
    std::optional<X11EventWait> m_x11_wait;
    // The text that the desktop sends right after such a key press is that key's own.
    bool m_drop_next_text = false;
    bool m_catches_display_loss = false;  // the X11 fatal-I/O-error hook is set
    std::optional<std::chrono::steady_clock::time_point> m_title_note_until;
    SdlAudio m_audio{m_options.audio_buffer_ms};
    Trace m_trace{m_options.trace_file};
};

void SdlBackend::handle(const SDL_Event& event, std::vector<InputEvent>& events, bool& redraw) {
    switch (event.type) {
    case SDL_QUIT: events.push_back(InputEvent::close()); break;
    case SDL_KEYDOWN:
        m_trace.event("key");
        key_down(event.key, events);
        break;
    case SDL_TEXTINPUT: text_input(event.text.text, events); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: redraw = true; break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET: redraw = true; break;
    case SDL_RENDER_DEVICE_RESET:
        m_view->reset_textures();
        redraw = true;
        break;
    default: break;
    }
}

void SdlBackend::key_down(const SDL_KeyboardEvent& event, std::vector<InputEvent>& events) {
    const KeyPress press = key_press_from_sdl(event);
    m_drop_next_text = replaces_typed_text(press);
    if (auto input = translate_key(press)) events.push_back(*input);
}

// A passing note leaves the title after a few seconds; the other stays until replaced.
void SdlBackend::show_note(const std::string& note, bool passing) {
    m_view->set_title_note(note);
    if (passing) {
        m_title_note_until = std::chrono::steady_clock::now() + kTitleNoteTime;
    } else {
        m_title_note_until.reset();
    }
}

void SdlBackend::text_input(const char* text, std::vector<InputEvent>& events) {
    if (m_drop_next_text) {
        m_drop_next_text = false;
        return;
    }
    for (char byte : typed_text_to_cp866(text))
        events.push_back(InputEvent::key(std::string(1, byte)));
}

// Without a display SDL falls back to its invisible drivers, where a program would wait
// for keys that can never come; they count only when SDL_VIDEODRIVER asks for them.
bool real_display() {
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string_view driver = current ? current : "";
    if (driver != "offscreen" && driver != "dummy") return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && driver == asked;
}

}  // namespace

dosten::Outcome<std::unique_ptr<Backend>> make_window_backend(const WindowOptions& options) {
    // The console handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A program waiting at a prompt should not keep the desktop awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return dosten::Failure{std::string("cannot start the display: ") + SDL_GetError()};
    if (!real_display()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return dosten::Failure{"no display found"};
    }
    auto view = PictureView::open(options);
    if (!view) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return view.failure();
    }
    return std::unique_ptr<Backend>(std::make_unique<SdlBackend>(options, *std::move(view)));
}

}  // namespace console::detail
