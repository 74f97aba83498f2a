// The client's host name: looked up with a wait of its own, as long as the
// system's resolver takes with its retries; every address it gives is tried
// in turn; the address kept for the client's requests (pages, posts and
// files alike) until a connection to it fails. While a SharedAddress lives,
// every client of its host shares one address.

#include "support.h"

#include "lookup.h"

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
        serve();
    }

    void serve()
    {
        server.on("/p", Reply::ok("seite"));
        server.on("/f", Reply::ok("datei"));
    }

    void startNameServer(int answerAfterMs = 100) { ASSERT_TRUE(dns.start(answerAfterMs)) << dns.error(); }

    // The web server on `address` only.
    void serveOn(const std::string& address)
    {
        server.stop();
        server.clear();
        ASSERT_TRUE(server.start(80, address)) << server.error();
        serve();
    }

    fakedns::Server dns;
};

TEST_F(LookupTest, EachClientLooksItsHostUpOnce)
{
    startNameServer();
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
    startNameServer();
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
    WebClient unknown("nirgends.korvel.test", 2);
    EXPECT_FALSE(unknown.get("/p"));
    WebClient nul(wxString("localhost\0.x", 12), 2);
    EXPECT_FALSE(nul.get("/p"));
    EXPECT_EQ(server.requestCount(), 0u);
}

// One lost query: the resolver asks again after its own time-out (5 s),
// longer than the request's 2 s, and the name is found then.
TEST_F(LookupTest, TheLookupWaitsForTheResolversRetry)
{
    dns.dropFirst(1);
    startNameServer(0);
    WebClient client(wctest::kNamedHost, 2);
    Stopwatch sw;
    EXPECT_TRUE(client.get("/p"));
    EXPECT_EQ(client.m_page, "seite");
    EXPECT_GE(sw.seconds(), 4.5);
    EXPECT_LT(sw.seconds(), 7.0);
    EXPECT_EQ(dns.queryCount(), 2u);
}

// Two addresses, the first refusing or never answering the connection: the
// second serves, and from then on it is the one asked first.
TEST_F(LookupTest, EveryAddressIsTriedInTurn)
{
    dns.setAddresses({"127.0.0.1", "127.0.0.2"});
    startNameServer(0);
    const std::vector<std::string> order = fakedns::systemAddresses(wctest::kNamedHost);
    ASSERT_EQ(order.size(), 2u);
    serveOn(order[1]);

    const struct
    {
        const char* what;
        bool silent;        // the first address drops the connection attempt
        double firstAtLeast, firstBelow;
    } cases[] = {
        {"first refuses", false, 0, 1.0},
        {"first silent", true, 1.9, 3.0},     // the connect time-out, 2 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakehttp::SilentListener silent;
        if (c.silent) {
            ASSERT_TRUE(silent.start(80, order[0]));
        }
        server.clear();
        serve();
        const size_t queries = dns.queryCount();
        WebClient client(wctest::kNamedHost, 2);
        Stopwatch sw;
        ASSERT_TRUE(client.get("/p"));
        EXPECT_GE(sw.seconds(), c.firstAtLeast);
        EXPECT_LT(sw.seconds(), c.firstBelow);
        Stopwatch sw2;
        EXPECT_TRUE(client.download("/f", wctest::text(path("a"))));
        EXPECT_TRUE(client.get("/p"));
        EXPECT_LT(sw2.seconds(), 1.0);
        EXPECT_EQ(wctest::readFile(path("a")), "datei");
        EXPECT_EQ(server.requestCount(), 3u);
        EXPECT_EQ(dns.queryCount(), queries + 1);
    }
}

