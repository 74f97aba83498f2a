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
#include <dlfcn.h>

#include <cstdint>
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

// The few functions of GDK and GTK that this needs, from the libraries the
// toolkit has loaded (the build has no headers of theirs).
struct Gdk
{
    typedef void (*EventFunc)(void* event, void* data);
    void (*setEventHandler)(EventFunc func, void* data, void (*notify)(void*));
    void (*mainDoEvent)(void* event);
    int (*eventType)(const void* event);
    uint32_t (*eventTime)(const void* event);
    uint32_t (*serverTime)(void* gdkWindow);
    void* (*widgetWindow)(void* widget);
};

template <class F>
bool find(F& f, const char* name)
{
    f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    return f != nullptr;
}

const Gdk* gdk()
{
    static Gdk g;
    static const bool found = find(g.setEventHandler, "gdk_event_handler_set") &&
                              find(g.mainDoEvent, "gtk_main_do_event") &&
                              find(g.eventType, "gdk_event_get_event_type") &&
                              find(g.eventTime, "gdk_event_get_time") &&
                              find(g.serverTime, "gdk_x11_get_server_time") &&
                              find(g.widgetWindow, "gtk_widget_get_window");
    return found ? &g : nullptr;
}

// The X server's time when "weiter" became usable.
uint32_t g_usableSince = 0;

// In front of GTK's own handling of every event: a press or release of a
// button or key that the server stamped before that time never reaches the
// window, however long it waited in the queue. X times are milliseconds in
// 32 bits that wrap: earlier is a negative difference.
void dropEarlierInput(void* event, void*)
{
    switch (gdk()->eventType(event)) {
    case 4:     // GDK_BUTTON_PRESS
    case 5:     // GDK_2BUTTON_PRESS
    case 6:     // GDK_3BUTTON_PRESS
    case 7:     // GDK_BUTTON_RELEASE
    case 8:     // GDK_KEY_PRESS
    case 9:     // GDK_KEY_RELEASE
    case 37:    // GDK_TOUCH_BEGIN
    case 39:    // GDK_TOUCH_END
    {
        const uint32_t time = gdk()->eventTime(event);
        if (time != 0 && int32_t(time - g_usableSince) < 0)
            return;
        break;
    }
    default:
        break;
    }
    gdk()->mainDoEvent(event);
}

} // namespace
#endif

void FR::ignoreEarlierInput()
{
#ifdef __WXGTK__
    // A property change on the window, and its notice back from the server,
    // give the server's time of now. wx's own yield sets GTK's handler back;
    // nothing yields once "weiter" is enabled.
    const Gdk* g = gdk();
    void* window = g && wxGetDisplayInfo().type == wxDisplayX11 ? g->widgetWindow(GetHandle()) : nullptr;
    if (window) {
        g_usableSince = g->serverTime(window);
        g->setEventHandler(dropEarlierInput, nullptr, nullptr);
        return;
    }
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
