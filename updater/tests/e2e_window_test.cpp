// The built program `update` with listings that are hard on the window: long
// stretches of lines that are no rows, names no file can have, a listing too
// large for memory, and one that never ends. Input given during the run never
// presses "weiter", every line stays short, and the window can always be closed.

#include "dirscan.h"
#include "e2esupport.h"
#include "listingpage.h"
#include "sanitizer.h"

namespace {

using namespace e2etest;
using dirscan::namesIn;

const uint64_t kMiB = 1024 * 1024;

// Clicks on "weiter" and Return and space, while the run scans a listing of
// millions of lines without a row: the window takes them as they come, while
// "weiter" is still disabled, and none of them starts the main program, not
// even once "weiter" is enabled. The next click does. (Input that waits in
// the queue instead, the window not taking it, is the next test's.)
TEST_F(Update, InputTakenDuringTheRunNeverPressesWeiter)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    const std::string filler(64 * kMiB, '\n');
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(listingpage::row("aktuell.txt") + filler)));
    writeFile(m_work / "aktuell.txt", "aktuell");
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    const std::string at = weiterAt(window);
    ASSERT_FALSE(at.empty());
    // The listing has gone out: the run reads it, then scans its lines.
    ASSERT_TRUE(waitFor([&] { return m_server.answeredCount() >= 1; }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 3; ++i)
    {
        std::system(("xdotool mousemove " + at + " click 1 key Return space click 1").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Given while the run was going: the list shows its end only after it.
    ASSERT_EQ(1, listLines(window)) << "the run was over before the input: the listing is too short";
    const Clock::time_point input = Clock::now();

    // The check's three lines: "weiter" is enabled.
    ASSERT_TRUE(waitFor([&] { return listLines(window) == 3; }, 30)) << listLines(window) << " lines";
    std::printf("the run went on %.2f s after the input\n", secondsSince(input));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(fs::exists(m_work / "main.args")) << "input given during the run pressed \"weiter\"";
    ASSERT_EQ(-1, waitForExit(0)) << "the program ended without \"weiter\"";

    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    EXPECT_EQ(1u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// Clicks and keys given while the program does not take them, thousands of
// them, wait in the queue until the check is over: none of them presses
// "weiter", however many they are. The first click after it does, at once,
// also while the queue still holds them.
TEST_F(Update, QueuedInputNeverPressesWeiter)
{
    const struct
    {
        const char* name;
        const char* input;      // xdotool, the pointer on "weiter"
        bool clickAtOnce;       // the click as soon as "weiter" shows enabled
    } cases[] = {
        {"10000 Return", "key --delay 0 --repeat 10000 Return", false},
        {"10000 clicks", "click --delay 0 --repeat 10000 1", false},
        {"10000 Return, a click at once", "key --delay 0 --repeat 10000 Return", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(m_work / "main.args", ec);
        m_server.stop();
        m_server.clear();
        ASSERT_TRUE(m_server.start()) << m_server.error();
        const std::string page = listingpage::page(listingpage::row("aktuell.txt"));
        m_server.on(kListing, fakehttp::Reply().sleepMs(1000).raw(listingpage::okHead(page.size()) + page));
        writeFile(m_work / "aktuell.txt", "aktuell");
        standInMain();

        start();
        const unsigned long window = waitForWindow(30);
        ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
        const std::string at = weiterAt(window);
        ASSERT_FALSE(at.empty());
        ASSERT_TRUE(waitFor([&] { return m_server.requestCount() >= 1; }, 10));
        ASSERT_EQ(0, kill(m_pid, SIGSTOP));
        const Clock::time_point flood = Clock::now();
        std::system(("xdotool mousemove " + at + " " + c.input).c_str());
        std::printf("%s given in %.2f s\n", c.name, secondsSince(flood));
        ASSERT_TRUE(waitFor([&] { return m_server.answeredCount() >= 1; }, 10));
        ASSERT_EQ(0, kill(m_pid, SIGCONT));

        // The check's three lines, and "weiter" enabled.
        ASSERT_TRUE(waitFor([&] { return weiterShowsEnabled(window) || waitForExit(0) != -1 || m_pid == 0; }, 30));
        if (!c.clickAtOnce)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ASSERT_FALSE(fs::exists(m_work / "main.args")) << "queued input pressed \"weiter\"";
            ASSERT_EQ(-1, waitForExit(0)) << "the program ended without \"weiter\"";
            EXPECT_EQ(3, listLines(window));
        }

        const Clock::time_point clicked = Clock::now();
        std::system(("xdotool mousemove " + at + " click 1").c_str());
        EXPECT_EQ(0, waitForExit(10));
        std::printf("the click to the end: %.3f s\n", secondsSince(clicked));
        EXPECT_LT(secondsSince(clicked), 1.0);
        ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
        EXPECT_EQ("", toolkitComplaints());
    }
}

// The first click, Return or space once "weiter" shows enabled starts the
// main program at once.
TEST_F(Update, TheFirstInputOnceEnabledPressesWeiter)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page("")));
    standInMain();
    for (const char* input : {"click 1", "key Return", "key space"})
    {
        SCOPED_TRACE(input);
        std::error_code ec;
        fs::remove(m_work / "main.args", ec);
        start();
        const unsigned long window = waitForWindow(30);
        ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
        const std::string at = weiterAt(window);
        ASSERT_TRUE(waitFor([&] { return weiterShowsEnabled(window); }, 10));
        const Clock::time_point given = Clock::now();
        std::system(("xdotool mousemove " + at + " " + input).c_str());
        EXPECT_EQ(0, waitForExit(10));
        std::printf("%s to the end: %.3f s\n", input, secondsSince(given));
        EXPECT_LT(secondsSince(given), 1.0);
        EXPECT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    }
}

// A name of 10 MiB and one with a NUL: neither is asked for, their failure
// lines are short, the window stays live, and the next row comes.
TEST_F(Update, NamesNoFileCanHaveKeepTheWindowLive)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    const std::string huge(10 * kMiB, 'n');
    const std::string nul("nul\0.txt", 8);
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(
                              listingpage::row(huge) + listingpage::row(nul) + listingpage::row("gut.txt"))));
    m_server.on("/KVL/update/gut.txt", fakehttp::Reply::ok("gut"));
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    // The window answers the window manager all along: about 0.2 s at the
    // slowest here, also beside another suite's build; one that stops
    // answering while it measures a name freezes for many seconds.
    long slowest = 0;
    const Clock::time_point begun = Clock::now();
    while (readFile(m_work / "gut.txt") != "gut" && secondsSince(begun) < 30)
    {
        const long ms = pingWindow(window, 8000);
        slowest = ms < 0 ? 8000 : std::max(slowest, ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ("gut", readFile(m_work / "gut.txt"));
    EXPECT_LT(slowest, 5000) << "the window did not answer for so long";
    std::printf("slowest ping %ld ms\n", slowest);
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30)) << readFile(m_dir / "update.out");

    std::vector<std::string> targets;
    for (const fakehttp::Request& r : m_server.requests())
        targets.push_back(r.target);
    EXPECT_EQ((std::vector<std::string>{kListing, kListing, "/KVL/update/gut.txt"}), targets);
    EXPECT_EQ((std::vector<std::string>{"gut.txt", "main", "main.args"}), namesIn(m_work));
    EXPECT_EQ("", toolkitComplaints());
}

