// The update check and the download run against faulty and hostile update
// servers, in process: a listing that never comes, stalls or never ends;
// downloads that break off; names that try to leave the working directory;
// listings of a hundred thousand rows and of 50 MB.

#include "checksupport.h"
#include "dirscan.h"
#include "sanitizer.h"
#include "stopwatch.h"

#include "downloadwait.h"
#include "pagelimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <climits>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace checktest;
namespace fs = std::filesystem;

const size_t kMiB = 1024 * 1024;
const Lines kFailed = {kChecking, kNoConnection, kNoUpdates, kClick};

using listingpage::okHead;
using dirscan::namesIn;
using dirscan::partFiles;

// Peak resident memory of this process since the last reset, in bytes.
size_t peakRss()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return size_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

size_t currentRss()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return size_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// ---------------------------------------------------------------------------
// the listing request
// ---------------------------------------------------------------------------

struct ListingCase
{
    const char* name;
    fakehttp::Reply reply;
    int64_t pageBound;      // 0: the real one
    double minSeconds;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListingFault : public Check, public ::testing::WithParamInterface<ListingCase>
{
protected:
    void TearDown() override
    {
        webclient::setMaxPageLength(0);
        Check::TearDown();
    }
};

// The check waits at most its 5-second time-out for each part of the
// answer; a body that never ends fails at the page bound (lowered here). The
// log then shows the failure lines, and no download run follows.
TEST_P(ListingFault, EndsWithTheFailureLines)
{
    const ListingCase& c = GetParam();
    startServer();
    m_server.on(kListing, c.reply);
    webclient::setMaxPageLength(c.pageBound);
    existing("daten.txt", "bleibt");

    Stopwatch sw;
    EXPECT_EQ(kFailed, runCheck());
    const double seconds = sw.seconds();
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LT(seconds, c.minSeconds + 8.0);
    EXPECT_TRUE(m_enabled);
    EXPECT_TRUE(m_focused);
    EXPECT_EQ(1u, m_server.requestCount());
    EXPECT_EQ("bleibt", readFile("daten.txt"));
}

std::string endlessChunk()
{
    return listingpage::row("endlos.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Server, ListingFault,
    ::testing::Values(
        ListingCase{"AcceptsAndNeverAnswers", fakehttp::Reply().stall(), 0, 4.5},
        ListingCase{"StatusLineThenQuiet", fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n").stall(), 0, 4.5},
        ListingCase{"HeadThenQuiet", fakehttp::Reply().raw(okHead(5000)).stall(), 0, 4.5},
        ListingCase{"EndlessBody",
                    fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n\r\n" + listingpage::page("")).endless(endlessChunk()),
                    4 * kMiB, 0},
        ListingCase{"EndlessBodyPastItsLength",
                    fakehttp::Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n").endless(endlessChunk()),
                    4 * kMiB, 0}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

// A listing that goes quiet before its rows, past the time-out, may have
// lost them on the way (a lost route looks just like that): with a length or
// without one, the check fails after its time-out and no run follows.
TEST_F(Check, ListingQuietBeforeItsRowsFailsWithOrWithoutALength)
{
    const std::string rows = listingpage::row("neu.txt") + listingpage::row("zwei.txt") + listingpage::row("drei.txt");
    const std::string page = listingpage::page(rows);
    const std::string upToRows = page.substr(0, page.find(rows));
    startServer();
    for (const std::string& head : {okHead(page.size()), std::string("HTTP/1.1 200 OK\r\n\r\n")})
    {
        SCOPED_TRACE(head);
        m_server.clear();
        m_server.on(kListing, fakehttp::Reply().raw(head + upToRows).stall());

        Stopwatch sw;
        EXPECT_EQ(kFailed, runCheck());
        EXPECT_GE(sw.seconds(), 4.5);
        EXPECT_LT(sw.seconds(), 9.0);
        EXPECT_EQ(std::vector<std::string>{kListing}, targets());
    }
}

// ---------------------------------------------------------------------------
// downloads
// ---------------------------------------------------------------------------

class DownloadFault : public Check
{
protected:
    void SetUp() override
    {
        Check::SetUp();
        webclient::setDownloadWaitSeconds(2);   // instead of the toolkit's minute
    }

    void TearDown() override
    {
        webclient::setDownloadWaitSeconds(0);
        Check::TearDown();
    }
};

// Each broken download logs its failure line and leaves no partial file
// under its name (the next check would take it for current) and an existing
// file exactly as it was; the run goes on with the next row.
TEST_F(DownloadFault, BrokenDownloadsLeaveNothingAndTheRunGoesOn)
{
    const std::string block(kMiB, '\xb5');
    struct Row
    {
        std::string name;
        fakehttp::Reply reply;
        bool present;       // an old file of that name is in the working directory
    };
    const Row rows[] = {
        {"kurz.txt", fakehttp::Reply().raw(okHead(1000) + std::string(600, 'k')).close(), false},
        {"kurz-alt.txt", fakehttp::Reply().raw(okHead(1000) + std::string(600, 'k')).close(), true},
        {"erster-block.dll", fakehttp::Reply().raw(okHead(3 * kMiB) + block + "rest").close(), true},
        {"still.dll", fakehttp::Reply().raw(okHead(3 * kMiB) + block).stall(), true},
        {"still-ohne-laenge.dll", fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n\r\n" + block).stall(), false},
        {"nur-status.txt", fakehttp::Reply().raw("HTTP/1.1 200 OK\r\n").stall(), true},
        {"KorvelMain.exe", fakehttp::Reply().raw(okHead(2 * kMiB) + block).close(), true},
        // Chunk framing or an endless head are no file either.
        {"gestueckelt.txt",
         fakehttp::Reply().raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\ndata\r\n0\r\n\r\n"), true},
        {"endloser-kopf.txt",
         fakehttp::Reply().raw("HTTP/1.1 200 OK\r\nX-Pad: ").endless(std::string(4096, 'p'), 512 * kMiB), false},
        {"lang.txt", fakehttp::Reply().raw(okHead(5) + "genau und mehr"), true},
        {"gut.txt", fakehttp::Reply::ok("gut"), false},
    };
    startServer();
    std::string listing;
    for (const Row& r : rows)
    {
        listing += listingpage::row(r.name);
        m_server.on("/KVL/update/" + r.name, r.reply);
        if (r.present)
            existing(r.name, "alt: " + r.name);
    }
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(listing)));
    existing("KorvelMain.exe_neu", "voriger Versuch");

    const Lines expected = {
        kChecking, kLoading,
        cannotRead("kurz.txt"), cannotRead("kurz-alt.txt"), cannotRead("erster-block.dll"),
        cannotRead("still.dll"), cannotRead("still-ohne-laenge.dll"), cannotRead("nur-status.txt"),
        cannotRead("KorvelMain.exe"), cannotRead("gestueckelt.txt"), cannotRead("endloser-kopf.txt"),
        installed("lang.txt"),          // the announced five bytes, no more
        installed("gut.txt"),
        kClick,
    };
    EXPECT_EQ(expected, runCheck());

    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        if (r.name == "lang.txt" || r.name == "gut.txt")
            continue;
        if (r.present)
        {
            EXPECT_EQ("alt: " + r.name, readFile(r.name));
            EXPECT_EQ(m_old, modified(r.name));
        }
        else
        {
            EXPECT_FALSE(fileExists(r.name));
        }
    }
    EXPECT_EQ("voriger Versuch", readFile("KorvelMain.exe_neu"));
    EXPECT_EQ(m_old, modified("KorvelMain.exe_neu"));
    EXPECT_EQ("genau", readFile("lang.txt"));
    EXPECT_EQ("gut", readFile("gut.txt"));
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir.path()));
}

// Names arrive under their listed bytes, whatever they hold and however
// long the folder lets them be: the server is asked for the listed bytes
// (above 127 as their own escapes), and the file takes them as its name.
TEST_F(Check, NamesOfAnyBytesAndLengthArrive)
{
    const std::string latin1 = "gr\xf6\xdf" "e.txt";
    const std::string longest(255, 'n');
    const std::string korvel = "Korvel" + std::string(249, 'k');    // 255 bytes, "_neu" has no room
    startServer();
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(
        listingpage::row(latin1) + listingpage::row("a#b.txt") + listingpage::row("q?x.txt") +
        listingpage::row(longest) + listingpage::row(korvel))));
    m_server.on("/KVL/update/gr%F6%DF" "e.txt", fakehttp::Reply::ok("latin1"));
    // "#" is no fragment: the file is not "a".
    m_server.on("/KVL/update/a%23b.txt", fakehttp::Reply::ok("raute"));
    m_server.on("/KVL/update/a", fakehttp::Reply::ok("nur a"));
    // Nor is "?" a query, which a server would answer with the file "q".
    m_server.on("/KVL/update/q%3Fx.txt", fakehttp::Reply::ok("frage"));
    m_server.on("/KVL/update/q?x.txt", fakehttp::Reply::ok("nur q"));
    m_server.on("/KVL/update/" + longest, fakehttp::Reply::ok("lang"));
    m_server.on("/KVL/update/" + korvel, fakehttp::Reply::ok("korvel"));
    existing(korvel, "alt");

