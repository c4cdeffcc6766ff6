#include "backend/sdl/x11_placement.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace console::detail {

void leave_placement_to_window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // The X library SDL uses, looked up at run time so that nothing of X11 is linked here.
    void* const x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using GetHints = Status (*)(Display*, Window, XSizeHints*, long*);
    using SetHints = void (*)(Display*, Window, XSizeHints*);
    auto get_hints = reinterpret_cast<GetHints>(dlsym(x11, "XGetWMNormalHints"));
    auto set_hints = reinterpret_cast<SetHints>(dlsym(x11, "XSetWMNormalHints"));
    dlclose(x11);  // SDL keeps the library loaded
    if (!get_hints || !set_hints) return;
    XSizeHints hints{};
    long supplied = 0;
    if (!get_hints(info.info.x11.display, info.info.x11.window, &hints, &supplied)) return;
    hints.flags &= ~(USPosition | PPosition);
    set_hints(info.info.x11.display, info.info.x11.window, &hints);
}

}  // namespace console::detail
