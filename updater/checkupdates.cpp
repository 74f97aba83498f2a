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

#include <new>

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

    wxString version;
    try
    {
        version = readVersionText();
    }
    catch (const std::bad_alloc&)
    {
        // A first line too long to hold is no version.
    }

    m_listBox->Clear();
    appendLog(msg::checking());
    bool updateNeeded = false;

    // One address for the whole run: the check, the run's listing and every
    // file. Looked up again only when a connection to it fails.
    webclient::SharedAddress runAddress(m_host);
    WebClient client(m_host, updater::kTimeoutSeconds);
    // The server sees which version asks; the download run sends the
    // browser value instead.
    client.m_httpGet.SetHeader(latin1("User-Agent"), version);

    bool listed = false;
    try
    {
        listed = requestListing(client, m_path);
        if (listed && skipListingHeader(client))
        {
            // Every row is looked at, also after one needs an update.
            ListingRow row;
            while (!m_closing && nextListingRow(client, row))
            {
                if (!row.hasDate)
                    appendLog(msg::rightMissing());
                else if (!localFileIsCurrent(row.name, row.date))
                    updateNeeded = true;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // A listing too large to read here is no listing.
        listed = false;
        updateNeeded = false;
    }
    // The download run reads a copy of its own.
    releasePage(client);
    if (!listed)
        appendLog(msg::noConnection());

    if (updateNeeded && !m_closing)
        loadUpdates();
    else
        appendLog(msg::noUpdates());

    if (!m_closing)
    {
        appendLog(msg::clickWeiter());
        // Only what comes from now on counts: clicks and keys given during
        // the run, however long they wait in the queue, never press "weiter".
        ignoreEarlierInput();
    }
    m_running = false;
    if (m_closing)
    {
        // Closed during the run: now the window goes, and with it the
        // program; "weiter" never came.
        Destroy();
        return;
    }
    m_button->Enable(true);
    m_button->SetFocus();
}
