// The built program `update` while its run waits on a slow server: the
// window shows, paints and answers the window manager, and its close box
// ends the program at once, leaving nothing half-written.

#include "dirscan.h"
#include "e2esupport.h"
#include "listingpage.h"

#include <algorithm>

namespace {

using namespace e2etest;
using dirscan::namesIn;
using dirscan::partFiles;

// The listing's head comes a byte a second: the check waits all along.
TEST_F(Update, WindowLivesWhileTheListingDrips)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, dripping("HTTP/1.1 200 OK\r\nX-Pad: ", "p", 1000));
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_GE(secondsToWindow(), 0.95);
    EXPECT_LT(windowLag(), 1.0);
    ASSERT_TRUE(waitFor([&] { return m_server.requestCount() >= 1; }, 5));

    // Painted: the list holds its first line, the check, and nothing after.
    EXPECT_TRUE(waitFor([&] { return listLines(window) == 1; }, 2)) << listLines(window) << " lines in the list";
    screenshot(window, "update-e2e-drip.png");

    // A window manager would offer to kill a window that does not answer.
    const std::vector<std::string> protocols = windowProtocols(window);
    ASSERT_NE(protocols.end(), std::find(protocols.begin(), protocols.end(), "_NET_WM_PING"));
    expectPingsAnswered(window);

    EXPECT_LT(closeAndWaitForExit(window), 2.0);
    EXPECT_FALSE(fs::exists(m_work / "main.args"));
    EXPECT_EQ(1u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// Closed while a file comes a byte at a time: the download is abandoned,
// its temporary copy removed, and nothing lands under the file's name.
TEST_F(Update, ClosingDuringADownloadLeavesNoFile)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(listingpage::row("gross.bin"))));
    m_server.on("/KVL/update/gross.bin",
                dripping("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "g", 200));
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    ASSERT_TRUE(waitFor([&] { return sawRequestFor(m_server, "/KVL/update/gross.bin"); }, 10));
    // The copy is under way: its temporary file is there.
    ASSERT_TRUE(waitFor([&] { return !partFiles(m_dir).empty(); }, 5)) << "no temporary file";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    EXPECT_LT(closeAndWaitForExit(window), 2.0);
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir));
    EXPECT_EQ(std::vector<std::string>{"main"}, namesIn(m_work));
    EXPECT_EQ(3u, m_server.requestCount());     // 2 listings, the file
    EXPECT_EQ("", toolkitComplaints());
}

} // namespace
