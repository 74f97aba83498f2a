#ifndef KORVEL_UPDATER_LISTING_H
#define KORVEL_UPDATER_LISTING_H

#include <wx/string.h>

class WebClient;

// Reading the update folder listing: an Apache-style HTML index in table
// layout, one table row per line. Everything up to and including the first
// line with "Parent Directory" is header (its sort and parent links hold
// "href=" too); after it, each line with "href=" is one file row:
//   <a href="NAME">...</a> ... <td align="right">DATE</td> ...
// The check and the download run both read it this way.

struct ListingRow
{
    wxString name;      // the quoted href value, verbatim; may be empty
    wxString date;      // the date cell's text, untrimmed; may be empty
    bool hasDate;       // false when no "right" follows the name
};

// Requests the listing of `folder`, with one blank after the path. True
// only when a page came: a moved folder (301) brings none and is a failed
// request like any other.
bool requestListing(WebClient& client, const wxString& folder);

// Reads lines up to and including the first one that holds "Parent
// Directory". False when the page ends first: then there are no file rows.
bool skipListingHeader(WebClient& client);

// Reads up to the next file row and fills row. False at the end of the page.
bool nextListingRow(WebClient& client, ListingRow& row);

// Lets go of the page the client holds (and its current line), as at the
// end of the page: a listing of hundreds of megabytes need not be held twice.
void releasePage(WebClient& client);

// The file of that name in the working directory against the listed date:
// no plain file of that name, or one that is current, or one that is older.
enum class LocalFile { Missing, Current, Older };
LocalFile localFileAgainst(const wxString& name, const wxString& date);

inline bool localFileIsCurrent(const wxString& name, const wxString& date)
{
    return localFileAgainst(name, date) == LocalFile::Current;
}

#endif
