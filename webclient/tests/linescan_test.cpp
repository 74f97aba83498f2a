/*
 * Checks the line scanner that walks a fetched page held in the client. readLine copies the next
 * line of m_page, up to m_pageLen, into m_line and moves m_pos, while the search methods look
 * inside m_line from the cursor m_linePos. advanceToLine and cutPast move through the page or
 * shorten it. The tests set these fields directly and read them back, so they fix where each
 * search begins, what a failed search leaves in m_linePos, and when readLine reports false.
 */
#include "support.h"

#include <utility>
#include <vector>

using wctest::bytes;
using wctest::text;

namespace {

// Loads page as a freshly fetched page would be: its byte count becomes the counted length and the
// read position starts at 0.
void setPage(WebClient& c, const std::string& page)
{
    c.m_page = text(page);
    c.m_pageLen = int32_t(page.size());
    c.m_pos = 0;
}

// One line read: what readLine returns and what it leaves in m_line.
typedef std::pair<bool, std::string> Read;

// One table row: the page, the stop marker passed to every readLine call, and the expected result
// of each read in order; name labels failures.
struct ReadLineCase
{
    const char* name;
    std::string page;
    const char* stopMarker;
    std::vector<Read> reads;
};

TEST(ReadLine, CasesTable)
{
    // readLine returns true when a break ended the line and text remains, and false when the line
    // ran to the counted end or holds the stop marker. CR and LF each end a line alone, so
    // "x\r\ny" reads "x", an empty line, then "y". Reading goes on after a marker line.
    const ReadLineCase cases[] = {
        {"empty page", "", "", {{false, ""}, {false, ""}}},
        {"one line without a break", "abc", "", {{false, "abc"}}},
        {"LF ends", "x\ny\n", "", {{true, "x"}, {false, "y"}, {false, ""}}},
        {"last line without LF", "x\ny", "", {{true, "x"}, {false, "y"}, {false, ""}}},
        {"CR LF gives an empty line", "x\r\ny\r\n", "", {{true, "x"}, {true, ""}, {true, "y"}, {false, ""}}},
        {"two LF in a row", "a\n\nb\n", "", {{true, "a"}, {true, ""}, {false, "b"}}},
        {"two LF at the very end", "a\n\n", "", {{true, "a"}, {false, ""}}},
        {"CR alone ends a line", "a\rb\rc", "", {{true, "a"}, {true, "b"}, {false, "c"}}},
        {"stop marker in the second of three lines", "one\nSTOP two\nthree\nmore", "STOP",
         {{true, "one"}, {false, "STOP two"}, {true, "three"}, {false, "more"}}},
        {"stop marker in the last line", "one\nlast STOP", "STOP", {{true, "one"}, {false, "last STOP"}}},
        {"stop marker is case-sensitive", "one\nstop\nx", "STOP", {{true, "one"}, {true, "stop"}}},
        {"NUL and Latin-1 bytes stay in the line", std::string("gr\xf6\0\xdf\nz", 7), "",
         {{true, std::string("gr\xf6\0\xdf", 5)}, {false, "z"}}},
    };
    for (const ReadLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebClient client("localhost", 5);
        setPage(client, c.page);
        for (size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE(i);
            // A junk cursor before each read lets the check below show that every readLine resets
            // it to 0.
            client.m_linePos = 7;
            EXPECT_EQ(client.readLine(text(c.stopMarker)), c.reads[i].first);
            EXPECT_EQ(bytes(client.m_line), c.reads[i].second);
            EXPECT_EQ(client.m_linePos, 0);
        }
    }
}

TEST(ReadLine, NeverReadsPastTheCountedLength)
{
    WebClient c("localhost", 5);
    c.m_page = "ab\ncd\n";
    // A length of 4 cuts "ab\ncd\n" after "c": the second read stops there with false and m_pos 4,
    // though the text goes on.
    c.m_pageLen = 4;
    EXPECT_TRUE(c.readLine(wxEmptyString));
    EXPECT_FALSE(c.readLine(wxEmptyString));
    EXPECT_EQ(c.m_line, "c");
    EXPECT_EQ(c.m_pos, 4);
}

class LineTest : public ::testing::Test
{
protected:
    // The extra line after l makes readLine end l with a break and return true, leaving m_line
    // equal to l and m_linePos 0.
    void line(const std::string& l)
    {
        setPage(client, l + "\nnext\n");
        ASSERT_TRUE(client.readLine(wxEmptyString));
    }

