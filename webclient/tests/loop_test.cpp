// The client inside a running event loop, as the window program calls it:
// while an operation waits on the network the toolkit's events go on (the
// window lives), the time-outs still hold, an event handler can abandon the
// request at once, and nothing asserts or logs.

#include "support.h"

#include "downloadwait.h"
#include "waits.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <cstdio>
#include <unistd.h>

#include <fstream>
#include <sstream>

using fakehttp::Reply;

namespace {

class LoopTest : public wctest::ServerTest
{
protected:
    void SetUp() override
    {
        wctest::ServerTest::SetUp();
        ASSERT_TRUE(wxApp::IsMainLoopRunning());
        m_ticker.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ++m_ticks; });
        m_ticker.Start(20);
        m_abandon.Bind(wxEVT_TIMER, [](wxTimerEvent&) { webclient::abandonWaits(); });
        webclient::setDownloadWaitSeconds(2);
    }

    void TearDown() override
    {
        m_ticker.Stop();
        webclient::setDownloadWaitSeconds(0);
        std::remove(m_file.c_str());
        wctest::ServerTest::TearDown();
    }

    // Runs f, which waits at least `waits` seconds on the network; a 20 ms
    // timer must tick meanwhile, as it would with no request at all.
    template <typename F>
    bool withEvents(double waits, F f)
    {
        const int before = m_ticks;
        const bool r = f();
        EXPECT_GE(m_ticks - before, int(waits / 0.020 / 2)) << "events stood still during the call";
        return r;
    }

    // The window closing in `ms` milliseconds: an event handler abandons
    // the waits.
    void abandonAfter(int ms) { m_abandon.StartOnce(ms); }

    std::string fileBytes() const
    {
        std::ifstream in(m_file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    WebClient client{"localhost", 2};
    const std::string m_file = "/tmp/webclient-loop-test-" + std::to_string(::getpid());

private:
    wxTimer m_ticker;
    wxTimer m_abandon;
    int m_ticks = 0;
};

TEST_F(LoopTest, GetKeepsEventsGoingWhileItWaits)
{
    server.on("/slow", Reply().sleepMs(600).raw("HTTP/1.0 200 OK\r\n\r\nlisting"));
    server.on("/drip", Reply().raw("HTTP/1.0 200 OK\r\n\r\na").sleepMs(300).raw("b").sleepMs(300).raw("c"));
    server.on("/none", Reply().stall());
    server.on("/half", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nhalf").stall());
    server.on("/half-no-length", Reply().raw("HTTP/1.0 200 OK\r\n\r\nhalf").stall());
    EXPECT_TRUE(withEvents(0.6, [&] { return client.get("/slow"); }));
    EXPECT_EQ(client.m_page, "listing");
    EXPECT_TRUE(withEvents(0.6, [&] { return client.get("/drip"); }));
    EXPECT_EQ(client.m_page, "abc");

    Stopwatch sw;
    EXPECT_FALSE(withEvents(2, [&] { return client.get("/none"); }));
    // Quiet mid-body, with a length or without one, the page may be cut: no
    // page.
    EXPECT_FALSE(withEvents(2, [&] { return client.get("/half"); }));
    EXPECT_TRUE(client.m_page.empty());
    EXPECT_FALSE(withEvents(2, [&] { return client.get("/half-no-length"); }));
    EXPECT_TRUE(client.m_page.empty());
    EXPECT_LT(sw.seconds(), 8.5);
}

TEST_F(LoopTest, PostKeepsEventsGoingWhileItWaits)
{
    server.on("/f", Reply().sleepMs(600).raw("HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n"));
    server.on("/none", Reply().stall());
    EXPECT_TRUE(withEvents(0.6, [&] { return client.post("/f", "a=1"); }));
    EXPECT_EQ(client.m_location, "/x");
    Stopwatch sw;
    EXPECT_FALSE(withEvents(2, [&] { return client.post("/none", "a=1"); }));
    EXPECT_LT(sw.seconds(), 4.0);
}

TEST_F(LoopTest, DownloadKeepsEventsGoingWhileItWaits)
{
    const struct
    {
        const char* name;
        Reply reply;
        double waits;
        bool result;
        std::string file;
    } cases[] = {
        {"slow answer", Reply().sleepMs(600).raw("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nfile"), 0.6, true, "file"},
        {"slow body", Reply().raw("HTTP/1.0 200 OK\r\n\r\nfi").sleepMs(600).raw("le"), 0.6, true, "file"},
        {"server closes at once", Reply::ok("quick"), 0, true, "quick"},
        {"no length", Reply::status(200, "until close", {}, false), 0, true, "until close"},
        {"closed mid-body", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nhalf").close(), 0, false, ""},
        {"stalled mid-body", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nhalf").stall(), 2, false, ""},
        {"no answer", Reply().stall(), 2, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/f", c.reply);
        std::remove(m_file.c_str());
        Stopwatch sw;
        EXPECT_EQ(withEvents(c.waits, [&] { return client.download("/f", wctest::text(m_file)); }), c.result);
        EXPECT_LT(sw.seconds(), 5.0);
        EXPECT_EQ(fileBytes(), c.file);
        for (const std::string& m : wctest::toolkitLog())
            ADD_FAILURE() << "toolkit: " << m;
        wctest::toolkitLog().clear();
    }
}

// A name server that never answers: the lookup waits for the resolver,
// longer than a request's time-out (the page's, the download's own), while
// the events go on, and is abandoned at once like any other wait.
TEST_F(LoopTest, NameLookupOutlastsTheTimeOutAndEndsWhenAbandoned)
{
    wctest::useTestNameServer();
    fakedns::Server dns;
    ASSERT_TRUE(dns.start(fakedns::Server::kSilent)) << dns.error();
    WebClient named{wctest::kNamedHost, 2};

    abandonAfter(3000);
    Stopwatch sw;
    EXPECT_FALSE(withEvents(3, [&] { return named.get("/p"); }));
    EXPECT_GE(sw.seconds(), 2.9);
    EXPECT_LT(sw.seconds(), 3.5);
    EXPECT_TRUE(named.m_page.empty());
    webclient::resumeWaits();

    webclient::setDownloadWaitSeconds(1);
    abandonAfter(2000);
    Stopwatch sw2;
    EXPECT_FALSE(withEvents(2, [&] { return named.download("/f", wctest::text(m_file)); }));
    EXPECT_GE(sw2.seconds(), 1.9);
    EXPECT_LT(sw2.seconds(), 2.5);
    EXPECT_EQ(fileBytes(), "");

    // Abandoned, no request waits for the name at all.
    Stopwatch sw3;
    EXPECT_FALSE(named.get("/p"));
    EXPECT_LT(sw3.seconds(), 0.3);
    webclient::resumeWaits();
    EXPECT_GE(dns.queryCount(), 2u);
    EXPECT_EQ(server.requestCount(), 0u);
}

// The window closing while a request waits: a handler abandons the waits,
// and the request ends at once, leaving no file, however long the server
// would still take.
TEST_F(LoopTest, AnEventHandlerCanAbandonTheRequest)
{
    const std::string dir = m_file + ".d";
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
    const std::string target = dir + "/KorvelMain.exe";
    Reply drip = Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n");
    for (int i = 0; i < 100; ++i)
        drip.raw("x").sleepMs(200);
    server.on("/drip", drip);
    server.on("/quiet", Reply().stall());

    WebClient slow{"localhost", 30};
    webclient::setDownloadWaitSeconds(30);
    abandonAfter(300);
    Stopwatch sw;
    EXPECT_FALSE(slow.get("/quiet"));
    EXPECT_LT(sw.seconds(), 1.5);
    EXPECT_TRUE(slow.m_page.empty());

    webclient::resumeWaits();
    abandonAfter(300);
    Stopwatch sw2;
    EXPECT_FALSE(slow.download("/drip", wctest::text(target)));
    EXPECT_LT(sw2.seconds(), 1.5);
    EXPECT_EQ(wctest::namesIn(dir), std::vector<std::string>());

    // Abandoned stays abandoned: the next request does not wait at all.
    Stopwatch sw3;
    EXPECT_FALSE(slow.get("/quiet"));
    EXPECT_LT(sw3.seconds(), 0.5);
    webclient::resumeWaits();
    ::rmdir(dir.c_str());
}

} // namespace
