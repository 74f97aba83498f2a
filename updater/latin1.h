#ifndef KORVEL_UPDATER_LATIN1_H
#define KORVEL_UPDATER_LATIN1_H

#include <wx/string.h>

// The updater's texts, file names and listing entries are Latin-1: every
// byte is one character of the same code. These are the only ways bytes get
// into a wxString here; the toolkit's default conversions follow the C
// locale and would lose or mangle anything above 127.

// A Latin-1 literal or buffer as text.
inline wxString latin1(const char* bytes)
{
    return wxString(bytes, wxConvISO8859_1);
}

// Makes the toolkit turn file names into bytes (and back) one character per
// byte, so a listed name is looked up, written and read under exactly the
// bytes the server listed. Call once, before the first file access.
void useLatin1FileNames();

#endif
