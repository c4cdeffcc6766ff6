// Watches an X display for bench/whole-process: prints "map NS WINDOW" when a top-level
// window appears, "damage NS WINDOW" whenever something draws into a window or one inside
// it, and on the command "key NAME" (standard input) sends that key through XTest to the
// focused window and prints "sent NS". Times are on the steady clock in nanoseconds, as in
// the console's DOSTEN_TRACE log. "quit" or the end of input ends it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>

namespace {

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Watcher {
public:
    explicit Watcher(Display* display) : m_display(display), m_root(DefaultRootWindow(display)) {}

    bool start() {
        int error_base = 0;
        int major = 0;
        int minor = 0;
        int event_base_xtest = 0;
        if (!XDamageQueryExtension(m_display, &m_damage_event, &error_base)) return false;
        if (!XTestQueryExtension(m_display, &event_base_xtest, &error_base, &major, &minor))
            return false;
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSync(m_display, False);
        return true;
    }

    // Handles every event waiting on the connection.
    void drain() {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const long long at = now_ns();
            if (event.type == MapNotify) {
                on_map(event.xmap, at);
            } else if (event.type == m_damage_event + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                XDamageSubtract(m_display, damage.damage, None, None);
                std::printf("damage %lld %lu\n", at, damage.drawable);
            }
        }
        std::fflush(stdout);
    }

    void send_key(const std::string& name) {
        const KeySym keysym = XStringToKeysym(name.c_str());
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(m_display, keysym);
        if (code == 0) {
            std::printf("error unknown key %s\n", name.c_str());
            return;
        }
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
        std::printf("sent %lld\n", now_ns());
    }

private:
    void on_map(const XMapEvent& map, long long at) {
        if (map.event == m_root) {
            std::printf("map %lld %lu\n", at, map.window);
            XSetInputFocus(m_display, map.window, RevertToPointerRoot, CurrentTime);
        }
        watch_tree(map.window);
    }

    // Damage on the window and every window inside it; the toolkits of some programs draw
    // into a child of their top-level window.
    void watch_tree(Window window) {
        if (!m_watched.insert(window).second) return;
        XDamageCreate(m_display, window, XDamageReportNonEmpty);
        XSelectInput(m_display, window, SubstructureNotifyMask);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) watch_tree(children[i]);
            if (children) XFree(children);
        }
    }

    Display* m_display;
    Window m_root;
    int m_damage_event = 0;
    std::set<Window> m_watched;
};

// A window can go away between its MapNotify and our requests on it.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xwatch: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_errors);
    Watcher watcher(display);
    if (!watcher.start()) {
        std::fprintf(stderr, "xwatch: the X server lacks DAMAGE or XTEST\n");
        return 1;
    }
    std::printf("ready %lld\n", now_ns());
    std::fflush(stdout);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    std::string line;
    for (;;) {
        watcher.drain();
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            if (!std::getline(std::cin, line) || line == "quit") break;
            if (line.rfind("key ", 0) == 0) watcher.send_key(line.substr(4));
        }
    }
    XCloseDisplay(display);
    return 0;
}
