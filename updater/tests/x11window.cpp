// Kept apart: Xlib's macros clash with the test framework's names.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// A window that went meanwhile is an error reply, which by default ends the
// process: the caller sees a failed call instead.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

Display* openDisplay()
{
    XSetErrorHandler(ignoreErrors);
    return XOpenDisplay(nullptr);
}

// Sends a WM_PROTOCOLS message to the window, as a window manager does.
bool sendProtocol(Display* d, Window window, Atom protocol, long stamp)
{
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(protocol);
    ev.xclient.data.l[1] = stamp;
    ev.xclient.data.l[2] = long(window);
    const bool sent = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XFlush(d);
    return sent;
}

// Channel value 0-255 of a pixel under one of the visual's masks.
unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    return unsigned(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

bool requestClose(unsigned long window)
{
    Display* d = openDisplay();
    if (!d)
        return false;
    const bool sent = sendProtocol(d, window, XInternAtom(d, "WM_DELETE_WINDOW", False), CurrentTime);
    XCloseDisplay(d);
    return sent;
}

long pingWindow(unsigned long window, long timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    Display* d = openDisplay();
    if (!d)
        return -1;
    // The answer goes to the root window, for the window manager; without
    // one, whoever watches the root's children gets it.
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    static long stamp = 1000;
    const long mine = ++stamp;

    const Clock::time_point sent = Clock::now();
    long answered = -1;
    if (sendProtocol(d, window, ping, mine)) {
        for (;;) {
            const long elapsed = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
            while (answered < 0 && XPending(d) > 0) {
                XEvent ev;
                XNextEvent(d, &ev);
                if (ev.type == ClientMessage && ev.xclient.message_type == protocols &&
                    Atom(ev.xclient.data.l[0]) == ping && ev.xclient.data.l[1] == mine &&
                    Window(ev.xclient.data.l[2]) == window)
                    answered = elapsed;
            }
            if (answered >= 0 || elapsed >= timeoutMs)
                break;
            struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, int(timeoutMs - elapsed));
        }
    }
    XCloseDisplay(d);
    return answered;
}

std::vector<std::string> windowProtocols(unsigned long window)
{
    std::vector<std::string> names;
    Display* d = openDisplay();
    if (!d)
        return names;
    Atom* atoms = nullptr;
    int count = 0;
    if (XGetWMProtocols(d, window, &atoms, &count)) {
        for (int i = 0; i < count; ++i) {
            char* name = XGetAtomName(d, atoms[i]);
            names.push_back(name ? name : "");
            XFree(name);
        }
        XFree(atoms);
    }
    XCloseDisplay(d);
    return names;
}

int textLinesIn(unsigned long window, int x, int y, int width, int height)
{
    Display* d = openDisplay();
    if (!d)
        return -1;
    XWindowAttributes attr;
    XImage* image = nullptr;
    if (XGetWindowAttributes(d, window, &attr) && attr.map_state == IsViewable)
        image = XGetImage(d, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(d);
        return -1;
    }
    // Text is dark on a light list; a line of it is a run of rows with dark
    // pixels, with light rows between the lines.
    int lines = 0;
    bool inLine = false;
    for (int row = 0; row < height; ++row) {
        bool dark = false;
        for (int col = 0; col < width && !dark; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            dark = channel(p, image->red_mask) < 128 && channel(p, image->green_mask) < 128 &&
                   channel(p, image->blue_mask) < 128;
        }
        if (dark && !inLine)
            ++lines;
        inLine = dark;
    }
    XDestroyImage(image);
    XCloseDisplay(d);
    return lines;
}
