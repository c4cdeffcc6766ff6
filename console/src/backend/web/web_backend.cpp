// The backend of the browser build. The page's scripts (web/page) own the canvas,
// the key listeners and Web Audio; this side translates what it collects into the console's
// input events and hands it pictures and samples. There is no second thread: waits sleep
// through Asyncify, and the samples are pulled on the program's own thread whenever it
// polls or sleeps, as many as the page wants (by the audio's clock, or by the page's own
// before the browser lets the sound start), so the program never waits for the audio.
#include "backend/backend.h"
#include "backend/layout.h"
#include "backend/web/web_keys.h"
#include "display/render.h"

#include <console/cp866.h>
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace console::detail {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// While the sound plays, a wait wakes at least this often to make the samples the page
// wants (it keeps a few milliseconds queued ahead of the speaker): a queued note reaches
// the speaker within this, the page's lead and the output's own latency.
constexpr auto kAudioSlice = 5ms;
// A program kept from polling longer than this loses that sound rather than playing it late.
constexpr int kLongestCatchUpMs = 100;
// Every yield to the browser costs a timer's granularity; a short wait (a turbo run's)
// yields only once a frame, so that the page still paints and takes input.
constexpr auto kShortestYield = 2ms;
constexpr auto kFramePeriod = 16ms;

// The page's kinds of input and a key's flag bits. The page (web/page/input.js) takes their
// numbers from here by name when the module has loaded: dosten_input_numbers.
enum class PageInput { none, key, break_button, close, pause_button, resized };
constexpr int kShift = 1, kCtrl = 2, kAlt = 4, kNumLock = 8, kRepeat = 16;

struct PageNumber {
    const char* name;  // as the page's script names it
    int value;
};
// clang-format off
constexpr PageNumber kPageInputs[] = {
    {"none", static_cast<int>(PageInput::none)},         {"key", static_cast<int>(PageInput::key)},
    {"breakButton", static_cast<int>(PageInput::break_button)},
    {"close", static_cast<int>(PageInput::close)},
    {"pauseButton", static_cast<int>(PageInput::pause_button)},
    {"resized", static_cast<int>(PageInput::resized)},
};
constexpr PageNumber kKeyFlags[] = {
    {"shift", kShift}, {"ctrl", kCtrl}, {"alt", kAlt}, {"numLock", kNumLock}, {"repeat", kRepeat},
};
// clang-format on

// {"NAME":N,...}
std::string json_object(std::span<const PageNumber> numbers) {
    std::string out = "{";
    for (const PageNumber& number : numbers) {
        if (out.size() > 1) out += ",";
        out += "\"" + std::string(number.name) + "\":" + std::to_string(number.value);
    }
    return out + "}";
}

constexpr std::size_t kCodeBytes = 32;
constexpr std::size_t kKeyBytes = 32;

}  // namespace
}  // namespace console::detail

// The page's side, one line each: dosten.js names the module of each, where it is said.
EM_JS(void, web_wait, (double ms),
      { Asyncify.handleSleep(function(wake_up) { Module.dostenWait(ms, wake_up); }); });
EM_JS(int, web_next_input, (char* code, int code_bytes, char* key, int key_bytes, int* flags),
      { return Module.dostenNextInput(code, code_bytes, key, key_bytes, flags); });
EM_JS(int, web_input_waiting, (), { return Module.dostenInputWaiting(); });
EM_JS(int, web_output_width, (), { return Module.dostenOutputSize()[0]; });
EM_JS(int, web_output_height, (), { return Module.dostenOutputSize()[1]; });
EM_JS(void, web_present,
      (const std::uint32_t* pixels, int width, int height, int frame_x, int frame_y,
       int frame_width, int frame_height, int scaled_width, int scaled_height),
      {
          Module.dostenPresent(pixels, width, height, frame_x, frame_y, frame_width, frame_height,
                               scaled_width, scaled_height);
      });
EM_JS(void, web_screen_text, (const char* text), { Module.dostenScreenText(UTF8ToString(text)); });
EM_JS(int, web_audio_open, (), { return Module.dostenAudioOpen(); });
EM_JS(int, web_audio_wanted, (), { return Module.dostenAudioWanted(); });
EM_JS(void, web_audio_play, (const float* samples, int count, int silent),
      { Module.dostenAudioPlay(samples, count, silent); });
EM_JS(void, web_audio_close, (), { Module.dostenAudioClose(); });
EM_JS(void, web_show_note, (const char* note, int passing),
      { Module.dostenNote(UTF8ToString(note), passing); });
EM_JS(void, web_toggle_fullscreen, (), { Module.dostenToggleFullscreen(); });
EM_JS(void, web_screenshot, (), { Module.dostenScreenshot(); });

namespace console::detail {
namespace {

class WebBackend : public Backend {
public:
    explicit WebBackend(const WindowOptions& options) : m_options(options) {}
    ~WebBackend() override { stop_audio(); }

    std::vector<InputEvent> pump() override {
        make_samples();
        std::vector<InputEvent> events;
        std::array<char, kCodeBytes> code{};
        std::array<char, kKeyBytes> key{};
        int flags = 0;
        for (;;) {
            const auto kind = static_cast<PageInput>(
                web_next_input(code.data(), kCodeBytes, key.data(), kKeyBytes, &flags));
            if (kind == PageInput::none) break;
            switch (kind) {
            case PageInput::key: key_down(code.data(), key.data(), flags, events); break;
            case PageInput::break_button: events.push_back(InputEvent::break_key()); break;
            case PageInput::close: events.push_back(InputEvent::close()); break;
            case PageInput::pause_button:
                events.push_back(InputEvent::window_key(Hotkey::toggle_pause));
                break;
            case PageInput::resized: show_last(); break;
            case PageInput::none: break;
            }
        }
        return events;
    }

