// ----------------------------------------------------------------------------
// headers
// ----------------------------------------------------------------------------

#include "app.h"

#include "constants.h"
#include "exitcleanup.h"
#include "fr.h"
#include "latin1.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <cstdio>

// ----------------------------------------------------------------------------
// no dialogs
// ----------------------------------------------------------------------------

namespace {

// A failed toolkit assertion is a message box by default; this program
// shows none, so it goes to standard error like the toolkit's log.
void assertToStderr(const wxString& file, int line, const wxString& func,
                    const wxString& cond, const wxString& msg)
{
    fprintf(stderr, "%s(%d): assert \"%s\" failed in %s(): %s\n",
            static_cast<const char*>(file.utf8_str()), line,
            static_cast<const char*>(cond.utf8_str()),
            static_cast<const char*>(func.utf8_str()),
            static_cast<const char*>(msg.utf8_str()));
}

} // namespace

// ----------------------------------------------------------------------------
// the application
// ----------------------------------------------------------------------------

IMPLEMENT_APP(App)

App::App()
    : m_frame(NULL)
{
}

App::~App()
{
}

bool App::OnInit()
{
    // The updater shows no dialogs: whatever the toolkit still has to say
    // goes to standard error, not into a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(assertToStderr);
    useLatin1FileNames();
    // The toolkit has opened its display by now.
    removeTempFileOnAbruptExit();

    {
        wxLogNull noLog;    // usually there is none
        wxRemoveFile(latin1(updater::kOldUpdater));
    }

    m_frame = new FR;
    SetTopWindow(m_frame);

    m_timer.Connect(wxEVT_TIMER, wxTimerEventHandler(App::OnTimer), NULL, this);
    m_timer.Start(updater::kStartDelayMs, false);
    return true;
}

// ----------------------------------------------------------------------------
// event handlers
// ----------------------------------------------------------------------------

void App::OnTimer(wxTimerEvent& WXUNUSED(event))
{
    // Periodic timer, so one check per run only because it stops here.
    m_timer.Stop();
    m_frame->Show(true);
    m_frame->checkUpdates();
}
