// The display operations of Console: checking and rounding the arguments, then the
// primitives on the screen.
#include "display/blocks.h"
#include "display/path.h"
#include "display/primitives.h"
#include "display/rounding.h"
#include "session/display_ops.h"
#include "session/state.h"
#include "session/text_ops.h"
#include "system/errors.h"

#include <cmath>
#include <numbers>

namespace console {

namespace detail {

bool select_mode(State& state, int mode, int colour_switch) {
    const ModeInfo* info = find_mode(mode, state.variant);
    bool switch_counts = state.variant == Variant::one && (mode == 0 || mode == 1);
    // A switch that does not count is taken as 1 both in the comparison and in the change, so
    // asking for the same mode again with another switch value is no change and leaves the picture
    // alone.
    int effective_switch = switch_counts ? colour_switch : 1;
    Screen& screen = state.screen;
    if (screen.mode().number == mode && screen.colour_switch() == effective_switch) return false;
    screen.change_mode(*info, effective_switch);
    // This has to follow change_mode, so that the text state is reset under the new mode.
    reset_text(state);
    return true;
}

}  // namespace detail

namespace {

using detail::fatal_error;
using detail::kIllegalFunctionCall;
namespace Op = detail::Op;
using detail::Operation;
using detail::PixelPoint;
using detail::Screen;
using detail::State;

constexpr int kByteMax = 255;
constexpr int kColourMax = 32767;  // the PC's integer range; above max_colour it is reduced
// Kept as a float because the angles are floats: 2 pi rounded to float is slightly more than the
// double value, so a double limit would refuse a program's own full turn.
constexpr float kFullTurn = static_cast<float>(2 * std::numbers::pi);

// Drawing needs a graphics mode; the text screen has no pixels.
Screen& graphics(State& state, Operation op) {
    if (state.screen.mode().text) fatal_error(state, kIllegalFunctionCall, op);
    return state.screen;
}

// Rounds both coordinates before anything is drawn. A coordinate that cannot be rounded ends in
// the error, and the dereference relies on fatal_error not returning.
PixelPoint to_pixel(State& state, Point p, Operation op) {
    auto x = detail::round_coordinate(p.x);
    auto y = detail::round_coordinate(p.y);
    if (!x || !y) fatal_error(state, kIllegalFunctionCall, op);
    return {*x, *y};
}

// An omitted colour means the highest one of the current mode. A given one may be anything from 0
// to kColourMax and is then reduced to what the mode has, so a number too high for the mode is no
// error, while a negative one is.
std::uint8_t to_colour(State& state, std::optional<float> colour, Operation op) {
    if (!colour) return static_cast<std::uint8_t>(state.screen.mode().max_colour);
    auto whole = detail::round_in_range(*colour, 0, kColourMax);
    if (!whole) fatal_error(state, kIllegalFunctionCall, op);
    return state.screen.reduce_colour(*whole);
}

// An omitted value counts as `lo`, so it passes the range check.
int to_whole(State& state, std::optional<float> value, int lo, int hi, Operation op) {
    auto whole = detail::round_in_range(value.value_or(static_cast<float>(lo)), lo, hi);
    if (!whole) fatal_error(state, kIllegalFunctionCall, op);
    return *whole;
}

void set_last_point(Screen& screen, PixelPoint p) {
    screen.drawing.last_point = {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// set_colors in mode 1: background, palette and (variant 1: its two low bits) text colour.
void set_mode_one_colors(State& state, std::optional<float> background,
                         std::optional<float> palette, std::optional<float> text_colour) {
    Screen& screen = state.screen;
    // Each omitted argument leaves its setting as it was. Values up to 255 are accepted and cut to
    // their low bits: background 20 becomes 4, palette 3 becomes 1.
    if (background)
        screen.background = to_whole(state, background, 0, kByteMax, Op::set_colors) & 15;
    if (palette) screen.palette = to_whole(state, palette, 0, kByteMax, Op::set_colors) & 1;
    if (text_colour) {
        int colour = to_whole(state, text_colour, 0, kByteMax, Op::set_colors);
        // Variant 1 masks where the other variant reduces: with a max_colour of 3, text colour 6
        // becomes 2.
        screen.drawing.graphics_text_colour = state.variant == Variant::one
                                                  ? colour & screen.mode().max_colour
                                                  : screen.reduce_colour(colour);
    }
    // No pixel is written above, so the screen has to be told that it looks different.
    screen.mark_changed();
}

// An arc end: its absolute value, which must not pass a full turn.
double to_angle(State& state, float angle) {
    // The comparison is negated so that a NaN, which compares false with everything, is refused
    // too.
    if (!(std::fabs(angle) <= kFullTurn)) fatal_error(state, kIllegalFunctionCall, Op::draw_circle);
    return std::fabs(angle);
}

}  // namespace

void Console::set_screen_mode(float mode, std::optional<float> colour_switch,
                              std::optional<float> active_page, std::optional<float> visible_page,
                              CallSite site) {
    // The site is stored before the first check, because fatal_error is handed the state but not
    // the site. The drawing operations below keep the same order.
    m->call_site = site;
    auto number = detail::round_in_range(mode, 0, kByteMax);
    if (!number || !detail::find_mode(*number, m->variant)) {
        fatal_error(*m, kIllegalFunctionCall, Op::set_screen_mode);
    }
    int switch_value =
        colour_switch ? to_whole(*m, colour_switch, 0, kByteMax, Op::set_screen_mode) : 1;
    // These two calls are made for their check alone: a page may be omitted or come to 0, and
    // anything else is an error. They stand before select_mode so that a bad page leaves the
    // current mode and its picture untouched.
    to_whole(*m, active_page, 0, 0, Op::set_screen_mode);
    to_whole(*m, visible_page, 0, 0, Op::set_screen_mode);
    // Any switch value but 0 counts as 1, as does an omitted one.
    detail::select_mode(*m, *number, switch_value != 0 ? 1 : 0);
}

void Console::set_colors(std::optional<float> first, std::optional<float> second,
                         std::optional<float> third, CallSite site) {
    m->call_site = site;
    const int mode = m->screen.mode().number;
    if (m->screen.mode().text) {
        detail::set_text_colors(*m, first, second, third);
    } else if (mode == 1) {
        set_mode_one_colors(*m, first, second, third);
    } else {
        // Graphics modes other than 1 take no colours, whatever the arguments are.
        fatal_error(*m, kIllegalFunctionCall, Op::set_colors);
    }
}

void Console::plot_point(Point p, std::optional<float> colour, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::plot_point);
    PixelPoint at = to_pixel(*m, p, Op::plot_point);
    // A point is a line whose two ends are the same pixel. The colour is checked while the
    // arguments are worked out, so a bad one fails before anything is drawn and before the last
    // point moves.
    detail::draw_line(screen, at, at, to_colour(*m, colour, Op::plot_point));
    set_last_point(screen, at);
}

void Console::erase_point(Point p, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::erase_point);
    PixelPoint at = to_pixel(*m, p, Op::erase_point);
    // Erasing draws in colour 0 and moves the last point just as plotting does.
    detail::draw_line(screen, at, at, 0);
    set_last_point(screen, at);
}

void Console::draw_line(Point to, std::optional<float> colour, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::draw_line);
    // Starts where the previous operation left the last point and leaves it at `to`, so calls can
    // be chained: after a point at (10, 20), a line to (30, 20) and then one to (30, 40) join up.
    draw_line(screen.drawing.last_point, to, colour, site);
}

