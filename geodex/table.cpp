// The place table: the process-wide map, its cursor, loading and reading entries.
#include "internal.h"

#include <algorithm>
#include <cstring>

GEODEX_API PlzTable::iterator it;

namespace geodex {

PlzTable plzXy;
std::int32_t posX = 0;
std::int32_t posY = 0;

wxString fromLatin1(const char* text)
{
    return text ? wxString(text, wxConvISO8859_1) : wxString();
}

bool toLatin1(const wxString& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.length());
    for (wxString::const_iterator c = text.begin(); c != text.end(); ++c) {
        const wxUniChar::value_type code = (*c).GetValue();
        if (code > 0xFF) return false;
        bytes += static_cast<char>(code);
    }
    return true;
}

wxString entryOf(const wxString& key)
{
    const PlzTable::const_iterator found = plzXy.find(key);
    return found == plzXy.end() ? wxString() : found->second;
}

const PlzRow* rowOf(const wxString& key)
{
    // Built-in keys are five ASCII digits, so any other text has no row.
    char bytes[6];
    if (key.length() != 5) return nullptr;
    for (std::size_t i = 0; i < 5; ++i) {
        const wxUniChar::value_type c = key[i].GetValue();
        if (c < '0' || c > '9') return nullptr;
        bytes[i] = static_cast<char>(c);
    }
    bytes[5] = '\0';
    const PlzRow* const end = plzRows + plzRowCount;
    const PlzRow* const row = std::lower_bound(plzRows, end, bytes, [](const PlzRow& r, const char* k) {
        return std::strcmp(r.key, k) < 0;
    });
    return (row != end && std::strcmp(row->key, bytes) == 0) ? row : nullptr;
}

bool inTable(const PlzRow& row)
{
    const PlzTable::const_iterator found = plzXy.find(wxString(row.key, wxConvISO8859_1));
    return found != plzXy.end() && !found->second.empty();
}

RowsHolding::RowsHolding(const std::string& needle)
    : needle_(needle), pos_(plzRowCount ? plzText : plzText + plzTextSize)
{
}

const PlzRow* RowsHolding::next()
{
    const char* const end = plzText + plzTextSize;
    while (pos_ < end) {
        const void* const hit = memmem(pos_, end - pos_, needle_.data(), needle_.size());
        if (!hit) break;
        const std::size_t at = static_cast<const char*>(hit) - plzText;
        const PlzRow* const row = std::upper_bound(plzRows, plzRows + plzRowCount, at,
                                                   [](std::size_t a, const PlzRow& r) { return a < r.offset; }) - 1;
        if (at + needle_.size() <= row->offset + row->len) {
            pos_ = plzText + row->offset + row->len + 1;  // the next row: each row once
            return row;
        }
        pos_ = static_cast<const char*>(hit) + 1;  // ran across a row's end
    }
    pos_ = end;
    return nullptr;
}

}  // namespace geodex

using namespace geodex;

void loadPlzXy()
{
    for (std::size_t i = 0; i < plzRowCount; ++i) {
        const PlzRow& row = plzRows[i];
        plzXy[wxString(row.key, wxConvISO8859_1)] = wxString(entryBytes(row), wxConvISO8859_1, row.len);
    }
}

// The table only ever holds built-in texts, so callers get the built-in
// row's own Latin-1 bytes: constant data, which no later loadPlzXy() moves
// (a wxString's c_str() would convert through the locale into a temporary).
const char* getPlz(const char* code)
{
    const wxString key = fromLatin1(code);
    const PlzTable::const_iterator found = plzXy.find(key);
    if (found == plzXy.end() || found->second.empty()) return "";
    const PlzRow* const row = rowOf(key);
    return row ? entryBytes(*row) : "";
}

void setXY(wxString entry)
{
    // ToLong reports failure whenever text follows the number, as it always
    // does here, but still stores what it read; with no digits it stores
    // nothing, hence the 0.
    long x = 0;
    long y = 0;
    (void)entry.Mid(0, 5).ToLong(&x, 10);
    (void)entry.Mid(5, 10).ToLong(&y, 10);
    posX = static_cast<std::int32_t>(x);
    posY = static_cast<std::int32_t>(y);
}
