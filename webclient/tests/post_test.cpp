/*
 * Checks post against the fake HTTP server: the bytes of the request it sends, which answers it
 * accepts, and how an accepted answer replaces the stored cookie, referer and location that later
 * requests carry. An accepted answer's Set-Cookie is kept whole; its Location is kept whole as the
 * referer and stripped as the location. Each post prints the referer it sends and leaves the
 * fetched page and its scanner state as they were.
 */
#include "support.h"

using fakehttp::Reply;
using wctest::bytes;
using wctest::text;

namespace {

class PostTest : public wctest::ServerTest
{
protected:
    // Two-second time-out against the local server; cases that need fresh state build their own
    // client.
    WebClient client{"localhost", 2};
};

TEST_F(PostTest, SendsTheDataUnchangedWithItsLength)
{
    server.on("/login", Reply::ok("welcome"));
    // The data go out byte for byte: "a=1&b=" is 6 bytes, the Latin-1 byte 1 and "%20" 3, giving
    // Content-Length 10.
    ASSERT_TRUE(client.post("/login", text("a=1&b=\xe4%20")));
    EXPECT_EQ(onlyRequest().raw, std::string("POST /login HTTP/1.0\r\n"
                                             "Host: localhost\r\n"
                                             "User-Agent: ") + wctest::kBrowserAgent + "\r\n"
                                             "Content-Length: 10\r\n\r\n"
                                             "a=1&b=\xe4%20");
}

TEST_F(PostTest, EmptyDataSetsNoLengthAndCarriesNoBody)
{
    // As with wxHTTP, an empty post buffer makes the request a GET.
    server.on("/ping", Reply::ok(""));
    ASSERT_TRUE(client.post("/ping", wxEmptyString));
    const fakehttp::Request r = onlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_FALSE(r.has("Content-Length"));
    EXPECT_EQ(r.body, "");
}

TEST_F(PostTest, OnlyTwoHundredAndThreeOhTwoAreAccepted)
{
    const struct
    {
        int status;
        bool accepted;
    } cases[] = {{200, true}, {302, true}, {301, false}, {303, false}, {404, false}, {500, false}};
    // Only 200 and 302 are accepted; any other status, even another redirect, returns false and
    // leaves the preset fields untouched. A fresh client per case keeps one case's values out of
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.clear();
        server.on("/f", Reply::status(c.status, "", {{"Set-Cookie", "sid=9; Path=/"}, {"Location", "/next"}}));
        WebClient client("localhost", 2);
        client.m_cookie = "old=1";
        client.m_referer = "/ref";
        client.m_location = "/loc";
        EXPECT_EQ(client.post("/f", "x=1"), c.accepted);
        EXPECT_EQ(client.m_cookie, c.accepted ? "sid=9; Path=/" : "old=1");
        EXPECT_EQ(client.m_referer, c.accepted ? "/next" : "/ref");
        EXPECT_EQ(client.m_location, c.accepted ? "/next" : "/loc");
    }
}

TEST_F(PostTest, AnswerClosedAfterItsHeadLinesIsAccepted)
{
    // The head lines end without the blank line before the close, and the answer is still
    // accepted.
    server.on("/f", Reply().raw("HTTP/1.1 302 Found\r\nSet-Cookie: sid=7\r\nLocation: http://localhost/next\r\n")
                        .close());
    EXPECT_TRUE(client.post("/f", "x=1"));
    EXPECT_EQ(client.m_cookie, "sid=7");
    EXPECT_EQ(client.m_referer, "http://localhost/next");
    EXPECT_EQ(client.m_location, "/next");
}

