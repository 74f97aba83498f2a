/*
 * Checks WebClient::get, and post where it shares the same waits, against a scripted fake HTTP
 * server: the exact request bytes, which answers count as a page, and what state each call leaves
 * behind. server.on maps a path to a Reply script, and onlyRequest or requests read back what the
 * client sent. The answers table plants stale state before each get to show which fields get
 * clears, which it keeps, and which it sets only on success or on a 301. Stopwatch cases pin each
 * failing wait near the client's 2-second time-out.
 */
#include "support.h"

#include <functional>

using fakehttp::Reply;
using wctest::bytes;
using wctest::text;

namespace {

class GetTest : public wctest::ServerTest
{
protected:
    // The second constructor argument is the time-out in seconds; the timing tests expect failures
    // at about 2 s.
    WebClient client{"localhost", 2};
};

// Before any fetch the client reports atEnd with an empty page, and the host passed in is kept
// verbatim in m_host.
TEST(FreshClient, IsAtEndWithAnEmptyPage)
{
    WebClient client("localhost", 5);
    EXPECT_TRUE(client.atEnd());
    EXPECT_TRUE(client.m_page.empty());
    EXPECT_EQ(client.m_pageLen, 0);
    EXPECT_EQ(client.m_pos, 0);
    EXPECT_EQ(client.m_linePos, 0);
    EXPECT_TRUE(client.m_referer.empty());
    EXPECT_TRUE(client.m_cookie.empty());
    EXPECT_TRUE(client.m_location.empty());
    EXPECT_EQ(client.m_host, "localhost");
}

// No Referer or Cookie is sent on the first request because neither has been set yet; the request
// line is HTTP/1.0 even when replies are HTTP/1.1.
TEST_F(GetTest, FirstRequestCarriesExactlyHostAndTheBrowserAgent)
{
    server.on("/p", Reply::ok("abc"));
    ASSERT_TRUE(client.get("/p"));
    EXPECT_EQ(onlyRequest().raw, std::string("GET /p HTTP/1.0\r\n"
                                             "Host: localhost\r\n"
                                             "User-Agent: ") + wctest::kBrowserAgent + "\r\n\r\n");
}

// One row per kind of answer: what get returns and what it leaves behind.
struct AnswerCase
{
    const char* name;
    Reply reply;
    // get's return value: true for a kept page and also for any 301, even one with no page.
    bool result;
    std::string page;
    const char* location;   // m_location afterwards; it was "old" before
};

// Read the table this way: a complete, non-empty 200 body is a page; an empty 200 body fails; a
// 301 succeeds without a page and sets m_location, to empty when there is no Location header;
// other statuses, malformed status lines and cut bodies fail and leave m_location at "old". A
// Content-Length of 2147483648, one past the largest int32, fails.
TEST_F(GetTest, AnswersTable)
{
    // Error statuses carry a 100-byte body to show that such a body never becomes the page.
    const std::string body(100, 'x');
    const AnswerCase cases[] = {
        {"200 three bytes", Reply::ok("a\nb"), true, "a\nb", "old"},
        {"200 empty body", Reply::ok(""), false, "", "old"},
        {"200 without length, ends at close", Reply::status(200, "abcdef", {}, false), true, "abcdef", "old"},
        // A body known to be cut is no page: short of its length, or reset.
        {"200 closed short of its length",
         Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1234").close(), false, "", "old"},
        {"200 closed one byte short of its length",
         Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n1234").close(), false, "", "old"},
        {"200 reset short of its length",
         Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1234").reset(), false, "", "old"},
        {"200 without length, reset mid-body", Reply().raw("HTTP/1.1 200 OK\r\n\r\n1234").reset(), false, "",
         "old"},
        {"200 reset after its whole length",
         Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n1234").reset(), true, "1234", "old"},
        {"200 stops at the announced length",
         Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef"), true, "abc", "old"},
        {"200 LF-only head", Reply().raw("HTTP/1.0 200 OK\nContent-Length: 2\n\nok"), true, "ok", "old"},
        {"301 with Location", Reply::status(301, "moved", {{"Location", "http://x/neu"}}), true, "", "http://x/neu"},
        {"301 Location with a Latin-1 byte", Reply::status(301, "", {{"Location", "/gr\xf6\xdf"}}), true, "",
         "/gr\xf6\xdf"},
        {"301 without Location", Reply::status(301, "moved"), true, "", ""},
        {"302", Reply::status(302, "found", {{"Location", "/z"}}), false, "", "old"},
        {"303", Reply::status(303, "", {{"Location", "/z"}}), false, "", "old"},
        {"307", Reply::status(307, "", {{"Location", "/z"}}), false, "", "old"},
        {"404", Reply::status(404, body), false, "", "old"},
        {"500", Reply::status(500, body), false, "", "old"},
        {"closed before the status line", Reply().close(), false, "", "old"},
        {"closed inside the head", Reply().raw("HTTP/1.1 200 OK\r\nContent-Le").close(), false, "", "old"},
        // An answer that closes after its status line is an answer all the
        // same, with the headers that came.
        {"301 closed after its Location line", Reply().raw("HTTP/1.1 301 Moved\r\nLocation: /neu\r\n").close(),
         true, "", "/neu"},
        {"301 closed after its status line", Reply().raw("HTTP/1.1 301 Moved\r\n").close(), true, "", ""},
        {"404 closed after its status line", Reply().raw("HTTP/1.1 404 Not Found\r\n").close(), false, "",
         "old"},
        {"status of four digits", Reply().raw("HTTP/1.1 2000 OK\r\n\r\nbody"), false, "", "old"},
        {"status of two digits", Reply().raw("HTTP/1.1 20 OK\r\n\r\nbody"), false, "", "old"},
        {"not HTTP", Reply().raw("hello\r\n\r\nbody"), false, "", "old"},
        {"body too long to count", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\nabc"),
         false, "", "old"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/doc", c.reply);
        // Each row builds its own client, so nothing from an earlier row can leak in; it hides the
        // fixture's client.
        WebClient client("localhost", 2);
        // Stale values planted before get: get must zero m_pos and empty m_tokens, leave m_line
        // and m_linePos untouched, and change location and referer only when the answer calls for
        // it.
        client.m_location = "old";
        client.m_referer = "/before";
        client.m_tokens.Add("stale");
        client.m_pos = 5;
        client.m_line = "line";
        client.m_linePos = 2;

        EXPECT_EQ(client.get("/doc"), c.result);
        EXPECT_EQ(bytes(client.m_page), c.page);
        // The page length is an int32_t and equals the byte count, because each received byte
        // becomes one character.
        EXPECT_EQ(client.m_pageLen, int32_t(c.page.size()));
        EXPECT_EQ(client.m_pos, 0);
        EXPECT_EQ(client.atEnd(), c.page.empty());
        EXPECT_TRUE(client.m_tokens.empty());
        EXPECT_EQ(bytes(client.m_location), c.location);
        // The referer moves to the requested path only when a page was kept; for example, a 301
        // leaves "/before".
        EXPECT_EQ(client.m_referer, c.page.empty() ? "/before" : "/doc");
        EXPECT_EQ(client.m_line, "line");
        EXPECT_EQ(client.m_linePos, 2);
        // Only one request is made per row, so a 301 is never followed.
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST_F(GetTest, BodyIsHeldByteForByte)
{
    const std::string body = wctest::allBytes();
    server.on("/bin", Reply::ok(body));
    ASSERT_TRUE(client.get("/bin"));
    ASSERT_EQ(client.m_pageLen, int32_t(body.size()));
    ASSERT_EQ(client.m_page.length(), body.size());
    // Each byte must come back as one character whose code is the byte value (0xE4 gives 228), so
    // bytes above 127 are not decoded as multibyte text; the first mismatch stops the test and
    // reports its index.
    for (size_t i = 0; i < body.size(); ++i)
        ASSERT_EQ(client.m_page[i].GetValue(), wxUint32(static_cast<unsigned char>(body[i]))) << "at " << i;
}

TEST_F(GetTest, CallerHeadersGoOutAsLatin1Bytes)
{
    // A version text with a byte above 127 (wxHTTP alone would drop the line).
    server.on("/v", Reply::ok("x"));
    // The \xe4 must reach the server as the single byte 0xE4, as the expected request shows.
    client.m_httpGet.SetHeader("User-Agent", text("1.2\xe4 beta"));
    client.m_httpGet.SetHeader("Accept", "*/*");
    ASSERT_TRUE(client.get("/v"));
    EXPECT_EQ(onlyRequest().raw, "GET /v HTTP/1.0\r\n"
                                 "Host: localhost\r\n"
                                 "Accept: */*\r\n"
                                 "User-Agent: 1.2\xe4 beta\r\n\r\n");
}

TEST_F(GetTest, EmptyCallerAgentIsSentEmpty)
{
    server.on("/v", Reply::ok("x"));
    // An empty caller agent is still sent, as an empty header, and is not replaced by the browser
    // agent.
    client.m_httpGet.SetHeader("User-Agent", wxEmptyString);
    ASSERT_TRUE(client.get("/v"));
    const fakehttp::Request r = onlyRequest();
    EXPECT_TRUE(r.has("User-Agent"));
    EXPECT_EQ(r.header("User-Agent"), "");
}

TEST_F(GetTest, CallerAgentStaysOnTheGetConnectionOnly)
{
    server.on("/v", Reply::ok("x"));
    server.on("/f", Reply::ok("y"));
    // Headers set on m_httpGet apply to get only; post sends the browser agent, as the second
    // request shows.
    client.m_httpGet.SetHeader("User-Agent", "7.1");
    ASSERT_TRUE(client.get("/v"));
    ASSERT_TRUE(client.post("/f", "a=1"));
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].header("User-Agent"), "7.1");
    EXPECT_EQ(reqs[1].header("User-Agent"), wctest::kBrowserAgent);
}

// The caller's Cookie and Referer pass through while the client has none of its own, and Host is
// always the client's host. Once m_cookie is set and the first get has set the referer, both
// replace the caller's values, and "mine" appears nowhere in the request.
TEST_F(GetTest, CookieAndRefererReplaceTheCallersOnlyWhenSet)
{
    server.on("/a", Reply::ok("1"));
    client.m_httpGet.SetHeader("Cookie", "mine=1");
    client.m_httpGet.SetHeader("Referer", "/mine");
    client.m_httpGet.SetHeader("Host", "elsewhere");
    ASSERT_TRUE(client.get("/a"));
    fakehttp::Request r = server.requests().back();
    EXPECT_EQ(r.header("Cookie"), "mine=1");
    EXPECT_EQ(r.header("Referer"), "/mine");
    EXPECT_EQ(r.header("Host"), "localhost");

    client.m_cookie = text("sid=\xfc; Path=/");
    ASSERT_TRUE(client.get("/a"));
    r = server.requests().back();
    EXPECT_EQ(r.header("Cookie"), "sid=\xfc; Path=/");
    EXPECT_EQ(r.header("Referer"), "/a");
    EXPECT_EQ(r.raw.find("mine"), std::string::npos);
}

TEST_F(GetTest, SecondGetSendsTheFirstPathAsRefererAndAFailureKeepsIt)
{
    server.on("/one", Reply::ok("first page"));
    server.on("/two", Reply::ok("second"));
    ASSERT_TRUE(client.get("/one"));
    EXPECT_FALSE(server.requests()[0].has("Referer"));
    EXPECT_FALSE(server.requests()[0].has("Cookie"));

    ASSERT_TRUE(client.get("/two"));
    EXPECT_EQ(server.requests()[1].header("Referer"), "/one");
    EXPECT_EQ(client.m_page, "second");
    EXPECT_EQ(client.m_referer, "/two");

    // A failed get empties the page but still sends, and keeps, the referer of the last kept page.
    client.collectTokens();
    EXPECT_FALSE(client.get("/missing"));
    EXPECT_EQ(server.requests()[2].header("Referer"), "/two");
    EXPECT_TRUE(client.m_page.empty());
    EXPECT_TRUE(client.atEnd());
    EXPECT_EQ(client.m_referer, "/two");
}

// The trailing blank is neither trimmed nor escaped, either in the request target or in the
// referer.
TEST_F(GetTest, PathIsSentUnchangedTrailingBlankIncluded)
{
    server.on("/KVL/update/ ", Reply::ok("listing"));
    ASSERT_TRUE(client.get("/KVL/update/ "));
    EXPECT_EQ(onlyRequest().target, "/KVL/update/ ");
    EXPECT_EQ(client.m_referer, "/KVL/update/ ");
}

TEST_F(GetTest, LeftoversOfAnAnswerNeverReachTheNextRequest)
{
    // A 404 and a 301 with bodies that are not read, then a page.
    server.on("/gone", Reply::status(404, std::string(3000, 'n')));
    // This 301 body looks like a whole answer. If the unread leftovers of /gone or /moved were
    // taken as the next answer, /page would yield "fake" instead of "real".
    server.on("/moved", Reply::status(301, "HTTP/1.0 200 OK\r\n\r\nfake", {{"Location", "/x"}}));
    server.on("/page", Reply::ok("real"));
    EXPECT_FALSE(client.get("/gone"));
    EXPECT_TRUE(client.get("/moved"));
    ASSERT_TRUE(client.get("/page"));
    EXPECT_EQ(client.m_page, "real");
}

// Each wait is bounded by the client's time-out (2 s here).
TEST_F(GetTest, NoAnswerWithinTheTimeOutFails)
{
    // The server waits 6 s before answering; get must give up at about 2 s, well before then.
    server.on("/slow", Reply().sleepMs(6000).raw("HTTP/1.0 200 OK\r\n\r\nlate"));
    Stopwatch sw;
    EXPECT_FALSE(client.get("/slow"));
    EXPECT_GE(sw.seconds(), 1.5);
    EXPECT_LT(sw.seconds(), 4.5);
    EXPECT_TRUE(client.m_page.empty());
}

TEST_F(GetTest, StallInsideTheHeadFails)
{
    // The head never reaches its blank line, so even a 200 status fails within the time-out.
    server.on("/slow", Reply().raw("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n").stall());
    Stopwatch sw;
    EXPECT_FALSE(client.get("/slow"));
    EXPECT_LT(sw.seconds(), 4.5);
}

// A server gone quiet mid-body, past the time-out, may have lost the rest on
// the way: with a length or without one, only the close ends a page.
TEST_F(GetTest, StallMidBodyFailsWithOrWithoutALength)
{
    for (const char* head : {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", "HTTP/1.0 200 OK\r\n\r\n"}) {
        SCOPED_TRACE(head);
        server.clear();
        server.on("/stall", Reply().raw(std::string(head) + "half").stall());
        client.m_referer = "/before";
        Stopwatch sw;
        EXPECT_FALSE(client.get("/stall"));
        EXPECT_GE(sw.seconds(), 1.5);
        EXPECT_LT(sw.seconds(), 4.5);
        EXPECT_TRUE(client.m_page.empty());
        EXPECT_EQ(client.m_pageLen, 0);
        EXPECT_EQ(client.m_referer, "/before");
    }
}

TEST_F(GetTest, SlowDripWithinTheTimeOutIsReadToTheEnd)
{
    // Each 1.2 s gap is under the 2 s time-out, but together they take 2.4 s, which is longer: the
    // time-out bounds each wait, not the whole get.
    server.on("/drip", Reply().raw("HTTP/1.0 200 OK\r\n\r\nab").sleepMs(1200).raw("cd").sleepMs(1200).raw("ef"));
    EXPECT_TRUE(client.get("/drip"));
    EXPECT_EQ(client.m_page, "abcdef");
}

// A server that never answers the connection (a dropped SYN): connecting
// is a wait like any other, bounded by the time-out.
TEST(GetNoServer, SilentConnectFailsWithinTheTimeOut)
{
    // The listener never completes a connection, so both calls wait in connect and must fail on
    // their own time-out.
    fakehttp::SilentListener silent;
    ASSERT_TRUE(silent.start());
    WebClient client("localhost", 2);
    const struct
    {
        const char* name;
        // The same timing check runs for get and for post, since both connect the same way.
        std::function<bool()> call;
    } calls[] = {
        {"get", [&] { return client.get("/"); }},
        {"post", [&] { return client.post("/f", "a=1"); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        Stopwatch sw;
        EXPECT_FALSE(c.call());
        EXPECT_GE(sw.seconds(), 1.5);
        EXPECT_LT(sw.seconds(), 4.0);
    }
}

TEST(GetNoServer, RefusedOrUnresolvableFailsWithAnEmptyPage)
{
    for (const char* host : {"127.0.0.2", "no-such-host.invalid"}) {
        SCOPED_TRACE(host);
        WebClient client(host, 2);
        // An old page is planted so the test can show that a failed connect still clears it.
        client.m_page = "old";
        client.m_pageLen = 3;
        Stopwatch sw;
        EXPECT_FALSE(client.get("/"));
        EXPECT_LT(sw.seconds(), 4.5);
        EXPECT_TRUE(client.m_page.empty());
        EXPECT_TRUE(client.atEnd());
    }
}

} // namespace
