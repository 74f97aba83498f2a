// The test name server and the resolver configuration, through the system's
// own lookup: a name missing from the hosts file, "localhost" included,
// goes to the test's name server and nowhere else.

#include "fake_dns/fake_dns.h"
#include "fake_dns/resolver.h"
#include "stopwatch.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fakedns::systemAddresses;

// The first IPv4 address the system's lookup gives; empty when it fails.
std::string lookUp(const std::string& name)
{
    const std::vector<std::string> all = systemAddresses(name);
    return all.empty() ? std::string() : all.front();
}

class OwnResolver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/fakedns-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
        ASSERT_TRUE(fakedns::useOwnResolver(m_dir, "localhost"));
    }

    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string m_dir;
};

TEST_F(OwnResolver, AnsweringServerGivesLoopbackAfterItsDelay)
{
    fakedns::Server dns;
    ASSERT_TRUE(dns.start(300)) << dns.error();
    Stopwatch sw;
    EXPECT_EQ("127.0.0.1", lookUp("localhost"));
    EXPECT_GE(sw.seconds(), 0.3);
    EXPECT_LT(sw.seconds(), 1.0);
    ASSERT_EQ(1u, dns.queryCount());
    EXPECT_EQ("localhost", dns.names()[0].substr(0, 9));
    EXPECT_EQ("127.0.0.1", lookUp("update.example"));
    EXPECT_EQ(2u, dns.queryCount());
}

TEST_F(OwnResolver, SilentServerTakesTheQueryAndTheLookupFails)
{
    fakedns::Server dns;
    ASSERT_TRUE(dns.start(fakedns::Server::kSilent)) << dns.error();
    Stopwatch sw;
    EXPECT_EQ("", lookUp("localhost"));
    EXPECT_GE(sw.seconds(), 4.5);       // the resolver's own time-out
    EXPECT_GE(dns.queryCount(), 1u);
}

// Several records in one answer, 0.0.0.0 among them, all reach the caller
// (in the order the system's lookup sorts them by).
TEST_F(OwnResolver, AnswersEveryAddress)
{
    fakedns::Server dns;
    dns.setAddresses({"127.0.0.2", "0.0.0.0", "127.0.0.1"});
    ASSERT_TRUE(dns.start(0)) << dns.error();
    std::vector<std::string> found = systemAddresses("localhost");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::vector<std::string>({"0.0.0.0", "127.0.0.1", "127.0.0.2"}), found);
    dns.setAddresses({"0.0.0.0"});
    EXPECT_EQ(std::vector<std::string>({"0.0.0.0"}), systemAddresses("localhost"));
}

// A lost first query: the resolver's own retry, one try later, gets the
// answer.
TEST_F(OwnResolver, DroppedFirstQueryIsAnsweredOnTheRetry)
{
    fakedns::Server dns;
    dns.dropFirst(1);
    ASSERT_TRUE(dns.start(0)) << dns.error();
    Stopwatch sw;
    EXPECT_EQ("127.0.0.1", lookUp("localhost"));
    EXPECT_GE(sw.seconds(), 4.5);       // the resolver's own time-out
    EXPECT_LT(sw.seconds(), 7.0);
    EXPECT_EQ(2u, dns.queryCount());
}

// After its first answer the server fails every query, as told.
TEST_F(OwnResolver, FailsEveryQueryAfterItsFirstAnswers)
{
    const struct
    {
        const char* what;
        fakedns::Server::Failure how;
        double atLeast, below;      // seconds the failed lookup takes
    } cases[] = {
        {"no such name", fakedns::Server::Failure::NoSuchName, 0, 1},
        {"server failure", fakedns::Server::Failure::ServerFailure, 0, 1},
        {"silence", fakedns::Server::Failure::Silence, 4.5, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakedns::Server dns;
        dns.failAfter(1, c.how);
        ASSERT_TRUE(dns.start(0)) << dns.error();
        EXPECT_EQ("127.0.0.1", lookUp("localhost"));
        Stopwatch sw;
        EXPECT_EQ("", lookUp("localhost"));
        EXPECT_GE(sw.seconds(), c.atLeast);
        EXPECT_LT(sw.seconds(), c.below);
    }
}

} // namespace
