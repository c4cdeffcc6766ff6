// The Console's system services: clock, random numbers, date and time, PC memory, files,
// pauses and the end of the program.
#include <console/console.h>
#include <dosten/platform/platform_settings.h>

#include "display/render.h"
#include "display/rounding.h"
#include "display/sharp_scale.h"
#include "session/state.h"
#include "session/timeline_ops.h"
#include "system/errors.h"
#include "system/png.h"
#include "system/time_of_day.h"
#include "text/text_render.h"

namespace console {

float Console::timer_seconds() { return detail::timer_seconds_at(detail::read_time_of_day(*m)); }

float Console::random_number(std::optional<float> x) { return m->random.next(x.value_or(1.0f)); }

void Console::seed_random(float x) { m->random.seed(x); }

std::string Console::date_text() { return detail::date_text_at(detail::read_time_of_day(*m)); }

std::string Console::time_text() { return detail::time_text_at(detail::read_time_of_day(*m)); }

int Console::peek_byte(float segment, float offset, CallSite site) {
    m->call_site = site;
    auto seg = detail::round_in_range(segment, 0, 0xFFFF);
    auto off = detail::round_in_range(offset, 0, 0xFFFF);
    if (!seg || !off) detail::fatal_error(*m, detail::kIllegalFunctionCall, detail::Op::peek_byte);
    return dosten::platform::peek_byte(m->bios, static_cast<std::uint16_t>(*seg),
                                       static_cast<std::uint16_t>(*off));
}

void Console::end_program() { detail::end_program(*m, 0); }

void Console::check_for_close() { m->waiter.poll(); }

void Console::pause(std::chrono::microseconds duration) {
    detail::enter_point(*m);
    const std::chrono::duration<double, std::nano> paced = duration / m->pace;
    m->waiter.sleep_for(std::chrono::round<detail::Duration>(paced));
}

namespace {

// A file operation is a point of the timeline. While a replay plays, the host's files are
// not touched again (a replay of an early moment must not write over what the user wrote
// later): the operation fails as it did in the recorded run, or else succeeds unwritten.
// `op` is given whether it may write to the host.
template <typename Op>
auto on_files(detail::State& state, const Op& op) -> decltype(op(true)) {
    detail::enter_point(state);
    if (const detail::ReplayEvent* failed = state.timeline.recorded_file_failure())
        return detail::FileFailure{static_cast<detail::ErrorCode>(failed->number), failed->text};
    auto done = op(!state.timeline.playing());
    if (!done)
        state.timeline.note(detail::ReplayEvent::Kind::file_failure, done.error(),
                            static_cast<std::int64_t>(done.failure().code));
    return done;
}

}  // namespace

Console::FileNumber Console::open_output(const std::filesystem::path& path, CallSite site) {
    m->call_site = site;
    const auto opened = on_files(*m, [&](bool host) { return m->files.open_output(path, host); });
    if (!opened)
        detail::fatal_error(*m, opened.failure().code, detail::Op::open_output,
                            path.string() + ": " + opened.error());
    return *opened;
}

void Console::write_line(FileNumber file, std::string_view text, CallSite site) {
    m->call_site = site;
    if (const auto written = on_files(*m, [&](bool) { return m->files.write_line(file, text); });
        !written)
        detail::fatal_error(*m, written.failure().code, detail::Op::write_line, written.error());
}

void Console::on_end(std::function<void()> handler) {
    m->end_handlers.push_back(std::move(handler));
}

namespace {

detail::Picture shown_picture(const detail::State& state) {
    detail::Picture picture;
    detail::render(state.screen, state.text, true, picture);
    return picture;
}

}  // namespace

dosten::Done Console::write_png(const std::filesystem::path& path) const {
    return detail::write_png_file(path, shown_picture(*m));
}

dosten::Done Console::write_png(const std::filesystem::path& path, int width, int height) const {
    if (width <= 0 || height <= 0)
        detail::fatal_error(*m, detail::kIllegalFunctionCall, detail::Op::write_png);
    return detail::write_png_file(path, detail::scale_sharply(shown_picture(*m), width, height));
}

}  // namespace console
