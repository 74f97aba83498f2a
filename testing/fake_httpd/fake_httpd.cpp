/*
 * Runs a scriptable HTTP test server. An accept thread takes each connection and starts a worker
 * thread for it. The worker reads one request head and the body its Content-Length announces,
 * records the request, then plays the steps of the Reply chosen for its target. Replies,
 * per-target use counts, recorded requests, workers and open sockets are shared under one mutex,
 * while m_stopping and m_answered are atomics read without it. stop() shuts down the listener to
 * end accept, then shuts down every open connection so workers leave their waits, and joins them
 * all. SilentListener is a separate listener that never accepts.
 */
#include "fake_httpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace fakehttp {

namespace {

// Gives the reason phrase of the status line; any unlisted code gets the generic word, so 418
// becomes "HTTP/1.1 418 Status".
const char* reasonFor(int code)
{
    switch (code) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// ASCII-only lowercasing for case-insensitive header names; bytes above 127 are left as they are.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Send all bytes; false when the peer has gone.
bool sendAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into a failed call rather than a SIGPIPE that would end
        // the process; send may also write fewer bytes than asked, hence the loop.
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            // A signal before any byte went out is retried; any other error ends the send.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Not sendfile(): it raises SIGPIPE when the client has gone, which would
// end the server (and an in-process test with it).
bool sendFile(int fd, const std::string& path)
{
    // A file that cannot be opened fails the step, which ends the script after whatever head was
    // already sent.
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Reads in 256 KiB blocks and hands each to sendAll, so a gone client shows as a failed send.
    std::vector<char> buf(256 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        // End of file gives success, a read error failure; either leaves the loop and closes the
        // file.
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        if (!sendAll(fd, buf.data(), size_t(r))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

// A missing or unreadable file counts as size 0, so okFile then announces Content-Length: 0.
uint64_t fileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Reply
// ---------------------------------------------------------------------------

Reply Reply::status(int code, const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& headers,
                    bool withLength)
{
    // The whole answer becomes one Send step; status(404, "x") gives "HTTP/1.1 404 Not
    // Found\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx", with any extra headers after
    // Connection.
    std::string head = "HTTP/1.1 " + std::to_string(code) + " " + reasonFor(code) + "\r\n";
    if (withLength)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& h : headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";
    Reply r;
    r.raw(head + body);
    return r;
}

Reply Reply::okFile(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& headers)
{
    // The length is the file's size when the reply is built, while the bytes are read only when
    // the SendFile step plays.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(fileSize(path)) +
                       "\r\nConnection: close\r\n";
    for (const auto& h : headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";
    Reply r;
    // Two steps: the head as bytes, then the path for the worker to stream.
    r.raw(head).file(path);
    return r;
}

Reply& Reply::raw(const std::string& bytes)
{
    m_steps.push_back({Step::Send, bytes});
    return *this;
}

Reply& Reply::sleepMs(int ms)
{
    // ms is set after construction because the brace form fills only kind and bytes.
    Step s{Step::Sleep, {}};
    s.ms = ms;
    m_steps.push_back(s);
    return *this;
}

Reply& Reply::waitUntil(std::function<bool()> ready, int maxMs)
{
    Step s{Step::WaitUntil, {}};
    // The worker checks ready every 5 ms and goes on when it holds or maxMs has passed, whichever
    // comes first.
    s.ms = maxMs;
    s.ready = std::move(ready);
    m_steps.push_back(s);
    return *this;
}

Reply& Reply::stall()
{
    m_steps.push_back({Step::Stall, {}});
    return *this;
}

Reply& Reply::close()
{
    m_steps.push_back({Step::Close, {}});
    return *this;
}

Reply& Reply::reset()
{
    m_steps.push_back({Step::Reset, {}});
    return *this;
}

Reply& Reply::endless(const std::string& chunk, uint64_t limitBytes)
{
    // The worker tests the limit before each whole chunk: with chunk "xy" and limit 9, chunks go
    // out at 0, 2, 4, 6 and 8 bytes sent, 10 bytes in all.
    Step s{Step::Endless, chunk};
    s.limit = limitBytes;
    m_steps.push_back(s);
    return *this;
}

Reply& Reply::file(const std::string& path)
{
    // The path rides in bytes; the file is opened only when the step plays.
    m_steps.push_back({Step::SendFile, path});
    return *this;
}

// ---------------------------------------------------------------------------
// Request
// ---------------------------------------------------------------------------

std::string Request::header(const std::string& name) const
{
    // Compares lowercased names in order, so a repeated header yields its earliest value.
    const std::string want = lower(name);
    for (const auto& h : headers)
        if (lower(h.first) == want)
            return h.second;
    return std::string();
}

bool Request::has(const std::string& name) const
{
    const std::string want = lower(name);
    for (const auto& h : headers)
        if (lower(h.first) == want)
            return true;
    return false;
}

// Returns false when the head has no CRLF or its request line has a single blank; header lines end
// at the first empty line or the end of the text.
bool parseHead(const std::string& head, Request& r)
{
    r.head = head;
    r.headers.clear();
    size_t eol = head.find("\r\n");
    if (eol == std::string::npos)
        return false;
    const std::string line = head.substr(0, eol);
    // The target may hold blanks (a trailing one, say): the method ends at
    // the first blank and the version starts after the last one.
    size_t sp1 = line.find(' ');
    size_t sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1)
        return false;
    r.method = line.substr(0, sp1);
    // For "GET /KVL/update/  HTTP/1.1", sp1 is 3 and sp2 the blank before HTTP, so the target is
    // "/KVL/update/ " with its trailing blank.
    r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    r.version = line.substr(sp2 + 1);
    size_t pos = eol + 2;
    while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos)
            e = head.size();
        std::string h = head.substr(pos, e - pos);
        // pos may pass the end when the last line lacks CRLF; the loop test then stops.
        pos = e + 2;
        if (h.empty())
            break;
        size_t colon = h.find(':');
        // A line without a colon is kept as a name with an empty value.
        if (colon == std::string::npos) {
            r.headers.emplace_back(h, std::string());
            continue;
        }
        size_t v = colon + 1;
        // Leading blanks and tabs of the value are dropped; trailing ones stay.
        while (v < h.size() && (h[v] == ' ' || h[v] == '\t'))
            ++v;
        r.headers.emplace_back(h.substr(0, colon), h.substr(v));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Server
// ---------------------------------------------------------------------------

Server::Server() = default;

Server::~Server()
{
    stop();
}

bool Server::start(uint16_t port, const std::string& addr)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        m_error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr) != 1) {
        m_error = "bad address " + addr;
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(m_listenFd, 64) != 0) {
        m_error = "bind/listen " + addr + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    socklen_t len = sizeof sa;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&sa), &len);
    // With port 0 the kernel picks a free port; getsockname reads it back so port() reports the
    // real one.
    m_port = ntohs(sa.sin_port);
    // Reset at each start so acceptAtMost counts only this run's connections.
    m_accepted = 0;
    m_stopping = false;
    // m_stopping is cleared first, so the new thread does not leave at once.
    m_acceptThread = std::thread(&Server::acceptLoop, this);
    return true;
}

void Server::stop()
{
    // Returns at once when never started or already stopped, so the destructor after an explicit
    // stop does nothing.
    if (m_listenFd < 0)
        return;
    m_stopping = true;
    ::shutdown(m_listenFd, SHUT_RDWR);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each shutdown makes a worker's blocked recv return 0 and its sends fail, so the joins
        // below finish; workers close their own descriptors.
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
        // Threads are moved out under the lock and joined outside it, because workers take the
        // same mutex on their way out.
        workers.swap(m_workers);
    }
    for (auto& t : workers)
        t.join();
}

