// The terminal backend: the text screen as text in the terminal's own characters and
// colours, the graphics modes as the terminal's own pictures (kitty, sixel) or in half
// blocks, the keys from the terminal's sequences, and the terminal put back as it was on
// every way out.
#include "backend/backend.h"
#include "backend/key_map.h"
#include "backend/terminal/cell_grid.h"
#include "backend/terminal/half_blocks.h"
#include "backend/terminal/key_box_view.h"
#include "backend/terminal/key_decoder.h"
#include "backend/terminal/picture_protocols.h"
#include "backend/terminal/probe.h"
#include "backend/terminal/terminal_device.h"
#include "display/render.h"

#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace console::detail {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long an Esc waits for the rest of a sequence before it is the Esc key, where the
// terminal does not tell them apart itself.
constexpr auto kEscapeWait = 50ms;
// How long the terminal has to answer the queries at start (it answers at once; a terminal
// that answers nothing gets nothing it did not say it has).
constexpr auto kProbeWait = 1000ms;
// How long a passing note stays in the title, as in the window's.
constexpr auto kPassingNoteTime = 4s;
// The text screen's size, which the terminal must have at least.
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class TerminalBackend : public Backend {
public:
    explicit TerminalBackend(const TerminalOptions& options)
        : m_title(options.title),
          m_audio(make_audio_device(options.audio_buffer_ms)),
          m_kind(terminal_kind_of(environment("TERM"))),
          m_decoder(m_kind),
          m_painter(colour_depth_of(environment("COLORTERM"), environment("TERM"))) {}
    ~TerminalBackend() override { leave(); }

    dosten::Done open();

    std::vector<InputEvent> pump() override;
    void wait_events(Clock::time_point deadline) override;
    void present(const Picture& picture) override;
    bool start_audio(AudioSource& source) override { return m_audio && m_audio->start(source); }
    void stop_audio() override {
        if (m_audio) m_audio->stop();
    }
    void show_note(const std::string& note, bool passing) override;

private:
    std::string enter_sequence() const;
    std::string leave_sequence() const;
    void probe();
    void leave();
    void choose_picture_way();
    // Paints the last picture: whole after `forget`.
    void paint();
    // The half-block grid aligned with the picture's characters; nullopt when it has none or
    // the terminal is too small for them.
    std::optional<HalfBlockSize> text_aligned_size() const {
        if (!m_picture->characters) return std::nullopt;
        const HalfBlockSize size =
            half_block_size_for_text(m_size.columns, m_size.rows, *m_picture->characters);
        if (size.columns > m_size.columns || size.rows > m_size.rows) return std::nullopt;
        return size;
    }
    // The graphics modes in the terminal's own pictures; false where it has none.
    bool paint_picture();
    void take_keys(const std::vector<TerminalKey>& keys, std::vector<InputEvent>& events);
    void set_title(const std::string& note);

    std::string m_title;
    std::unique_ptr<AudioDevice> m_audio;  // the sound card, where the build has one
    TerminalKind m_kind;
    KeyDecoder m_decoder;
    GridPainter m_painter;
    TerminalDevice m_device;
    TerminalAbilities m_abilities;
    TerminalSize m_size;
    bool m_entered = false;
    bool m_told_gone = false;
    bool m_too_small_shown = false;
    Clock::time_point m_waiting_since{};  // when the decoder began to wait for a sequence's rest
    std::string m_typed_ahead;            // keys typed while the terminal was asked
    std::optional<Picture> m_picture;     // the program's last one presented
    // The key overlay while it is shown, over m_picture; its scrolling keys are taken here
    // until a key for the program (which closes it) has passed.
    std::optional<KeyBoxView> m_key_box;
    bool m_key_box_closing = false;
    // How the graphics modes are shown, from what the terminal answered.
    enum class PictureWay { half_blocks, sixel, kitty } m_picture_way = PictureWay::half_blocks;
    int m_cell_width_px = 0;
    int m_cell_height_px = 0;
    std::optional<PicturePlace> m_picture_place;  // where the last picture went; none: text
    std::vector<std::uint32_t> m_picture_sent;    // its pixels
    std::optional<Clock::time_point> m_note_until;
};

std::string TerminalBackend::enter_sequence() const {
    // The alternate screen, the title kept, no wrap at the right edge, the cursor hidden
    // and, when shown, a steady underline as the PC's.
    std::string out = "\x1b[?1049h\x1b[22;0t\x1b[?7l\x1b[?25l";
    out += m_kind == TerminalKind::linux_console ? "\x1b[?2c" : "\x1b[4 q";
    if (m_abilities.kitty_keyboard) out += "\x1b[>1u";  // Esc as a sequence of its own
    return out;
}

