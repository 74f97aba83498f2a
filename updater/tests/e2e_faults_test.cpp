// The built program `update` against faulty and hostile update servers: the
// user can always go on, nothing is written outside the working directory,
// and no broken download leaves a file behind.

#include "dirscan.h"
#include "e2esupport.h"
#include "listingpage.h"
#include "sanitizer.h"

namespace {

using namespace e2etest;
using dirscan::namesIn;
using dirscan::partFiles;
using listingpage::okHead;

const size_t kMiB = 1024 * 1024;

// What the test's folder holds beside the working directory: the program's
// output and, for a host that is not a loopback name, the hosts file.
std::vector<std::string> besideWork(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const std::string& name : namesIn(dir))
        if (name != "work" && name != "update.out" && name != "hosts")
            out.push_back(name);
    return out;
}

// A listing that answers its status line and then nothing: the window shows
// a second after the start while the check waits, the check gives up after
// its time-out, and then "weiter" works.
TEST_F(Update, QuietListingEndsAfterTheTimeOut)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n").stall());
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_LT(windowLag(), 1.0);
    ASSERT_TRUE(waitFor([&] { return m_server.requestCount() >= 1; }, 10));
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
    EXPECT_GE(secondsSince(m_started), 5.9);
    EXPECT_LT(secondsSince(m_started), 20.0);
    EXPECT_LT(secondsSince(m_shown), 8.0);
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    EXPECT_EQ(1u, m_server.requestCount());
    EXPECT_EQ("", toolkitComplaints());
}

// A listing that never ends outgrows the program's memory (limited here, as
// a 32-bit build always would be) long before its length bound: the check
// fails like any other listing request, and the program stays usable.
TEST_F(Update, EndlessListingInLimitedMemoryFailsTheCheckOnly)
{
    if (underAddressSanitizer())
        GTEST_SKIP() << "memory limits do not hold under AddressSanitizer";
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, fakehttp::Reply()
                              .raw("HTTP/1.1 200 OK\r\n\r\n" + listingpage::page(""))
                              .endless(listingpage::row("endlos.txt"), uint64_t(4096) * kMiB));
    m_dataLimit = 192 * kMiB;
    standInMain();

    // The window shows while the listing still comes.
    start();
    const unsigned long window = waitForWindow(60);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_LT(windowLag(), 1.0);
    ASSERT_TRUE(waitFor([&] { return m_server.requestCount() >= 1; }, 10));
    EXPECT_EQ(0, pressWeiterUntilExit(window, 60)) << readFile(m_dir / "update.out");
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    EXPECT_EQ(1u, m_server.requestCount());      // no download run
    EXPECT_FALSE(fs::exists(m_work / "endlos.txt"));
    EXPECT_EQ("", toolkitComplaints());
}

// A server that drops every connection attempt: the check gives up after its
// time-out, not after the system's connect retries.
TEST_F(Update, SilentServerEndsTheCheckAfterTheTimeOut)
{
    fakehttp::SilentListener silent;
    ASSERT_TRUE(silent.start());
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
    // The window showed as the connect began, and stayed while it waited.
    EXPECT_GE(secondsSince(m_started), 5.9);
    EXPECT_GE(secondsSince(m_shown), 4.0);
    EXPECT_LT(secondsSince(m_shown), 8.0);
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));
    EXPECT_EQ("", toolkitComplaints());
}

// Download answers whose head never ends, in limited memory: each such file
// fails alone, and the file after them comes.
TEST_F(Update, EndlessDownloadHeadsFailTheirFileOnly)
{
    if (underAddressSanitizer())
        GTEST_SKIP() << "memory limits do not hold under AddressSanitizer";
    std::string lines;
    for (int i = 0; i < 400; ++i)
        lines += "X-Pad: p\r\n";
    const struct
    {
        const char* name;
        std::string head, endless;
    } heads[] = {
        {"zeile.bin", "HTTP/1.1 200 OK\r\nX-Pad: ", std::string(4096, 'p')},
        {"zeilen.bin", "HTTP/1.1 200 OK\r\n", lines},
    };

    ASSERT_TRUE(m_server.start()) << m_server.error();
    std::string rows;
    std::vector<std::string> expectedTargets = {kListing, kListing};
    for (const auto& h : heads)
    {
        rows += listingpage::row(h.name);
        m_server.on(std::string("/KVL/update/") + h.name,
                    fakehttp::Reply().raw(h.head).endless(h.endless, uint64_t(4096) * kMiB));
        expectedTargets.push_back(std::string("/KVL/update/") + h.name);
    }
    rows += listingpage::row("gut.txt");
    expectedTargets.push_back("/KVL/update/gut.txt");
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(rows)));
    m_server.on("/KVL/update/gut.txt", fakehttp::Reply::ok("gut"));
    m_dataLimit = 192 * kMiB;
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_TRUE(waitFor([&] { return readFile(m_work / "gut.txt") == "gut"; }, 20))
        << readFile(m_dir / "update.out");
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30)) << readFile(m_dir / "update.out");
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));

    std::vector<std::string> targets;
    for (const fakehttp::Request& r : m_server.requests())
        targets.push_back(r.target);
    EXPECT_EQ(expectedTargets, targets);
    EXPECT_EQ((std::vector<std::string>{"gut.txt", "main", "main.args"}), namesIn(m_work));
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir));
    EXPECT_EQ("", toolkitComplaints());
}