    const Lines expected = {kChecking, kLoading, installed(latin1), installed("a#b.txt"), installed("q?x.txt"),
                            installed(longest), cannotRead(korvel), kClick};
    EXPECT_EQ(expected, runCheck());
    EXPECT_EQ("latin1", readFile(latin1));
    EXPECT_EQ("raute", readFile("a#b.txt"));
    EXPECT_EQ("frage", readFile("q?x.txt"));
    EXPECT_EQ("lang", readFile(longest));
    EXPECT_EQ("alt", readFile(korvel));
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir.path()));
}

// Names no file can have here (a NUL, a name or a path longer than the
// system allows) are never asked for and fail. Every line stays short and
// readable: such a name, and a long date cell, show their start and a mark.
TEST_F(Check, NamesNoFileCanHaveAreNotFetchedAndShownShort)
{
    const std::string huge(kMiB, 'n');
    const std::string tooLong(NAME_MAX + 1, 'l');
    std::string deep;
    while (deep.size() < PATH_MAX)
        deep += std::string(200, 'p') + "/";
    deep += "x.txt";
    const std::string nul("nul\0.txt", 8);
    const std::string longDate = std::string(kNewDate) + std::string(kMiB, 'd');

    startServer();
    std::string rows;
    for (const std::string& name : {huge, tooLong, deep, nul})
    {
        rows += listingpage::row(name);
        m_server.on("/KVL/update/" + name, fakehttp::Reply::ok("nie"));
    }
    rows += listingpage::row("datum.txt", longDate);
    m_server.on("/KVL/update/nul", fakehttp::Reply::ok("nie"));
    m_server.on("/KVL/update/datum.txt", fakehttp::Reply::ok("datum"));
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(rows)));

    const Lines expected = {
        kChecking,
        kLoading,
        cannotRead(huge.substr(0, 300) + "[...]"),
        cannotRead(tooLong),
        cannotRead(deep.substr(0, 300) + "[...]"),
        cannotRead("nul\\x00.txt"),
        installed("datum.txt", longDate.substr(0, 300) + "[...]"),
        kClick,
    };
    EXPECT_EQ(expected, runCheck());
    EXPECT_EQ((std::vector<std::string>{kListing, kListing, "/KVL/update/datum.txt"}), targets());
    EXPECT_EQ("datum", readFile("datum.txt"));
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir.path()));
}