TEST_F(PostTest, LocationLosesSchemeAndHostRefererKeepsItWhole)
{
    const struct
    {
        const char* location;
        const char* stripped;
    } cases[] = {
        {"http://localhost/a?back=http://localhost/b", "/a?back=/b"},
        {"/x/localhostfile", "/x/file"},
        {"https://localhost/s", "https:///s"},
        {"HTTP://localhost/u", "HTTP:///u"},
        {"http://other/p", "other/p"},
        {"/gr\xf6\xdf", "/gr\xf6\xdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        server.clear();
        server.on("/f", Reply::status(302, "", {{"Location", c.location}}));
        WebClient client("localhost", 2);
        ASSERT_TRUE(client.post("/f", "x=1"));
        EXPECT_EQ(bytes(client.m_location), c.stripped);
        EXPECT_EQ(bytes(client.m_referer), c.location);
    }
}

TEST_F(PostTest, StoredCookieAndRefererGoWithTheNextRequests)
{
    server.on("/login", Reply::status(302, "", {{"Set-Cookie", "sid=abc; Path=/; HttpOnly"},
                                                {"Location", "http://localhost/home"}}));
    server.on("/home", Reply::ok("home page"));
    server.on("/again", Reply::ok(""));
    ASSERT_TRUE(client.post("/login", "u=1"));
    ASSERT_TRUE(client.get("/home"));
    ASSERT_TRUE(client.post("/again", "v=2"));
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    // The full Location becomes the next Referer, and the cookie goes back exactly as set,
    // attributes included.
    EXPECT_EQ(reqs[1].header("Cookie"), "sid=abc; Path=/; HttpOnly");
    EXPECT_EQ(reqs[1].header("Referer"), "http://localhost/home");
    EXPECT_EQ(reqs[2].header("Cookie"), "sid=abc; Path=/; HttpOnly");
    // The get of /home leaves the cookie alone, and the post after it sends /home as its Referer.
    EXPECT_EQ(reqs[2].header("Referer"), "/home");
}

TEST_F(PostTest, AcceptedAnswerWithoutCookieOrLocationClearsThem)
{
    server.on("/f", Reply::ok("ok"));
    server.on("/g", Reply::ok("page"));
    client.m_cookie = "sid=1";
    client.m_referer = "/r";
    client.m_location = "/l";
    // A 200 with neither header empties all three fields, and empty fields send no Cookie or
    // Referer header.
    ASSERT_TRUE(client.post("/f", "a"));
    EXPECT_TRUE(client.m_cookie.empty());
    EXPECT_TRUE(client.m_referer.empty());
    EXPECT_TRUE(client.m_location.empty());
    ASSERT_TRUE(client.post("/f", "b"));
    ASSERT_TRUE(client.get("/g"));
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].header("Cookie"), "sid=1");
    for (size_t i = 1; i < reqs.size(); ++i) {
        EXPECT_FALSE(reqs[i].has("Cookie")) << i;
        EXPECT_FALSE(reqs[i].has("Referer")) << i;
    }
}

TEST_F(PostTest, TraceLineNamesTheRefererAndNeverTheCookie)
{
    server.on("/f", Reply::status(200, "", {{"Set-Cookie", "secret=s3cr3t"}}));
    client.m_cookie = "secret=old0ne";
    client.m_referer = text("/von/m\xfcnchen");

    // Each post prints "RF " and the referer it sends, nothing when that is empty, and never a
    // cookie value.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(client.post("/f", "a=1"));
    ASSERT_TRUE(client.post("/f", "a=2"));   // the referer is empty now
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "RF /von/m\xfcnchen\n");
    EXPECT_EQ(out.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(out.find("old0ne"), std::string::npos);
}

TEST_F(PostTest, FailedRequestStillTracesAndChangesNothing)
{
    server.on("/slow", Reply().sleepMs(6000).raw("HTTP/1.0 200 OK\r\n\r\n"));
    client.m_referer = "/r";
    client.m_cookie = "c=1";
    testing::internal::CaptureStdout();
    Stopwatch sw;
    // The answer takes 6 s against a 2 s time-out, so the post fails well before it, with the
    // trace already printed and the stored fields unchanged.
    EXPECT_FALSE(client.post("/slow", "a=1"));
    EXPECT_LT(sw.seconds(), 4.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "RF /r\n");
    EXPECT_EQ(client.m_referer, "/r");
    EXPECT_EQ(client.m_cookie, "c=1");

    WebClient nobody("127.0.0.2", 2);
    EXPECT_FALSE(nobody.post("/f", "a=1"));
}

TEST_F(PostTest, LeavesThePageAndTheScannerAlone)
{
    server.on("/f", Reply::ok("answer body"));
    client.m_page = "a\nb\nc";
    client.m_pageLen = 5;
    // This leaves m_pos 2 and m_line "a"; the post must keep these, the page and the tokens, since
    // its answer body does not replace the page.
    ASSERT_TRUE(client.readLine(wxEmptyString));
    client.m_tokens.Add("t");
    ASSERT_TRUE(client.post("/f", "a=1"));
    EXPECT_EQ(client.m_page, "a\nb\nc");
    EXPECT_EQ(client.m_pageLen, 5);
    EXPECT_EQ(client.m_pos, 2);
    EXPECT_EQ(client.m_line, "a");
    EXPECT_EQ(client.m_tokens.size(), 1u);
}

} // namespace
