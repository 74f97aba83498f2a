// The date rule: listing date text against a local modification time.

#include "fr.h"
#include "listingdate.h"
#include "localtime.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace {

class ListingDate : public ::testing::Test
{
protected:
    void SetUp() override { setZone("Europe/Berlin"); }
    void TearDown() override { setZone(m_oldZone.c_str(), m_hadZone); }

    void setZone(const char* zone, bool set = true)
    {
        if (set)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
    }


    bool m_hadZone = std::getenv("TZ") != nullptr;
    std::string m_oldZone = m_hadZone ? std::getenv("TZ") : "";
};

struct DateCase
{
    const char* text;       // the date cell's text (Latin-1)
    const char* digits;     // assembled, blanks made 0
    double number;
    bool upToDate;          // against 30 June 2010 16:31:40 local time
};

const DateCase kCases[] = {
    // the worked examples
    {"30-Jun-2010 16:31", "201006301631", 201006301631.0, true},
    {"01-Jul-2010 09:05", "201007010905", 201007010905.0, false},
    {"15-Jun-2010 23:59", "201006152359", 201006152359.0, true},
    {"30-Jun-2010 16:32", "201006301632", 201006301632.0, false},
    // seconds and trailing blanks are cut off by position
    {"30-Jun-2010 16:31:45", "201006301631", 201006301631.0, true},
    {"30-Jun-2010 16:31  ", "201006301631", 201006301631.0, true},
    // blank-padded day and hour read as 0
    {" 5-Jul-2010  9:05", "201007050905", 201007050905.0, false},
    // no abbreviation (case-sensitive): month 13, later than all of 2010
    {"30-JUN-2010 16:31", "201013301631", 201013301631.0, false},
    // the whole text is searched, in calendar order
    {"30-Mar-2010 16:31 Jan", "201001301631", 201001301631.0, true},
    // empty: only the month number is left
    {"", "13", 13.0, true},
    // a one-digit day shifts every piece
    {"5-Jul-2010 16:31", "0100075-6:1", 100075.0, true},
    // year-month-day (Apache 2.4): a negative number, always current
    {"2010-06-30 16:31", "-30013206:1", -30013206.0, true},
    {"2010-06-30 16:31  ", "-30013206:10", -30013206.0, true},
    // text too short for the later pieces
    {"30-Jun-2010", "20100630", 20100630.0, true},
};

TEST_F(ListingDate, WorkedExamplesAndEdgeCases)
{
    const time_t t = localTime(2010, 6, 30, 16, 31, 40);
    ASSERT_EQ(201006301631.0, localDateNumber(t));
    for (const DateCase& c : kCases)
    {
        SCOPED_TRACE(c.text);
        const wxString text(c.text, wxConvISO8859_1);
        EXPECT_EQ(wxString(c.digits), listingDateDigits(text));
        EXPECT_EQ(c.number, listingDateNumber(text));
        EXPECT_EQ(c.upToDate, FR::isUpToDate(t, text));
    }
}

TEST_F(ListingDate, SameMinuteIsCurrentNextMinuteIsNewer)
{
    const time_t t = localTime(2010, 6, 30, 16, 31, 59);
    EXPECT_TRUE(FR::isUpToDate(t, "30-Jun-2010 16:31"));
    EXPECT_FALSE(FR::isUpToDate(t, "30-Jun-2010 16:32"));
    EXPECT_TRUE(FR::isUpToDate(localTime(2010, 6, 30, 16, 31, 0), "30-Jun-2010 16:31"));
}

TEST_F(ListingDate, YearBoundary)
{
    EXPECT_FALSE(FR::isUpToDate(localTime(2010, 12, 31, 23, 59, 0), "01-Jan-2011 00:00"));
    EXPECT_TRUE(FR::isUpToDate(localTime(2011, 1, 1, 0, 0, 0), "01-Jan-2011 00:00"));
}

TEST_F(ListingDate, MonthThirteenSitsBetweenYears)
{
    EXPECT_FALSE(FR::isUpToDate(localTime(2010, 12, 31, 23, 59, 0), "30-JUN-2010 16:31"));
    EXPECT_TRUE(FR::isUpToDate(localTime(2011, 1, 1, 0, 0, 0), "30-JUN-2010 16:31"));
}

TEST_F(ListingDate, LocalSideFollowsTheMachinesZone)
{
    // 14:31:40 UTC is 16:31 in Berlin's summer time; the listing's text is
    // taken as it stands in either zone.
    setZone("UTC");
    const time_t t = localTime(2010, 6, 30, 14, 31, 40);
    EXPECT_EQ(201006301431.0, localDateNumber(t));
    EXPECT_FALSE(FR::isUpToDate(t, "30-Jun-2010 16:31"));

    setZone("Europe/Berlin");
    EXPECT_EQ(201006301631.0, localDateNumber(t));
    EXPECT_TRUE(FR::isUpToDate(t, "30-Jun-2010 16:31"));

    // winter time: one hour ahead only
    setZone("UTC");
    const time_t w = localTime(2010, 12, 1, 8, 0, 0);
    setZone("Europe/Berlin");
    EXPECT_EQ(201012010900.0, localDateNumber(w));
}

std::vector<std::string> g_asserts;

