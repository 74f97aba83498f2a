#include "listing.h"

#include "fr.h"
#include "latin1.h"

#include "webclient.h"

#include <wx/filefn.h>
#include <wx/log.h>

bool skipListingHeader(WebClient& client)
{
    const wxString parent = latin1("Parent Directory");
    while (client.readLine(wxEmptyString))
    {
        if (client.lineContains(parent))
            return true;
    }
    return false;
}

bool nextListingRow(WebClient& client, ListingRow& row)
{
    const wxString href = latin1("href=");
    while (client.readLine(wxEmptyString))
    {
        if (!client.lineContains(href))
            continue;
        row.date.clear();
        row.name = client.quotedAfter(href);
        // The first "right" after the name is the date cell's alignment.
        row.hasDate = client.findInLine(latin1("right"));
        if (row.hasDate)
            row.date = client.nextText();
        return true;
    }
    return false;
}

bool localFileIsCurrent(const wxString& name, const wxString& date)
{
    if (!wxFileExists(name))
        return false;
    time_t modified;
    {
        wxLogNull noLog;    // the file may vanish in between
        modified = wxFileModificationTime(name);
    }
    return FR::isUpToDate(modified, date);
}
