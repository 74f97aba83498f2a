// The place library's lookups and search box with arbitrary texts, on the
// fixture table, each call checked against plain passes over the table
// (plzXy) as the library's description states them.
//
// Input: a sequence of calls, each an opcode byte followed by its texts.
// A text is a byte t followed by:
//   t < 0x80        t bytes of the text itself (Latin-1);
//   0x80 .. 0xbf    nothing: one of the marker texts below;
//   0xc0 .. 0xfc    one more byte i: word or key number i of the table;
//   0xfd            two texts, joined;
//   0xfe            two texts with a blank between;
//   0xff            the null pointer (where a pointer is taken; else "").

#include "fuzzsupport.h"
#include "internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using geodex::plzXy;

namespace {

const char* const kMarkers[] = {
    "", " ", "  ", "   ", "&#40;", "&#41;", ",", "/", "\\", " am", " im", " an der",
    "am", "\t", "\r\n", "\xa0", "0", "50", "-50", "112", "1e9", "1e300", "nan", "inf",
    "0x10", " 5", "2.5e", "00000", "01067", "99999", "main", "dresden",
};

std::vector<std::string> g_words;  // every key and every word of every entry

struct Text
{
    bool null = false;
    std::string bytes;
    const char* ptr() const { return null ? nullptr : bytes.c_str(); }
};

Text readText(fuzz::Reader& in, int depth = 0)
{
    Text t;
    const uint8_t b = in.byte();
    if (b < 0x80) {
        t.bytes = in.bytes(b);
    } else if (b < 0xc0) {
        t.bytes = kMarkers[(b - 0x80) % (sizeof kMarkers / sizeof kMarkers[0])];
    } else if (b < 0xfd) {
        t.bytes = g_words[(size_t(b - 0xc0) * 256 + in.byte()) % g_words.size()];
    } else if (b < 0xff) {
        if (depth < 4) {
            t.bytes = readText(in, depth + 1).bytes;
            if (b == 0xfe)
                t.bytes += ' ';
            t.bytes += readText(in, depth + 1).bytes;
        }
    } else {
        t.null = true;
    }
    return t;
}

// Without its NUL and what follows: what a char* argument can carry.
std::string cString(const Text& t)
{
    return t.null ? std::string() : std::string(t.bytes.c_str());
}

// ---------------------------------------------------------------------------
// the model
// ---------------------------------------------------------------------------

// The table's entry texts as Latin-1 bytes, in key order, taken once after
// loading (the table never changes afterwards): the passes below search
// them with memmem, which is much faster than an instrumented search.
std::vector<std::string> g_entries;

// Latin-1 bytes of a text; false when a character lies beyond Latin-1 (then
// no entry holds it).
bool bytesOf(const wxString& text, std::string& out)
{
    out.clear();
    out.reserve(text.length());
    for (wxString::const_iterator c = text.begin(); c != text.end(); ++c) {
        if ((*c).GetValue() > 0xFF)
            return false;
        out += char((*c).GetValue());
    }
    return true;
}

bool holds(const std::string& entry, const std::string& needle)
{
    return memmem(entry.data(), entry.size(), needle.data(), needle.size()) != nullptr;
}

struct Found
{
    bool ok = false;
    wxString key;
};

Found modelExistOrt(const wxString& name, bool& movesCursor)
{
    Found f;
    movesCursor = !name.empty();
    if (name.empty())
        return f;
    size_t bestLen = 9999;
    std::string needle;
    const bool latin1 = bytesOf(" " + name, needle);
    size_t i = 0;
    for (PlzTable::const_iterator e = plzXy.begin(); latin1 && e != plzXy.end(); ++e, ++i) {
        if (holds(g_entries[i], needle) && e->second.Len() < bestLen) {
            bestLen = e->second.Len();
            f.key = e->first;
        }
    }
    f.ok = bestLen <= 9998;
    return f;
}

wxString modelNormalise(wxString w)
{
    w.Replace("&#40;", "", false);
    w.Replace("&#41;", "", false);
    w.Replace(",", " ", false);
    w.Replace("/", " ", true);
    w.Replace("\\", " ", true);
    w.Replace(" am", "", false);
    w.Replace(" im", "", false);
    w.Replace(" an der", "", false);
    do
        w.Replace("  ", " ", true);
    while (w.Find("  ") != wxNOT_FOUND);
    w.Trim(true);
    w.Trim(false);
    return w;
}

// The key getGeodex gives ("" for none) and where it leaves the cursor.
wxString modelGetGeodex(const std::string& text, PlzTable::iterator& cursor)
{
    const wxString w = modelNormalise(fuzz::latin1(text));
    const int p = w.Find(' ');
    bool moves = false;
    if (p == wxNOT_FOUND) {
        const Found f = modelExistOrt(w, moves);
        if (moves)
            cursor = plzXy.end();
        return f.ok ? f.key : wxString();
    }
    const wxString first = w.Mid(0, size_t(p));
    wxString second = w.Mid(size_t(p) + 1, 999);
    const int q = second.Find(' ');
    if (q != wxNOT_FOUND)
        second = second.Mid(0, size_t(q));
    FUZZ_CHECK(!first.empty() && !second.empty());

    std::string a, b;
    const bool latin1 = bytesOf(first, a) && bytesOf(second, b);
    size_t i = 0;
    for (PlzTable::iterator e = plzXy.begin(); latin1 && e != plzXy.end(); ++e, ++i) {
        if (holds(g_entries[i], a) && holds(g_entries[i], b)) {
            cursor = e;
            return e->first;
        }
    }
    cursor = plzXy.end();
    const bool firstLonger = first.Len() >= second.Len();
    Found f = modelExistOrt(firstLonger ? first : second, moves);
    if (!f.ok)
        f = modelExistOrt(firstLonger ? second : first, moves);
    return f.ok ? f.key : wxString();
}

// X and Y of an entry text: the numbers in its first five and next ten
// characters; (0, 0) for no entry.
void position(const wxString& entry, long& x, long& y)
{
    const std::string e(entry.mb_str(wxConvISO8859_1));
    x = e.empty() ? 0 : std::strtol(e.substr(0, 5).c_str(), nullptr, 10);
    y = e.size() <= 5 ? 0 : std::strtol(e.substr(5, 10).c_str(), nullptr, 10);
}

// Truncated toward zero; outside the 32-bit range (or NaN) the lowest value.
int32_t bound(long double v)
{
    if (v > -2147483649.0L && v < 2147483648.0L)
        return int32_t(std::trunc(v));
    return INT32_MIN;
}

struct Box
{
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

Box g_box;

// ---------------------------------------------------------------------------
// returned pointers
// ---------------------------------------------------------------------------

struct Handed
{
    const char* ptr;
    std::string text;
};

std::vector<Handed> g_handed;  // the last results; each must still read the same

void handOut(const char* p)
{
    FUZZ_CHECK(p != nullptr);
    if (g_handed.size() == 64)
        g_handed.erase(g_handed.begin());
    g_handed.push_back({p, std::string(p)});
    for (const Handed& h : g_handed)
        FUZZ_CHECK(std::strcmp(h.ptr, h.text.c_str()) == 0);
}

bool isKey(const char* p)
{
    if (std::strlen(p) != 5)
        return false;
    for (int i = 0; i < 5; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return plzXy.count(wxString(p, wxConvISO8859_1)) == 1;
}

void checkBox()
{
    FUZZ_CHECK(geodex::minX == g_box.minX && geodex::maxX == g_box.maxX);
    FUZZ_CHECK(geodex::minY == g_box.minY && geodex::maxY == g_box.maxY);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initToolkit();
    loadPlzXy();
    FUZZ_CHECK(!plzXy.empty());
    std::set<std::string> words;
    for (const PlzTable::value_type& e : plzXy) {
        words.insert(std::string(e.first.mb_str(wxConvISO8859_1)));
        const std::string entry(e.second.mb_str(wxConvISO8859_1));
        FUZZ_CHECK(entry.size() == e.second.length());
        g_entries.push_back(entry);
        size_t at = 0;
        while (at < entry.size()) {
            const size_t end = std::min(entry.find(' ', at), entry.size());
            if (end > at)
                words.insert(entry.substr(at, end - at));
            at = end + 1;
        }
    }
    g_words.assign(words.begin(), words.end());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Reader in(data, size);
    while (!in.done()) {
        const unsigned op = in.byte() % 6;
        switch (op) {
        case 0:
        case 1: {
            // existOrt: a Latin-1 name, or (op 1) one read as pairs of bytes,
            // so that characters beyond Latin-1 come in too.
            const Text t = readText(in);
            wxString name;
            if (op == 0) {
                name = fuzz::latin1(t.bytes);
            } else {
                for (size_t i = 0; i + 1 < t.bytes.size(); i += 2) {
                    const unsigned u = uint8_t(t.bytes[i]) | (unsigned(uint8_t(t.bytes[i + 1])) << 8);
                    name += wxUniChar((u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
                }
            }
            const wxString before = name;
            const PlzTable::iterator cursor = it;
            bool moves = false;
            const Found f = modelExistOrt(name, moves);
            const bool r = existOrt(name);
            FUZZ_CHECK(r == f.ok);
            if (r) {
                FUZZ_CHECK(name == f.key);
                FUZZ_CHECK(isKey(std::string(name.mb_str(wxConvISO8859_1)).c_str()));
            } else {
                FUZZ_CHECK(name == before);
            }
            FUZZ_CHECK(moves ? it == plzXy.end() : it == cursor);
            break;
        }
        case 2: {
            const Text t = readText(in);
            PlzTable::iterator cursor = it;
            const wxString expected = modelGetGeodex(cString(t), cursor);
            const char* r = getGeodex(t.ptr());
            handOut(r);
            FUZZ_CHECK(wxString(r, wxConvISO8859_1) == expected);
            FUZZ_CHECK(*r == '\0' || isKey(r));
            FUZZ_CHECK(it == cursor);
            break;
        }
        case 3: {
            const Text span = readText(in);
            const Text home = readText(in);
            const std::string homeText = cString(home);
            const PlzTable::const_iterator e = plzXy.find(fuzz::latin1(homeText));
            const wxString head = e == plzXy.end() ? wxString() : e->second.Left(12);
            const double v = std::strtod(cString(span).c_str(), nullptr);
            double d = v / 1.12;
            d = d + 1.0;
            const bool r = setzeSpanne(span.ptr(), home.ptr());
            FUZZ_CHECK(r == !head.empty());
            if (r) {
                long x = 0, y = 0;
                position(head, x, y);
                g_box.minX = bound(static_cast<long double>(x) - d);
                g_box.maxX = bound(static_cast<long double>(x) + d);
                g_box.minY = bound(static_cast<long double>(y) - d);
                g_box.maxY = bound(static_cast<long double>(y) + d);
            }
            checkBox();
            break;
        }
        case 4: {
            const Text code = readText(in);
            const PlzTable::const_iterator e = plzXy.find(fuzz::latin1(cString(code)));
            long x = 0, y = 0;
            position(e == plzXy.end() ? wxString() : e->second, x, y);
            const bool expected = g_box.minX <= x && x <= g_box.maxX && g_box.minY <= y && y <= g_box.maxY;
            FUZZ_CHECK(pruefRad(code.ptr()) == expected);
            checkBox();
            break;
        }
        case 5: {
            const Text code = readText(in);
            const PlzTable::const_iterator e = plzXy.find(fuzz::latin1(cString(code)));
            const char* r = getPlz(code.ptr());
            handOut(r);
            FUZZ_CHECK(wxString(r, wxConvISO8859_1) == (e == plzXy.end() ? wxString() : e->second));
            break;
        }
        }
    }
    return 0;
}
