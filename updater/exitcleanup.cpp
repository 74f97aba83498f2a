#include "exitcleanup.h"

#include "tempfiles.h"

#include <X11/Xlib.h>

#include <signal.h>
#include <unistd.h>

namespace {

XIOErrorHandler g_previousIOErrorHandler = nullptr;

void onTerminatingSignal(int sig)
{
    webclient::removeLiveTempFile();
    // The default action is back (SA_RESETHAND); raised again, the signal
    // stays pending until this handler returns, then ends the process.
    raise(sig);
}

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
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;   // e.g. SIGHUP under nohup
        struct sigaction action = {};
        action.sa_handler = onTerminatingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(sig, &action, nullptr);
    }
    g_previousIOErrorHandler = XSetIOErrorHandler(onLostDisplay);
}
