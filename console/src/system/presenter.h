// Showing the picture: only when it changed or a blink phase turned, and at most 60 times
// a second, on the steady clock whichever console clock runs.
#pragma once

#include "backend/backend.h"
#include "display/render.h"
#include "system/clock.h"

#include <functional>

namespace console::detail {

// What the presenter shows: the console's screen, as the core renders it.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // True when the picture changed since the last call.
    virtual bool take_changed() = 0;
    // True when something shown blinks (the text cursor, blinking characters).
    virtual bool blinks() const = 0;
    // The picture at the blink phase.
    virtual void render(bool blink_on, Picture& out) const = 0;
};

class Presenter {
public:
    // With `presents` false (a headless run) nothing is rendered or shown.
    void open(Backend& backend, const ConsoleClock& clock, PictureSource& source, bool presents);

    // True when the picture reaches a user (a window), not a headless run.
    bool shows_picture() const { return m_presents; }
    // From now on showing the picture (it is shown anew) or not.
    void set_presents(bool presents) {
        m_presents = presents;
        m_dirty = true;
    }
    // Renders and shows the picture if it changed (or a blink phase turned) and a frame is due.
    void present_if_due();
    // When (on the clock's real_now) a wait must wake at the latest to present the next
    // frame or blink phase.
    Duration next_wake() const;
    // The picture last shown; empty before the first.
    const Picture& shown() const { return m_picture; }

    // Shows `overlay` of the picture last shown, once, in place of the program's pictures
    // until end_overlay().
    void show_overlay(std::function<Picture(const Picture& shown)> overlay);
    void end_overlay();

private:
    Backend* m_backend = nullptr;
    const ConsoleClock* m_clock = nullptr;
    PictureSource* m_source = nullptr;
    bool m_presents = false;

    bool m_dirty = true;  // the screen changed since the last frame
    bool m_shown_blink_on = true;
    Duration m_next_frame{0};
    Picture m_picture;

    std::function<Picture(const Picture&)> m_overlay;  // empty: none
    bool m_overlay_presented = false;
};

}  // namespace console::detail
