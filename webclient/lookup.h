#ifndef KORVEL_WEBCLIENT_LOOKUP_H
#define KORVEL_WEBCLIENT_LOOKUP_H

// Host name lookup as one of a request's bounded waits.
//
// The system's resolver blocks for its own time-outs (seconds to minutes
// with a name server that does not answer), and the toolkit's address class
// has no other way. So the name is looked up on a short-lived thread that
// does nothing else, while the caller waits for it as for a socket (see
// waits.h): in slices, the GUI thread dispatching its events, at most the
// request's time-out, and not at all once the waits are abandoned. A lookup
// that outlives its wait finishes on its own and is dropped.

#include <wx/string.h>

#include <string>

namespace webclient {

// The IPv4 address of `host` as "a.b.c.d", waiting at most `seconds`;
// empty when the name is unknown, the wait ended first or was abandoned.
std::string lookUpAddress(const wxString& host, long seconds);

// The address of a client's host: looked up when a request first needs
// it, kept for the requests after, and forgotten when a connection to it
// fails, so that the next request looks the name up again.
class HostAddress
{
public:
    // The kept address of `host`, or the one looked up now (lookUpAddress);
    // empty when the lookup failed.
    std::string of(const wxString& host, long seconds);

    void forget();

private:
    wxString m_host;
    std::string m_address;
};

} // namespace webclient

#endif