// Broken downloads and names that lead out, among good rows: each failure
// leaves nothing, the run goes on, and nothing lands outside the working
// directory.
TEST_F(Update, BrokenDownloadsAndNamesLeadingOutWriteNothingOutside)
{
    const std::string tag = "korvel-e2e-fault-" + std::to_string(getpid());
    const std::string block(kMiB, '\x9c');
    const std::string nulName("nul\0.txt", 8);
    const std::string controls = "ctl\x01\x1b[0m\x7f.txt";
    const std::vector<std::string> leading = {
        "../" + tag, "../../" + tag, (m_dir / tag).string(), "..\\" + tag, "C:" + tag, "a/../../" + tag,
        "../KorvelMain.exe",
    };

    ASSERT_TRUE(m_server.start()) << m_server.error();
    std::string rows = listingpage::row("kurz.txt") + listingpage::row("alt.txt") +
                       listingpage::row("KorvelMain.exe") + listingpage::row("lang.txt");
    for (const std::string& name : leading)
    {
        rows += listingpage::row(name);
        m_server.on("/KVL/update/" + name, fakehttp::Reply::ok("ausgebrochen"));
    }
    rows += listingpage::row(nulName) + listingpage::row(controls) + listingpage::row("gut.txt");
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(rows)));
    m_server.on("/KVL/" + tag, fakehttp::Reply::ok("ausgebrochen"));
    m_server.on("/" + tag, fakehttp::Reply::ok("ausgebrochen"));
    m_server.on("/KVL/update/kurz.txt", fakehttp::Reply().raw(okHead(1000) + std::string(10, 'k')).close());
    m_server.on("/KVL/update/alt.txt", fakehttp::Reply().raw(okHead(3 * kMiB) + block + "rest").close());
    m_server.on("/KVL/update/KorvelMain.exe", fakehttp::Reply().raw(okHead(2 * kMiB) + block).close());
    m_server.on("/KVL/update/lang.txt", fakehttp::Reply().raw(okHead(5) + "genau und mehr"));
    m_server.on("/KVL/update/nul", fakehttp::Reply::ok("abgeschnitten"));
    m_server.on("/KVL/update/ctl%01%1b%5b0m%7f.txt", fakehttp::Reply::ok("steuerzeichen"));
    m_server.on("/KVL/update/gut.txt", fakehttp::Reply::ok("gut"));

    const time_t old = localTime(2010, 6, 30, 16, 31, 40);
    for (const char* name : {"alt.txt", "KorvelMain.exe"})
    {
        writeFile(m_work / name, std::string("alt: ") + name);
        setModified(m_work / name, old);
    }
    writeFile(m_dir / "KorvelMain.exe", "draussen");
    setModified(m_dir / "KorvelMain.exe", old);
    fs::create_directory(m_work / "a");
    standInMain();

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    // 2 listings, then 4 files, the control bytes and gut.txt: the rows
    // after each failure are still fetched. The name with a NUL names no
    // file and is not asked for.
    ASSERT_TRUE(waitFor([&] { return m_server.requestCount() >= 8; }, 30));
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30));
    ASSERT_TRUE(waitFor([&] { return readFile(m_work / "main.args") == "aj\n"; }, 30));

    std::vector<std::string> targets;
    for (const fakehttp::Request& r : m_server.requests())
        targets.push_back(r.target);
    const std::vector<std::string> expectedTargets = {
        kListing, kListing, "/KVL/update/kurz.txt", "/KVL/update/alt.txt", "/KVL/update/KorvelMain.exe",
        "/KVL/update/lang.txt", "/KVL/update/ctl%01%1b%5b0m%7f.txt", "/KVL/update/gut.txt",
    };
    EXPECT_EQ(expectedTargets, targets);

    // Inside: the old files as they were, the good ones, no partial file.
    EXPECT_EQ((std::vector<std::string>{"KorvelMain.exe", "a", "alt.txt", controls, "gut.txt", "lang.txt",
                                        "main", "main.args"}),
              namesIn(m_work));
    EXPECT_EQ("alt: alt.txt", readFile(m_work / "alt.txt"));
    EXPECT_EQ("alt: KorvelMain.exe", readFile(m_work / "KorvelMain.exe"));
    EXPECT_EQ("genau", readFile(m_work / "lang.txt"));
    EXPECT_EQ("steuerzeichen", readFile(m_work / controls));
    EXPECT_EQ("gut", readFile(m_work / "gut.txt"));
    EXPECT_TRUE(namesIn(m_work / "a").empty());
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir));

    // Outside: nothing new.
    EXPECT_EQ(std::vector<std::string>{"KorvelMain.exe"}, besideWork(m_dir));
    EXPECT_EQ("draussen", readFile(m_dir / "KorvelMain.exe"));
    EXPECT_FALSE(fs::exists(m_dir.parent_path() / tag));
    std::error_code ec;
    fs::remove(m_dir.parent_path() / tag, ec);
    EXPECT_EQ("", toolkitComplaints());
}

} // namespace
