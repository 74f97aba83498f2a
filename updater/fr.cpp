#include "fr.h"

#include "constants.h"
#include "latin1.h"
#include "messages.h"

#include "waits.h"

#include <wx/icon.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>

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
    m_listBox->Append(line);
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
