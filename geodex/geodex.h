// geodex: the place library. A built-in table of German postal codes with
// the position of each code's area and the names of the places it serves,
// lookups by place name and free text, and a square search box around a
// home code.
//
// All text crossing this interface is 8-bit Latin-1 ("ö" is the byte 0xF6).
// Make a wxString from such bytes with wxString(bytes, wxConvISO8859_1), not
// wxString(bytes), which follows the C locale and drops or mangles them; get
// bytes back with s.mb_str(wxConvISO8859_1) into storage you own, or with
// s.ToStdString(wxConvISO8859_1).
// Returned pointers point to text the library owns: never free or change
// them; they stay valid until the library is unloaded.
//
// All state (the table, the cursor `it`, the search box) is process-wide:
// make one call at a time. Call loadPlzXy() once before anything else.
#ifndef GEODEX_H
#define GEODEX_H

#include <wx/string.h>

#include <map>

#if defined(_WIN32)
#  ifdef GEODEX_BUILDING
#    define GEODEX_API __declspec(dllexport)
#  else
#    define GEODEX_API __declspec(dllimport)
#  endif
#else
#  define GEODEX_API __attribute__((visibility("default")))
#endif

// The place table: postal code ("01067") -> entry text
// ("1373 5105 dresden ..."; X in 4 columns, Y, then the place names).
typedef std::map<wxString, wxString> PlzTable;

// The shared search cursor over the table. The lookups set it; see
// existOrt() and getGeodex() for where each leaves it.
GEODEX_API extern PlzTable::iterator it;

// Fills the table from the built-in data. Reads no file; calling it again
// changes nothing.
GEODEX_API void loadPlzXy();

// The entry text of a postal code, or "" when the code has none. The key is
// compared as text: "1067" and " 01067" find nothing. Null counts as "".
GEODEX_API const char* getPlz(const char* code);

// Reads X and Y of an entry text into the library's scratch position (used
// by the search box; nothing a caller can see changes).
GEODEX_API void setXY(wxString entry);

// Finds the shortest entry text holding a blank followed by name (a plain,
// case-sensitive substring test; the lowest code wins a tie). On success name
// becomes that postal code and the result is true; otherwise name is left as
// it was. A non-empty name leaves `it` at the end of the table.
GEODEX_API bool existOrt(wxString& name);

// The postal code of a short free-text place description ("frankfurt am
// main", "münchen/schwabing"), or "" when nothing fits. Null counts as "".
GEODEX_API const char* getGeodex(const char* text);

// Sets the search box: a square of half-width span / 1.12 + 1 hundredths of
// a degree around the home code's position. False, with the box unchanged,
// when the home code has no entry.
GEODEX_API bool setzeSpanne(const char* span, const char* home);

// True when the code's position lies in the search box, bounds included. A
// code without an entry is tested as the position (0, 0).
GEODEX_API bool pruefRad(const char* code);

#endif