void Server::on(const std::string& target, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replies collect per target in call order for replyFor to walk through.
    m_replies[target].push_back(reply);
}

void Server::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_used is cleared with the replies so a new set starts at its first reply; m_answered keeps
    // counting.
    m_replies.clear();
    m_used.clear();
    m_requests.clear();
}

void Server::setLogDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logDir = dir;
}

std::vector<Request> Server::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t Server::answeredCount() const
{
    return m_answered;
}

size_t Server::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

// Copies the chosen reply under the lock. The per-target count is clamped to the last index, so
// replies A then B give A, B, B, B. An unknown target, or one whose list is empty, gets a new 404
// text reply, and its count is left alone.
Reply Server::replyFor(const std::string& target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_replies.find(target);
    if (it == m_replies.end() || it->second.empty())
        return Reply::status(404, "not found\n", {{"Content-Type", "text/plain"}});
    size_t& used = m_used[target];
    const Reply& r = it->second[std::min(used, it->second.size() - 1)];
    ++used;
    return r;
}

void Server::acceptLoop()
{
    while (!m_stopping) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // EINTR and an aborted pending connection are retried; any other error, including the
            // one after stop() shuts the socket down, ends the loop.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // A connection accepted while stop() is under way is closed without an answer.
        if (m_stopping) {
            ::close(fd);
            break;
        }
        m_openFds.push_back(fd);
        // The fd is listed before its worker starts so stop() can shut it down; serve removes it
        // when done.
        m_workers.emplace_back(&Server::serve, this, fd);
        // Out of the listening state: the kernel refuses what comes next.
        if (m_acceptLimit > 0 && ++m_accepted >= m_acceptLimit) {
            ::shutdown(m_listenFd, SHUT_RDWR);
            break;
        }
    }
}

