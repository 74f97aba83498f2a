/*
 * Tests for the token scanner: each test builds a WebClient, puts a page straight into m_page and
 * m_pageLen, runs nextToken or collectTokens, and checks the tokens, the read position m_pos and
 * the output string. setPage and tokensOf convert through Latin-1, so each page byte is one
 * character and each token compares as bytes. Most pages end in at least ten filler characters,
 * because a token only counts when ten characters follow its end marker.
 */
#include "support.h"

#include <vector>

using wctest::text;

namespace {

// m_pageLen must match the character count; Latin-1 makes that the byte count.
void setPage(WebClient& c, const std::string& page)
{
    c.m_page = text(page);
    c.m_pageLen = int32_t(page.size());
}

std::vector<std::string> tokensOf(const wxArrayString& a)
{
    std::vector<std::string> out;
    for (const wxString& s : a)
        out.push_back(wctest::bytes(s));
    return out;
}

const char* const kWorkedExample =
    "<a href=\"/k\" title=\"Top\">Home</a><img alt=\" Logo \"><i onclick=\"f(1,'z')\" data-v=\"{n:'A'}\">Hi\r\n"
    " there</i>\r\n"
    "</body></html>\r\n";

// Tokens come from href, title, alt, the two quote forms and the text between tags. The near-end
// rule stops the scan at the last "<": "/html>\r\n" leaves only 8 characters, fewer than 10.
TEST(Tokens, WorkedExample)
{
    WebClient c("localhost", 5);
    c.m_page = kWorkedExample;
    c.m_pageLen = int32_t(c.m_page.length());
    c.collectTokens();
    EXPECT_EQ(tokensOf(c.m_tokens),
              (std::vector<std::string>{"/k", "Top", "Home", "", "Logo", "", "z", "A", "Hi there", ""}));
    // The last call stopped at the near-end test, past the end marker.
    const int32_t lastLt = int32_t(c.m_page.rfind("<"));
    EXPECT_EQ(c.m_pos, lastLt + 1);
    wxString out = "kept";
    // The next ">" has no "<" after it, so out keeps its value and a second collectTokens adds
    // nothing.
    EXPECT_FALSE(c.nextToken(out));
    c.collectTokens();
    EXPECT_EQ(c.m_tokens.size(), 10u);
}

// collectTokens from position 0 on the page; the tokens it appends.
struct TokenCase
{
    const char* name;
    std::string page;
    std::vector<std::string> tokens;
};

TEST(Tokens, CasesTable)
{
    // The "eleven" and "ten follow" cases: with "><" the token ends at index 1 and m_pos becomes
    // 2. That passes only when m_pageLen - 10 >= 2, which takes 12 characters.
    const std::string tail(10, '.');
    const TokenCase cases[] = {
        {"empty page", "", {}},
        {"eleven characters", "><" + std::string(9, '.'), {}},
        {"ten follow the end marker", "><" + tail, {""}},
        {"nine follow the end marker", "><" + tail.substr(1), {}},
        {"missing end marker of the chosen pair stops the scan",
         "<i title=\"Sale>B</i> and more text here", {}},
        {"unclosed title runs to the next quote",
         "<b title=\"x>y</b><a href=\"/h\">z</a>" + tail, {"x>y</b><a href=", "z"}},
        {"adjacent tags give an empty token", "</td><td>" + tail, {""}},
        {"blanks and line breaks only", "> \r\n \t<" + tail, {""}},
        {"capital attributes are no markers", "<A HREF=\"/x\">Go</A>" + tail, {"Go"}},
        {"> inside another attribute ends the tag", "<b onclick=\"if(a>b)\">X</b>" + tail,
         {"b)\">X"}},
        {"single quotes after comma and colon", "f(1,'one') {k:'two'}" + tail, {"one", "two"}},
        {"line breaks inside a token go, blanks stay", ">a\r\nb \n c<" + tail, {"ab  c"}},
        {"Latin-1 bytes are kept", ">gr\xf6\xdf\xe9<" + tail, {"gr\xf6\xdf\xe9"}},
        {"0xA0 is not trimmed", ">\xa0x\xa0<" + tail, {"\xa0x\xa0"}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebClient client("localhost", 5);
    setPage(client, c.page);
        client.collectTokens();
        EXPECT_EQ(tokensOf(client.m_tokens), c.tokens);
    }
}

// title=" at index 3 beats ">" at index 14, but no quote follows it, so nothing moves.
TEST(Tokens, ChosenPairWithoutEndMarkerLeavesEverythingAsItWas)
{
    WebClient c("localhost", 5);
    setPage(c, "<i title=\"Sale>B</i> and more text here");
    wxString out = "kept";
    EXPECT_FALSE(c.nextToken(out));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(c.m_pos, 0);
}

// m_pos = 6 exceeds 15 - 10 = 5, so out is set untrimmed and false comes back.
TEST(Tokens, NearEndLeavesTheUncleanedTokenAndMovesOn)
{
    WebClient c("localhost", 5);
    setPage(c, ">a b\n<123456789");
    wxString out = "kept";
    EXPECT_FALSE(c.nextToken(out));
    EXPECT_EQ(out, "a b\n");
    EXPECT_EQ(c.m_pos, 6);
}

TEST(Tokens, StartsAtTheReadPositionAndAppendsWithoutClearing)
{
    WebClient c("localhost", 5);
    setPage(c, "<p>first</p>\n<p>second</p>\n" + std::string(12, '.'));
    c.m_tokens.Add("earlier");
    // After readLine, collectTokens starts from the moved m_pos, so "first" is never scanned.
    ASSERT_TRUE(c.readLine(wxEmptyString));
    c.collectTokens();
    EXPECT_EQ(tokensOf(c.m_tokens), (std::vector<std::string>{"earlier", "second"}));
}

// After cutPast, the text up to the "|" is gone, so "skipped" never becomes a token.
TEST(Tokens, CutPastShiftsTheScanIntoTheShortenedText)
{
    WebClient c("localhost", 5);
    setPage(c, "HEAD>skipped<|>one<" + std::string(12, '.'));
    ASSERT_TRUE(c.cutPast("|"));
    c.collectTokens();
    EXPECT_EQ(tokensOf(c.m_tokens), (std::vector<std::string>{"one"}));
}

} // namespace
