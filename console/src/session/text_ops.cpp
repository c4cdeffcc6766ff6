#include "session/text_ops.h"

#include <algorithm>

#include "display/rounding.h"
#include "session/state.h"
#include "session/timeline_ops.h"
#include "system/errors.h"
#include "text/line_input.h"
#include "text/text_output.h"

namespace console::detail {

namespace {

constexpr int kBlinkOffset = 16;
constexpr std::uint8_t kBell = 7;
// The PC's beep: 800 Hz for a quarter of a second.
constexpr SoundEntry kBeep{1491, 146, 0};

// Where each echoed character of the line being edited stands, so that it can be erased
// again; the places move up with the screen when the echo scrolls it.
class EchoTrail {
public:
    explicit EchoTrail(State& state) : m_state(state) {}

    void echo(char ch) {
        TextState& text = m_state.text;
        m_places.push_back({text.row, text.column});
        const unsigned scrolls_before = text.scroll_count;
        write_glyph(m_state.screen, text, static_cast<std::uint8_t>(ch));
        const auto scrolled = static_cast<int>(text.scroll_count - scrolls_before);
        for (auto& place : m_places) place.row -= scrolled;
    }

    void erase(std::size_t count) {
        TextState& text = m_state.text;
        for (; count > 0 && !m_places.empty(); --count) {
            const Place place = m_places.back();
            m_places.pop_back();
            text.row = std::max(place.row, 1);
            text.column = place.row >= 1 ? place.column : 1;
            put_char(m_state.screen, text, text.row, text.column, ' ');
        }
    }

private:
    struct Place {
        int row;
        int column;
    };
    State& m_state;
    std::vector<Place> m_places;
};

// Shows the text cursor while the line is edited, however the editing ends.
class CursorShown {
public:
    explicit CursorShown(State& state) : m_state(state) { show(true); }
    ~CursorShown() { show(false); }
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;

private:
    void show(bool on) {
        m_state.text.cursor_visible = on;
        m_state.screen.mark_changed();
    }
    State& m_state;
};

std::string edit_line(State& state) {
    LineEditor editor;
    EchoTrail trail{state};
    CursorShown cursor{state};
    for (;;) {
        const std::string key = wait_key(state);
        const auto edit = editor.apply(key);
        switch (edit.kind) {
        case LineEditor::Edit::appended: trail.echo(editor.text().back()); break;
        case LineEditor::Edit::erased: trail.erase(edit.erased_count); break;
        case LineEditor::Edit::finished: return editor.text();
        case LineEditor::Edit::ignored: break;
        }
    }
}

}  // namespace

std::string read_line(State& state) {
    std::string line = edit_line(state);
    new_line(state);
    return line;
}

int whole_in_range(State& state, float value, int lo, int hi, Operation where) {
    const auto whole = round_in_range(value, lo, hi);
    if (!whole) fatal_error(state, kIllegalFunctionCall, where);
    return *whole;
}

void set_text_colors(State& state, std::optional<float> foreground, std::optional<float> background,
                     std::optional<float> border) {
    TextState& text = state.text;
    if (foreground) {
        const int f = whole_in_range(state, *foreground, 0, 31, Op::set_colors);
        text.colours.foreground = f % kBlinkOffset;
        text.colours.blink = f >= kBlinkOffset;
    }
    if (background)
        text.colours.background = whole_in_range(state, *background, 0, 15, Op::set_colors) % 8;
    if (border) {
        state.screen.border = whole_in_range(state, *border, 0, 15, Op::set_colors);
        state.screen.mark_changed();
    }
}

void reset_text(State& state) {
    state.text.colours = {};
    state.text.row = 1;
    state.text.column = 1;
}

void write_char(State& state, std::uint8_t ch) {
    if (ch == kBell) {
        enter_point(state);
        state.sound.queue(state.waiter, kBeep);
        return;
    }
    if (act_on_control(state.screen, state.text, ch)) return;
    write_glyph(state.screen, state.text, ch);
}

void write_text(State& state, std::string_view bytes) {
    for (char ch : bytes) write_char(state, static_cast<std::uint8_t>(ch));
}

void new_line(State& state) { new_line(state.screen, state.text); }

namespace {

// Ctrl-Break seen at a keyboard read ends the program.
void end_on_break(State& state) {
    if (!state.session.break_requested()) return;
    state.session.clear_break();
    state.timeline.note(ReplayEvent::Kind::break_key);
    end_program(state, 0);
}

std::string take_key(State& state) {
    std::string taken;
    std::string key = state.keyboard.take(&taken);
    if (!taken.empty()) state.timeline.note(ReplayEvent::Kind::key, std::move(taken));
    return key;
}

}  // namespace

std::string read_key(State& state) {
    enter_point(state);
    state.waiter.poll();
    end_on_break(state);
    if (state.keyboard.has_waiting()) return take_key(state);
    // While a replay plays, its keys are the only ones.
    if (!state.key_source || state.timeline.playing()) return {};
    switch (state.key_source->on_empty_read(state.keyboard)) {
    case KeySource::Answer::no_key: return {};
    case KeySource::Answer::exhausted: state.session.request_break(); break;
    case KeySource::Answer::keys_queued: break;
    }
    end_on_break(state);
    return take_key(state);
}

std::string wait_key(State& state) {
    // A key script's empty reads come a clock tick apart, as does every read on the virtual
    // clock and while a replay plays (its next key comes at a read); otherwise the wait
    // sleeps until a key comes, waking only for what the waiter itself has due (a frame, a
    // timed action, its longest sleep).
    const bool reads_each_tick = state.key_source || state.clock.is_virtual();
    for (;;) {
        std::string key = read_key(state);
        if (!key.empty()) return key;
        const Duration until = state.clock.now() + kClockTick;
        state.waiter.wait([&]() -> std::optional<Duration> {
            if (state.keyboard.has_waiting() || state.session.break_requested())
                return std::nullopt;
            if (!reads_each_tick && !state.timeline.playing()) return Duration::max();
            const Duration left = until - state.clock.now();
            if (left <= Duration::zero()) return std::nullopt;
            return left;
        });
    }
}

std::vector<InputValue> input_line(State& state, std::string_view prompt,
                                   std::span<const ItemKind> items, bool question_mark) {
    for (;;) {
        write_text(state, prompt);
        if (question_mark) write_text(state, "? ");
        const std::string line = read_line(state);
        if (state.variant == Variant::one) return split_items(line, items);
        if (auto values = parse_items_strict(line, items)) return *std::move(values);
        write_text(state, "Redo from start");
        new_line(state);
    }
}

}  // namespace console::detail
