#ifndef KORVEL_WEBCLIENT_SOCKIO_H
#define KORVEL_WEBCLIENT_SOCKIO_H

// Reading and writing a wx socket with every wait bounded by a time-out and
// without running the event loop.
//
// In wxSOCKET_BLOCK mode wx waits with select() and its time-out, but a read
// that finds nothing (after bytes pushed back by header parsing, say) blocks
// for good. Without BLOCK, waits on the GUI thread dispatch events, so a
// window handler could run in the middle of a request. So: wait in BLOCK
// mode, then read or write in NOWAIT mode what is ready.

#include <wx/socket.h>

#include <cstddef>

namespace webclient {

enum class ReadResult { Data, End, Failed, TimedOut };

// Waits at most `seconds` for input, then reads what is there, at most n
// bytes; `got` is the count. End: the peer closed the connection.
ReadResult readSome(wxSocketBase& sock, char* buf, size_t n, long seconds, size_t& got);

// Writes all n bytes, each wait for room bounded by `seconds`.
bool writeAll(wxSocketBase& sock, const char* p, size_t n, long seconds);

} // namespace webclient

#endif
