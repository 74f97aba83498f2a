/*
 * Tests the fake server end to end over loopback on port 80. A client helper sends one request and
 * reads until the server closes, adding a marker for a reset or a receive timeout, so tests
 * compare whole transcripts. Each FakeHttpdTest starts a fresh server in SetUp and stops it when
 * the fixture is destroyed. The case-file test writes a scenario into a temporary folder, checks
 * the parsed steps, then serves them from its own server.
 */
#include "casefile.h"
#include "fake_httpd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Sends a request on a fresh connection and reads the answer to its end.
std::string roundTrip(uint16_t port, const std::string& request, int timeoutMs = 3000)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // SO_RCVTIMEO bounds each recv; timeoutMs 400 gives 0 s and 400000 µs, so a stall ends as
    // "<timeout>" after whatever arrived.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    // A refused connect, as after acceptAtMost, returns marker text instead of failing the test
    // here.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reads to EOF; ECONNRESET appends the reset marker, any other error, such as the receive
    // timeout, the timeout marker.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, size_t(n));
    if (n < 0)
        out += errno == ECONNRESET ? "<reset>" : "<timeout>";
    ::close(fd);
    return out;
}

class FakeHttpdTest : public ::testing::Test
{
protected:
    // Port 80 is fixed, so the test needs the right to bind it; the fixture's server is destroyed,
    // and so stopped, after each test.
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error(); }
    fakehttp::Server server;
};

TEST_F(FakeHttpdTest, RecordsTheRequestExactlyAndKeepsABlankInTheTarget)
{
    server.on("/KVL/update/ ", fakehttp::Reply::ok("abc"));
    // Two blanks follow the target: the first belongs to it, the last one starts the version; the
    // byte above 127 in User-Agent must be kept as sent.
    const std::string req = "GET /KVL/update/  HTTP/1.1\r\nHost: h\r\nUser-Agent: 1.2\xe4\r\n\r\n";
    const std::string answer = roundTrip(80, req);
    EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].raw, req);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/KVL/update/ ");
    EXPECT_EQ(reqs[0].version, "HTTP/1.1");
    EXPECT_EQ(reqs[0].header("user-agent"), "1.2\xe4");
    EXPECT_TRUE(reqs[0].has("Host"));
    EXPECT_FALSE(reqs[0].has("Cookie"));
}

TEST_F(FakeHttpdTest, RepliesInTurnThenRepeatsTheLastAndAnswers404OtherwiseReadsPostBodies)
{
    // Two replies for /a: the first request gets "1", every later one the 301.
    server.on("/a", fakehttp::Reply::ok("1"));
    server.on("/a", fakehttp::Reply::status(301, "", {{"Location", "/b"}}));
    EXPECT_NE(roundTrip(80, "GET /a HTTP/1.0\r\n\r\n").find("\r\n\r\n1"), std::string::npos);
    EXPECT_EQ(roundTrip(80, "GET /a HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 301", 0), 0u);
    // The third request repeats the last reply, the 301 with its Location header.
    EXPECT_NE(roundTrip(80, "GET /a HTTP/1.0\r\n\r\n").find("Location: /b\r\n"), std::string::npos);
    EXPECT_EQ(roundTrip(80, "GET /zzz HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 404", 0), 0u);
    // Content-Length 5 makes the server read the five body bytes before answering.
    roundTrip(80, "POST /p HTTP/1.0\r\nContent-Length: 5\r\n\r\nx=1&y");
    EXPECT_EQ(server.requests().back().body, "x=1&y");
}

