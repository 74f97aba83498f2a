#ifndef KORVEL_WEBCLIENT_SOCKIO_H
#define KORVEL_WEBCLIENT_SOCKIO_H

// Connecting, reading and writing a wx socket with every wait bounded by a
// time-out.
//
// Once connected, the socket is in wxSOCKET_BLOCK mode, so wx never hands
// it to the event loop; the waits here poll its descriptor, and reads and
// writes never block. The waits dispatch events and can be abandoned: see
// waits.h.

#include "waits.h"

#include <wx/socket.h>

#include <cstddef>
#include <functional>

namespace webclient {

enum class ReadResult { Data, End, Failed, TimedOut };

enum class Ready { Yes, TimedOut, Abandoned };

// Waits until the descriptor that fd() gives is ready for `events` (poll's
// flags), at most `seconds`, in the way of waits.h. A descriptor below 0
// (gone while the events ran) and a failed poll count as ready: what
// follows tells them. Every wait of a request goes through here.
Ready waitReady(const std::function<int()>& fd, short events, long seconds);

// Connects to addr, waiting at most `seconds`. False when the connection
// failed, timed out or was abandoned. The socket must be new or closed with
// closeSocket().
bool connectWithin(wxSocketClient& sock, const wxSockAddress& addr, long seconds);

// Closes the connection, ready for the next connectWithin().
void closeSocket(wxSocketBase& sock);

// Waits at most `seconds` for input, then reads what is there, at most n
// bytes; `got` is the count. End: the peer closed the connection.
ReadResult readSome(wxSocketBase& sock, char* buf, size_t n, long seconds, size_t& got);

// Writes all n bytes, each wait for room bounded by `seconds`.
bool writeAll(wxSocketBase& sock, const char* p, size_t n, long seconds);

} // namespace webclient

#endif
