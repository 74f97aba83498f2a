#include "fr.h"

#include "constants.h"
#include "inputtime.h"
#include "latin1.h"
#include "messages.h"

#include "waits.h"

#include <wx/icon.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>

#ifdef __WXGTK__
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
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

#ifdef __WXGTK__
namespace {

// The X server's time when "weiter" became usable.
guint32 g_usableSince = 0;

// In front of GTK's own handling of every event: a press or release of a
// button or key that the server stamped before that time never reaches the
// window, however long it waited in the queue.
void dropEarlierInput(GdkEvent* event, gpointer)
{
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_END:
    {
        if (stampedBefore(gdk_event_get_time(event), g_usableSince))
            return;
        break;
    }
    default:
        break;
    }
    gtk_main_do_event(event);
}

} // namespace
#endif

void FR::ignoreEarlierInput()
{
#ifdef __WXGTK__
    // A property change on the window, and its notice back from the server,
    // give the server's time of now. wx's own yield sets GTK's handler back;
    // nothing yields once "weiter" is enabled.
    GdkWindow* window = gtk_widget_get_window(GetHandle());
    if (window && GDK_IS_X11_WINDOW(window)) {
        g_usableSince = gdk_x11_get_server_time(window);
        gdk_event_handler_set(dropEarlierInput, nullptr, nullptr);
        return;
    }
#endif
    // Without the display's time, input that waits is spent now instead;
    // however much came, the button is enabled in a moment.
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
