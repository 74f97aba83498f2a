// Main of the event-loop tests: a toolkit application on the test's own
// display whose main loop is running, as in the window program; the tests
// run inside a timer event, where the updater calls the client.

#include "support.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/timer.h>

namespace wctest {

std::vector<std::string>& toolkitLog()
{
    static std::vector<std::string> messages;
    return messages;
}

} // namespace wctest

namespace {

int g_result = 1;

class RecordingLog : public wxLog
{
protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        wctest::toolkitLog().push_back(std::string(msg.utf8_str()));
    }
};

// A failed toolkit assertion would be a modal dialog: record it instead.
void recordAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    wctest::toolkitLog().push_back(
        std::string(wxString::Format("assert %s(%d) %s: %s %s", file, line, func, cond, msg).utf8_str()));
}

} // namespace

// Outside the anonymous namespace: wxGetApp(), which the macro below
// defines for it, would otherwise be an unused internal function.
class LoopApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxConvFileName = &wxConvISO8859_1;
        delete wxLog::SetActiveTarget(new RecordingLog);
        wxSetAssertHandler(recordAssert);
        m_start.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            g_result = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        m_start.StartOnce(10);
        return true;
    }

private:
    wxTimer m_start;
};

wxIMPLEMENT_APP_NO_MAIN(LoopApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (wxEntry(argc, argv) != 0)
        return 1;
    return g_result;
}
