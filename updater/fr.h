#ifndef KORVEL_UPDATER_FR_H
#define KORVEL_UPDATER_FR_H

#include "myframe2.h"

#include <wx/string.h>

#include <ctime>

// The updater window: brings the product's files in the working directory
// up to date from the update server and logs every step in its list.
class FR : public MyFrame2
{
public:
    FR();
    virtual ~FR();

    // Reads "version.txt", asks the server for the update folder listing,
    // and when a listed file is missing or newer runs loadUpdates(). Ends
    // with "weiter" enabled and focused, on every path.
    void checkUpdates();

    // Reads the listing again and downloads every missing or newer file;
    // one log line per file.
    void loadUpdates();

    // True when a local file modified at localTime is current against the
    // listing's date text (see listingdate.h for how the text is read).
    static bool isUpToDate(time_t localTime, const wxString& dateText);

protected:
    // Starts "./main aj" without waiting and ends the process with 0.
    virtual void OnWeiterClick(wxCommandEvent& event) wxOVERRIDE;

    // During a run the window is only marked to close: the run abandons
    // its request and ends, then the window goes.
    void OnClose(wxCloseEvent& event);

    // Appends a line to the log; nothing once the window is closing.
    void appendLog(const wxString& line);

    // From now on, clicks and keys that the display took before now never
    // reach the window, however long they waited in the queue. Where input
    // carries no display time to tell them by, those that wait are handled
    // now instead, for up to a second.
    void ignoreEarlierInput();

    wxString m_host;    // the update server, from the build
    wxString m_path;    // the update folder on it

private:
    // The check dispatches events while it waits on the network, so an
    // event could reach the window in the middle of it.
    bool m_running = false;
    bool m_closing = false;     // closed during the run
};

#endif
