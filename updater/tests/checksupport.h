#ifndef KORVEL_UPDATER_TESTS_CHECKSUPPORT_H
#define KORVEL_UPDATER_TESTS_CHECKSUPPORT_H

// The update check and the download run in process: a real window on the
// test's display, the loopback test server as update server, a fresh working
// directory per test, the log's lines as the user sees them, and listings
// built to order.

#include "testsupport.h"

#include "fake_httpd/fake_httpd.h"

#include <wx/window.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace checktest {

using Lines = std::vector<std::string>;

const char kListing[] = "/KVL/update/ ";     // the request path, blank and all
const char kBrowser[] = "Mozilla/5.0 (X11; U; Linux i686; de; rv:1.9.0.3) "
                        "Gecko/2008101315 Ubuntu/8.10 (intrepid) Firefox/3.0.3";
const char kChecking[] = "pr\xfc" "fe auf Updates";
const char kNoConnection[] = "FEHLER: Ist eine Internetverbindung vorhanden?";
const char kNoUpdates[] = "es liegen keine neuen Updates vor";
const char kLoading[] = "es werden Updates geladen";
const char kRightMissing[] = "FEHLER: 'right' nicht gefunden!";
const char kClick[] = "klicken Sie auf 'weiter'";
const char kNewDate[] = "01-Jul-2010 09:05  ";     // later than Check::m_old

inline std::string installed(const std::string& name, const std::string& date = kNewDate)
{
    return name + " (" + date + ") neu installiert";
}

inline std::string cannotRead(const std::string& name)
{
    return "FEHLER: Konnte " + name + " nicht lesen!";
}

// One file row of an Apache index, on a line of its own.
inline std::string listingRow(const std::string& name, const std::string& date = kNewDate,
                              const std::string& description = "&nbsp;")
{
    return "<tr><td valign=\"top\"><img src=\"/icons/text.gif\" alt=\"[TXT]\"></td><td><a href=\"" + name +
           "\">" + name + "</a></td><td align=\"right\">" + date +
           "</td><td align=\"right\">1.2K</td><td>" + description + "</td></tr>\n";
}

// A whole Apache index around the rows: the column heads with their sort
// links and the parent row before them, the table's end and the signature
// after them.
inline std::string listingPage(const std::string& rows)
{
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
           "<html>\n <head>\n  <title>Index of /KVL/update</title>\n </head>\n <body>\n"
           "<h1>Index of /KVL/update</h1>\n"
           "<table><tr><th><img src=\"/icons/blank.gif\" alt=\"[ICO]\"></th><th><a href=\"?C=N;O=D\">Name</a>"
           "</th><th><a href=\"?C=M;O=A\">Last modified</a></th><th><a href=\"?C=S;O=A\">Size</a></th>"
           "<th><a href=\"?C=D;O=A\">Description</a></th></tr><tr><th colspan=\"5\"><hr></th></tr>\n"
           "<tr><td valign=\"top\"><img src=\"/icons/back.gif\" alt=\"[DIR]\"></td><td><a href=\"/KVL/\">"
           "Parent Directory</a></td><td>&nbsp;</td><td align=\"right\">  - </td><td>&nbsp;</td></tr>\n" +
           rows +
           "<tr><th colspan=\"5\"><hr></th></tr>\n</table>\n"
           "<address>Apache/2.2.16 (Debian) Server at update.korvel.example Port 80</address>\n"
           "</body></html>\n";
}

class Check : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordingLog().messages.clear();
        m_old = localTime(2010, 6, 30, 16, 31, 40);
    }

    void TearDown() override
    {
        m_server.stop();
        // Each of these would have been an error dialog in the program.
        EXPECT_EQ(Lines(), recordingLog().messages);
    }

    void startServer() { ASSERT_TRUE(m_server.start()) << m_server.error(); }

    // Runs the check the way the timer event does: window shown first.
    Lines runCheck()
    {
        std::unique_ptr<TestFR> frame(new TestFR);
        frame->Show();
        frame->checkUpdates();
        m_enabled = frame->button()->IsEnabled();
        m_focused = wxWindow::FindFocus() == frame->button();
        m_firstLine = frame->listBox()->GetCount() ? frame->listBox()->GetString(0) : wxString();
        return frame->lines();
    }

    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const fakehttp::Request& r : m_server.requests())
            out.push_back(r.target);
        return out;
    }

    // A file in the working directory, older than the listing's new rows.
    void existing(const std::string& name, const std::string& bytes)
    {
        writeFile(name, bytes);
        setModified(name, m_old);
    }

    TempWorkDir m_dir;
    fakehttp::Server m_server;
    time_t m_old = 0;
    bool m_enabled = false;
    bool m_focused = false;
    wxString m_firstLine;
};

} // namespace checktest

#endif
