// Kept apart: Xlib's macros clash with the test framework's names.

#include <X11/Xlib.h>

// Sends the window manager's close request, as a close box would.
bool requestClose(unsigned long window)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}
