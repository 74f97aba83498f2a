// The test name server and the resolver configuration, through the system's
// own lookup: a name missing from the hosts file, "localhost" included,
// goes to the test's name server and nowhere else.

#include "fake_dns/fake_dns.h"
#include "fake_dns/resolver.h"
#include "stopwatch.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <stdlib.h>

#include <string>

namespace {

// The IPv4 address the system's lookup gives; empty when it fails.
std::string lookUp(const std::string& name)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0)
        return std::string();
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return text;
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

} // namespace
