#ifndef KORVEL_TESTING_FAKE_HTTPD_H
#define KORVEL_TESTING_FAKE_HTTPD_H

// A scriptable HTTP/1.x test server on plain POSIX sockets. Each request is
// answered by a Reply: a script of steps (send bytes, wait, stall, close).
// Every request's raw bytes are recorded so tests can assert the request
// line and header lines exactly.
//
// Tests run it on 127.0.0.1:80 inside a private network namespace
// (testing/netns-run), since wxHTTP and wxURL always use port 80.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fakehttp {

// One answer, built step by step. After the last step the server closes the
// connection (the replies carry "Connection: close" where built by status()).
class Reply
{
public:
    struct Step
    {
        enum Kind { Send, SendFile, Sleep, Stall, Close, Endless, Reset, WaitUntil };
        Kind kind;
        std::string bytes;     // Send, Endless: the bytes; SendFile: the path
        int ms = 0;            // Sleep; WaitUntil: the longest wait
        std::function<bool()> ready = nullptr;  // WaitUntil
        uint64_t limit = 0;    // Endless: stop after this many bytes (0: none)
    };

    // "HTTP/1.1 <code> <reason>\r\n" with Content-Length (unless
    // withLength is false), "Connection: close", the extra headers, the
    // blank line and the body.
    static Reply status(int code, const std::string& body = std::string(),
                        const std::vector<std::pair<std::string, std::string>>& headers = {},
                        bool withLength = true);
    static Reply ok(const std::string& body) { return status(200, body); }
    // A 200 answer whose body is streamed from a file (Content-Length from
    // its size); the file is read when the request comes, not now.
    static Reply okFile(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& headers = {});

    Reply& raw(const std::string& bytes);      // send bytes as they stand
    Reply& sleepMs(int ms);                    // wait before the next step
    Reply& waitUntil(std::function<bool()> ready, int maxMs);
                                               // wait until the test says so (ready()
                                               // holds), at most maxMs: a step of the
                                               // client's taken at a set point of the answer
    Reply& stall();                            // hold the connection open, send nothing,
                                               // until the client goes or the server stops
    Reply& close();                            // close now (the remaining steps are dropped)
    Reply& reset();                            // abort the connection now: the client gets a
                                               // reset instead of the end of the stream
    Reply& endless(const std::string& chunk, uint64_t limitBytes = 0);
                                               // send chunk again and again
    Reply& file(const std::string& path);      // send a file's bytes

    const std::vector<Step>& steps() const { return m_steps; }

private:
    std::vector<Step> m_steps;
};

// A request as received: the head up to and including the blank line, plus
// a body when the head announced a Content-Length.
struct Request
{
    std::string raw;        // every byte received, head and body
    std::string head;       // request line and header lines, "\r\n" kept
    std::string method;     // "GET"
    std::string target;     // exactly as sent, e.g. "/KVL/update/ " (blank kept)
    std::string version;    // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers; // in order, as sent
    std::string body;

    // Value of the first header of that name (case-insensitive); empty when
    // absent. has() tells absent from empty.
    std::string header(const std::string& name) const;
    bool has(const std::string& name) const;
};

class Server
{
public:
    Server();
    ~Server();                 // stops

    // Listen on addr:port (default 127.0.0.1:80); returns when accepting.
    // Returns false (with errno text in error()) when bind/listen failed.
    bool start(uint16_t port = 80, const std::string& addr = "127.0.0.1");
    void stop();
    uint16_t port() const { return m_port; }
    const std::string& error() const { return m_error; }

    // Replies for a request target. Several replies for one target are used
    // in turn; the last one repeats. A target with no reply gets a 404.
    void on(const std::string& target, const Reply& reply);
    void clear();              // forget replies and recorded requests

    // After the nth connection the server takes no more: later connects are
    // refused, while those taken are answered to their end.
    void acceptAtMost(size_t n);

    // Also write each request's raw bytes to DIR/request-NNN.raw.
    void setLogDir(const std::string& dir);

    std::vector<Request> requests() const;
    size_t requestCount() const;
    // Connections whose reply has gone out to its last step.
    size_t answeredCount() const;

private:
    void acceptLoop();
    void serve(int fd);
    Reply replyFor(const std::string& target);

    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::string m_error;
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_answered{0};
    std::atomic<size_t> m_acceptLimit{0};   // 0: no limit
    size_t m_accepted = 0;
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Reply>> m_replies;
    std::map<std::string, size_t> m_used;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_workers;
    std::vector<int> m_openFds;
    std::string m_logDir;
};

// A server that never answers a connection, as behind a firewall that drops
// it: it listens with a queue of one and fills that queue itself, so the
// kernel drops every further SYN and a client's connect waits for its
// retries.
class SilentListener
{
public:
    ~SilentListener();
    bool start(uint16_t port = 80, const std::string& addr = "127.0.0.1");
    void stop();

private:
    int m_listenFd = -1;
    std::vector<int> m_fillers;
};

// Parses a request head ("GET / HTTP/1.1\r\nHost: x\r\n\r\n") into r.
bool parseHead(const std::string& head, Request& r);

} // namespace fakehttp

#endif