    WebClient client{"localhost", 5};
};

TEST_F(LineTest, LineContains)
{
    line("Index of /KVL <a>Parent Directory</a>");
    EXPECT_TRUE(client.lineContains("Parent Directory"));
    EXPECT_TRUE(client.lineContains("Index"));
    EXPECT_FALSE(client.lineContains("parent directory"));
    EXPECT_FALSE(client.lineContains(wxEmptyString));
    // lineContains searches the whole line whatever m_linePos holds, and leaves the cursor as it
    // is.
    client.m_linePos = 30;
    EXPECT_TRUE(client.lineContains("Index"));
    EXPECT_EQ(client.m_linePos, 30);
}

TEST_F(LineTest, FindInLineStartsOneAfterTheLastMatch)
{
    line("abXabXab");
    // Occurrences at 0, 3, 6: the first search starts at 1.
    const std::vector<std::pair<bool, int32_t>> steps = {
        {true, 3}, {true, 6}, {false, -1}, {true, 0}, {true, 3}};
    // From 7 nothing is left, so the search fails and sets -1; the next one then starts at 0 and
    // finds the match there.
    for (const auto& s : steps) {
        EXPECT_EQ(client.findInLine("ab"), s.first);
        EXPECT_EQ(client.m_linePos, s.second);
    }
}

TEST_F(LineTest, FindInLineTextOnlyAtTheStart)
{
    line("xyz");
    // With m_linePos 0 the search begins at 1 and misses the x at 0; only the -1 that failure
    // leaves lets the next search see it.
    EXPECT_FALSE(client.findInLine("x"));
    EXPECT_EQ(client.m_linePos, -1);
    EXPECT_TRUE(client.findInLine("x"));
    EXPECT_EQ(client.m_linePos, 0);
}

TEST_F(LineTest, FindInLineInAnEmptyLineOrPastItsEnd)
{
    line("");
    EXPECT_FALSE(client.findInLine("a"));
    EXPECT_EQ(client.m_linePos, -1);
    line("abc");
    client.m_linePos = 10;
    EXPECT_FALSE(client.findInLine("c"));
    EXPECT_EQ(client.m_linePos, -1);
}

TEST_F(LineTest, ListingRowGivesNameAndDateCell)
{
    line("<tr><td><a href=\"main\">main</a></td><td align=\"right\">07-Mar-2024 14:05  </td></tr>");
    // quotedAfter leaves m_linePos on the closing quote, so the findInLine after it searches
    // behind the name.
    EXPECT_EQ(client.quotedAfter("href="), "main");
    EXPECT_EQ(client.m_linePos, int32_t(client.m_line.find("\">main")));
    EXPECT_TRUE(client.findInLine("right"));
    // nextText takes the text from the next '>' up to the following '<' and leaves m_linePos on
    // that '<'; trailing spaces stay in the value.
    EXPECT_EQ(client.nextText(), "07-Mar-2024 14:05  ");
    EXPECT_EQ(client.m_linePos, int32_t(client.m_line.find("</td></tr>")));
}

TEST_F(LineTest, QuotedAfterCases)
{
    // In "x href=\"a b.zip\" y" the marker is at 2, its quote at 7 and the closing quote at 15,
    // which becomes m_linePos. With two markers the one at 0 is skipped, since the search starts
    // at 1. An unclosed value or missing marker gives an empty value and -1.
    const struct
    {
        const char* line;
        const char* marker;
        const char* value;
        int32_t linePos;     // -1: a search failed
    } cases[] = {
        {"x href=\"a b.zip\" y", "href=", "a b.zip", 15},
        {"x href=\"\" y", "href=", "", 8},
        {"x href=\"abc", "href=", "", -1},
        {"x src=\"abc\"", "href=", "", -1},
        {"href=\"only at 0\" href=\"second\"", "href=", "second", 29},
        {"x href=\"gr\xf6\xdf.txt\"", "href=", "gr\xf6\xdf.txt", 16},
        // The quote search starts one after the marker's first character.
        {"x a\"b\" c", "a\"", "b", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        line(c.line);
        EXPECT_EQ(bytes(client.quotedAfter(text(c.marker))), c.value);
        EXPECT_EQ(client.m_linePos, c.linePos);
    }
}

TEST_F(LineTest, FailedQuotedAfterMakesTheNextSearchStartAtZero)
{
    line("right x");
    EXPECT_EQ(client.quotedAfter("href="), "");
    EXPECT_TRUE(client.findInLine("right"));
    EXPECT_EQ(client.m_linePos, 0);
}

TEST_F(LineTest, NextTextCases)
{
    // Empty runs between tags are skipped, spaces count as text, and text with no '<' after it is
    // not returned.
    const struct
    {
        const char* line;
        const char* value;
    } cases[] = {
        {"<td><b></b> text </td>", " text "},
        {"<a><b></b></a>", ""},
        {"x<b>text", ""},
        {"<p>   </p>", "   "},
        {"<i>a</i><i>b</i>", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        line(c.line);
        EXPECT_EQ(bytes(client.nextText()), c.value);
    }
    // Repeated calls walk the line's texts in order; once none is left the result is empty and
    // m_linePos is -1.
    line("<i>a</i><i>b</i>");
    EXPECT_EQ(client.nextText(), "a");
    EXPECT_EQ(client.nextText(), "b");
    EXPECT_EQ(client.nextText(), "");
    EXPECT_EQ(client.m_linePos, -1);
}

TEST(AdvanceToLine, Cases)
{
    const std::string page = "head\n<hr>Parent Directory\nrow 1\nrow 2\nlast";
    WebClient c("localhost", 5);

    setPage(c, page);
    ASSERT_TRUE(c.readLine(wxEmptyString));
    // A match in the current line reads nothing and keeps this cursor too.
    c.m_linePos = 2;
    EXPECT_TRUE(c.advanceToLine("head"));   // the current line: nothing read
    EXPECT_EQ(c.m_pos, 5);
    EXPECT_EQ(c.m_linePos, 2);

    EXPECT_TRUE(c.advanceToLine("Parent Directory"));
    EXPECT_EQ(c.m_line, "<hr>Parent Directory");
    ASSERT_TRUE(c.readLine(wxEmptyString));
    EXPECT_EQ(c.m_line, "row 1");

    EXPECT_FALSE(c.advanceToLine("last"));  // the final line is never tested
    EXPECT_TRUE(c.atEnd());

    // With m_line cleared only lines read from the page are tested; an unknown text and the empty
    // text both read to the end.
    for (const char* what : {"nowhere", ""}) {
        SCOPED_TRACE(what);
        setPage(c, page);
        c.m_line.clear();
        EXPECT_FALSE(c.advanceToLine(what));
        EXPECT_TRUE(c.atEnd());
    }
}

TEST(CutPast, Cases)
{
    WebClient c("localhost", 5);

    setPage(c, "abc");
    EXPECT_FALSE(c.cutPast("x"));
    EXPECT_EQ(c.m_page, "abc");
    EXPECT_EQ(c.m_pageLen, 3);

    setPage(c, "one<!--M-->two<!--M-->three\n\n");
    // Only the text up to the end of the first occurrence is dropped: 3 + 8 + 5 + 2 = 18 bytes
    // remain, later markers included.
    EXPECT_TRUE(c.cutPast("<!--M-->"));
    EXPECT_EQ(c.m_page, "two<!--M-->three\n\n");
    EXPECT_EQ(c.m_pageLen, 18);
    EXPECT_TRUE(c.readLine(wxEmptyString));
    EXPECT_EQ(c.m_line, "two<!--M-->three");

    setPage(c, "text END");
    EXPECT_TRUE(c.cutPast("END"));
    EXPECT_TRUE(c.m_page.empty());
    EXPECT_EQ(c.m_pageLen, 0);
    EXPECT_FALSE(c.readLine(wxEmptyString));
    EXPECT_EQ(c.m_line, "");
}

TEST(CutPast, ReadPositionCountsIntoTheShortenedText)
{
    WebClient c("localhost", 5);
    setPage(c, "l1\nl2\n#l3\nl4\nl5\n");
    ASSERT_TRUE(c.readLine(wxEmptyString));
    ASSERT_TRUE(c.readLine(wxEmptyString));
    ASSERT_EQ(c.m_pos, 6);
    // m_pos is kept, so 6 now counts into "l3\nl4\nl5\n" and falls on "l5", skipping two lines;
    // m_line still holds "l2".
    ASSERT_TRUE(c.cutPast("#"));        // "l3\nl4\nl5\n"
    EXPECT_EQ(c.m_line, "l2");
    EXPECT_EQ(c.m_pos, 6);
    EXPECT_FALSE(c.readLine(wxEmptyString));
    EXPECT_EQ(c.m_line, "l5");

    setPage(c, "aaaa\nbb#c\n");
    // The cut leaves "c\n", two bytes, so position 8 lies past the end and readLine fails at once.
    c.m_pos = 8;
    ASSERT_TRUE(c.cutPast("#"));
    EXPECT_FALSE(c.readLine(wxEmptyString));
}

} // namespace
