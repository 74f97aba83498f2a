// ----------------------------------------------------------------------------
// headers
// ----------------------------------------------------------------------------

#include "app.h"

#include "constants.h"
#include "fr.h"
#include "latin1.h"

#include <wx/filefn.h>
#include <wx/log.h>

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
    useLatin1FileNames();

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
