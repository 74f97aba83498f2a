#ifndef KORVEL_TESTING_FAKE_DNS_H
#define KORVEL_TESTING_FAKE_DNS_H

// A name server for tests, on UDP 127.0.0.1:53 inside the test's private
// network namespace: it takes every query and either never answers (as a
// name server behind a broken link) or answers each A query with its
// addresses (127.0.0.1 unless set) after a delay. It can drop the first
// queries (lost packets: the resolver's retry gets the answer) and fail the
// queries after its first answers (a flaky resolver). It counts the queries
// it saw. Pair it with useOwnResolver() (resolver.h), so that the system's
// lookups ask it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakedns {

class Server
{
public:
    static const int kSilent = -1;

    // What the queries after the answered ones get.
    enum class Failure {
        Silence,        // no answer at all
        ServerFailure,  // SERVFAIL
        NoSuchName,     // NXDOMAIN
    };

    ~Server();      // stops

    // Listens on addr:port; answers after answerAfterMs milliseconds, or
    // never with kSilent. False (with the reason in error()) when the port
    // cannot be had.
    bool start(int answerAfterMs, uint16_t port = 53, const std::string& addr = "127.0.0.1");
    void stop();
    const std::string& error() const { return m_error; }

    // The A records of every answer, in this order ("0.0.0.0" included);
    // 127.0.0.1 until set. May be changed while the server runs.
    void setAddresses(const std::vector<std::string>& addresses);

    // The first `count` queries are taken and never answered.
    void dropFirst(size_t count);

    // Once `count` queries have been answered, every later one gets `how`.
    void failAfter(size_t count, Failure how);

    // The queries seen so far, retries and dropped ones included, and the
    // names they asked.
    size_t queryCount() const;
    std::vector<std::string> names() const;

private:
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::string answer;
        std::vector<unsigned char> peer;    // a sockaddr_in
    };

    void loop();

    int m_fd = -1;
    int m_delayMs = kSilent;
    std::string m_error;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_names;
    std::vector<std::string> m_addresses{"127.0.0.1"};
    size_t m_drop = 0;
    size_t m_answerLimit = std::numeric_limits<size_t>::max();
    size_t m_answered = 0;
    Failure m_failure = Failure::Silence;
};

} // namespace fakedns

#endif