std::string TerminalBackend::leave_sequence() const {
    std::string out;
    if (m_abilities.synchronized_output) out += "\x1b[?2026l";
    if (m_abilities.kitty_graphics) out += "\x1b_Ga=d,q=2\x1b\\";
    if (m_abilities.kitty_keyboard) out += "\x1b[<u";
    out += "\x1b[0m";
    out += m_kind == TerminalKind::linux_console ? "\x1b[?0c" : "\x1b[0 q";
    out += "\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";
    return out;
}

dosten::Done TerminalBackend::open() {
    if (dosten::Done opened = m_device.open(leave_sequence()); !opened) return opened;
    m_decoder.set_erase(m_device.erase_character());
    m_device.write(enter_sequence());
    m_entered = true;
    probe();
    // What the answers changed: the keyboard protocol, and so what a suspend must undo.
    if (m_abilities.kitty_keyboard) m_device.write("\x1b[>1u");
    m_device.set_leave(leave_sequence());
    choose_picture_way();
    set_title({});
    m_size = m_device.size();
    return {};
}

// Asked after the switch to the alternate screen: a terminal that shows a query it does not
// know as text shows it where the first frame clears it.
void TerminalBackend::probe() {
    m_device.write(probe_queries());
    const auto until = Clock::now() + kProbeWait;
    std::string input;
    while (Clock::now() < until && !m_device.gone()) {
        m_device.wait(until);
        input += m_device.read_available();
        if (take_probe_answers(input, m_abilities)) break;
    }
    m_typed_ahead = std::move(input);
}

// The kitty protocol before sixel where a terminal has both; either needs the cell's size in
// pixels, said by the terminal or worked out from its text area.
void TerminalBackend::choose_picture_way() {
    m_cell_width_px = m_abilities.cell_width_px;
    m_cell_height_px = m_abilities.cell_height_px;
    const TerminalSize size = m_device.size();
    if ((m_cell_width_px <= 0 || m_cell_height_px <= 0) && m_abilities.screen_width_px > 0) {
        m_cell_width_px = m_abilities.screen_width_px / size.columns;
        m_cell_height_px = m_abilities.screen_height_px / size.rows;
    }
    if (m_cell_width_px <= 0 || m_cell_height_px <= 0) return;
    if (m_abilities.kitty_graphics) m_picture_way = PictureWay::kitty;
    else if (m_abilities.sixel) m_picture_way = PictureWay::sixel;
}

void TerminalBackend::leave() {
    if (!m_entered) return;
    m_entered = false;
    m_device.write(leave_sequence());
    m_device.close();
}

void TerminalBackend::set_title(const std::string& note) {
    std::string title = m_title.empty() ? "dosten" : m_title;
    if (!note.empty()) title += " " + note;
    m_device.write("\x1b]2;" + title + "\x07");
}

void TerminalBackend::show_note(const std::string& note, bool passing) {
    set_title(note);
    if (passing && !note.empty()) m_note_until = Clock::now() + kPassingNoteTime;
    else m_note_until.reset();
}

std::vector<InputEvent> TerminalBackend::pump() {
    std::vector<InputEvent> events;
    if (m_device.take_resumed()) {
        m_device.write(enter_sequence());
        m_painter.forget();
        m_picture_place.reset();
        paint();
    }
    if (m_device.take_resized()) {
        m_size = m_device.size();
        m_painter.forget();
        m_picture_place.reset();
        paint();
    }
    if (m_note_until && Clock::now() >= *m_note_until) show_note({}, false);
    std::string bytes = std::move(m_typed_ahead);
    m_typed_ahead.clear();
    bytes += m_device.read_available();
    const bool was_waiting = m_decoder.waiting();
    take_keys(m_decoder.feed(bytes), events);
    if (m_decoder.waiting()) {
        if (!was_waiting || !bytes.empty()) m_waiting_since = Clock::now();
        if (Clock::now() - m_waiting_since >= kEscapeWait) take_keys(m_decoder.flush(), events);
    }
    if (m_device.gone() && !m_told_gone) {
        m_told_gone = true;
        events.push_back(InputEvent::close());
    }
    return events;
}

void TerminalBackend::take_keys(const std::vector<TerminalKey>& keys,
                                std::vector<InputEvent>& events) {
    for (const TerminalKey& key : keys) {
        switch (key.kind) {
        case TerminalKey::Kind::text:
            for (const char byte : typed_text_to_cp866(key.text))
                events.push_back(InputEvent::key(std::string(1, byte)));
            break;
        case TerminalKey::Kind::press:
            if (m_key_box && !m_key_box_closing && m_key_box->scroll(key.press)) {
                paint();
                break;
            }
            if (auto event = translate_key(key.press)) events.push_back(*event);
            break;
        case TerminalKey::Kind::suspend: m_device.suspend(); break;
        }
        if (!events.empty()) m_key_box_closing = true;
    }
}

