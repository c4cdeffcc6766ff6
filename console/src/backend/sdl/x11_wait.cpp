#include "backend/sdl/x11_wait.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

namespace console::detail {

std::optional<X11EventWait> X11EventWait::for_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    // The X library SDL uses, looked up at run time so that nothing of X11 is linked here.
    void* const x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return std::nullopt;
    using ConnectionNumber = int (*)(void* display);
    auto connection_number = reinterpret_cast<ConnectionNumber>(dlsym(x11, "XConnectionNumber"));
    auto events_queued = reinterpret_cast<EventsQueued>(dlsym(x11, "XEventsQueued"));
    dlclose(x11);  // SDL keeps the library loaded
    if (!connection_number || !events_queued) return std::nullopt;
    return X11EventWait(info.info.x11.display, connection_number(info.info.x11.display),
                        events_queued);
}

void X11EventWait::wait(int timeout_ms) const {
    // Events that SDL has queued are for pump() at once. The X library's queue is flushed (a
    // picture, a title SDL left unsent) and looked at: events read during SDL's last round trip
    // wait there, not in the socket that poll() watches.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
        m_events_queued(m_display, QueuedAfterFlush) > 0)
        return;
    pollfd connection{.fd = m_fd, .events = POLLIN, .revents = 0};
    poll(&connection, 1, timeout_ms);
}

}  // namespace console::detail