// Closed while the check connects, or while a file comes: the run ends at
// once and tells nothing more.
TEST_F(Check, AClosedRunAddsNoLine)
{
    {
        SCOPED_TRACE("connecting");
        fakehttp::SilentListener silent;
        ASSERT_TRUE(silent.start());
        Stopwatch sw;
        EXPECT_EQ((Lines{kChecking}), runCheckClosedAfter(500));
        EXPECT_LT(sw.seconds(), 2.0);
    }
    {
        SCOPED_TRACE("downloading");
        startServer();
        m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(listingpage::row("gross.bin"))));
        m_server.on("/KVL/update/gross.bin", fakehttp::Reply().raw(okHead(1000) + "g").stall());
        Stopwatch sw;
        EXPECT_EQ((Lines{kChecking, kLoading}), runCheckClosedAfter(1000));
        EXPECT_LT(sw.seconds(), 2.5);
        EXPECT_EQ(3u, m_server.requestCount());
        EXPECT_FALSE(fileExists("gross.bin"));
        EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir.path()));
    }
}

// A server that never answers the connection (a dropped SYN): the check
// gives up after its time-out, as for any other silent server.
TEST_F(Check, SilentConnectEndsWithTheFailureLinesWithinTheTimeOut)
{
    fakehttp::SilentListener silent;
    ASSERT_TRUE(silent.start());
    Stopwatch sw;
    EXPECT_EQ(kFailed, runCheck());
    EXPECT_GE(sw.seconds(), 4.5);
    EXPECT_LT(sw.seconds(), 7.0);
    EXPECT_TRUE(m_enabled);
}

