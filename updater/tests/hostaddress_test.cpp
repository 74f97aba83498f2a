// The update server's name, as the check and the download run look it up,
// in process: one address serves the whole run (the check, the listing
// again, every file) and is looked up again only after a connection to it
// failed; every address of the host is tried; 0.0.0.0 is none.

#include "checksupport.h"
#include "stopwatch.h"

#include "fake_dns/fake_dns.h"
#include "fake_dns/resolver.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace checktest;

const char kNamedHost[] = "update.korvel.test";

// The window asks kNamedHost, which only the test's name server knows.
class NamedHost : public Check
{
protected:
    void SetUp() override
    {
        Check::SetUp();
        char tmpl[] = "/tmp/update-dns-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        ASSERT_TRUE(fakedns::useOwnResolver(tmpl, kNamedHost));
        std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());   // the mounts keep the files
        m_host = kNamedHost;
    }

    void TearDown() override
    {
        m_dns.stop();
        Check::TearDown();
    }

    void startNameServer() { ASSERT_TRUE(m_dns.start(0)) << m_dns.error(); }

    // A listing of `count` missing files, each served.
    std::vector<std::string> serveFiles(int count)
    {
        std::vector<std::string> names;
        std::string rows;
        for (int i = 0; i < count; ++i)
        {
            names.push_back("datei-" + std::to_string(i) + ".txt");
            rows += listingpage::row(names.back());
            m_server.on("/KVL/update/" + names.back(), fakehttp::Reply::ok("neu: " + names.back()));
        }
        m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(rows)));
        return names;
    }

    fakedns::Server m_dns;
};

// A name server that fails every query after its first answer: the run
// goes on with the address the check found.
TEST_F(NamedHost, TheRunUsesTheAddressTheCheckFound)
{
    m_dns.failAfter(1, fakedns::Server::Failure::NoSuchName);
    startNameServer();
    startServer();
    const std::vector<std::string> names = serveFiles(3);

    Lines expected = {kChecking, kLoading};
    for (const std::string& name : names)
        expected.push_back(installed(name));
    expected.push_back(kClick);
    EXPECT_EQ(expected, runCheck());
    for (const std::string& name : names)
        EXPECT_EQ("neu: " + name, readFile(name));
    EXPECT_EQ(1u, m_dns.queryCount());
    EXPECT_EQ(5u, m_server.requestCount());
}

// The server stops taking connections after the second file, and the name
// server has gone quiet: the name is looked up once more, and when that
// fails the remaining files fail at once, each with its line, instead of
// each waiting for the resolver to give up (10 s here).
TEST_F(NamedHost, ServerGoneMidRunLooksTheNameUpOnceThenEveryFileFailsAtOnce)
{
    m_dns.failAfter(1, fakedns::Server::Failure::Silence);
    startNameServer();
    startServer();
    const std::vector<std::string> names = serveFiles(20);
    // Two listings and two files, then the server takes no more.
    m_server.acceptAtMost(4);

    Stopwatch sw;
    const Lines lines = runCheck();
    const double seconds = sw.seconds();

    Lines expected = {kChecking, kLoading, installed(names[0]), installed(names[1])};
    for (size_t i = 2; i < names.size(); ++i)
        expected.push_back(cannotRead(names[i]));
    expected.push_back(kClick);
    EXPECT_EQ(expected, lines);
    // The first query and the resolver's own retry of the one lookup again.
    EXPECT_LE(m_dns.queryCount(), 3u);
    EXPECT_GE(seconds, 9.0);
    EXPECT_LT(seconds, 14.0);
    std::printf("server gone after 2 of 20 files, name server quiet: %.1f s, %zu queries\n", seconds,
                m_dns.queryCount());
}

// Two addresses, the first refusing or dropping the connection attempt:
// the second serves the check and the run; after the check's wait on the
// silent one, every later request goes straight to the one that served.
TEST_F(NamedHost, EveryAddressOfTheHostIsTried)
{
    m_dns.setAddresses({"127.0.0.1", "127.0.0.2"});
    startNameServer();
    const std::vector<std::string> order = fakedns::systemAddresses(kNamedHost);
    ASSERT_EQ(2u, order.size());
    ASSERT_TRUE(m_server.start(80, order[1])) << m_server.error();

    const struct
    {
        const char* what;
        bool silent;
        double atLeast, below;
    } cases[] = {
        {"first refuses", false, 0, 3.0},
        {"first silent", true, 4.5, 8.0},   // the check's 5 s connect time-out, once
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fakehttp::SilentListener silent;
        if (c.silent)
        {
            ASSERT_TRUE(silent.start(80, order[0]));
        }
        m_server.clear();
        const std::vector<std::string> names = serveFiles(3);
        for (const std::string& name : names)
            std::remove(name.c_str());

        Stopwatch sw;
        const Lines expected = {kChecking, kLoading, installed(names[0]), installed(names[1]),
                                installed(names[2]), kClick};
        EXPECT_EQ(expected, runCheck());
        const double seconds = sw.seconds();
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LT(seconds, c.below);
        EXPECT_EQ(5u, m_server.requestCount());
        std::printf("%s: check and run of 3 files in %.2f s\n", c.what, seconds);
    }
}

// 0.0.0.0 (what block lists answer) would reach this machine's own port 80,
// where a server stands ready here: no address, the check fails and nothing
// is asked for. 255.255.255.255 is none either.
TEST_F(NamedHost, NoAddressFailsTheCheck)
{
    const std::vector<std::vector<std::string>> answers = {
        {"0.0.0.0"},
        {"255.255.255.255"},
        {"0.0.0.0", "255.255.255.255"},
    };
    startNameServer();
    startServer();
    serveFiles(3);
    for (const std::vector<std::string>& addresses : answers)
    {
        SCOPED_TRACE(addresses.front());
        m_dns.setAddresses(addresses);
        EXPECT_EQ((Lines{kChecking, kNoConnection, kNoUpdates, kClick}), runCheck());
        EXPECT_EQ(0u, m_server.requestCount());
        EXPECT_FALSE(fileExists("datei-0.txt"));
    }
}

} // namespace