// 0.0.0.0/8 reaches this machine, 255.255.255.255 everyone: none of them is
// the host's address. A lookup that gives nothing else fails, and nothing is
// sent; other addresses beside them still serve.
TEST_F(LookupTest, NoAddressesAreAFailedLookup)
{
    const struct
    {
        const char* what;
        std::vector<std::string> addresses;
        std::vector<std::string> kept;
    } cases[] = {
        {"0.0.0.0", {"0.0.0.0"}, {}},
        {"0.1.2.3", {"0.1.2.3"}, {}},
        {"0.255.255.255", {"0.255.255.255"}, {}},
        {"255.255.255.255", {"255.255.255.255"}, {}},
        {"all", {"0.0.0.0", "0.1.2.3", "255.255.255.255"}, {}},
        {"beside the host's", {"0.0.0.0", "127.0.0.1", "0.9.9.9", "255.255.255.255"}, {"127.0.0.1"}},
        {"next to this network and broadcast", {"1.0.0.0", "255.255.255.254"}, {"1.0.0.0", "255.255.255.254"}},
    };
    startNameServer(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dns.setAddresses(c.addresses);
        EXPECT_EQ(webclient::lookUpAddresses(wctest::kNamedHost), c.kept);
        // Only loopback is up here: the addresses next to those are kept
        // but reach nothing.
        const bool served = c.kept == std::vector<std::string>{"127.0.0.1"};
        server.clear();
        serve();
        WebClient client(wctest::kNamedHost, 2);
        EXPECT_EQ(client.get("/p"), served);
        EXPECT_EQ(client.download("/f", wctest::text(path("a"))), served);
        EXPECT_EQ(server.requestCount(), served ? 2u : 0u);
    }
    for (const char* numeric : {"0.0.0.0", "255.255.255.255"}) {
        SCOPED_TRACE(numeric);
        server.clear();
        serve();
        WebClient client(numeric, 2);
        EXPECT_FALSE(client.get("/p"));
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

// While a SharedAddress lives, a name server that fails every query after
// its first answer harms no client of the host: they share what the first
// lookup found. Outside it each client looks the name up itself.
TEST_F(LookupTest, ClientsOfAHostShareOneAddressWhileAScopeLives)
{
    dns.failAfter(1, fakedns::Server::Failure::NoSuchName);
    startNameServer(0);
    {
        webclient::SharedAddress run(wctest::kNamedHost);
        WebClient check(wctest::kNamedHost, 2);
        ASSERT_TRUE(check.get("/p"));
        WebClient loader(wctest::kNamedHost, 2);
        EXPECT_TRUE(loader.get("/p"));
        EXPECT_TRUE(loader.download("/f", wctest::text(path("a"))));
        EXPECT_TRUE(loader.download("/f", wctest::text(path("b"))));
        WebClient other("localhost", 2);
        EXPECT_TRUE(other.get("/p"));
        EXPECT_EQ(dns.queryCount(), 1u);
    }
    WebClient after(wctest::kNamedHost, 2);
    EXPECT_FALSE(after.get("/p"));
    EXPECT_EQ(dns.queryCount(), 2u);
    EXPECT_EQ(server.requestCount(), 5u);
}

// While a SharedAddress lives, a connection that fails makes the next
// request look the name up again; once that lookup has failed, every
// further request fails at once, without asking the name server or the
// web server, until the scope ends.
TEST_F(LookupTest, AfterAFailedLookupAgainEveryRequestFailsAtOnce)
{
    dns.failAfter(1, fakedns::Server::Failure::NoSuchName);
    startNameServer(0);
    {
        webclient::SharedAddress run(wctest::kNamedHost);
        WebClient client(wctest::kNamedHost, 2);
        ASSERT_TRUE(client.get("/p"));
        server.stop();
        EXPECT_FALSE(client.download("/f", wctest::text(path("a"))));
        EXPECT_EQ(dns.queryCount(), 1u);
        EXPECT_FALSE(client.download("/f", wctest::text(path("a"))));     // looks up again: fails
        EXPECT_EQ(dns.queryCount(), 2u);
        ASSERT_TRUE(server.start());
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(client.download("/f", wctest::text(path("a"))));
        WebClient another(wctest::kNamedHost, 2);
        EXPECT_FALSE(another.get("/p"));
        EXPECT_EQ(dns.queryCount(), 2u);
        EXPECT_EQ(server.requestCount(), 1u);
    }
    dns.failAfter(3, fakedns::Server::Failure::NoSuchName);
    WebClient later(wctest::kNamedHost, 2);
    EXPECT_TRUE(later.get("/p"));
    EXPECT_EQ(dns.queryCount(), 3u);
}

} // namespace