// One row of 150 MiB: the page fits the program's memory, the line taken
// out of it does not. The check fails like any listing request it cannot
// read, with its four lines, and "weiter" works.
TEST_F(Update, ListingLineTooLargeForMemoryFailsTheCheck)
{
    if (underAddressSanitizer())
        GTEST_SKIP() << "memory limits do not hold under AddressSanitizer";
    ASSERT_TRUE(m_server.start()) << m_server.error();
    const std::string page = listingpage::page("@");
    const size_t rowAt = page.find('@');
    m_server.on(kListing, fakehttp::Reply()
                              .raw("HTTP/1.1 200 OK\r\n\r\n" + page.substr(0, rowAt) + "<tr><td><a href=\"")
                              .endless(std::string(64 * 1024, 'x'), 150 * kMiB)
                              .raw("\">x</a></td><td align=\"right\">01-Jul-2010 09:05</td></tr>\n" +
                                   page.substr(rowAt + 1)));
    m_dataLimit = 1024 * kMiB;
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    // "prüfe auf Updates", the failure line, "es liegen keine neuen Updates
    // vor", "klicken Sie auf 'weiter'".
    EXPECT_TRUE(waitFor([&] { return listLines(window) == 4 || waitForExit(0) >= 0 || m_pid == 0; }, 30));
    ASSERT_NE(0, m_pid) << "the program ended: " << readFile(m_dir / "update.out");
    EXPECT_EQ(4, listLines(window));
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30)) << readFile(m_dir / "update.out");
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    EXPECT_EQ(1u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// A listing that comes as fast as the loopback carries it: closed while it
// comes, the program drops what it read and ends at once, however much that
// was.
TEST_F(Update, ClosingDuringAFastEndlessListingEndsAtOnce)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, fakehttp::Reply()
                              .raw("HTTP/1.1 200 OK\r\n\r\n" + listingpage::page(""))
                              .endless(listingpage::row("endlos.txt"), 400 * kMiB)
                              .stall());
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    ASSERT_TRUE(waitFor([&] { return m_server.requestCount() >= 1; }, 5));
    // All of it has come by now; the check waits for more.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    const Clock::time_point closed = Clock::now();
    ASSERT_TRUE(requestClose(window));
    EXPECT_EQ(0, waitForExit(10)) << readFile(m_dir / "update.out");
    std::printf("closed to exit: %.2f s\n", secondsSince(closed));
    EXPECT_LT(secondsSince(closed), 1.0);
    EXPECT_EQ(std::vector<std::string>{"main"}, namesIn(m_work));
    EXPECT_EQ("", toolkitComplaints());
}

} // namespace