void Server::acceptAtMost(size_t n)
{
    // The count only advances while a limit is set, so connections accepted while it is 0 are not
    // counted toward it.
    m_acceptLimit = n;
}

// Serves one request per connection on its own thread: read, record, optionally log, play the
// reply, then close with a reset or after a half-close and drain.
void Server::serve(int fd)
{
    // Read the head, then a body of the announced length.
    std::string in;
    char buf[65536];
    // Appends what the client sends next; false when it has gone.
    auto receiveMore = [&]() {
        for (;;) {
            // Returns after one chunk; end of stream, or any error but EINTR, reports the client
            // gone.
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            in.append(buf, size_t(n));
            return true;
        }
    };
    size_t headEnd = std::string::npos;
    // Gives up after 1 MiB (1 << 20 bytes) without a blank line, or when the client goes or the
    // server stops.
    while (!m_stopping && in.size() < (1u << 20)) {
        headEnd = in.find("\r\n\r\n");
        if (headEnd != std::string::npos || !receiveMore())
            break;
    }

    Request req;
    req.raw = in;
    // A head that never ended or whose request line does not parse is still recorded but gets no
    // steps.
    bool complete = headEnd != std::string::npos && parseHead(in.substr(0, headEnd + 4), req);
    if (complete) {
        const std::string cl = req.header("Content-Length");
        // strtoull reads leading digits; a value without any gives 0, so no body is awaited.
        size_t want = cl.empty() ? 0 : size_t(std::strtoull(cl.c_str(), nullptr, 10));
        // Reads until at least want bytes follow the head; extra bytes stay in the body, and a
        // client that closes early leaves it short.
        while (!m_stopping && in.size() - (headEnd + 4) < want && receiveMore()) {
        }
        req.raw = in;
        req.body = in.substr(headEnd + 4);
    }

    std::string logDir;
    size_t number;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A connection closed before sending anything leaves no record; number is the 1-based
        // index used in the log name, so the third request writes request-003.raw.
        if (!in.empty())
            m_requests.push_back(req);
        number = m_requests.size();
        logDir = m_logDir;
    }
    if (!logDir.empty() && !in.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/request-%03zu.raw", number);
        // Written outside the lock; a folder that cannot be written to gives no error here.
        std::ofstream(logDir + name, std::ios::binary) << in;
    }

    bool reset = false;
    if (complete) {
        // A copy, so the steps play without holding the lock while on() or clear() change the
        // list.
        const Reply reply = replyFor(req.target);
        bool open = true;
        for (const auto& step : reply.steps()) {
            // A failed send or a closing step ends the script and drops the remaining steps.
            if (!open || m_stopping)
                break;
            switch (step.kind) {
            case Reply::Step::Send:
                open = sendAll(fd, step.bytes.data(), step.bytes.size());
                break;
            case Reply::Step::SendFile:
                open = sendFile(fd, step.bytes);
                break;
            case Reply::Step::Sleep:
            case Reply::Step::WaitUntil: {
                // Sleep has no ready function and so waits the full time; polling every 5 ms also
                // lets stop() end either wait quickly.
                auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.ms);
                while (!m_stopping && std::chrono::steady_clock::now() < until && !(step.ready && step.ready()))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                break;
            }
            case Reply::Step::Stall: {
                // Until the client closes (readable with EOF) or we stop.
                while (!m_stopping) {
                    // Polls every 50 ms so m_stopping is rechecked; bytes the client sends are
                    // read and dropped, and EOF or an error ends the stall.
                    pollfd p{fd, POLLIN, 0};
                    int r = ::poll(&p, 1, 50);
                    if (r > 0) {
                        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                        if (n <= 0)
                            break;
                    }
                }
                open = false;
                break;
            }
            case Reply::Step::Close:
                open = false;
                break;
            case Reply::Step::Reset:
                open = false;
                reset = true;
                break;
            case Reply::Step::Endless: {
                uint64_t sent = 0;
                // The total is the smallest multiple of the chunk size that reaches the limit: 10
                // bytes of "xy" for limit 10, 12 for limit 11.
                while (open && !m_stopping && (step.limit == 0 || sent < step.limit)) {
                    open = sendAll(fd, step.bytes.data(), step.bytes.size());
                    sent += step.bytes.size();
                }
                break;
            }
            }
        }
    }

    // Counted for every connection, complete or not, once its script has ended and before its
    // socket closes.
    ++m_answered;

    if (reset) {
        // Closed with a zero linger time, the socket sends a reset.
        const linger abort = {1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The fd leaves the list under the lock before close, so stop() never shuts down a
        // descriptor number the system has reused.
        m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
        ::close(fd);
        return;
    }

    // Half-close, then let the client read to its end before the socket
    // goes, so that no reset throws away what was sent.
    ::shutdown(fd, SHUT_WR);
    // Drains for at most 2 s, ending early when the client closes or the server stops.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!m_stopping && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // As in the reset path: unlisted before close.
    m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    ::close(fd);
}

// ---------------------------------------------------------------------------
// SilentListener
// ---------------------------------------------------------------------------

SilentListener::~SilentListener()
{
    stop();
}

bool SilentListener::start(uint16_t port, const std::string& addr)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // The address is checked before any socket exists, so a bad one leaves nothing to close.
    if (::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr) != 1)
        return false;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(m_listenFd, 0) != 0) {
        // Closes whatever was opened and resets m_listenFd.
        stop();
        return false;
    }
    // Connections nobody accepts fill the queue.
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, so connect returns at once without waiting for the handshake; the sockets
        // stay open to keep their places in the queue.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        m_fillers.push_back(fd);
    }
    // Gives the handshakes time to complete so the queue is full when start returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
}

void SilentListener::stop()
{
    // Fillers go first, then the listener; a second call finds nothing to close.
    for (int fd : m_fillers)
        ::close(fd);
    m_fillers.clear();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
}

} // namespace fakehttp
