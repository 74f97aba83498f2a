// Faulty servers: a page that never comes, stalls or never ends, and
// downloads that break off or run past their length. Every get ends within
// its time-out rule or at the page bound; every failed download leaves the
// target as it was and no temporary file behind.

#include "support.h"

#include "pagelimit.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

using fakehttp::Reply;
using wctest::DownloadTest;
using wctest::FileState;
using wctest::readFile;
using wctest::stateOf;
using wctest::text;
using wctest::writeFile;

namespace {

const size_t kMiB = 1024 * 1024;

// The process's address space in bytes (VmSize).
size_t addressSpace()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmSize:", 0) == 0)
            return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// Runs f in a child process and gives its exit code; -1 when it died by a
// signal or outlasted the deadline (then it is killed). The child ends with
// _exit, so nothing of this test program runs twice.
int inChild(const std::function<int()>& f, double seconds = 60)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(f());
    if (pid < 0)
        return -1;
    Stopwatch sw;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (sw.seconds() > seconds) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// inChild with the child's address space limited to what it has plus
// `extra` bytes; 10 and 11 when the limit cannot be set.
int inChildWithMemory(size_t extra, const std::function<int()>& f, double seconds = 60)
{
    return inChild([&] {
        struct rlimit lim;
        if (::getrlimit(RLIMIT_AS, &lim) != 0)
            return 10;
        lim.rlim_cur = addressSpace() + extra;
        if (::setrlimit(RLIMIT_AS, &lim) != 0)
            return 11;
        return f();
    }, seconds);
}

// Bytes with a line end now and then, as a page would have.
std::string pageChunk(size_t n)
{
    std::string b(n, 'x');
    for (size_t i = 79; i < n; i += 80)
        b[i] = '\n';
    return b;
}

class PageFaultTest : public wctest::ServerTest
{
protected:
    void TearDown() override
    {
        webclient::setMaxPageLength(0);
        wctest::ServerTest::TearDown();
    }

    // What every failed get leaves: no page, the referer of the last page.
    void expectNoPage()
    {
        EXPECT_TRUE(client.m_page.empty());
        EXPECT_EQ(client.m_pageLen, 0);
        EXPECT_EQ(client.m_pos, 0);
        EXPECT_TRUE(client.atEnd());
        EXPECT_EQ(client.m_referer, "/before");
    }