// ---------------------------------------------------------------------------
// names that try to leave the working directory
// ---------------------------------------------------------------------------

// The working directory is a folder of its own inside the test's folder, so
// that whatever lands beside it is seen. Every name below is served, so a
// name let through would be written. None may be; none is even requested.
TEST_F(Check, NamesLeavingTheWorkingDirectoryAreNeverFetched)
{
    const fs::path outer = m_dir.path();
    ASSERT_EQ(0, ::mkdir("work", 0755));
    ASSERT_EQ(0, ::chdir("work"));
    ASSERT_EQ(0, ::mkdir("a", 0755));
    ASSERT_EQ(0, ::mkdir("sub", 0755));
    // Beside the working directory, an old product file: its "_neu" copy
    // must not land beside it either.
    writeFile("../KorvelMain.exe", "draussen");
    setModified("../KorvelMain.exe", m_old);

    const std::string tag = "korvel-fault-" + std::to_string(::getpid());
    const std::string nul("\0", 1);
    const std::vector<std::string> refused = {
        "../" + tag,
        "../../" + tag,
        "/etc/" + tag,
        "/tmp/" + tag,
        outer.string() + "/" + tag,
        "..\\" + tag,
        "..\\..\\" + tag,
        "C:" + tag,
        "C:\\" + tag,
        "c:/" + tag,
        "a/../../" + tag,
        "a/..\\..\\" + tag,
        "sub/a/../../../" + tag,
        "./../" + tag,
        "a/./../../" + tag,
        "..",
        "../",
        "/",
        "../KorvelMain.exe",
        tag + nul + "/../../" + tag,
        "\\" + tag,
    };
    // The system would cut these at the NUL (".." for the first): they name
    // no file, are never asked for, and fail.
    const std::vector<std::string> withNul = {".." + nul + "/" + tag, "nul" + nul + ".txt"};
    // Harmless: it stays inside.
    const std::string controls = "ctl\x01\x1b[0m\x7f\t.txt";

    startServer();
    std::string rows;
    for (const std::string& name : refused)
    {
        rows += listingpage::row(name);
        m_server.on("/KVL/update/" + name, fakehttp::Reply::ok("ausgebrochen"));
        m_server.on("/KVL/" + tag, fakehttp::Reply::ok("ausgebrochen"));
        m_server.on("/" + tag, fakehttp::Reply::ok("ausgebrochen"));
    }
    for (const std::string& name : withNul)
        rows += listingpage::row(name);
    rows += listingpage::row(controls) + listingpage::row("drinnen.txt");
    // Where the names with a NUL would end up, cut there and the dots
    // resolved.
    m_server.on("/KVL", fakehttp::Reply::ok("abgeschnitten"));
    m_server.on("/KVL/update/nul", fakehttp::Reply::ok("abgeschnitten"));
    m_server.on("/KVL/update/ctl%01%1b%5b0m%7f%09.txt", fakehttp::Reply::ok("steuerzeichen"));
    m_server.on("/KVL/update/drinnen.txt", fakehttp::Reply::ok("drinnen"));
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(rows)));

    const Lines lines = runCheck();

    // Each line is whole and readable: a NUL or another control byte shows
    // as its code.
    const auto shown = [](std::string line) {
        for (size_t at; (at = line.find('\0')) != std::string::npos;)
            line.replace(at, 1, "\\x00");
        return line;
    };
    Lines expected = {kChecking, kLoading};
    for (const std::string& name : refused)
        expected.push_back(shown(cannotRead(name)));
    for (const std::string& name : withNul)
        expected.push_back(shown(cannotRead(name)));
    expected.push_back(installed("ctl\\x01\\x1b[0m\\x7f\\x09.txt"));
    expected.push_back(installed("drinnen.txt"));
    expected.push_back(kClick);
    EXPECT_EQ(expected, lines);

    // None of the names leading out was asked for.
    const std::vector<std::string> requested = targets();
    ASSERT_GE(requested.size(), 2u);
    EXPECT_EQ(kListing, requested[0]);
    EXPECT_EQ(kListing, requested[1]);
    EXPECT_EQ((std::vector<std::string>{"/KVL/update/ctl%01%1b%5b0m%7f%09.txt", "/KVL/update/drinnen.txt"}),
              std::vector<std::string>(requested.begin() + 2, requested.end()));

    // Nothing outside: beside the working directory only what was there.
    EXPECT_EQ((std::vector<std::string>{"KorvelMain.exe", "work"}), namesIn(outer));
    EXPECT_EQ("draussen", readFile("../KorvelMain.exe"));
    for (const std::string& dir : {std::string("/"), std::string("/etc"), std::string("/tmp"),
                                   fs::temp_directory_path().string()})
    {
        SCOPED_TRACE(dir);
        EXPECT_FALSE(fs::exists(fs::path(dir) / tag));
        std::error_code ec;
        fs::remove(fs::path(dir) / tag, ec);    // in case it did get out
    }
    // Inside: the harmless names, the prepared folders, no temporary file.
    EXPECT_EQ((std::vector<std::string>{"a", controls, "drinnen.txt", "sub"}), namesIn("."));
    EXPECT_EQ("steuerzeichen", readFile(controls));
    EXPECT_TRUE(namesIn("a").empty());
    EXPECT_TRUE(namesIn("sub").empty());
    EXPECT_EQ(std::vector<std::string>(), partFiles(outer));
}

