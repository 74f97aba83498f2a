#include "exitcleanup.h"

#include "tempfiles.h"

#include <X11/Xlib.h>

#include <signal.h>
#include <unistd.h>

namespace {

XIOErrorHandler g_previousIOErrorHandler = nullptr;

int onLostDisplay(Display* display)
{
    webclient::removeLiveTempFile();
    // GDK's handler reports the loss and ends the process with status 1.
    if (g_previousIOErrorHandler)
        return g_previousIOErrorHandler(display);
    _exit(1);
}

} // namespace

void removeTempFileOnAbruptExit()
{
    // The toolkit has threads of its own, and any thread may take a signal:
    // the handler works on each, and while it runs on one, the three go to
    // the others. It keeps its action: a second signal must find a handler,
    // not the default action, while the first one removes the file.
    sigset_t all;
    sigemptyset(&all);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&all, sig);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN))
            continue;   // e.g. SIGHUP under nohup
        struct sigaction action = {};
        action.sa_handler = webclient::onTerminatingSignal;
        action.sa_mask = all;
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
    g_previousIOErrorHandler = XSetIOErrorHandler(onLostDisplay);
}
