#ifndef KORVEL_WEBCLIENT_LOOKUP_H
#define KORVEL_WEBCLIENT_LOOKUP_H

// Host name lookup, kept apart from a request's own waits.
//
// The system's resolver blocks for its own time-outs and retries (5 s a
// try, two tries, over up to three name servers), and the toolkit's address
// class has no other way. So the name is looked up on a short-lived thread
// that does nothing else, while the caller waits for it as for a socket (see
// waits.h): in slices, the GUI thread dispatching its events, and not at all
// once the waits are abandoned. The wait is the lookup's own, as long as the
// resolver's retries take, not a request's time-out: a lost query or a dead
// first name server is made good by a later try. A lookup that outlives its
// wait finishes on its own and is dropped.

#include <wx/string.h>

#include <string>
#include <vector>

namespace webclient {

// The longest wait for a lookup, in seconds: past the resolver's worst case
// with its defaults; the resolver gives up sooner on its own.
const long kLookupWaitSeconds = 60;

// Every IPv4 address of `host` as "a.b.c.d", in the resolver's order,
// without repeats and without those that name no host (0.0.0.0, which
// reaches this machine, and the broadcast address). Empty when the name is
// unknown, none is left, the wait ended first or was abandoned.
std::vector<std::string> lookUpAddresses(const wxString& host);

// The addresses of a client's host: looked up when a request first needs
// them, kept for the requests after, and looked up again only after a
// connection failed on every one of them. While a SharedAddress for the host
// lives, all clients keep one record, that one.
class HostAddress
{
public:
    // What a request tries, in turn: the address that last took a
    // connection first. Empty when there is none: the lookup failed, or
    // (while a SharedAddress lives) one failed before.
    std::vector<std::string> of(const wxString& host);

    // A connection to `address` succeeded: it is tried first from now on.
    void connected(const wxString& host, const std::string& address);

    // A connection failed on every address: the next request looks the
    // name up again.
    void failed(const wxString& host);

    struct Record
    {
        wxString host;
        std::vector<std::string> addresses;
        bool shared = false;
        bool gaveUp = false;    // shared only: a lookup failed
    };

private:
    Record& recordFor(const wxString& host);

    Record m_own;
};

// One address record for every client of `host` in this process, for as
// long as the object lives: a run of several clients (the check, the
// download run, every file) looks the name up once. Only when a connection
// fails is it looked up again, and once a lookup has failed every further
// request fails at once, without waiting for the resolver again. A second
// object for the same host while one lives changes nothing. Used on one
// thread only.
class SharedAddress
{
public:
    explicit SharedAddress(const wxString& host);
    ~SharedAddress();

    SharedAddress(const SharedAddress&) = delete;
    SharedAddress& operator=(const SharedAddress&) = delete;

private:
    HostAddress::Record m_record;
    bool m_open = false;
};

} // namespace webclient

#endif
