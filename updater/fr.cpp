#include "fr.h"

#include "constants.h"
#include "latin1.h"
#include "messages.h"

#include "waits.h"

#include <wx/icon.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>

#ifdef __WXGTK__
#include <X11/Xlib.h>
#endif

// ----------------------------------------------------------------------------
// resources
// ----------------------------------------------------------------------------

// Windows takes the icon from update.rc; elsewhere it is compiled in.
#ifndef wxHAS_IMAGES_IN_RESOURCES
#include "icon/ravlin.xpm"
#endif

// ----------------------------------------------------------------------------
// FR
// ----------------------------------------------------------------------------

FR::FR()
    : MyFrame2(NULL, wxID_ANY, msg::title(), wxDefaultPosition,
               wxSize(updater::kWindowWidth, updater::kWindowHeight),
               wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL)
{
    {
        // A missing icon must not turn into an error dialog.
        wxLogNull noLog;
#ifdef wxHAS_IMAGES_IN_RESOURCES
        SetIcon(wxIcon("ravlin", wxBITMAP_TYPE_ICO_RESOURCE));
#else
        SetIcon(wxIcon(ravlin_xpm));
#endif
    }
    m_host = latin1(updater::kUpdateHost);
    m_path = latin1(updater::kFolderPath);

    Connect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(FR::OnClose), NULL, this);
}

FR::~FR()
{
    Disconnect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(FR::OnClose), NULL, this);
}

void FR::appendLog(const wxString& line)
{
    // A run the user abandoned tells nothing more.
    if (m_closing)
        return;
    m_listBox->Append(line);
}

void FR::dispatchQueuedInput()
{
#ifdef __WXGTK__
    // A round trip to the display: then every click and key it took before
    // waits in this program's queue.
    const wxDisplayInfo display = wxGetDisplayInfo();
    if (display.type == wxDisplayX11 && display.dpy)
        XSync(static_cast<Display*>(display.dpy), False);
#endif
    // However much came, the button is enabled in a moment.
    webclient::dispatchPendingEvents(1000);
}

// ----------------------------------------------------------------------------
// event handlers
// ----------------------------------------------------------------------------

void FR::OnClose(wxCloseEvent& event)
{
    if (!m_running)
    {
        event.Skip();   // the toolkit's close
        return;
    }
    m_closing = true;
    webclient::abandonWaits();
}

void FR::OnWeiterClick(wxCommandEvent& WXUNUSED(event))
{
    wxExecute(updater::kMainCommand, wxEXEC_ASYNC);
    // At once: no shutdown of the toolkit, the main program takes over.
    exit(0);
}