    WebClient client{"localhost", 2};
};

// Each wait is bounded by the client's time-out (2 s here): a server that
// goes quiet before the body ends the get with no page.
TEST_F(PageFaultTest, QuietServerFailsWithinTheTimeOut)
{
    const struct
    {
        const char* name;
        Reply reply;
    } cases[] = {
        {"accepts and never answers", Reply().stall()},
        {"status line, then quiet", Reply().raw("HTTP/1.1 200 OK\r\n").stall()},
        {"head, then quiet", Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n").stall()},
        {"head without length, then quiet", Reply().raw("HTTP/1.1 200 OK\r\n\r\n").stall()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/l", c.reply);
        client.m_referer = "/before";
        Stopwatch sw;
        EXPECT_FALSE(client.get("/l"));
        EXPECT_GE(sw.seconds(), 1.5);
        EXPECT_LT(sw.seconds(), 4.5);
        expectNoPage();
    }
}

// An endless body never waits, so no time-out ends it: the 32-bit length
// does. The bound is lowered here; the real one is past 2 GiB.
TEST_F(PageFaultTest, EndlessBodyFailsAtThePageBound)
{
    const int64_t bound = 1 << 20;
    webclient::setMaxPageLength(bound);
    const std::string chunk = pageChunk(64 * 1024);
    const struct
    {
        const char* name;
        Reply reply;
    } cases[] = {
        {"no length", Reply().raw("HTTP/1.1 200 OK\r\n\r\n").endless(chunk)},
        {"length past the bound",
         Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n").endless(chunk)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/l", c.reply);
        client.m_referer = "/before";
        Stopwatch sw;
        EXPECT_FALSE(client.get("/l"));
        EXPECT_LT(sw.seconds(), 4.5);
        expectNoPage();
        // The memory of the page that did not fit goes back at once.
        EXPECT_LT(client.m_page.capacity(), size_t(bound));
    }

    // With a length inside the bound the rest of an endless stream is not read.
    server.clear();
    server.on("/l", Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n").endless(chunk));
    ASSERT_TRUE(client.get("/l"));
    EXPECT_EQ(client.m_pageLen, 1000);
    EXPECT_EQ(wctest::bytes(client.m_page), chunk.substr(0, 1000));
}

TEST_F(PageFaultTest, PageAsLongAsTheBoundIsKept)
{
    webclient::setMaxPageLength(100000);
    const std::string page = pageChunk(100000);
    for (bool withLength : {false, true}) {
        SCOPED_TRACE(withLength ? "with length" : "no length");
        server.clear();
        server.on("/fits", Reply::status(200, page, {}, withLength));
        server.on("/over", Reply::status(200, page + "x", {}, withLength));
        client.m_referer = "/before";
        ASSERT_TRUE(client.get("/fits"));
        EXPECT_EQ(client.m_pageLen, 100000);
        EXPECT_EQ(wctest::bytes(client.m_page), page);
        client.m_referer = "/before";
        EXPECT_FALSE(client.get("/over"));
        expectNoPage();
    }
}

// Long before the bound an endless body can outgrow memory (a 32-bit build
// always does: four bytes per character). Then the get fails; it must not
// end the program. The address space is limited in a child process.
TEST_F(PageFaultTest, EndlessBodyThatOutgrowsMemoryFailsWithoutACrash)
{
    if (wctest::underAddressSanitizer())
        GTEST_SKIP() << "memory limits do not hold under AddressSanitizer";
    server.on("/l", Reply().raw("HTTP/1.1 200 OK\r\n\r\n").endless(pageChunk(64 * 1024), uint64_t(2048) * kMiB));
    const int rc = inChildWithMemory(96 * kMiB, [] {
        WebClient client("localhost", 2);
        if (client.get("/l"))
            return 1;
        if (!client.m_page.empty() || client.m_pageLen != 0 || !client.atEnd())
            return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0) << "1: get held the page, 2: a page was left, -1: crashed or hung";
}

// ---------------------------------------------------------------------------
// downloads
// ---------------------------------------------------------------------------

class DownloadFaultTest : public DownloadTest
{
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        writeFile(existing(), "old contents");
        struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, existing().c_str(), old, 0);
        before = stateOf(existing());
    }

    std::string existing() const { return path("Korvel.exe"); }
    std::string fresh() const { return path("neu.bin"); }

    // The old file as it was, the new one never created, nothing else.
    void expectNothingWritten()
    {
        const FileState after = stateOf(existing());
        EXPECT_EQ(readFile(existing()), "old contents");
        EXPECT_EQ(after.size, before.size);
        EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
        EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
        EXPECT_EQ(names(), std::vector<std::string>{"Korvel.exe"});
    }

    FileState before;
};

std::string head(uint64_t length)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The copy goes in blocks of 1 MiB: breaks after the first block, short and
// overlong lengths, into an existing file and into a new one.
TEST_F(DownloadFaultTest, BodyBrokenOffLeavesNothingBehind)
{
    const std::string block = std::string(kMiB, '\xb5');
    const struct
    {
        const char* name;
        Reply reply;
    } cases[] = {
        {"fewer bytes than announced", Reply().raw(head(1000) + std::string(999, 'a')).close()},
        {"closed after the first block", Reply().raw(head(3 * kMiB) + block + "tail").close()},
        {"quiet after the first block", Reply().raw(head(3 * kMiB) + block + block).stall()},
        {"no length, quiet after the first block", Reply().raw("HTTP/1.1 200 OK\r\n\r\n" + block + "x").stall()},
        {"no length, reset after the first block", Reply().raw("HTTP/1.1 200 OK\r\n\r\n" + block + "x").reset()},
        {"length past 2 GiB, then closed", Reply().raw(head(3000000000ull) + block).close()},
        {"status line, then quiet", Reply().raw("HTTP/1.1 200 OK\r\n").stall()},
    };
    for (const auto& c : cases) {
        for (const std::string& target : {existing(), fresh()}) {
            SCOPED_TRACE(std::string(c.name) + " into " + target);
            server.clear();
            server.on("/f", c.reply);
            Stopwatch sw;
            EXPECT_FALSE(client.download("/f", text(target)));
            EXPECT_LT(sw.seconds(), 5.0);
            expectNothingWritten();
        }
    }
}

// Bytes past the announced length are not part of the file, even when they
// never end.
TEST_F(DownloadFaultTest, BytesPastTheLengthAreNotWritten)
{
    const std::string body = std::string(kMiB + 3, 'b');
    server.on("/more", Reply().raw(head(body.size()) + body + "EXTRA"));
    server.on("/endless", Reply().raw(head(body.size()) + body).endless("more and more "));
    for (const char* url : {"/more", "/endless"}) {
        SCOPED_TRACE(url);
        Stopwatch sw;
        ASSERT_TRUE(client.download(url, text(existing())));
        EXPECT_LT(sw.seconds(), 5.0);
        EXPECT_EQ(readFile(existing()), body);
        EXPECT_EQ(names(), std::vector<std::string>{"Korvel.exe"});
    }
}

// The disk takes the first block and refuses the second (a file size limit
// in a child process stands in for a full disk).
TEST_F(DownloadFaultTest, WriteFailingAfterTheFirstBlockLeavesNothingBehind)
{
    server.on("/f", Reply::ok(std::string(3 * kMiB, 'w')));
    for (const std::string& target : {existing(), fresh()}) {
        SCOPED_TRACE(target);
        const int rc = inChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = {kMiB + kMiB / 2, kMiB + kMiB / 2};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                return 10;
            return client.download("/f", text(target)) ? 1 : 0;
        });
        EXPECT_EQ(rc, 0);
        expectNothingWritten();
    }
}

// The system cuts a file name at a NUL: such a name would write a file the
// caller never named.
TEST_F(DownloadFaultTest, NameWithANulWritesNothing)
{
    server.on("/x", Reply::ok("data"));
    EXPECT_FALSE(client.download("/x", text(fresh() + std::string("\0.txt", 5))));
    EXPECT_FALSE(client.download("/x", text(existing() + std::string("\0x", 2))));
    expectNothingWritten();
}

// An answer head that never ends, as one endless header line or as endless
// lines: the download fails at the head's bound instead of growing until
// the program dies. The memory is limited in a child process.
TEST_F(DownloadFaultTest, EndlessHeadFailsAtItsBound)
{
    if (wctest::underAddressSanitizer())
        GTEST_SKIP() << "memory limits do not hold under AddressSanitizer";
    const struct
    {
        const char* name;
        Reply reply;
    } cases[] = {
        {"one endless line", Reply().raw("HTTP/1.1 200 OK\r\nX-Pad: ").endless(std::string(4096, 'p'), uint64_t(4096) * kMiB)},
        {"endless lines", Reply().raw("HTTP/1.1 200 OK\r\n").endless("X-Pad: p\r\n", uint64_t(4096) * kMiB)},
    };
    for (const auto& c : cases) {
        for (const std::string& target : {existing(), fresh()}) {
            SCOPED_TRACE(std::string(c.name) + " into " + target);
            server.clear();
            server.on("/f", c.reply);
            const int rc = inChildWithMemory(192 * kMiB, [&] { return client.download("/f", text(target)) ? 1 : 0; }, 20);
            EXPECT_EQ(rc, 0) << "1: reported as written, -1: crashed or hung";
            expectNothingWritten();
        }
    }
}

// A server that never answers the connection: the download gives up after
// its wait (2 s here), like any other wait.
TEST_F(DownloadFaultTest, SilentConnectFailsWithinTheWait)
{
    server.stop();
    fakehttp::SilentListener silent;
    ASSERT_TRUE(silent.start());
    Stopwatch sw;
    EXPECT_FALSE(client.download("/f", text(existing())));
    EXPECT_GE(sw.seconds(), 1.5);
    EXPECT_LT(sw.seconds(), 4.0);
    expectNothingWritten();
}

} // namespace
