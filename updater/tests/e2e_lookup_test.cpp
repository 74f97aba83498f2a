// The built program `update` while the update server's name is looked up:
// with a name server that never answers, the window shows, answers the
// window manager and closes at once, and the check gives up within its
// time-out; with a slow one, a run looks the name up once per client, not
// once per request.

#include "e2esupport.h"
#include "fake_dns/fake_dns.h"
#include "listingpage.h"

#include <iostream>

namespace {

using namespace e2etest;

// The update server's name is in no hosts file: the program asks the test's
// name server, the only one it knows.
class NameLookup : public Update
{
protected:
    void SetUp() override
    {
        Update::SetUp();
        if (HasFatalFailure())
            return;
        in_addr numeric;
        if (inet_pton(AF_INET, KORVEL_UPDATE_HOST, &numeric) == 1)
            GTEST_SKIP() << "built for a numeric address: nothing is looked up";
        const fs::path scratch = m_dir / "resolver";
        fs::create_directory(scratch);
        ASSERT_TRUE(fakedns::useOwnResolver(scratch.string(), KORVEL_UPDATE_HOST));
        ASSERT_TRUE(m_server.start()) << m_server.error();
        m_server.on(kListing, fakehttp::Reply::ok(listingpage::page("")));
        standInMain();
    }

    // Starts the name server (answering after `answerAfterMs`, or never)
    // and the program: its window, shown by the start timer while the name
    // is looked up, timed from the check's first query. 0 when none showed.
    unsigned long startLookingUp(int answerAfterMs)
    {
        EXPECT_TRUE(m_dns.start(answerAfterMs)) << m_dns.error();
        start();
        const unsigned long window = waitForWindow(20, [&] { return m_dns.queryCount() > 0; });
        EXPECT_NE(0ul, window) << readFile(m_dir / "update.out");
        EXPECT_LT(windowLag(), 1.0);
        return window;
    }

    fakedns::Server m_dns;
};

TEST_F(NameLookup, WindowLivesAndClosesWhileTheNameIsLookedUp)
{
    const unsigned long window = startLookingUp(fakedns::Server::kSilent);
    ASSERT_NE(0ul, window);
    EXPECT_GE(secondsToWindow(), 0.95);

    expectPingsAnswered(window);

    // Still looking up: the check's time-out is 5 s.
    ASSERT_LT(secondsSince(m_requested), 4.0);
    EXPECT_LT(closeAndWaitForExit(window), 1.0);
    EXPECT_FALSE(fs::exists(m_work / "main.args"));
    EXPECT_EQ(0u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// The lookup is one of the check's waits: it gives up after the check's
// 5 s, the failure lines follow, and "weiter" works.
TEST_F(NameLookup, SilentNameServerFailsTheCheckWithinItsTimeOut)
{
    const unsigned long window = startLookingUp(fakedns::Server::kSilent);
    ASSERT_NE(0ul, window);
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
    // From the first query: the check's 5 s, then the failure lines.
    EXPECT_GE(secondsSince(m_requested), 4.9);
    EXPECT_LT(secondsSince(m_requested), 6.5);
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 10));
    EXPECT_EQ(0u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// Ten missing files behind a name server that answers after 1.5 s: the
// check's client and the run's each look the name up once.
TEST_F(NameLookup, SlowNameServerIsAskedOncePerClient)
{
    m_server.clear();
    std::string rows;
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "datei-" + std::to_string(i) + ".txt";
        rows += listingpage::row(name);
        m_server.on("/KVL/update/" + name, fakehttp::Reply::ok("neu: " + name));
    }
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(rows)));

    const unsigned long window = startLookingUp(1500);
    ASSERT_NE(0ul, window);
    EXPECT_EQ(0, pressWeiterUntilExit(window, 60));
    const double seconds = secondsSince(m_started);
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "datei-" + std::to_string(i) + ".txt";
        EXPECT_EQ("neu: " + name, readFile(m_work / name));
    }
    EXPECT_EQ(12u, m_server.requestCount());    // 2 listings, 10 files
    EXPECT_LE(m_dns.queryCount(), 2u);
    std::cout << "ten files behind a 1.5 s name server: " << seconds << " s from the start to the exit, "
              << m_dns.queryCount() << " queries\n";
    EXPECT_EQ("", toolkitComplaints());
}

} // namespace
