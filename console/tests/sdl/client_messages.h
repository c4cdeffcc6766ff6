// Counts the X client messages that reach the process's SDL windows while it lives (none on a
// driver other than X11). Apart from the window tests: the X11 headers define macros (KeyPress,
// None, Bool) that those tests use as names.
#pragma once

#include <SDL.h>

namespace console::detail {

class ClientMessageCounter {
public:
    ClientMessageCounter();
    ~ClientMessageCounter();
    ClientMessageCounter(const ClientMessageCounter&) = delete;
    ClientMessageCounter& operator=(const ClientMessageCounter&) = delete;

    int count() const { return m_count; }

private:
    static int on_event(void* self, SDL_Event* event);
    int m_count = 0;
};

}  // namespace console::detail
