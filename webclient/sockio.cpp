#include "sockio.h"

#include <algorithm>
#include <cstdint>

namespace webclient {

namespace {

// wx counts in 32 bits.
const size_t kMaxChunk = 1u << 30;

// What wxSocketBase::GetSocket() gives for a socket without a descriptor.
const wxSOCKET_T kNoSocket = wxSOCKET_T(-1);

} // namespace

ReadResult readSome(wxSocketBase& sock, char* buf, size_t n, long seconds, size_t& got)
{
    got = 0;
    if (sock.GetSocket() == kNoSocket) {
        // wx closed the socket when it saw the peer go (it does so while
        // dispatching events); only bytes it had pushed back are left, and
        // reading them cannot wait. Changing the flags now would assert.
        sock.Read(buf, wxUint32(std::min(n, kMaxChunk)));
        got = sock.LastCount();
        return got > 0 ? ReadResult::Data : ReadResult::End;
    }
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
        if (sock.GetSocket() == kNoSocket)
            return false;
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
