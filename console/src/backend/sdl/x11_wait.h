// Waiting for the next event of a window on X11 without SDL's own wait.
//
// SDL_WaitEventTimeout arms a wake-up: an event queued while it waits, even one it queues itself
// on an X event's arrival, makes it send a message to the window through a second connection of
// its own. Nothing orders that connection with the first, on which the window is destroyed when
// the program ends: on a loaded machine the server can take the message after the window is
// gone, and the error it answers with reaches the X library, whose default end for any X error
// is exit(1). Waiting on the window's own connection instead sends nothing at all.
#pragma once

#include <SDL.h>

#include <optional>

namespace console::detail {

class X11EventWait {
public:
    // Nothing when the window is not on X11.
    static std::optional<X11EventWait> for_window(SDL_Window* window);

    // Returns when the X server has sent something (an event, or the end of the connection),
    // when a signal arrives, or after `timeout_ms`; at once while events are already queued.
    void wait(int timeout_ms) const;

private:
    using EventsQueued = int (*)(void* display, int mode);
    X11EventWait(void* display, int fd, EventsQueued events_queued)
        : m_display(display), m_fd(fd), m_events_queued(events_queued) {}

    void* m_display;
    int m_fd;
    EventsQueued m_events_queued;
};

}  // namespace console::detail