TEST_F(FakeHttpdTest, ScriptedFaults)
{
    // Announces 10 bytes but sends 3 and closes: the client sees a short body with a normal end.
    server.on("/cut", fakehttp::Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc").close());
    server.on("/none", fakehttp::Reply().close());
    server.on("/stall", fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n").stall());
    server.on("/endless", fakehttp::Reply().raw("HTTP/1.0 200 OK\r\n\r\n").endless("xy", 10));
    server.on("/late", fakehttp::Reply().sleepMs(300).raw("HTTP/1.0 200 OK\r\n\r\nz"));
    server.on("/reset", fakehttp::Reply().raw("HTTP/1.0 200 OK\r\n\r\nabc").reset());

    EXPECT_EQ(roundTrip(80, "GET /cut HTTP/1.0\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    // Close as the first step sends nothing: an empty answer, not a reset.
    EXPECT_EQ(roundTrip(80, "GET /none HTTP/1.0\r\n\r\n"), "");
    // A 400 ms timeout against a stall gives the partial status line, then the timeout marker.
    EXPECT_EQ(roundTrip(80, "GET /stall HTTP/1.0\r\n\r\n", 400), "HTTP/1.1 200 OK\r\n<timeout>");
    // Limit 10 with a 2-byte chunk gives five chunks.
    EXPECT_EQ(roundTrip(80, "GET /endless HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK\r\n\r\nxyxyxyxyxy");
    // What was sent before the reset still arrives.
    EXPECT_EQ(roundTrip(80, "GET /reset HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK\r\n\r\nabc<reset>");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(roundTrip(80, "GET /late HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK\r\n\r\nz");
    // The bound is below the 300 ms sleep and only checks that the answer waited.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
}

// A server that takes no more connections refuses them at once, and a
// reply that waits for the test goes on when the test says so.
TEST_F(FakeHttpdTest, AcceptsAtMostAndWaitsForTheTest)
{
    std::atomic<bool> go{false};
    // "x" goes before the wait and "y" after; the 10 s cap is far above the 300 ms before the
    // release thread sets go.
    server.on("/a", fakehttp::Reply().raw("HTTP/1.0 200 OK\r\n\r\nx").waitUntil([&] { return go.load(); }, 10000).raw("y"));
    // Two connections are taken; the listener is shut down after the second, so the third connect
    // is refused.
    server.acceptAtMost(2);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        go = true;
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(roundTrip(80, "GET /a HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK\r\n\r\nxy");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    release.join();
    // go is already true, so the second answer comes without waiting.
    EXPECT_EQ(roundTrip(80, "GET /a HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK\r\n\r\nxy");
    EXPECT_EQ(roundTrip(80, "GET /a HTTP/1.0\r\n\r\n"), "<no connection>");
    // The refused connect sent nothing, so only two requests are recorded.
    EXPECT_EQ(server.requestCount(), 2u);
}

// A client that stops reading mid-body and goes: the server carries on
// with the next request, whether the body came from memory or from a file.
TEST_F(FakeHttpdTest, SurvivesAClientThatGoesAwayMidBody)
{
    char path[] = "/tmp/fakehttpdXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // 32 MiB is more than socket buffers usually hold, so the server is still sending when the
    // client closes.
    const std::string big(32 * 1024 * 1024, 'x');
    ASSERT_EQ(ssize_t(big.size()), ::write(fd, big.data(), big.size()));
    ::close(fd);
    server.on("/file", fakehttp::Reply::okFile(path));
    server.on("/memory", fakehttp::Reply::ok(big));
    server.on("/next", fakehttp::Reply::ok("still here"));

    for (const char* target : {"/file", "/memory"}) {
        const int c = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(80);
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        ASSERT_EQ(0, ::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        const std::string req = std::string("GET ") + target + " HTTP/1.0\r\n\r\n";
        ::send(c, req.data(), req.size(), MSG_NOSIGNAL);
        char buf[4096];
        // One recv proves the answer has started before the client leaves.
        EXPECT_GT(::recv(c, buf, sizeof buf, 0), 0) << target;
        ::close(c);     // unread bytes: the server's next write meets a reset
        // A new connection must still be answered, showing the failed send ended only that one
        // worker.
        EXPECT_NE(roundTrip(80, "GET /next HTTP/1.0\r\n\r\n").find("\r\n\r\nstill here"), std::string::npos)
            << "after " << target;
    }
    ::unlink(path);
}

TEST(CaseFile, ReadsRepliesWithEscapesFilesAndFaults)
{
    char dir[] = "/tmp/casefileXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    // Written with an explicit length so the zero byte is kept: three bytes in all.
    std::ofstream(d + "/data.bin", std::ios::binary) << std::string("a\0\xff", 3);
    std::ofstream(d + "/t.case") <<
        "# a scenario\n"
        "file \"/f\" data.bin\n"
        "reply \"/KVL/update/ \"\n"
        "  status 404\n"
        "  header \"X-A: 1\"\n"
        "  body \"nix\\r\\n\\x41\"\n"
        "end\n"
        "reply \"/short\"\n"
        "  body \"abcdef\"\n"
        "  cut-after 5\n"
        "end\n"
        "raw \"/r\"\n"
        "  send \"HTTP/1.0 200 OK\\r\\n\\r\\n\"\n"
        "  sleep 10\n"
        "  close\n"
        "end\n";
    std::vector<std::pair<std::string, fakehttp::Reply>> replies;
    std::string error;
    ASSERT_TRUE(fakehttp::readCaseFile(d + "/t.case", replies, error)) << error;
    // Four blocks give four replies, in file order.
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0].first, "/f");
    EXPECT_EQ(replies[0].second.steps().back().kind, fakehttp::Reply::Step::SendFile);
    EXPECT_EQ(replies[1].first, "/KVL/update/ ");
    // A reply block puts Connection before Content-Length and extra headers after, with the body's
    // escapes turned into their bytes.
    EXPECT_EQ(replies[1].second.steps()[0].bytes,
              "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 6\r\nX-A: 1\r\n\r\nnix\r\nA");
    // cut-after 5 leaves the first five bytes of the whole answer as one Send, followed by Close.
    EXPECT_EQ(replies[2].second.steps()[0].bytes, "HTTP/");
    EXPECT_EQ(replies[2].second.steps()[1].kind, fakehttp::Reply::Step::Close);
    // send, sleep and close give three steps.
    EXPECT_EQ(replies[3].second.steps().size(), 3u);

    fakehttp::Server server;
    ASSERT_TRUE(server.start());
    for (const auto& r : replies)
        server.on(r.first, r.second);
    // The file reply announces the file's size, 3, and sends its bytes unchanged, zero included.
    EXPECT_EQ(roundTrip(80, "GET /f HTTP/1.0\r\n\r\n"),
              "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n" + std::string("a\0\xff", 3));

    std::ofstream(d + "/bad.case") << "reply \"/x\"\n  wibble\nend\n";
    // An unknown line inside a reply block fails, naming the file and the line counted from 1.
    EXPECT_FALSE(fakehttp::readCaseFile(d + "/bad.case", replies, error));
    EXPECT_EQ(error, d + "/bad.case:2: unknown reply line");
    std::system(("rm -rf " + d).c_str());
}

} // namespace
