// Starts a program and prints the milliseconds from its start until the first
// frame of its top-level window with the given title: the first drawing that
// covers the middle of the window. Drawing of the frame alone does not count:
// under Wine the window's border and title bar are drawn into the same X
// window as soon as it is shown, before the program has drawn anything.
//
//   frame_probe TITLE PROGRAM [ARGS...]
//
// Prints "PID MILLISECONDS"; the program keeps running, its output discarded.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <spawn.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

std::string windowTitle(Display* display, Window window) {
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// A window may be gone before the probe gets to it (a short-lived helper
// window), or take no drawing (an input-only window, as Wine makes): that is
// no reason to stop watching.
int ignoreVanishedWindow(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->error_code == BadMatch) {
        return 0;
    }
    std::fprintf(stderr, "frame_probe: X error %d\n", error->error_code);
    std::exit(2);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: frame_probe TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "frame_probe: no display\n");
        return 2;
    }
    int damageEvent, damageError;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "frame_probe: no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreVanishedWindow);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, argv[2], &quiet, nullptr, argv + 2, environ) != 0) {
        std::perror("frame_probe: spawn");
        return 2;
    }

    // Every new top-level window gets a damage monitor at once, so that no
    // drawing can slip in before the probe looks; the title is checked when
    // damage arrives (Qt sets it before mapping).
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
            XSync(display, False);
        } else if (event.type == damageEvent + XDamageNotify) {
            auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
            const int middleX = damage->geometry.width / 2;
            const int middleY = damage->geometry.height / 2;
            const bool coversMiddle =
                damage->area.x <= middleX && middleX < damage->area.x + damage->area.width &&
                damage->area.y <= middleY && middleY < damage->area.y + damage->area.height;
            if (coversMiddle && windowTitle(display, damage->drawable) == wanted) {
                const auto elapsed = std::chrono::steady_clock::now() - start;
                std::printf("%d %.1f\n", static_cast<int>(pid),
                            std::chrono::duration<double, std::milli>(elapsed).count());
                return 0;
            }
        }
    }
}
