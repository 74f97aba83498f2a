// Reading the listing: header part, file rows, names and date cells, on
// pages put straight into a client.

#include "listing.h"

#include "webclient.h"

#include <wx/init.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The client's connections need the toolkit's socket layer.
class WxEnvironment : public ::testing::Environment
{
    // gtest calls SetUp once before the first test and TearDown after the last, so one toolkit
    // initialisation spans the whole run; gtest owns the environment object passed to
    // AddGlobalTestEnvironment.
    void SetUp() override { m_init.reset(new wxInitializer); }
    void TearDown() override { m_init.reset(); }
    std::unique_ptr<wxInitializer> m_init;
};
::testing::Environment* const g_wx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// ListingRow's fields as std::string, so that EXPECT_EQ can compare whole vectors and PrintTo can
// show a failing row as readable bytes.
struct Row
{
    std::string name, date;
    bool hasDate;
    bool operator==(const Row& o) const { return name == o.name && date == o.date && hasDate == o.hasDate; }
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{\"" << r.name << "\", \"" << r.date << "\", " << r.hasDate << "}";
}

// Puts the page straight into a client's buffer without any connection, then reads rows only if
// skipListingHeader found the parent line; hadHeader, when given, receives that result.
std::vector<Row> scan(const std::string& page, bool* hadHeader = nullptr)
{
    WebClient client("127.0.0.1", 5);
    // Latin-1 maps each byte to the code point of the same value, so a byte such as \xfc comes
    // back unchanged through mb_str in the expectations.
    client.m_page = wxString(page.data(), wxConvISO8859_1, page.size());
    client.m_pageLen = int32_t(client.m_page.length());
    std::vector<Row> rows;
    const bool header = skipListingHeader(client);
    if (hadHeader)
        *hadHeader = header;
    ListingRow row;
    while (header && nextListingRow(client, row))
        rows.push_back({std::string(row.name.mb_str(wxConvISO8859_1)),
                        std::string(row.date.mb_str(wxConvISO8859_1)), row.hasDate});
    return rows;
}

// kHead ends with the parent line that skipListingHeader looks for; kTail puts the table's end
// after the rows, so the last row is not the page's last line.
const char kHead[] =
    "<table><tr><th><a href=\"?C=N;O=D\">Name</a></th><th><a href=\"?C=M;O=A\">Last modified</a></th></tr>\n"
    "<tr><td><a href=\"/KVL/\">Parent Directory</a></td><td align=\"right\">  - </td></tr>\n";
const char kTail[] = "</table>\n<address>Apache</address>\n";

TEST(Listing, RowsAfterTheParentLine)
{
    // The separator row gives no entry; a date cell without align="right" gives an empty date with
    // hasDate false; an empty href gives an empty name.
    const std::string page = std::string(kHead) +
        "<tr><td><a href=\"daten.txt\">daten.txt</a></td><td align=\"right\">30-Jun-2010 16:31  </td>"
        "<td align=\"right\">1.2K</td></tr>\n"
        "<tr><th colspan=\"5\"><hr></th></tr>\n"
        "<tr><td><a href=\"rightmost.txt\">rightmost.txt</a></td><td align=\"right\">01-Jul-2010 09:05</td></tr>\n"
        "<tr><td><a href=\"kaputt.txt\">kaputt.txt</a></td><td>01-Jul-2010 09:05</td></tr>\n"
        "<tr><td><a href=\"\">leer</a></td><td align=\"right\">01-Jul-2010 09:05</td></tr>\n"
        "<tr><td><a href=\"m\xfcller.txt\">m\xfcller.txt</a></td><td align=\"right\"><b></b>02-Jul-2010 10:00</td></tr>\n"
        + kTail;
    const std::vector<Row> expected = {
        {"daten.txt", "30-Jun-2010 16:31  ", true},   // trailing blanks kept
        {"rightmost.txt", "01-Jul-2010 09:05", true}, // "right" in the name
        {"kaputt.txt", "", false},
        {"", "01-Jul-2010 09:05", true},
        {"m\xfcller.txt", "02-Jul-2010 10:00", true}, // bytes as listed; empty tags passed over
    };
    EXPECT_EQ(expected, scan(page));
}

TEST(Listing, CarriageReturnLineEndsReadTheSame)
{
    std::string page = std::string(kHead) +
        "<tr><td><a href=\"a.txt\">a.txt</a></td><td align=\"right\">30-Jun-2010 16:31</td></tr>\n" + kTail;
    // Every \n becomes \r\n, and the expected row is the same as with bare line ends.
    std::string crlf;
    for (char c : page)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<Row> expected = {{"a.txt", "30-Jun-2010 16:31", true}};
    EXPECT_EQ(expected, scan(crlf));
}

TEST(Listing, WithoutParentLineThereAreNoRows)
{
    // Starts true so the test sees scan overwrite it with false.
    bool header = true;
    const std::string page =
        "<tr><td><a href=\"a.txt\">a.txt</a></td><td align=\"right\">30-Jun-2010 16:31</td></tr>\n"
        "</table>\n";
    EXPECT_TRUE(scan(page, &header).empty());
    EXPECT_FALSE(header);
}

TEST(Listing, TheLastLineOfThePageIsNoRow)
{
    // The page's last line (with or without its line end) is never a row:
    // a listing is followed by the end of its table.
    const std::string row =
        "<tr><td><a href=\"a.txt\">a.txt</a></td><td align=\"right\">30-Jun-2010 16:31</td></tr>";
    EXPECT_TRUE(scan(std::string(kHead) + row).empty());
    EXPECT_TRUE(scan(std::string(kHead) + row + "\n").empty());
    // With a line after it, the same row is read once.
    EXPECT_EQ(1u, scan(std::string(kHead) + row + "\n</table>").size());
}

} // namespace
