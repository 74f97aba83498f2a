#include "fr.h"

#include "constants.h"
#include "latin1.h"
#include "listing.h"
#include "messages.h"

#include "waits.h"
#include "webclient.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/textfile.h>

namespace {

// The first line of "version.txt"; empty when it is missing, empty or
// unreadable.
wxString readVersionText()
{
    const wxString name = latin1(updater::kVersionFile);
    if (!wxFileExists(name))
        return wxString();
    wxLogNull noLog;
    wxTextFile file;
    // Its bytes as they stand: decoded, a UTF-8 text would go out as other
    // bytes and a byte-order mark would vanish.
    file.Open(name, wxConvISO8859_1);
    return file.GetFirstLine();
}

} // namespace

void FR::checkUpdates()
{
    if (m_running)
        return;
    m_running = true;
    WebClient::removeLeftoverDownloads();
    webclient::resumeWaits();

    const wxString version = readVersionText();

    m_listBox->Clear();
    appendLog(msg::checking());
    bool updateNeeded = false;

    WebClient client(m_host, updater::kTimeoutSeconds);
    // The server sees which version asks; the download run sends the
    // browser value instead.
    client.m_httpGet.SetHeader(latin1("User-Agent"), version);

    // The listing is requested with one blank after the folder path.
    if (!client.get(m_path + latin1(" ")))
    {
        appendLog(msg::noConnection());
    }
    else if (skipListingHeader(client))
    {
        // Every row is looked at, also after one needs an update.
        ListingRow row;
        while (!m_closing && nextListingRow(client, row))
        {
            webclient::dispatchEventsIfDue();
            if (!row.hasDate)
                appendLog(msg::rightMissing());
            else if (!localFileIsCurrent(row.name, row.date))
                updateNeeded = true;
        }
    }

    if (!m_closing)
    {
        if (updateNeeded)
            loadUpdates();
        else
            appendLog(msg::noUpdates());
    }

    m_running = false;
    if (m_closing)
    {
        // Closed during the run: now the window goes, and with it the
        // program; "weiter" never came.
        Destroy();
        return;
    }
    appendLog(msg::clickWeiter());
    m_button->Enable(true);
    m_button->SetFocus();
}
