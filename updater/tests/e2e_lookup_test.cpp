// The built program `update` while the update server's name is looked up:
// the lookup waits for the system resolver's own retries (5 s a try, two
// tries with the one name server here), not for the check's time-out; the
// window shows, answers the window manager and closes at once meanwhile; a
// lost query is made good by the resolver's retry; and a run looks the name
// up once.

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

    // Past the check's 5 s time-out the name is still being looked up: the
    // log shows its first line only.
    std::this_thread::sleep_for(std::chrono::milliseconds(6000) - (Clock::now() - m_requested));
    EXPECT_EQ(1, listLines(window));
    expectPingsAnswered(window);

    // Closed while the lookup still waits for the resolver (10 s).
    ASSERT_LT(secondsSince(m_requested), 9.5);
    EXPECT_LT(closeAndWaitForExit(window), 1.0);
    EXPECT_FALSE(fs::exists(m_work / "main.args"));
    EXPECT_EQ(0u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// A name server that never answers: the check fails when the resolver gives
// up (its two tries, 10 s from the first query), the failure lines follow,
// and "weiter" works.
TEST_F(NameLookup, SilentNameServerFailsTheCheckWhenTheResolverGivesUp)
{
    const unsigned long window = startLookingUp(fakedns::Server::kSilent);
    ASSERT_NE(0ul, window);
    EXPECT_EQ(0, pressWeiterUntilExit(window, 40));
    const double seconds = secondsSince(m_requested);
    EXPECT_GE(seconds, 9.5);
    EXPECT_LT(seconds, 15.0);
    std::cout << "silent name server: the check gave up " << seconds << " s after the first query, "
              << m_dns.queryCount() << " queries\n";
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    EXPECT_EQ(0u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// The first query is lost: the resolver's retry, 5 s later, finds the name,
// and the check and the run fetch the listing and the file.
TEST_F(NameLookup, LostFirstQueryIsMadeGoodByTheResolversRetry)
{
    m_server.clear();
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(listingpage::row("neu.txt"))));
    m_server.on("/KVL/update/neu.txt", fakehttp::Reply::ok("neu"));
    m_dns.dropFirst(1);

    const unsigned long window = startLookingUp(0);
    ASSERT_NE(0ul, window);
    ASSERT_TRUE(waitFor([&] { return fs::exists(m_work / "neu.txt"); }, 20));
    const double seconds = secondsSince(m_requested);
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
    EXPECT_EQ("neu", readFile(m_work / "neu.txt"));
    EXPECT_EQ(3u, m_server.requestCount());
    EXPECT_EQ(2u, m_dns.queryCount());
    std::cout << "first query lost: the file arrived " << seconds << " s after it\n";
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    EXPECT_EQ("", toolkitComplaints());
}

// Ten missing files behind a name server that answers after 1.5 s: the
// name is looked up once for the whole run.
TEST_F(NameLookup, SlowNameServerIsAskedOncePerRun)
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
    EXPECT_EQ(1u, m_dns.queryCount());
    std::cout << "ten files behind a 1.5 s name server: " << seconds << " s from the start to the exit, "
              << m_dns.queryCount() << " queries\n";
    EXPECT_EQ("", toolkitComplaints());
}

} // namespace
