/*
 * Decides on each poll whether a frame goes to the backend, and tells a waiting caller when to
 * poll next. A frame goes from the source's render() into m_picture and on to the backend; an
 * overlay is built from that same m_picture and leaves it unchanged. open() has to come before
 * presenting is switched on, because it sets the pointers used here.
 */
#include "system/presenter.h"

#include <algorithm>

namespace console::detail {
namespace {

using namespace std::chrono_literals;

constexpr Duration kFramePeriod = 1'000'000'000ns / 60;
constexpr Duration kBlinkHalfPeriod = 270ms;

bool blink_on(Duration at) { return (at / kBlinkHalfPeriod) % 2 == 0; }

}  // namespace

void Presenter::open(Backend& backend, const ConsoleClock& clock, PictureSource& source,
                     bool presents) {
    m_backend = &backend;
    m_clock = &clock;
    m_source = &source;
    m_presents = presents;
}

void Presenter::present_if_due() {
    if (!m_presents) return;
    // take_changed() stands first so that it is called even when m_dirty is already set; a change
    // seen before a frame is due waits in m_dirty.
    m_dirty = m_source->take_changed() || m_dirty;
    Duration t = m_clock->real_now();
    if (t < m_next_frame) return;
    if (m_overlay) {
        // Over the picture last shown, which is what the user left.
        if (m_overlay_presented) return;
        m_backend->present(m_overlay(m_picture));
        m_overlay_presented = true;
        m_next_frame = t + kFramePeriod;
        return;
    }
    bool blink = blink_on(t);
    if (!m_dirty && (blink == m_shown_blink_on || !m_source->blinks())) return;
    m_source->render(blink, m_picture);
    m_backend->present(m_picture);
    m_dirty = false;
    m_shown_blink_on = blink;
    m_next_frame = t + kFramePeriod;
}

void Presenter::show_overlay(std::function<Picture(const Picture& shown)> overlay) {
    m_overlay = std::move(overlay);
    m_overlay_presented = false;
}

void Presenter::end_overlay() {
    m_overlay = nullptr;
    m_dirty = true;  // the program's picture again
}

Duration Presenter::next_wake() const {
    if (!m_presents) return Duration::max();
    if (m_overlay) return m_overlay_presented ? Duration::max() : m_next_frame;
    if (m_dirty) return m_next_frame;
    if (!m_source->blinks()) return Duration::max();
    // The next multiple of 270 ms after now: at 600 ms, 600 / 270 gives 2, so the flip is at 810
    // ms.
    Duration flip = (m_clock->real_now() / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod;
    return std::max(flip, m_next_frame);
}

}  // namespace console::detail
