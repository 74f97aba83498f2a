// The update check and the download run, in process: a real window on the
// test's display, the loopback test server as update server, and a fresh
// working directory per test. Compared: the log's lines, the files, and the
// requests the server saw.

#include "checksupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace checktest;

TEST_F(Check, MixedListingLogsEveryOutcomeInOrder)
{
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-mixed.html")));
    for (const char* name : {"neu.txt", "alt.dll", "KorvelMain.exe", "KorvelHilfe.chm",
                             "korvel.ini", "rightmost.txt", "gro%DF.txt"})
        m_server.on(std::string("/KVL/update/") + name,
                    fakehttp::Reply::ok(std::string("neu: ") + name + std::string("\r\n\0\xe4", 4)));
    m_server.on("/KVL/update/sub/", fakehttp::Reply::ok("<html>folder</html>"));
    m_server.on("/KVL/update/", fakehttp::Reply::ok("<html>folder</html>"));
    // fehlt.txt: no reply, so 404

    writeFile("version.txt", "4.2.0\n");
    existing("daten.txt", "aktuell");
    existing("alt.dll", "alte dll");
    existing("KorvelMain.exe", "laufendes Programm");
    existing("KorvelMain.exe_neu", "voriger Versuch");
    existing("korvel.ini", "alte ini");
    existing("fehlt.txt", "bleibt");

    const Lines lines = runCheck();

    const Lines expected = {
        kChecking,
        kRightMissing,                      // the check's own scan
        kLoading,
        installed("neu.txt"),
        installed("alt.dll"),
        installed("KorvelMain.exe"),        // saved as KorvelMain.exe_neu
        installed("KorvelHilfe.chm"),       // not present: its own name
        installed("korvel.ini"),            // other case: replaced
        kRightMissing,                      // the same row, second scan
        installed("rightmost.txt"),
        cannotRead("sub/"),
        cannotRead(""),
        cannotRead("../evil.txt"),
        cannotRead("/nonexistent-korvel/abs.txt"),
        cannotRead("C:evil.txt"),
        cannotRead("a\\..\\b.txt"),
        installed("gro%DF.txt"),
        cannotRead("fehlt.txt"),
        kClick,
    };
    EXPECT_EQ(expected, lines);
    // One character per byte, shown as such: the u-umlaut is one character.
    EXPECT_EQ(wxString(L"pr\u00fcfe auf Updates"), m_firstLine);
    EXPECT_TRUE(m_enabled);
    EXPECT_TRUE(m_focused);

    const std::string body = std::string("\r\n\0\xe4", 4);
    EXPECT_EQ("neu: neu.txt" + body, readFile("neu.txt"));
    EXPECT_EQ("neu: alt.dll" + body, readFile("alt.dll"));
    EXPECT_EQ("laufendes Programm", readFile("KorvelMain.exe"));
    EXPECT_EQ("neu: KorvelMain.exe" + body, readFile("KorvelMain.exe_neu"));
    EXPECT_EQ("neu: KorvelHilfe.chm" + body, readFile("KorvelHilfe.chm"));
    EXPECT_FALSE(fileExists("KorvelHilfe.chm_neu"));
    EXPECT_EQ("neu: korvel.ini" + body, readFile("korvel.ini"));
    EXPECT_EQ("neu: rightmost.txt" + body, readFile("rightmost.txt"));
    EXPECT_EQ("neu: gro%DF.txt" + body, readFile("gro%DF.txt"));
    EXPECT_EQ("aktuell", readFile("daten.txt"));
    EXPECT_EQ("bleibt", readFile("fehlt.txt"));
    EXPECT_EQ(m_old, modified("fehlt.txt"));
    EXPECT_FALSE(fileExists("sub"));
    EXPECT_FALSE(fileExists("../evil.txt"));
    EXPECT_FALSE(fileExists("/nonexistent-korvel"));

    const std::vector<std::string> expectedTargets = {
        kListing, kListing,
        "/KVL/update/neu.txt", "/KVL/update/alt.dll", "/KVL/update/KorvelMain.exe",
        "/KVL/update/KorvelHilfe.chm", "/KVL/update/korvel.ini", "/KVL/update/rightmost.txt",
        "/KVL/update/sub/", "/KVL/update/", "/KVL/update/gro%DF.txt", "/KVL/update/fehlt.txt",
    };
    EXPECT_EQ(expectedTargets, targets());   // nothing outside was ever asked for

    const std::vector<fakehttp::Request> requests = m_server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ("4.2.0", requests[0].header("User-Agent"));
    EXPECT_EQ("127.0.0.1", requests[0].header("Host"));
    EXPECT_EQ(kBrowser, requests[1].header("User-Agent"));
}

// A body in HTTP/1.1 chunk framing, in one chunk.
std::string chunked(const std::string& body)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" + body +
           "\r\n0\r\n\r\n";
}

