/*
 * A UDP name server for tests. start binds the socket and runs loop on a thread of its own. loop
 * reads each query's question, records the name, and decides under m_mutex whether to drop the
 * query, answer it or fail it. The reply is queued with a due time and sent on a later pass. The
 * setters and readers share the counters and the address list with that thread through the same
 * mutex, so they can be called while it runs. stop raises the atomic flag, joins the thread and
 * then closes the socket.
 */
#include "fake_dns.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fakedns {

namespace {

using Clock = std::chrono::steady_clock;

// The question type that gets addresses; queries of any other type get a reply with no records.
const uint16_t kTypeA = 1;

// The question of a query: its name as text and where the question ends.
bool readQuestion(const std::string& q, std::string& name, size_t& end, uint16_t& type)
{
    // The DNS header takes 12 bytes, and bit 0x80 of byte 2 is the flag set on responses.
    if (q.size() < 12 || (q[2] & 0x80) != 0)
        return false;       // too short, or an answer
    // Each label is a length byte and then that many bytes, and a zero byte ends the name; for
    // "localhost", p goes 12 → 22 → 23 and end becomes 27. The name is appended to, so the caller
    // has to pass it in empty.
    size_t p = 12;
    for (;;) {
        if (p >= q.size())
            return false;
        const size_t len = static_cast<unsigned char>(q[p++]);
        if (len == 0)
            break;
        // Length bytes over 63, compression pointers among them, are rejected rather than
        // followed.
        if (len > 63 || p + len > q.size())
            return false;
        if (!name.empty())
            name += '.';
        name.append(q, p, len);
        p += len;
    }
    // Two bytes of type and two of class follow the name; the class is not read but is counted
    // into end.
    if (p + 4 > q.size())
        return false;
    type = uint16_t(static_cast<unsigned char>(q[p]) << 8 | static_cast<unsigned char>(q[p + 1]));
    end = p + 4;
    return true;
}

const uint8_t kServerFailure = 2;
const uint8_t kNoSuchName = 3;

// The answer to a query: the addresses for an A question, no records for
// any other type; none either with an error code.
std::string answerTo(const std::string& query, size_t questionEnd, uint16_t type,
                     const std::vector<in_addr>& addresses, uint8_t rcode = 0)
{
    const size_t count = type == kTypeA && rcode == 0 ? addresses.size() : 0;
    // Only the header and the question are copied, so anything the query carried after its
    // question is left out of the reply.
    std::string a = query.substr(0, questionEnd);
    // Of byte 2 only the recursion-desired bit is kept; the opcode bits are cleared.
    a[2] = char(0x80 | (a[2] & 0x01));     // an answer; recursion desired as asked
    a[3] = char(0x80 | rcode);              // recursion available
    a[6] = char(count >> 8);
    a[7] = char(count & 0xff);              // answers
    a.replace(8, 4, std::string(4, '\0'));  // no authority, no additional records
    for (size_t i = 0; i < count; ++i) {
        // Name: a pointer to the question's; A, IN, 60 s, 4 bytes.
        static const unsigned char record[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
        a.append(reinterpret_cast<const char*>(record), sizeof record);
        // s_addr is already in network byte order, so its four bytes are appended unchanged.
        a.append(reinterpret_cast<const char*>(&addresses[i].s_addr), 4);
    }
    return a;
}

} // namespace

Server::~Server()
{
    stop();
}

bool Server::start(int answerAfterMs, uint16_t port, const std::string& addr)
{
    m_delayMs = answerAfterMs;
    // SOCK_CLOEXEC keeps programs started by the test from inheriting the socket.
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr) != 1 ||
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // Both a bad address text and a failed bind end up here. The socket is closed and m_fd is
        // reset, so stop treats the server as never started.
        m_error = "bind " + addr + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The flag is cleared so that a server started again after stop runs its loop.
    m_stopping = false;
    m_thread = std::thread(&Server::loop, this);
    return true;
}

void Server::stop()
{
    // A negative m_fd means the server was never started or has already stopped, so calling stop
    // again does nothing.
    if (m_fd < 0)
        return;
    m_stopping = true;
    // The loop checks the flag at least every 50 ms. The socket is closed only after the join, so
    // the loop never uses a closed descriptor.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_fd);
    m_fd = -1;
}

size_t Server::queryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names.size();
}

void Server::setAddresses(const std::vector<std::string>& addresses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_addresses = addresses;
}

void Server::dropFirst(size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The limit is compared with the number of recorded names, and that number includes queries
    // seen before this call.
    m_drop = count;
}

void Server::failAfter(size_t count, Failure how)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The limit is compared with m_answered, which counts only the queries answered normally.
    m_answerLimit = count;
    m_failure = how;
}

std::vector<std::string> Server::names() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names;
}

void Server::loop()
{
    // Queued replies belong to this thread alone, so they need no lock.
    std::vector<Pending> pending;
    while (!m_stopping) {
        // Answers that are due go out first; the wait is short enough to
        // see a stop soon.
        const Clock::time_point now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due <= now) {
                ::sendto(m_fd, it->answer.data(), it->answer.size(), 0,
                         reinterpret_cast<const sockaddr*>(it->peer.data()), socklen_t(it->peer.size()));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        int waitMs = 50;
        for (const Pending& p : pending)
            waitMs = std::min<int>(waitMs, int(std::chrono::ceil<std::chrono::milliseconds>(p.due - now).count()));
        struct pollfd pfd = {m_fd, POLLIN, 0};
        // A reply already overdue gives a negative wait, which becomes 0. A time-out or a poll
        // error goes back to sending and to checking the flag.
        if (::poll(&pfd, 1, std::max(waitMs, 0)) <= 0)
            continue;

        char buf[1500];
        sockaddr_in peer{};
        socklen_t peerLen = sizeof peer;
        const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&peer), &peerLen);
        if (n <= 0)
            continue;
        const std::string query(buf, size_t(n));
        std::string name;
        size_t end = 0;
        uint16_t type = 0;
        // Packets that are too short, malformed or already responses are skipped and never
        // counted.
        if (!readQuestion(query, name, end, type))
            continue;
        std::vector<in_addr> addresses;
        bool drop = false;
        uint8_t rcode = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The name is recorded before any decision, so dropped and failed queries also appear
            // in names() and in queryCount().
            m_names.push_back(name);
            for (const std::string& text : m_addresses) {
                in_addr a{};
                if (::inet_pton(AF_INET, text.c_str(), &a) == 1)
                    addresses.push_back(a);
            }
            // With dropFirst(2), the first and second queries (sizes 1 and 2) are dropped and the
            // third is answered. kSilent drops every query.
            if (m_names.size() <= m_drop || m_delayMs == kSilent) {
                drop = true;
            } else if (m_answered >= m_answerLimit) {
                drop = m_failure == Failure::Silence;
                // Silence drops the query. The other failures send a reply with the error code and
                // no records.
                rcode = m_failure == Failure::ServerFailure ? kServerFailure : kNoSuchName;
            } else {
                ++m_answered;
            }
        }
        if (drop)
            continue;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&peer);
        // Error replies are due at once, and normal ones after the delay; the reply is built
        // outside the lock.
        pending.push_back({Clock::now() + std::chrono::milliseconds(rcode ? 0 : m_delayMs),
                           answerTo(query, end, type, addresses, rcode),
                           std::vector<unsigned char>(p, p + peerLen)});
    }
}

} // namespace fakedns
