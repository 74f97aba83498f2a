#ifndef KORVEL_UPDATER_TESTS_CHECKSUPPORT_H
#define KORVEL_UPDATER_TESTS_CHECKSUPPORT_H

// The update check and the download run in process: a real window on the
// test's display, the loopback test server as update server, a fresh working
// directory per test, and the log's lines as the user sees them.

#include "listingpage.h"
#include "testsupport.h"

#include "fake_httpd/fake_httpd.h"

#include <wx/evtloop.h>
#include <wx/timer.h>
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
using listingpage::kNewDate;             // later than Check::m_old

inline std::string installed(const std::string& name, const std::string& date = kNewDate)
{
    return name + " (" + date + ") neu installiert";
}

inline std::string cannotRead(const std::string& name)
{
    return "FEHLER: Konnte " + name + " nicht lesen!";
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
        std::unique_ptr<TestFR> frame(new TestFR(m_host));
        frame->Show();
        frame->checkUpdates();
        m_enabled = frame->button()->IsEnabled();
        m_focused = wxWindow::FindFocus() == frame->button();
        m_firstLine = frame->listBox()->GetCount() ? frame->listBox()->GetString(0) : wxString();
        return frame->lines();
    }

    // Runs the check as the timer event does, inside a running event loop,
    // and closes the window closeAfterMs into it, as its close box would.
    // The log as it stood when the check returned.
    Lines runCheckClosedAfter(int closeAfterMs)
    {
        TestFR* const frame = new TestFR(m_host);   // a closed window deletes itself
        frame->Show();
        wxGUIEventLoop loop;
        wxTimer closer, starter;
        closer.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { frame->Close(); });
        Lines lines;
        starter.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            closer.StartOnce(closeAfterMs);
            frame->checkUpdates();
            lines = frame->lines();
            loop.Exit();
        });
        starter.StartOnce(1);
        loop.Run();
        return lines;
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
    wxString m_host = "127.0.0.1";      // the update server the window asks
    fakehttp::Server m_server;
    time_t m_old = 0;
    bool m_enabled = false;
    bool m_focused = false;
    wxString m_firstLine;
};

} // namespace checktest

#endif