void TerminalBackend::wait_events(Clock::time_point deadline) {
    if (m_decoder.waiting()) deadline = std::min(deadline, m_waiting_since + kEscapeWait);
    // Awake in time to take a passing note off the title.
    if (m_note_until) deadline = std::min(deadline, *m_note_until);
    m_device.wait(deadline);
}

void TerminalBackend::present(const Picture& picture) {
    if (picture.key_guide) {
        // The box as text in the terminal's cells, over the program as it was shown.
        m_key_box.emplace(*picture.key_guide);
        m_key_box_closing = false;
    } else {
        m_key_box.reset();
        m_picture = picture;
    }
    paint();
}

void TerminalBackend::paint() {
    if ((!m_picture && !m_key_box) || m_device.gone()) return;
    if (m_size.columns < kScreenColumns || m_size.rows < kScreenRows) {
        if (m_too_small_shown) return;
        m_too_small_shown = true;
        m_painter.forget();
        std::string line = "The terminal is " + std::to_string(m_size.columns) + "x" +
                           std::to_string(m_size.rows) + "; " + m_title + " needs at least 80x25.";
        line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(m_size.columns)));
        m_device.write("\x1b[0m\x1b[?25l\x1b[2J\x1b[1;1H" + line);
        return;
    }
    m_too_small_shown = false;
    if (m_picture && !m_picture->text && !m_key_box && paint_picture()) return;
    std::string frame;
    if (m_picture_place) {
        // From a picture back to text: the picture goes with the cleared screen.
        if (m_picture_way == PictureWay::kitty) frame += "\x1b_Ga=d,q=2\x1b\\";
        m_picture_place.reset();
        m_painter.forget();
    }
    CellGrid grid;
    if (!m_picture) {
        // The key overlay before the program showed anything.
    } else if (m_picture->text) {
        grid = text_cells(*m_picture->text);
    } else if (const auto size = text_aligned_size()) {
        // Aligned with the picture's character cells, so that what was written reads as text.
        grid = half_block_cells(*m_picture, *size);
        put_characters(*m_picture, grid);
    } else {
        const double cell_aspect = m_cell_width_px > 0 && m_cell_height_px > 0
                                       ? static_cast<double>(m_cell_height_px) / m_cell_width_px
                                       : 2.0;
        grid =
            half_block_cells(*m_picture, half_block_size(m_size.columns, m_size.rows, cell_aspect));
    }
    int top = (m_size.rows - grid.rows) / 2;
    int left = (m_size.columns - grid.columns) / 2;
    if (m_key_box) {
        grid = m_key_box->over(m_picture ? &grid : nullptr, top, left, m_size.columns, m_size.rows);
        top = left = 0;
    }
    frame += m_painter.paint(grid, top, left);
    if (frame.empty()) return;
    if (m_abilities.synchronized_output) frame = "\x1b[?2026h" + frame + "\x1b[?2026l";
    m_device.write(frame);
}

bool TerminalBackend::paint_picture() {
    if (m_picture_way == PictureWay::half_blocks) return false;
    // A sixel image moves the cursor below itself: one row is kept free under it, so that
    // the screen never scrolls.
    const int rows = m_picture_way == PictureWay::sixel ? m_size.rows - 1 : m_size.rows;
    const PicturePlace place =
        place_picture(m_size.columns, rows, m_cell_width_px, m_cell_height_px);
    const bool same_place = m_picture_place && m_picture_place->top == place.top &&
                            m_picture_place->left == place.left &&
                            m_picture_place->width_px == place.width_px &&
                            m_picture_place->height_px == place.height_px;
    if (same_place && m_picture_sent == m_picture->pixels) return true;
    std::string image;
    if (m_picture_way == PictureWay::kitty) {
        image = kitty_image(*m_picture, 1, place.columns, place.rows);
    } else if (auto sixel = sixel_image(*m_picture, place.width_px, place.height_px)) {
        image = std::move(*sixel);
    } else {
        return false;  // too many colours for sixel: in half blocks
    }
    std::string frame;
    if (!same_place) {
        frame += "\x1b[?25l\x1b[0m\x1b[2J";
        m_painter.forget();
    }
    frame += "\x1b[" + std::to_string(place.top + 1) + ';' + std::to_string(place.left + 1) + 'H' +
             image;
    if (m_abilities.synchronized_output) frame = "\x1b[?2026h" + frame + "\x1b[?2026l";
    m_device.write(frame);
    m_picture_place = place;
    m_picture_sent = m_picture->pixels;
    return true;
}

}  // namespace

bool terminal_at_hand() {
    const std::string_view term = environment("TERM");
    return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && !term.empty() && term != "dumb";
}

dosten::Outcome<std::unique_ptr<Backend>> make_terminal_backend(const TerminalOptions& options) {
    auto backend = std::make_unique<TerminalBackend>(options);
    if (dosten::Done opened = backend->open(); !opened) return opened.failure();
    return std::unique_ptr<Backend>(std::move(backend));
}

}  // namespace console::detail
