#include "listing.h"

#include "fr.h"
#include "latin1.h"
#include "pathguard.h"

#include "waits.h"
#include "webclient.h"

#include <wx/filefn.h>

#include <sys/stat.h>

namespace {

// A long line takes a while at every step: the window's events go on
// between them.
const size_t kLongLine = 64 * 1024;

// The next line of the listing. Every line keeps the window's events going,
// not only the rows: a click on the disabled "weiter" that waited out a long
// stretch of other lines would press it once it is enabled. An abandoned run
// reads no further.
bool nextLine(WebClient& client)
{
    // Asking the clock for every line of millions would cost more than
    // reading them: every few thousand short lines is often enough.
    static size_t work = 0;
    work += 1 + client.m_line.length() / 64;
    if (work >= 4096)
    {
        work = 0;
        webclient::dispatchEventsIfDue();
    }
    if (webclient::waitsAbandoned() || !client.readLine(wxEmptyString))
        return false;
    if (client.m_line.length() > kLongLine)
        webclient::dispatchEventsIfDue();
    return true;
}

} // namespace

bool requestListing(WebClient& client, const wxString& folder)
{
    return client.get(folder + latin1(" ")) && client.m_pageLen > 0;
}

bool skipListingHeader(WebClient& client)
{
    static const wxString parent = latin1("Parent Directory");
    while (nextLine(client))
    {
        if (client.lineContains(parent))
            return true;
    }
    return false;
}

bool nextListingRow(WebClient& client, ListingRow& row)
{
    // Made once: a listing may hold thousands of rows.
    static const wxString href = latin1("href=");
    static const wxString right = latin1("right");
    // Nothing of the last row stays, also when reading this one fails.
    row.name.clear();
    row.date.clear();
    row.hasDate = false;
    while (nextLine(client))
    {
        if (!client.lineContains(href))
            continue;
        // Swapped in, not copied: a name may be megabytes long.
        wxString name = client.quotedAfter(href);
        row.name.swap(name);
        if (row.name.length() > kLongLine)
            webclient::dispatchEventsIfDue();
        // The first "right" after the name is the date cell's alignment.
        row.hasDate = client.findInLine(right);
        if (row.hasDate)
            row.date = client.nextText();
        return true;
    }
    return false;
}

LocalFile localFileAgainst(const wxString& name, const wxString& date)
{
    // A name with a NUL would be looked up cut short, as another file; one
    // too long for a file is none.
    if (!canNameFile(name))
        return LocalFile::Missing;

    // As wxFileExists, trailing separators are no part of the name: "sub/"
    // is the file "sub".
    size_t length = name.length();
    while (length > 1 && name[length - 1] == '/')
        --length;

    // One stat for both questions, through the file-name conversion. Its
    // st_mtime is the full time_t: the toolkit's wxFileModificationTime
    // gives -1 past 2038 and asserts on a file dated -1.
    wxStructStat st;
    const int failed = length == name.length() ? wxStat(name, &st) : wxStat(name.Left(length), &st);
    if (failed || !S_ISREG(st.st_mode))
        return LocalFile::Missing;
    return FR::isUpToDate(st.st_mtime, date) ? LocalFile::Current : LocalFile::Older;
}

void releasePage(WebClient& client)
{
    wxString().swap(client.m_page);
    wxString().swap(client.m_line);
    client.m_pageLen = 0;
    client.m_pos = 0;
    client.m_linePos = 0;
}
