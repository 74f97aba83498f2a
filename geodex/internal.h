// State and helpers the library's parts share; not exported.
#ifndef GEODEX_INTERNAL_H
#define GEODEX_INTERNAL_H

#include "geodex.h"
#include "plzdata.h"

#include <cstdint>
#include <string>

namespace geodex {

extern PlzTable plzXy;

// The position setXY() read last.
extern std::int32_t posX, posY;

// The search box, bounds included.
extern std::int32_t minX, maxX, minY, maxY;

// Latin-1 bytes as a string, one character per byte; null gives "".
wxString fromLatin1(const char* text);

// A string's Latin-1 bytes; false when a character lies beyond Latin-1 (no
// entry text can hold it).
bool toLatin1(const wxString& text, std::string& bytes);

// The entry text of a key, or "" when the table has none.
wxString entryOf(const wxString& key);

// The built-in row of a key, or null.
const PlzRow* rowOf(const wxString& key);

// The row's own entry bytes, NUL-terminated: constant data, what the
// library hands to callers.
inline const char* entryBytes(const PlzRow& row) { return plzText + row.offset; }

// Whether the table holds the row's entry (it is empty until loadPlzXy()).
bool inTable(const PlzRow& row);

// The rows whose entry text holds a byte string, in key order, each once:
// a memmem pass over the one block of entry texts rather than a walk over
// the map's strings. The table's entries are exactly the built-in texts of
// the rows it holds, so callers check inTable() for the rows they keep.
class RowsHolding {
public:
    explicit RowsHolding(const std::string& needle);
    const PlzRow* next();  // null when there are no more

private:
    const std::string needle_;
    const char* pos_;
};

// getGeodex()'s clean-up of a free-text place description: character
// references of the parentheses, the first comma, slashes, the first " am",
// " im" and " an der", runs of blanks, white space at both ends.
wxString normalisePlace(wxString text);

// A box bound: truncated toward zero, INT32_MIN when outside int32.
std::int32_t toBound(long double value);

}  // namespace geodex

#endif
