#include "sockio.h"

#include <wx/evtloop.h>
#include <wx/thread.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>

namespace webclient {

namespace {

using Clock = std::chrono::steady_clock;

// wx counts in 32 bits.
const size_t kMaxChunk = 1u << 30;

// What wxSocketBase::GetSocket() gives for a socket without a descriptor.
const wxSOCKET_T kNoSocket = wxSOCKET_T(-1);

// How often a waiting GUI thread looks at its events: often enough that
// the window seems never to wait.
const std::chrono::milliseconds kEventSlice(10);

// At most this long spent on events in one go, however many keep coming,
// so that the request still gets its turn.
const std::chrono::milliseconds kEventBudget(50);

bool g_abandoned = false;
Clock::time_point g_lastDispatch;

// The loop whose events a wait here dispatches: the running one, on the
// GUI thread only.
wxEventLoopBase* eventLoop()
{
    if (!wxThread::IsMain())
        return nullptr;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && loop->IsRunning() ? loop : nullptr;
}

void dispatchPending(wxEventLoopBase& loop, Clock::duration budget)
{
    const Clock::time_point end = Clock::now() + budget;
    while (!g_abandoned && loop.Pending() && Clock::now() < end)
        loop.Dispatch();
    g_lastDispatch = Clock::now();
}

// The socket's descriptor for waitReady; -1 once it has none. Errors and a
// closed peer count as ready: the read or write that follows tells them.
std::function<int()> descriptorOf(wxSocketBase& sock)
{
    return [&sock] { return sock.GetSocket() == kNoSocket ? -1 : int(sock.GetSocket()); };
}

} // namespace

Ready waitReady(const std::function<int()>& fd, short events, long seconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::max(seconds, 0L));
    for (;;) {
        dispatchEventsIfDue();
        if (g_abandoned)
            return Ready::Abandoned;
        const int d = fd();
        if (d < 0)
            return Ready::Yes;

        const Clock::time_point now = Clock::now();
        Clock::duration left = deadline > now ? deadline - now : Clock::duration::zero();
        if (eventLoop())
            left = std::min<Clock::duration>(left, kEventSlice);
        const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());

        struct pollfd p = {d, events, 0};
        const int r = ::poll(&p, 1, ms);
        if (r > 0 || (r < 0 && errno != EINTR))
            return Ready::Yes;
        if (Clock::now() >= deadline)
            return Ready::TimedOut;
    }
}

bool connectWithin(wxSocketClient& sock, const wxSockAddress& addr, long seconds)
{
    // A blocking connect() would wait for the kernel's retries (over two
    // minutes when nothing answers), whatever the time-out says; wx
    // connects blocking in wxSOCKET_BLOCK mode even when asked not to. So
    // the socket connects without it (wx then watches it in the event loop)
    // and goes back to it at once (wx lets go of it again). The socket's own
    // connect: wxHTTP's only notes the address.
    sock.SetFlags(wxSOCKET_NONE);
    const bool connected = sock.wxSocketClient::Connect(addr, false);
    const bool pending = !connected && sock.LastError() == wxSOCKET_WOULDBLOCK;
    if (!sock.IsOk() || sock.GetSocket() == kNoSocket)
        return false;
    sock.SetFlags(wxSOCKET_BLOCK);
    if (connected)
        return true;
    if (!pending || waitReady(descriptorOf(sock), POLLOUT, seconds) != Ready::Yes)
        return false;
    // The descriptor is writable: connected or failed, and wx tells which.
    return sock.WaitOnConnect(0, 0) && sock.IsConnected();
}

void closeSocket(wxSocketBase& sock)
{
    // wx registers a socket with the event loop again when it leaves
    // wxSOCKET_BLOCK, which fails an assertion once its descriptor is gone:
    // so it leaves it now, while it still has one, ready for the next
    // connect.
    if (sock.IsOk() && sock.GetSocket() != kNoSocket && (sock.GetFlags() & wxSOCKET_BLOCK))
        sock.SetFlags(wxSOCKET_NONE);
    sock.Close();
}

// Reads and writes go to the descriptor itself: wx's own would close the
// socket when it sees the peer's end, and a socket closed by wx can no
// longer be made ready for the next connect without an assertion.

ReadResult readSome(wxSocketBase& sock, char* buf, size_t n, long seconds, size_t& got)
{
    got = 0;
    for (;;) {
        if (sock.GetSocket() == kNoSocket)
            return ReadResult::End;
        switch (waitReady(descriptorOf(sock), POLLIN, seconds)) {
        case Ready::Yes:
            break;
        case Ready::TimedOut:
            return ReadResult::TimedOut;
        case Ready::Abandoned:
            return ReadResult::Failed;
        }
        const ssize_t r = ::recv(int(sock.GetSocket()), buf, std::min(n, kMaxChunk), MSG_DONTWAIT);
        if (r > 0) {
            got = size_t(r);
            return ReadResult::Data;
        }
        if (r == 0)
            return ReadResult::End;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return ReadResult::Failed;
        // Woken up with nothing to read: wait again.
    }
}

bool writeAll(wxSocketBase& sock, const char* p, size_t n, long seconds)
{
    while (n > 0) {
        if (sock.GetSocket() == kNoSocket || waitReady(descriptorOf(sock), POLLOUT, seconds) != Ready::Yes)
            return false;
        const ssize_t r = ::send(int(sock.GetSocket()), p, std::min(n, kMaxChunk), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (r > 0) {
            p += r;
            n -= size_t(r);
        }
    }
    return true;
}

void dispatchEventsIfDue()
{
    wxEventLoopBase* loop = eventLoop();
    if (loop && Clock::now() - g_lastDispatch >= kEventSlice)
        dispatchPending(*loop, kEventBudget);
}

void dispatchPendingEvents(long budgetMs)
{
    if (wxEventLoopBase* loop = eventLoop())
        dispatchPending(*loop, std::chrono::milliseconds(budgetMs));
}

void abandonWaits()
{
    g_abandoned = true;
}

void resumeWaits()
{
    g_abandoned = false;
}

bool waitsAbandoned()
{
    return g_abandoned;
}

} // namespace webclient