    // Sleeps in slices while the sound plays, making its samples between them; the page
    // cuts a slice short when input comes.
    void wait_events(Clock::time_point deadline) override {
        for (;;) {
            make_samples();
            const auto now = Clock::now();
            if (now >= deadline) return;
            auto until = deadline;
            if (m_audio_source && m_audio_source->sounding())
                until = std::min(until, now + kAudioSlice);
            if (until - now < kShortestYield && now - m_last_yield < kFramePeriod) return;
            const bool woken = yield_until(until);
            if (woken || Clock::now() >= deadline) return;
        }
    }

    void present(const Picture& picture) override {
        m_last = picture;
        show_last();
        show_text(picture);
    }

    bool start_audio(AudioSource& source) override {
        m_audio_rate = web_audio_open();
        if (m_audio_rate <= 0) return false;
        m_audio_source = &source;
        return true;
    }

    void stop_audio() override {
        if (!m_audio_source) return;
        m_audio_source = nullptr;
        web_audio_close();
    }

    void show_note(const std::string& note, bool passing) override {
        web_show_note(note.c_str(), passing);
    }
    void toggle_fullscreen() override { web_toggle_fullscreen(); }
    bool take_own_screenshot() override {
        web_screenshot();
        return true;
    }

private:
    // True when input cut the sleep short.
    bool yield_until(Clock::time_point until) {
        const auto ms = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
        web_wait(std::max(ms, 0.0));
        m_last_yield = Clock::now();
        return web_input_waiting() != 0;
    }

    void key_down(const char* code, const char* key, int flags, std::vector<InputEvent>& events) {
        const BrowserKey browser_key{.code = code,
                                     .key = key,
                                     .shift = (flags & kShift) != 0,
                                     .ctrl = (flags & kCtrl) != 0,
                                     .alt = (flags & kAlt) != 0,
                                     .num_lock = (flags & kNumLock) != 0,
                                     .repeat = (flags & kRepeat) != 0};
        const KeyPress press = key_press_from_browser(browser_key);
        if (auto event = translate_key(press)) {
            events.push_back(*event);
        } else if (!replaces_typed_text(press)) {
            for (char byte : typed_text_to_cp866(std::string(typed_text(browser_key))))
                events.push_back(InputEvent::key(std::string(1, byte)));
        }
    }

    void show_last() {
        if (m_last.width == 0) return;
        const PictureLayout layout = layout_picture({.picture_width = m_last.width,
                                                     .picture_height = m_last.height,
                                                     .output_width = web_output_width(),
                                                     .output_height = web_output_height(),
                                                     .scaling = m_options.scaling,
                                                     .square_pixels = m_options.square_pixels});
        web_present(m_last.pixels.data(), m_last.width, m_last.height, layout.frame.x,
                    layout.frame.y, layout.frame.width, layout.frame.height, layout.scaled_width,
                    layout.scaled_height);
    }

    // The text screen's characters, a line a row without its trailing blanks, for the page's
    // screen readers whenever they change (empty in a graphics mode).
    void show_text(const Picture& picture) {
        std::string text;
        if (picture.text) {
            const TextFrame& frame = *picture.text;
            for (int row = 0; row < frame.rows; ++row) {
                std::string line;
                for (int column = 0; column < frame.columns; ++column)
                    line += static_cast<char>(frame.cell(row, column).ch);
                line.erase(line.find_last_not_of(' ') + 1);
                text += cp866_to_utf8(line) + "\n";
            }
        }
        if (text == m_text) return;
        m_text = text;
        web_screen_text(m_text.c_str());
    }

    // The samples the page wants now; of silence the page only counts the length.
    void make_samples() {
        if (!m_audio_source) return;
        const int wanted = std::min(web_audio_wanted(), m_audio_rate * kLongestCatchUpMs / 1000);
        if (wanted <= 0) return;
        m_samples.resize(static_cast<std::size_t>(wanted));
        m_audio_source->render(m_samples, m_audio_rate);
        const bool silent = std::all_of(m_samples.begin(), m_samples.end(),
                                        [](float sample) { return sample == 0.0f; });
        web_audio_play(m_samples.data(), wanted, silent);
    }

    WindowOptions m_options;
    Picture m_last;
    std::string m_text;  // the text screen as last given to the page
    Clock::time_point m_last_yield = Clock::now();

    AudioSource* m_audio_source = nullptr;
    int m_audio_rate = 0;
    std::vector<float> m_samples;
};

}  // namespace

dosten::Outcome<std::unique_ptr<Backend>> make_window_backend(const WindowOptions& options) {
    return std::unique_ptr<Backend>(std::make_unique<WebBackend>(options));
}

}  // namespace console::detail

// The page's kinds of input and key flags by name, as JSON: {"kinds":{...},"flags":{...}}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dosten_input_numbers() {
    using namespace console::detail;
    static const std::string numbers =
        "{\"kinds\":" + json_object(kPageInputs) + ",\"flags\":" + json_object(kKeyFlags) + "}";
    return numbers.c_str();
}
