#include "fr.h"

#include "constants.h"
#include "latin1.h"
#include "listing.h"
#include "messages.h"
#include "pathguard.h"

#include "webclient.h"

#include <new>

namespace {

// A listed name as its log line shows it. A name no file can have (a NUL,
// megabytes of it) is shown cut; any other as it stands.
wxString shownName(const wxString& name)
{
    return msg::readable(name, !canNameFile(name));
}

} // namespace

void FR::loadUpdates()
{
    appendLog(msg::loading());

    // A client of its own, with the browser User-Agent, and a fresh copy of
    // the listing: every decision is taken again from it.
    WebClient client(m_host, updater::kTimeoutSeconds);
    const wxString product = latin1(updater::kProductName);
    ListingRow row;
    try
    {
        // A failed request is said, or the log would read like a finished
        // update; a page without a parent row is just no rows.
        if (!requestListing(client, m_path))
        {
            appendLog(msg::noConnection());
            return;
        }
        if (!skipListingHeader(client))
            return;

        while (!m_closing && nextListingRow(client, row))
        {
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

            // A name that would lead out of the working directory, or that no
            // file can have, is never fetched, whatever the server lists.
            const bool ok = staysInWorkDir(target) && canNameFile(target) &&
                            client.download(m_path + row.name, target);
            appendLog(ok ? msg::installed(shownName(row.name), msg::readable(row.date, true))
                         : msg::cannotRead(shownName(row.name)));
        }
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory on a row: it fails like any download, and the run
        // ends here. Its name may be what did not fit; what is left of it
        // is shown.
        releasePage(client);
        appendLog(msg::cannotRead(shownName(row.name)));
    }
}