void Console::draw_line(Point from, Point to, std::optional<float> colour, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::draw_line);
    PixelPoint start = to_pixel(*m, from, Op::draw_line);
    PixelPoint end = to_pixel(*m, to, Op::draw_line);
    detail::draw_line(screen, start, end, to_colour(*m, colour, Op::draw_line));
    set_last_point(screen, end);
}

void Console::draw_box(Point corner1, Point corner2, std::optional<float> colour, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::draw_box);
    PixelPoint a = to_pixel(*m, corner1, Op::draw_box);
    PixelPoint b = to_pixel(*m, corner2, Op::draw_box);
    detail::draw_box(screen, a, b, to_colour(*m, colour, Op::draw_box));
    // The second corner becomes the last point, so the order of the corners matters to a following
    // draw_line even where the box is the same.
    set_last_point(screen, b);
}

void Console::fill_box(Point corner1, Point corner2, std::optional<float> colour, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::fill_box);
    PixelPoint a = to_pixel(*m, corner1, Op::fill_box);
    PixelPoint b = to_pixel(*m, corner2, Op::fill_box);
    detail::fill_box(screen, a, b, to_colour(*m, colour, Op::fill_box));
    set_last_point(screen, b);
}

void Console::draw_circle(Point centre, float radius, const CircleOptions& options, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::draw_circle);
    PixelPoint at = to_pixel(*m, centre, Op::draw_circle);
    std::uint8_t colour = to_colour(*m, options.colour, Op::draw_circle);
    float aspect = options.aspect.value_or(screen.mode().default_aspect);
    // Negated like the check in to_angle, so that NaN is refused along with negative values.
    if (!(radius >= 0) || !(aspect >= 0)) fatal_error(*m, kIllegalFunctionCall, Op::draw_circle);
    auto whole_radius = detail::round_coordinate(radius);
    detail::Radii radii = detail::ellipse_radii(static_cast<double>(*whole_radius), aspect);
    if (!options.start && !options.end) {
        detail::draw_ellipse(screen, at, radii, colour);
    } else {
        // One end alone is enough for an arc: a missing start is 0 and a missing end is the full
        // turn.
        float start = options.start.value_or(0.0f);
        float end = options.end.value_or(kFullTurn);
        detail::Arc arc{to_angle(*m, start), to_angle(*m, end)};
        detail::draw_ellipse(screen, at, radii, colour, arc);
        // A minus sign asks for a line from the centre to that end of the arc, and the angle
        // itself is taken without it: start -1 with no end draws from 1 to the full turn and joins
        // the centre to the point at 1. The sign is read from `start`, as arc.start has lost it.
        // An angle of 0 cannot ask for the line, since -0 is not below 0.
        if (start < 0)
            detail::draw_line(screen, at, detail::ellipse_point(at, radii, arc.start), colour);
        if (end < 0)
            detail::draw_line(screen, at, detail::ellipse_point(at, radii, arc.end), colour);
    }
    // The centre is the last point afterwards, not an end of the arc.
    set_last_point(screen, at);
}

