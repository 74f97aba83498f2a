// The client inside a running event loop, as the window program calls it:
// no operation may run the loop (a window handler would run in the middle of
// it), the time-outs still hold, and nothing asserts or logs.

#include "support.h"

#include "downloadwait.h"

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
        webclient::setDownloadWaitSeconds(2);
    }

    void TearDown() override
    {
        m_ticker.Stop();
        webclient::setDownloadWaitSeconds(0);
        std::remove(m_file.c_str());
        wctest::ServerTest::TearDown();
    }

    // Runs f; the timer events dispatched meanwhile must be none.
    template <typename F>
    bool withoutEvents(F f)
    {
        const int before = m_ticks;
        const bool r = f();
        EXPECT_EQ(m_ticks, before) << "the event loop ran during the call";
        return r;
    }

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
    int m_ticks = 0;
};

TEST_F(LoopTest, GetWaitsWithoutRunningTheLoop)
{
    server.on("/slow", Reply().sleepMs(600).raw("HTTP/1.0 200 OK\r\n\r\nlisting"));
    server.on("/none", Reply().stall());
    server.on("/half", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nhalf").stall());
    EXPECT_TRUE(withoutEvents([&] { return client.get("/slow"); }));
    EXPECT_EQ(client.m_page, "listing");

    Stopwatch sw;
    EXPECT_FALSE(withoutEvents([&] { return client.get("/none"); }));
    EXPECT_TRUE(withoutEvents([&] { return client.get("/half"); }));
    EXPECT_EQ(client.m_page, "half");
    EXPECT_LT(sw.seconds(), 6.0);
}

TEST_F(LoopTest, PostWaitsWithoutRunningTheLoop)
{
    server.on("/f", Reply().sleepMs(600).raw("HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n"));
    server.on("/none", Reply().stall());
    EXPECT_TRUE(withoutEvents([&] { return client.post("/f", "a=1"); }));
    EXPECT_EQ(client.m_location, "/x");
    Stopwatch sw;
    EXPECT_FALSE(withoutEvents([&] { return client.post("/none", "a=1"); }));
    EXPECT_LT(sw.seconds(), 4.0);
}

TEST_F(LoopTest, DownloadWaitsWithoutRunningTheLoop)
{
    const struct
    {
        const char* name;
        Reply reply;
        bool result;
        std::string file;
    } cases[] = {
        {"slow answer", Reply().sleepMs(600).raw("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nfile"), true, "file"},
        // The server is gone before the body is read: wx closes the socket.
        {"server closes at once", Reply::ok("quick"), true, "quick"},
        {"no length", Reply::status(200, "until close", {}, false), true, "until close"},
        {"closed mid-body", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nhalf").close(), false, ""},
        {"stalled mid-body", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nhalf").stall(), false, ""},
        {"no answer", Reply().stall(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/f", c.reply);
        std::remove(m_file.c_str());
        Stopwatch sw;
        EXPECT_EQ(withoutEvents([&] { return client.download("/f", wctest::text(m_file)); }), c.result);
        EXPECT_LT(sw.seconds(), 5.0);
        EXPECT_EQ(fileBytes(), c.file);
        for (const std::string& m : wctest::toolkitLog())
            ADD_FAILURE() << "toolkit: " << m;
        wctest::toolkitLog().clear();
    }
}

} // namespace