TEST_F(Check, ListingRequestFailuresEndWithTheFourLines)
{
    // A listing whose row for a missing file came, but not the rest.
    const std::string page = listingpage::page(listingpage::row("neu.txt") + listingpage::row("weiter.txt"));
    const std::string half = page.substr(0, page.find("weiter.txt"));
    struct Case { const char* what; bool serve; fakehttp::Reply reply; };
    const Case cases[] = {
        // Not whole: cut short of its length, or reset, with or without one.
        {"closed short of its length", true, fakehttp::Reply().raw(listingpage::okHead(page.size()) + half).close()},
        {"reset short of its length", true, fakehttp::Reply().raw(listingpage::okHead(page.size()) + half).reset()},
        {"reset without a length", true, fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n\r\n" + half).reset()},
        // Compressed, it is no text to read.
        {"gzip", true, fakehttp::Reply::status(200, page, {{"Content-Encoding", "gzip"}})},
        {"no server", false, fakehttp::Reply::ok("x")},
        {"404", true, fakehttp::Reply::status(404, "nicht da")},
        {"500", true, fakehttp::Reply::status(500, "kaputt")},
        {"302", true, fakehttp::Reply::status(302, "", {{"Location", "/anders/"}})},
        // A moved folder brings no listing either.
        {"301", true, fakehttp::Reply::status(301, "", {{"Location", "/anders/"}})},
        {"301 with a listing as its body", true, fakehttp::Reply::status(301, page, {{"Location", "/anders/"}})},
        {"empty body", true, fakehttp::Reply::ok("")},
        // Chunk lines are no listing, not even with rows between them.
        {"chunked", true, fakehttp::Reply().raw(chunked(listingpage::page(listingpage::row("neu.txt"))))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_server.stop();
        m_server.clear();
        if (c.serve)
        {
            startServer();
            m_server.on(kListing, c.reply);
        }
        const Lines expected = {kChecking, kNoConnection, kNoUpdates, kClick};
        EXPECT_EQ(expected, runCheck());
        EXPECT_TRUE(m_enabled);
        EXPECT_TRUE(m_focused);
        EXPECT_EQ(c.serve ? 1u : 0u, m_server.requestCount());   // no download run
    }
}

TEST_F(Check, NothingToDoEndsWithoutDownloadRun)
{
    struct Case { const char* what; fakehttp::Reply reply; };
    const Case cases[] = {
        {"all current", fakehttp::Reply::ok(fixture("listing-current.html"))},
        {"no parent row", fakehttp::Reply::ok(fixture("listing-noparent.html"))},
    };
    startServer();
    existing("daten.txt", "aktuell");
    existing("alt.dll", "aktuell");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_server.clear();
        m_server.on(kListing, c.reply);
        const Lines expected = {kChecking, kNoUpdates, kClick};
        EXPECT_EQ(expected, runCheck());
        EXPECT_TRUE(m_enabled);
        EXPECT_EQ(1u, m_server.requestCount());
    }
    EXPECT_FALSE(fileExists("neu.txt"));
}

TEST_F(Check, OnlyTheFirstLineOfTheVersionFileIsSent)
{
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-current.html")));
    existing("daten.txt", "aktuell");
    existing("alt.dll", "aktuell");

    writeFile("version.txt", "7.3.1\r\nzweite Zeile\n");
    runCheck();
    writeFile("version.txt", "8.0 beta");
    runCheck();
    const std::vector<fakehttp::Request> requests = m_server.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("7.3.1", requests[0].header("User-Agent"));
    EXPECT_EQ("8.0 beta", requests[1].header("User-Agent"));
    EXPECT_EQ(kListing, requests[0].target);
}

// The version line goes out as the file's bytes, whatever they encode.
TEST_F(Check, VersionLineGoesOutAsItsBytes)
{
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-current.html")));
    existing("daten.txt", "aktuell");
    existing("alt.dll", "aktuell");
    const char* const versions[] = {
        "2.0\xc3\xa4",             // UTF-8
        "\xef\xbb\xbf" "3.1",      // with a byte-order mark
        "4.0 \xe4\xf6\xfc\xdf",   // Latin-1
    };
    for (const char* version : versions)
    {
        SCOPED_TRACE(version);
        m_server.clear();
        m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-current.html")));
        writeFile("version.txt", std::string(version) + "\nzweite Zeile\n");
        runCheck();
        ASSERT_EQ(1u, m_server.requestCount());
        EXPECT_EQ(version, m_server.requests()[0].header("User-Agent"));
    }
}

TEST_F(Check, NoOrEmptyVersionFileStillChecks)
{
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-current.html")));
    existing("daten.txt", "aktuell");
    existing("alt.dll", "aktuell");
    const Lines expected = {kChecking, kNoUpdates, kClick};
    EXPECT_EQ(expected, runCheck());             // no version.txt
    writeFile("version.txt", "");
    EXPECT_EQ(expected, runCheck());
    ASSERT_TRUE(wxMkdir("version.txt.d"));       // a folder is no version file
    EXPECT_EQ(expected, runCheck());
    EXPECT_EQ(3u, m_server.requestCount());
    // What goes out for an empty version is the toolkit's affair; never
    // the browser value the download run uses.
    for (const fakehttp::Request& r : m_server.requests())
        EXPECT_NE(kBrowser, r.header("User-Agent"));
}

TEST_F(Check, DownloadRunDecidesFromItsOwnListing)
{
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-first.html")));
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-second.html")));
    m_server.on("/KVL/update/a.txt", fakehttp::Reply::ok("a"));
    m_server.on("/KVL/update/b.txt", fakehttp::Reply::ok("b"));

    const Lines expected = {kChecking, kLoading, installed("b.txt"), kClick};
    EXPECT_EQ(expected, runCheck());
    EXPECT_FALSE(fileExists("a.txt"));
    EXPECT_EQ("b", readFile("b.txt"));
}

// When the run's own listing request fails, the run says so; then the
// check ends as always.
TEST_F(Check, RunWhoseListingFailsSaysSo)
{
    const std::string page = fixture("listing-first.html");
    struct Case { const char* what; fakehttp::Reply reply; };
    const Case cases[] = {
        {"500", fakehttp::Reply::status(500, "kaputt")},
        {"closed short of its length",
         fakehttp::Reply().raw(listingpage::okHead(page.size()) + page.substr(0, page.size() / 2)).close()},
        {"quiet halfway without a length",
         fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n\r\n" + page.substr(0, page.size() / 2)).stall()},
        {"301", fakehttp::Reply::status(301, page, {{"Location", "/anders/"}})},
    };
    startServer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_server.clear();
        m_server.on(kListing, fakehttp::Reply::ok(page));
        m_server.on(kListing, c.reply);
        m_server.on("/KVL/update/a.txt", fakehttp::Reply::ok("a"));
        EXPECT_EQ((Lines{kChecking, kLoading, kNoConnection, kClick}), runCheck());
        EXPECT_TRUE(m_enabled);
        EXPECT_EQ(2u, m_server.requestCount());
        EXPECT_FALSE(fileExists("a.txt"));
    }
}

// A compressed file served with its coding named (Apache's "AddEncoding
// x-gzip .gz") is saved as it came: those bytes are the file.
TEST_F(Check, CodedFilesAreSavedAsSent)
{
    std::string gz = "\x1f\x8b\x08\x08";
    for (int i = 0; i < 300; ++i)
        gz += char(i * 7 % 256);
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(listingpage::row("data.tar.gz") +
                                                                listingpage::row("karte.svgz"))));
    m_server.on("/KVL/update/data.tar.gz", fakehttp::Reply::status(200, gz, {{"Content-Encoding", "x-gzip"}}));
    m_server.on("/KVL/update/karte.svgz",
                fakehttp::Reply::status(200, gz, {{"Content-Encoding", "gzip"}, {"Content-Type", "image/svg+xml"}}));
    EXPECT_EQ((Lines{kChecking, kLoading, installed("data.tar.gz"), installed("karte.svgz"), kClick}), runCheck());
    EXPECT_EQ(gz, readFile("data.tar.gz"));
    EXPECT_EQ(gz, readFile("karte.svgz"));
}

