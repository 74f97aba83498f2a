#include "sockio.h"

#include <algorithm>
#include <cstdint>

namespace webclient {

namespace {

// wx counts in 32 bits.
const size_t kMaxChunk = 1u << 30;

} // namespace

ReadResult readSome(wxSocketBase& sock, char* buf, size_t n, long seconds, size_t& got)
{
    got = 0;
    for (;;) {
        sock.SetFlags(wxSOCKET_BLOCK);
        if (!sock.WaitForRead(seconds))
            return ReadResult::TimedOut;
        sock.SetFlags(wxSOCKET_NOWAIT);
        sock.Read(buf, wxUint32(std::min(n, kMaxChunk)));
        got = sock.LastCount();
        sock.SetFlags(wxSOCKET_BLOCK);
        if (got > 0)
            return ReadResult::Data;
        if (sock.IsClosed())
            return ReadResult::End;
        if (sock.Error())
            return ReadResult::Failed;
        // Woken up with nothing to read: wait again.
    }
}

bool writeAll(wxSocketBase& sock, const char* p, size_t n, long seconds)
{
    while (n > 0) {
        sock.SetFlags(wxSOCKET_BLOCK);
        if (!sock.WaitForWrite(seconds))
            return false;
        sock.SetFlags(wxSOCKET_NOWAIT);
        sock.Write(p, wxUint32(std::min(n, kMaxChunk)));
        const size_t put = sock.LastCount();
        const bool failed = put == 0 && (sock.Error() || sock.IsClosed());
        sock.SetFlags(wxSOCKET_BLOCK);
        if (failed)
            return false;
        p += put;
        n -= put;
    }
    return true;
}

} // namespace webclient