void recordAssert(const wxString&, int, const wxString&, const wxString& cond, const wxString& msg)
{
    g_asserts.push_back(std::string((cond + " " + msg).utf8_str()));
}

TEST_F(ListingDate, FileTimesBeyondTheCalendar)
{
    // tmpfs keeps any 64-bit modification time. Where the local calendar
    // cannot hold the year, the far future counts as later than any listing
    // and the far past as earlier; no assertion (a dialog in the window
    // program), and the order of times stays.
    g_asserts.clear();
    const wxAssertHandler_t previous = wxSetAssertHandler(recordAssert);
    const time_t minTime = std::numeric_limits<time_t>::min();
    const time_t maxTime = std::numeric_limits<time_t>::max();
    const time_t ancient = -300000000000;       // about 7500 BC
    const time_t remote = 10000000000000000;    // 1e16 s: about year 317 million
    EXPECT_FALSE(FR::isUpToDate(minTime, "30-Jun-2010 16:31"));
    EXPECT_FALSE(FR::isUpToDate(ancient, "30-Jun-2010 16:31"));
    EXPECT_TRUE(FR::isUpToDate(remote, "30-Jun-2010 16:31"));
    EXPECT_TRUE(FR::isUpToDate(maxTime, "30-Jun-2010 16:31"));
    // The listing's largest number: a year that overflows a double.
    EXPECT_TRUE(FR::isUpToDate(maxTime, "01-Jan-9e99 00:00"));
    EXPECT_LT(localDateNumber(minTime), localDateNumber(ancient));
    EXPECT_LT(localDateNumber(ancient), localDateNumber(-200000000000));
    EXPECT_GT(localDateNumber(maxTime), localDateNumber(remote));
    EXPECT_GT(localDateNumber(remote), localDateNumber(1000000000000000));
    // -1, the toolkit's "no time", is a second like any other here.
    EXPECT_EQ(197001010059.0, localDateNumber(-1));
    EXPECT_FALSE(FR::isUpToDate(-1, "30-Jun-2010 16:31"));
    wxSetAssertHandler(previous);
    EXPECT_TRUE(g_asserts.empty()) << g_asserts.front();
}

// What a child process computed for one file time in its zone.
struct ZoneResult
{
    double local;
    bool current;
};

// The local side in a zone of its own, in a child process: the zone is set
// there before anything reads it, and no other test sees it.
ZoneResult inZone(const char* zone, time_t modified, const char* listed)
{
    ZoneResult r = {-1, false};
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        setenv("TZ", zone, 1);
        tzset();
        const ZoneResult got = {localDateNumber(modified), FR::isUpToDate(modified, listed)};
        _exit(write(fds[1], &got, sizeof got) == ssize_t(sizeof got) ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0 && read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = ZoneResult{-1, false};
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return r;
}

TEST(LocalDate, EveryFileTimeInTheZonesOwnLocalTime)
{
    struct
    {
        const char* zone;
        time_t modified;
        double local;       // the zone's local time then, seconds dropped
        const char* listed;
        bool current;
    } cases[] = {
        // summer time as the zone's rules go on past 2038: 12:00 UTC
        {"Europe/Berlin", 2224670400, 204006301400.0, "30-Jun-2040 13:30", true},
        {"Europe/Berlin", 4118040000, 210006301400.0, "30-Jun-2100 13:30", true},
        // the last seconds of 32 bits, in Sydney's summer time
        {"Australia/Sydney", 2147483646, 203801191414.0, "19-Jan-2038 13:30", true},
        {"Australia/Sydney", 2147483647, 203801191414.0, "19-Jan-2038 13:30", true},
        // -1 in the offset of that time, 10:40 behind UTC: a listing half an
        // hour later is newer
        {"Pacific/Kiritimati", -1, 196912311319.0, "31-Dec-1969 13:49", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.modified));
        ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/zoneinfo/") + c.zone))
            << "no zone data (package tzdata)";
        const ZoneResult r = inZone(c.zone, c.modified, c.listed);
        EXPECT_EQ(c.local, r.local) << std::fixed << std::setprecision(0) << r.local;
        EXPECT_EQ(c.current, r.current);
    }
}

TEST(LeadingNumber, ReadsTheLongestLeadingDecimalNumber)
{
    struct { const char* text; double value; } cases[] = {
        {"201006301631", 201006301631.0},
        {"-30013206:1", -30013206.0},
        {"+12x", 12.0},
        {"0100075-6:1", 100075.0},
        {"1.5e3x", 1500.0},
        {"2.", 2.0},
        {".5", 0.5},
        {"12e", 12.0},
        {"12e+", 12.0},
        {"12E-1", 1.2},
        {"-.", 0.0},
        {"-", 0.0},
        {"", 0.0},
        {"abc", 0.0},
        {"13", 13.0},
        {"0x1A", 0.0},         // decimal only
        {"inf", 0.0},
        {"\t5", 0.0},          // no leading space is skipped
        {"\xfc" "12", 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, leadingNumber(wxString(c.text, wxConvISO8859_1)));
    }
    EXPECT_EQ(HUGE_VAL, leadingNumber("1e999"));
    EXPECT_EQ(-HUGE_VAL, leadingNumber("-1e999"));
    EXPECT_EQ(0.0, leadingNumber("1e-999"));
}

} // namespace