// ---------------------------------------------------------------------------
// large listings
// ---------------------------------------------------------------------------

// Big listings: the check completes, and the memory it takes stays in
// proportion to the page. A page is held as one character (4 bytes) per
// byte, and while the run reads its own copy the check's copy still lives:
// about 8 bytes per listing byte, whatever the number of rows.
class LargeListing : public Check
{
protected:
    // Rows that all name present, current files, then one missing file,
    // which starts the run over the same listing.
    void runLarge(const std::string& what, const std::string& rows)
    {
        const std::string current[] = {"a.txt", "b.dll", "c.exe", "KorvelMain.exe"};
        for (const std::string& name : current)
            existing(name, "aktuell");
        const std::string page = listingpage::page(rows + listingpage::row("neu.txt"));
        writeFile("../" + what + ".html", page);

        startServer();
        m_server.on(kListing, fakehttp::Reply::okFile(fs::absolute("../" + what + ".html").string()));
        m_server.on("/KVL/update/neu.txt", fakehttp::Reply::ok("neu"));

        const size_t before = currentRss();
        resetPeakRss();
        Stopwatch sw;
        const Lines lines = runCheck();
        const double seconds = sw.seconds();
        const size_t peak = peakRss();
        std::remove(("../" + what + ".html").c_str());

        EXPECT_EQ((Lines{kChecking, kLoading, installed("neu.txt"), kClick}), lines);
        EXPECT_EQ("neu", readFile("neu.txt"));
        EXPECT_EQ(3u, m_server.requestCount());

        const double perByte = double(peak - std::min(peak, before)) / double(page.size());
        std::printf("%s: %zu bytes, check %.2f s, peak RSS %.1f MiB above %.1f MiB, %.2f bytes per listing byte\n",
                    what.c_str(), page.size(), seconds, double(peak - std::min(peak, before)) / kMiB,
                    double(before) / kMiB, perByte);
        RecordProperty("seconds", std::to_string(seconds));
        RecordProperty("peak_bytes_per_listing_byte", std::to_string(perByte));
        if (!underAddressSanitizer())
        {
            EXPECT_LT(perByte, 7.0);
        }
    }
};

TEST_F(LargeListing, HundredThousandRows)
{
    const char* names[] = {"a.txt", "b.dll", "c.exe", "KorvelMain.exe"};
    std::string rows;
    for (int i = 0; i < 100000; ++i)
        rows += listingpage::row(names[i % 4], "30-Jun-2010 16:31  ");
    runLarge("rows", rows);
}

TEST_F(LargeListing, FiftyMegabytes)
{
    // Long rows (a long description cell), and among them one line of 4 MB.
    const std::string description(2500, 'd');
    std::string rows = "<tr><td>" + std::string(4000000, 'h') + "</td></tr>\n";
    const char* names[] = {"a.txt", "b.dll", "c.exe", "KorvelMain.exe"};
    for (int i = 0; rows.size() < 50000000; ++i)
        rows += listingpage::row(names[i % 4], "30-Jun-2010 16:31  ", description);
    runLarge("50mb", rows);
}

} // namespace
