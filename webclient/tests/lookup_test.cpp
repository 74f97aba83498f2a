// The client's host name is looked up once and its address kept for the
// client's requests, pages, posts and files alike, until a connection to it
// fails.

#include "support.h"

using fakehttp::Reply;

namespace {

// Files into a fresh folder, a page and a file to fetch, and a name server
// that answers after a moment.
class LookupTest : public wctest::DownloadTest
{
protected:
    void SetUp() override
    {
        wctest::DownloadTest::SetUp();
        wctest::useTestNameServer();
        ASSERT_TRUE(dns.start(100)) << dns.error();
        server.on("/p", Reply::ok("seite"));
        server.on("/f", Reply::ok("datei"));
    }

    fakedns::Server dns;
};

TEST_F(LookupTest, EachClientLooksItsHostUpOnce)
{
    WebClient client(wctest::kNamedHost, 2);
    ASSERT_TRUE(client.get("/p"));
    EXPECT_EQ(client.m_page, "seite");
    EXPECT_TRUE(client.download("/f", wctest::text(path("a"))));
    EXPECT_TRUE(client.download("/f", wctest::text(path("b"))));
    EXPECT_TRUE(client.post("/p", "x=1"));
    EXPECT_TRUE(client.get("/p"));
    EXPECT_EQ(wctest::readFile(path("b")), "datei");
    EXPECT_EQ(dns.queryCount(), 1u);
    // The request names the host, not its address.
    EXPECT_EQ(server.requests().back().header("Host"), wctest::kNamedHost);

    WebClient other(wctest::kNamedHost, 2);
    EXPECT_TRUE(other.get("/p"));
    EXPECT_EQ(dns.queryCount(), 2u);
}

// A failed connection drops the address: the next request asks again.
TEST_F(LookupTest, AFailedConnectionLooksTheNameUpAgain)
{
    WebClient client(wctest::kNamedHost, 2);
    ASSERT_TRUE(client.get("/p"));
    server.stop();
    EXPECT_FALSE(client.get("/p"));
    EXPECT_FALSE(client.download("/f", wctest::text(path("a"))));
    EXPECT_EQ(dns.queryCount(), 2u);
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(client.get("/p"));
    EXPECT_TRUE(client.get("/p"));
    EXPECT_EQ(dns.queryCount(), 3u);
}

// A name that no one knows, or that holds a NUL, is no address.
TEST_F(LookupTest, UnknownNamesFailEveryRequest)
{
    dns.stop();
    WebClient unknown("nirgends.korvel.test", 2);
    EXPECT_FALSE(unknown.get("/p"));
    WebClient nul(wxString("localhost\0.x", 12), 2);
    EXPECT_FALSE(nul.get("/p"));
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
