// The local-file test: one stat of the listed name, its full file time
// against the date rule, and no toolkit assertion or log message on the way
// (in the window program each would reach standard error or a dialog).

#include "latin1.h"
#include "listing.h"
#include "localtime.h"

#include <wx/log.h>
#include <wx/strconv.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_reports;

void recordAssert(const wxString&, int, const wxString&, const wxString& cond, const wxString& msg)
{
    g_reports.push_back("assertion: " + std::string((cond + " " + msg).utf8_str()));
}

class RecordingLog : public wxLog
{
protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
    {
        g_reports.push_back("log: " + std::string(text.utf8_str()));
    }
};

// A fresh working directory, Latin-1 file names as in the program, and
// Berlin's zone; every assertion and log message is recorded.
class LocalFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        useLatin1FileNames();
        char tmpl[] = "/tmp/filetime_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        g_reports.clear();
        m_oldAssert = wxSetAssertHandler(recordAssert);
        m_oldLog = wxLog::SetActiveTarget(&m_log);
    }

    void TearDown() override
    {
        wxLog::SetActiveTarget(m_oldLog);
        wxSetAssertHandler(m_oldAssert);
        std::filesystem::current_path(m_cwd);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
        wxConvFileName = m_oldConv;
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // A plain file of that name (bytes) modified at t, which the file
    // system must keep as it is.
    static void makeFile(const std::string& name, time_t t)
    {
        const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name;
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(0, futimens(fd, times));
        close(fd);
        struct stat st;
        ASSERT_EQ(0, stat(name.c_str(), &st));
        ASSERT_EQ(t, st.st_mtime) << "the file system cannot keep this time";
    }

    static bool current(const std::string& name, const char* date)
    {
        return localFileIsCurrent(latin1(name.c_str()), latin1(date));
    }

    std::filesystem::path m_dir, m_cwd;
    RecordingLog m_log;
    wxLog* m_oldLog = nullptr;
    wxAssertHandler_t m_oldAssert = nullptr;
    wxMBConv* m_oldConv = wxConvFileName;
    bool m_hadZone = std::getenv("TZ") != nullptr;
    std::string m_oldZone = m_hadZone ? std::getenv("TZ") : "";
};

TEST_F(LocalFile, FileTimesPast2038AreReadInFull)
{
    // Read through the toolkit's 32-bit file time, the first two would be
    // -1 (1969) and fetched again on every run.
    struct Case
    {
        const char* name;
        time_t modified;
        const char* listed;
        bool current;
    };
    const Case cases[] = {
        {"neu2040.dat", localTime(2040, 6, 1, 12, 0, 0), "01-Jan-2039 00:00", true},
        {"neu2100.dat", localTime(2100, 3, 1, 8, 0, 0), "31-Dec-2039 23:59", true},
        {"alt2040.dat", localTime(2040, 6, 1, 12, 0, 0), "02-Jan-2041 00:00", false},
        // summer time past 2038 as well: 14:00 local, not 13:00
        {"sommer2040.dat", localTime(2040, 6, 30, 14, 0, 0), "30-Jun-2040 13:30", true},
        {"sommer2040b.dat", localTime(2040, 6, 30, 14, 0, 0), "30-Jun-2040 14:01", false},
        {"neu2010.dat", localTime(2010, 6, 30, 16, 31, 40), "30-Jun-2010 16:31", true},
        {"alt2010.dat", localTime(2010, 6, 30, 16, 31, 40), "30-Jun-2010 16:32", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeFile(c.name, c.modified));
        EXPECT_EQ(c.current, current(c.name, c.listed));
    }
    EXPECT_TRUE(g_reports.empty()) << g_reports.front();
}

TEST_F(LocalFile, MinusOneIsASecondLikeAnyOther)
{
    // 31 Dec 1969 23:59:59 UTC, the toolkit's "no time".
    ASSERT_NO_FATAL_FAILURE(makeFile("minus1.dat", -1));
    EXPECT_FALSE(current("minus1.dat", "30-Jun-2010 16:31"));
    // Apache 2.4's layout reads as a negative number: older than any file.
    EXPECT_TRUE(current("minus1.dat", "2010-06-30 16:31"));
    EXPECT_TRUE(g_reports.empty()) << g_reports.front();
}

TEST_F(LocalFile, OnlyAPresentPlainFileCounts)
{
    // Everything below is dated far after the listed date.
    const time_t later = localTime(2020, 1, 1, 12, 0, 0);
    ASSERT_NO_FATAL_FAILURE(makeFile("m\xfcller.txt", later));
    ASSERT_NO_FATAL_FAILURE(makeFile("daten.txt", later));
    ASSERT_EQ(0, mkdir("ordner", 0755));
    ASSERT_EQ(0, symlink("daten.txt", "verweis"));
    ASSERT_EQ(0, symlink("fehlt.txt", "ins-leere"));
    ASSERT_EQ(0, mkfifo("fifo", 0644));

    struct Case
    {
        const char* name;
        bool current;
    };
    const Case cases[] = {
        {"m\xfcller.txt", true},    // looked up under its Latin-1 bytes
        {"daten.txt", true},
        {"verweis", true},          // a link counts as its target
        {"fehlt.txt", false},
        {"", false},
        {"ordner", false},
        {"ordner/", false},
        {"daten.txt/", true},       // as wxFileExists: a trailing separator is dropped
        {"verweis//", true},
        {"/", false},
        {"ins-leere", false},
        {"fifo", false},
        {"m\xc3\xbcller.txt", false},   // the UTF-8 spelling is another name
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.current, current(c.name, "01-Jul-2010 09:05"));
    }
    EXPECT_TRUE(g_reports.empty()) << g_reports.front();
}

} // namespace