void Console::flood_fill(Point start, std::optional<float> paint, std::optional<float> border,
                         CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::flood_fill);
    PixelPoint at = to_pixel(*m, start, Op::flood_fill);
    std::uint8_t paint_colour = to_colour(*m, paint, Op::flood_fill);
    // Without a border colour, the paint colour itself is the border.
    std::uint8_t border_colour = border ? to_colour(*m, border, Op::flood_fill) : paint_colour;
    detail::flood_fill(screen, at, paint_colour, border_colour);
    set_last_point(screen, at);
}

void Console::draw_path(std::string_view commands, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::draw_path);
    // The last point is not set here: run_path gets the whole screen, which holds it.
    if (!detail::run_path(screen, commands)) fatal_error(*m, kIllegalFunctionCall, Op::draw_path);
}

ImageBlock Console::save_block(Point corner1, Point corner2, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::save_block);
    // The two corners may be converted in either order, which makes no difference as both fail
    // with the same error. Saving leaves the last point where it was.
    auto image = detail::save_block(screen, to_pixel(*m, corner1, Op::save_block),
                                    to_pixel(*m, corner2, Op::save_block));
    if (!image) fatal_error(*m, kIllegalFunctionCall, Op::save_block);
    return std::move(*image);
}

void Console::put_block(Point top_left, const ImageBlock& image, PutAction action, CallSite site) {
    m->call_site = site;
    Screen& screen = graphics(*m, Op::put_block);
    PixelPoint at = to_pixel(*m, top_left, Op::put_block);
    if (!detail::put_block(screen, at, image, action))
        fatal_error(*m, kIllegalFunctionCall, Op::put_block);
    // Reached only when the block was put, so a refused one does not move the last point.
    set_last_point(screen, at);
}

Point Console::last_point() const { return m->screen.drawing.last_point; }

int Console::current_mode() const { return m->screen.mode().number; }

int Console::pixel(int x, int y) const {
    const Screen& screen = m->screen;
    // A query answers -1 in text mode or off the screen instead of raising the error that drawing
    // would.
    if (screen.mode().text || !screen.on_screen(x, y)) return -1;
    return screen.pixel(x, y);
}

}  // namespace console
