#include "fr.h"

#include "constants.h"
#include "latin1.h"
#include "listing.h"
#include "messages.h"
#include "pathguard.h"

#include "waits.h"
#include "webclient.h"


void FR::loadUpdates()
{
    appendLog(msg::loading());

    // A client of its own, with the browser User-Agent, and a fresh copy of
    // the listing: every decision is taken again from it.
    WebClient client(m_host, updater::kTimeoutSeconds);
    if (!client.get(m_path + latin1(" ")) || !skipListingHeader(client))
        return;

    const wxString product = latin1(updater::kProductName);
    ListingRow row;
    while (!m_closing && nextListingRow(client, row))
    {
        webclient::dispatchEventsIfDue();
        if (!row.hasDate)
        {
            appendLog(msg::rightMissing());
            continue;
        }

        const LocalFile local = localFileAgainst(row.name, row.date);
        if (local == LocalFile::Current)
            continue;
        wxString target = row.name;
        // The product's own files are not replaced while in use: the new
        // version goes beside them.
        if (local == LocalFile::Older && row.name.Contains(product))
            target += latin1(updater::kNewSuffix);

        // A name that would lead out of the working directory is never
        // fetched, whatever the server lists.
        const bool ok = staysInWorkDir(target) &&
                        client.download(m_path + row.name, target);
        if (m_closing)
            return;     // abandoned: the window is going
        appendLog(ok ? msg::installed(row.name, row.date) : msg::cannotRead(row.name));
    }
}
