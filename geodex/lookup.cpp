// Lookups by place name and by free text: passes over the table's texts in
// key order with plain, case-sensitive substring tests.
#include "internal.h"

#include <cstring>

using namespace geodex;

namespace geodex {

wxString normalisePlace(wxString text)
{
    text.Replace("&#40;", "", false);
    text.Replace("&#41;", "", false);
    text.Replace(",", " ", false);
    text.Replace("/", " ", true);
    text.Replace("\\", " ", true);
    text.Replace(" am", "", false);
    text.Replace(" im", "", false);
    text.Replace(" an der", "", false);
    // Replace-all turns three blanks into two: repeat until none are left.
    do {
        text.Replace("  ", " ", true);
    } while (text.Find("  ") != wxNOT_FOUND);
    text.Trim(true);
    text.Trim(false);
    return text;
}

}  // namespace geodex

namespace {

// The pointer getGeodex hands out for a key the table holds.
const char* resultFor(const wxString& key)
{
    const PlzRow* const row = rowOf(key);
    return row ? row->key : "";
}

// The first row in key order whose entry holds both words anywhere.
const PlzRow* firstHoldingBoth(const wxString& first, const wxString& second)
{
    std::string a, b;
    if (!toLatin1(first, a) || !toLatin1(second, b)) return nullptr;
    RowsHolding rows(a);
    while (const PlzRow* row = rows.next()) {
        if (memmem(entryBytes(*row), row->len, b.data(), b.size()) && inTable(*row)) return row;
    }
    return nullptr;
}

}  // namespace

bool existOrt(wxString& name)
{
    std::size_t bestLen = 9999;
    const PlzRow* best = nullptr;
    if (!name.empty()) {
        // Every entry after a blank followed by name. Only a strictly shorter
        // text replaces the best, so the lowest code wins a tie.
        std::string needle;
        if (toLatin1(" " + name, needle)) {
            RowsHolding rows(needle);
            while (const PlzRow* row = rows.next()) {
                if (row->len < bestLen && inTable(*row)) {
                    bestLen = row->len;
                    best = row;
                }
            }
        }
        it = plzXy.end();  // where a pass over the whole table leaves it
    }
    if (bestLen > 9998) return false;
    name = wxString(best->key, wxConvISO8859_1);
    return true;
}

const char* getGeodex(const char* text)
{
    wxString work = normalisePlace(fromLatin1(text));
    const int blank = work.Find(' ');
    if (blank == wxNOT_FOUND) return existOrt(work) ? resultFor(work) : "";

    const wxString first = work.Mid(0, blank);
    wxString second = work.Mid(blank + 1, 999);
    const int secondBlank = second.Find(' ');
    if (secondBlank != wxNOT_FOUND) second.Truncate(secondBlank);

    if (const PlzRow* row = firstHoldingBoth(first, second)) {
        it = plzXy.find(wxString(row->key, wxConvISO8859_1));
        return row->key;
    }
    it = plzXy.end();
    // Then the longer word alone (the first on a tie), then the shorter.
    const bool firstIsLonger = first.length() >= second.length();
    wxString word = firstIsLonger ? first : second;
    if (existOrt(word)) return resultFor(word);
    word = firstIsLonger ? second : first;
    if (existOrt(word)) return resultFor(word);
    return "";
}