TEST_F(Check, ProductFileIsFetchedAgainUnderNeuOnEveryRun)
{
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-korvel.html")));
    m_server.on("/KVL/update/KorvelMain.exe", fakehttp::Reply::ok("erste"));
    m_server.on("/KVL/update/KorvelMain.exe", fakehttp::Reply::ok("zweite"));
    existing("KorvelMain.exe", "laufend");

    const Lines expected = {kChecking, kLoading, installed("KorvelMain.exe"), kClick};
    EXPECT_EQ(expected, runCheck());
    EXPECT_EQ("erste", readFile("KorvelMain.exe_neu"));
    // The date test looks at the file under the listed name, never at the
    // "_neu" copy: as long as that stays older, each run fetches again.
    EXPECT_EQ(expected, runCheck());
    EXPECT_EQ("zweite", readFile("KorvelMain.exe_neu"));
    EXPECT_EQ("laufend", readFile("KorvelMain.exe"));
}

TEST_F(Check, FileWrittenByTheRunCountsAsCurrentNextTime)
{
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(fixture("listing-first.html")));
    m_server.on("/KVL/update/a.txt", fakehttp::Reply::ok("a"));
    EXPECT_EQ((Lines{kChecking, kLoading, installed("a.txt"), kClick}), runCheck());
    // Written now, listed in 2010: current.
    EXPECT_EQ((Lines{kChecking, kNoUpdates, kClick}), runCheck());
}

} // namespace
