// FR::isUpToDate with arbitrary listing date texts and arbitrary local
// times, checked against the date rule computed here step by step.
//
// Input: eight bytes of time_t (little-endian), one mode byte (odd: the
// text is read as pairs of bytes, little-endian UTF-16 code units without
// surrogates, so characters beyond Latin-1 come in too; even: Latin-1),
// then the date text (all remaining bytes).

#include "fuzzsupport.h"
#include "fr.h"
#include "listingdate.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

const wchar_t* const kMonths[12] = {
    L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec",
};

// wxString::Mid: a piece reaching past the end is cut short, one starting
// at or past the end is empty.
std::wstring mid(const std::wstring& s, size_t from, size_t n)
{
    return from >= s.size() ? std::wstring() : s.substr(from, n);
}

std::wstring modelDigits(const std::wstring& text)
{
    std::wstring d = mid(text, 7, 4);
    int month = 13;
    for (int i = 0; i < 12; ++i) {
        if (text.find(kMonths[i]) != std::wstring::npos) {
            month = i + 1;
            break;
        }
    }
    wchar_t m[4];
    std::swprintf(m, 4, L"%2i", month);
    d += m;
    d += mid(text, 0, 2);
    d += mid(text, 12, 2);
    d += mid(text, 15, 2);
    for (wchar_t& c : d)
        if (c == L' ')
            c = L'0';
    return d;
}

bool digit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The longest leading decimal number: sign, digits with an optional point
// and fraction (at least one digit), an optional exponent.
double modelNumber(const std::wstring& d)
{
    size_t i = 0;
    if (i < d.size() && (d[i] == L'+' || d[i] == L'-'))
        ++i;
    size_t n = 0;
    while (i < d.size() && digit(d[i]))
        ++i, ++n;
    if (i < d.size() && d[i] == L'.') {
        size_t j = i + 1, f = 0;
        while (j < d.size() && digit(d[j]))
            ++j, ++f;
        if (n + f > 0)
            i = j, n += f;
    }
    if (n == 0)
        return 0;
    if (i < d.size() && (d[i] == L'e' || d[i] == L'E')) {
        size_t j = i + 1;
        if (j < d.size() && (d[j] == L'+' || d[j] == L'-'))
            ++j;
        size_t k = j;
        while (k < d.size() && digit(d[k]))
            ++k;
        if (k > j)
            i = k;
    }
    const std::string ascii(d.begin(), d.begin() + long(i));
    return std::strtod(ascii.c_str(), nullptr);
}

std::wstring wide(const wxString& s)
{
    return std::wstring(s.wc_str(), s.length());
}

// Equal, or both so small that the C library and the client may round a
// result below the normal range differently (to a subnormal or to 0).
bool sameNumber(double a, double b)
{
    if (a == b)
        return true;
    return std::fabs(a) < DBL_MIN && std::fabs(b) < DBL_MIN;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initToolkit();
    // A zone with daylight-saving time unless the caller chose one.
    setenv("TZ", "Europe/Berlin", 0);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Reader in(data, size);
    uint64_t raw = 0;
    for (int i = 0; i < 8; ++i)
        raw |= uint64_t(in.byte()) << (8 * i);
    const time_t local = time_t(int64_t(raw));
    const bool utf16 = in.byte() & 1;
    const std::string bytes = in.rest();

    wxString text;
    if (utf16) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const unsigned u = uint8_t(bytes[i]) | (unsigned(uint8_t(bytes[i + 1])) << 8);
            text += wxUniChar((u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
        }
    } else {
        text = fuzz::latin1(bytes);
    }
    const wxString copy = text;

    const std::wstring digits = modelDigits(wide(text));
    const wxString got = listingDateDigits(text);
    FUZZ_CHECK(wide(got) == digits);
    FUZZ_CHECK(got.length() <= 12);
    FUZZ_CHECK(got.Find(' ') == wxNOT_FOUND);

    const double listing = modelNumber(digits);
    FUZZ_CHECK(sameNumber(listingDateNumber(text), listing));

    // The local side: the C library's local calendar time, seconds dropped,
    // for every time_t; beyond its calendar the far future or the far past.
    const double localNumber = localDateNumber(local);
    struct tm tm;
    if (localtime_r(&local, &tm)) {
        const double expected = ((((tm.tm_year + 1900.0) * 100 + (tm.tm_mon + 1)) * 100 + tm.tm_mday) * 100 +
                                 tm.tm_hour) * 100 + tm.tm_min;
        FUZZ_CHECK(localNumber == expected);
    } else {
        FUZZ_CHECK(localNumber == (local < 0 ? -HUGE_VAL : HUGE_VAL));
    }

    const bool upToDate = FR::isUpToDate(local, text);
    FUZZ_CHECK(upToDate == !(listing > localNumber));
    FUZZ_CHECK(text == copy);
    return 0;
}
