#ifndef KORVEL_WEBCLIENT_WAITS_H
#define KORVEL_WEBCLIENT_WAITS_H

// How the client's network waits share the GUI thread with a window.
//
// On the GUI thread of a running window program every wait dispatches the
// toolkit's events, as wx sockets do there: the window shows, repaints and
// answers the window manager while a request waits. So an event handler can
// run in the middle of a request: the caller guards its run against
// re-entry, and a handler that wants the run to end (the window closing)
// abandons the waits.

namespace webclient {

// Dispatches the toolkit's pending events when the last dispatch is more
// than a moment ago, so that a long run keeps its window alive also where
// nothing waits. Does nothing off the GUI thread or without a running
// event loop.
void dispatchEventsIfDue();

// Dispatches the toolkit's pending events now, until none is left or
// budgetMs have passed. Does nothing where dispatchEventsIfDue() does
// nothing.
void dispatchPendingEvents(long budgetMs);

// From now on every wait ends at once, as failed: the run abandons its
// request. resumeWaits() lets waits wait again.
void abandonWaits();
void resumeWaits();
bool waitsAbandoned();

} // namespace webclient

#endif
