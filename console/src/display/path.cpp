/*
 * Interprets a drawing string command by command, moving a pen and drawing lines on the screen.
 * Each letter leads to a handler that reads its numbers from the shared text position and reports
 * failure, which ends the run. Steps and moves finish in one place that clamps the target, draws
 * and uses up the pending prefixes. The pen lives in the reader and goes back to the screen's
 * drawing state at the end, while colour and scale are stored there at once.
 */
#include "display/path.h"

#include "display/primitives.h"
#include "display/rounding.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace console::detail {
namespace {

constexpr int kIntegerMin = -32768;
constexpr int kIntegerMax = 32767;
constexpr int kByteMax = 255;

struct Direction {
    char letter;
    int dx, dy;
};

// y grows downwards, so up is -1. A diagonal moves the full length on both axes: a length of 4 for
// E is 4 right and 4 up.
constexpr Direction kDirections[] = {
    {'U', 0, -1}, {'D', 0, 1}, {'L', -1, 0}, {'R', 1, 0},
    {'E', 1, -1}, {'F', 1, 1}, {'G', -1, 1}, {'H', -1, -1},
};

const Direction* find_direction(char letter) {
    for (const Direction& d : kDirections) {
        if (d.letter == letter) return &d;
    }
    return nullptr;
}

std::int64_t clamp_coordinate(std::int64_t v) {
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

class PathReader {
public:
    PathReader(Screen& screen, std::string_view text)
        : m_screen(screen),
          m_text(text),
          m_pen{round_coordinate(screen.drawing.last_point.x).value_or(0),
                round_coordinate(screen.drawing.last_point.y).value_or(0)} {}

    bool run() {
        bool ok = true;
        while (ok && skip_separators()) ok = command();
        m_screen.drawing.last_point = {static_cast<float>(m_pen.x), static_cast<float>(m_pen.y)};
        return ok;
    }

private:
    static bool separator(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == ';';
    }

    // False at the end of the string.
    bool skip_separators() {
        while (m_pos < m_text.size() && separator(m_text[m_pos])) ++m_pos;
        return m_pos < m_text.size();
    }

    void skip_blanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
    }

    bool at_digit() const {
        return m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]));
    }

    bool at_sign() const {
        return m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-');
    }

    // A whole number in lo..hi, with a sign only where lo is negative. Digits beyond the
    // range are read to the end without growing the value, so any length of number is safe.
    std::optional<int> number(int lo, int hi) {
        skip_blanks();
        bool negative = false;
        if (at_sign()) {
            if (lo >= 0) return std::nullopt;
            negative = m_text[m_pos++] == '-';
        }
        // Blanks may stand between the sign and the digits: "- 5" is -5.
        skip_blanks();
        if (!at_digit()) return std::nullopt;
        long long value = 0;
        constexpr long long kCap = 1LL << 40;
        // The cap is far above the callers' upper limits, so a capped value still fails the range
        // test, and value * 10 cannot overflow.
        for (; at_digit(); ++m_pos) value = std::min(kCap, value * 10 + (m_text[m_pos] - '0'));
        if (negative) value = -value;
        if (value < lo || value > hi) return std::nullopt;
        return static_cast<int>(value);
    }

    std::int64_t scaled(std::int64_t units) const {
        // The scale counts quarters: at scale 6, 10 units are 15 pixels. The division drops the
        // fraction towards zero, so at scale 2 both 3 and -3 units come to one pixel.
        return units * m_screen.drawing.path_scale / 4;
    }

    bool command() {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[m_pos++])));
        // The assignment is also the result, true. The prefix then waits for the next step or
        // move; colour and scale commands in between leave it pending.
        if (letter == 'B') return m_no_draw = true;
        if (letter == 'N') return m_return = true;
        if (const Direction* d = find_direction(letter)) return step(*d);
        if (letter == 'M') return move();
        if (letter == 'C') return colour();
        if (letter == 'S') return scale();
        return false;
    }

    bool step(const Direction& d) {
        skip_blanks();
        std::int64_t count = 1;
        // A sign is passed on to number(), which refuses it here, so "U-5" fails before anything
        // is drawn instead of first stepping by 1.
        if (at_digit() || at_sign()) {
            auto n = number(0, kPathCountMax);
            if (!n) return false;
            count = *n;
        }
        std::int64_t length = scaled(count);
        go_to({m_pen.x + d.dx * length, m_pen.y + d.dy * length});
        return true;
    }

    bool move() {
        skip_blanks();
        // Looked at before number() consumes the sign. Only the sign of x decides: "M+5,3" is a
        // scaled offset, "M5,-3" an unscaled position.
        bool relative = at_sign();
        auto x = number(kIntegerMin, kIntegerMax);
        if (!x) return false;
        skip_blanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != ',') return false;
        ++m_pos;
        auto y = number(kIntegerMin, kIntegerMax);
        if (!y) return false;
        go_to(relative ? PixelPoint{m_pen.x + scaled(*x), m_pen.y + scaled(*y)}
                       : PixelPoint{*x, *y});
        return true;
    }

    bool colour() {
        auto c = number(0, kByteMax);
        if (!c) return false;
        m_screen.drawing.path_colour = m_screen.reduce_colour(*c);
        return true;
    }

    bool scale() {
        auto s = number(1, kByteMax);
        if (!s) return false;
        m_screen.drawing.path_scale = *s;
        return true;
    }

    // The end of a step or move: a line unless the B prefix came first; with the N prefix
    // the pen goes back. The prefixes apply to this command only.
    void go_to(PixelPoint target) {
        // Clamped before drawing, so the line and the stored pen both stay within the limit
        // however far the steps add up.
        target = {clamp_coordinate(target.x), clamp_coordinate(target.y)};
        if (!m_no_draw) {
            draw_line(m_screen, m_pen, target,
                      static_cast<std::uint8_t>(m_screen.drawing.path_colour));
        }
        if (!m_return) m_pen = target;
        m_no_draw = false;
        m_return = false;
    }

    Screen& m_screen;
    std::string_view m_text;
    std::size_t m_pos = 0;
    PixelPoint m_pen;
    bool m_no_draw = false;
    bool m_return = false;
};

}  // namespace

bool run_path(Screen& screen, std::string_view commands) {
    return PathReader(screen, commands).run();
}

}  // namespace console::detail
