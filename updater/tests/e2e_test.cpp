// The built program `update`, end to end: what the user sees and gets.

#include "e2esupport.h"

namespace {

using namespace e2etest;

TEST_F(Update, FetchesWhatIsMissingOrNewerAndStartsMainOnWeiter)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    // The check's listing comes late, so the check outlasts the timer's
    // period: still one check only.
    const std::string listing = readFile(std::string(UPDATER_FIXTURES) + "/listing-e2e.html");
    m_server.on(kListing, fakehttp::Reply().sleepMs(1500).raw(
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(listing.size()) +
        "\r\nConnection: close\r\n\r\n" + listing));
    m_server.on(kListing, fakehttp::Reply::ok(listing));
    for (const char* name : {"neu.txt", "alt.txt", "KorvelMain.exe", "KorvelPlz.dll"})
        m_server.on(std::string("/KVL/update/") + name, fakehttp::Reply::ok(std::string("neu: ") + name));

    const time_t old = localTime(2010, 6, 30, 16, 31, 40);
    writeFile(m_work / "version.txt", "5.1.0\nunbeachtet\n");
    writeFile(m_work / "update.exe", "alter Updater");
    for (const char* name : {"daten.txt", "alt.txt", "KorvelMain.exe"})
    {
        writeFile(m_work / name, std::string("alt: ") + name);
        setModified(m_work / name, old);
    }
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    // Shown by the start timer, a second after the start, while the
    // listing is still on its way.
    EXPECT_GE(secondsToWindow(), 0.95);
    EXPECT_LT(secondsToWindow(), 8.0);
    EXPECT_LT(windowLag(), 1.0);
    EXPECT_FALSE(fs::exists(m_work / "update.exe"));

    // 2 listings and 4 files, then the run ends and "weiter" is enabled.
    ASSERT_TRUE(waitFor([&] { return m_server.requestCount() >= 6; }, 20));
    ASSERT_TRUE(waitFor([&] { return fs::exists(m_work / "KorvelPlz.dll"); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // painted; no second check
    screenshot(window, "update-e2e.png");
    EXPECT_FALSE(fs::exists(m_work / "main.args"));

    EXPECT_EQ("neu: neu.txt", readFile(m_work / "neu.txt"));
    EXPECT_EQ("neu: alt.txt", readFile(m_work / "alt.txt"));
    EXPECT_EQ("alt: KorvelMain.exe", readFile(m_work / "KorvelMain.exe"));
    EXPECT_EQ("neu: KorvelMain.exe", readFile(m_work / "KorvelMain.exe_neu"));
    EXPECT_EQ("neu: KorvelPlz.dll", readFile(m_work / "KorvelPlz.dll"));
    EXPECT_EQ("alt: daten.txt", readFile(m_work / "daten.txt"));

    const std::vector<fakehttp::Request> requests = m_server.requests();
    ASSERT_EQ(6u, requests.size());
    EXPECT_EQ(kListing, requests[0].target);
    EXPECT_EQ("5.1.0", requests[0].header("User-Agent"));
    EXPECT_EQ(kListing, requests[1].target);
    EXPECT_EQ(kBrowser, requests[1].header("User-Agent"));

    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30))
        << "main got: " << readFile(m_work / "main.args");
    EXPECT_EQ("", toolkitComplaints());
}

TEST_F(Update, ClosingTheWindowEndsWithZeroAndNoMain)
{
    // No server: the failure path; arguments are ignored.
    standInMain();
    start({"--hilfe", "egal"});
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_GE(secondsToWindow(), 0.95);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    screenshot(window, "update-e2e-offline.png");

    ASSERT_TRUE(requestClose(window));
    EXPECT_EQ(0, waitForExit(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(m_work / "main.args"));
    EXPECT_EQ("", toolkitComplaints());
}

TEST_F(Update, WeiterWithoutMainStillExitsWithZero)
{
    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
}

} // namespace
