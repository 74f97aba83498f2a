#include "listingdate.h"

#include "fr.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

namespace {

// The texts are compared as held: wide characters, one per character.
static_assert(wxUSE_UNICODE_WCHAR, "the date text is read as wchar_t");

const wchar_t kMonths[12][4] = {
    L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec",
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first month in calendar order whose abbreviation occurs anywhere in
// the text; 13 when none. One pass notes every one found.
int monthOf(const wchar_t* text, size_t len)
{
    unsigned found = 0;
    for (size_t i = 0; i + 3 <= len && !(found & 1); ++i)
    {
        for (int m = 0; m < 12; ++m)
        {
            if (text[i] == kMonths[m][0] && text[i + 1] == kMonths[m][1] && text[i + 2] == kMonths[m][2])
                found |= 1u << m;
        }
    }
    for (int m = 0; m < 12; ++m)
    {
        if (found & (1u << m))
            return m + 1;
    }
    return 13;
}

// The digits of a date text, at most 12 characters, without building
// strings: this runs once per listed file.
struct Digits
{
    wchar_t c[12];
    size_t n = 0;

    // As wxString::Mid: cut short at the end, empty from the end on.
    void piece(const wchar_t* text, size_t len, size_t from, size_t count)
    {
        for (size_t i = from; i < len && i < from + count; ++i)
            c[n++] = text[i] == L' ' ? L'0' : text[i];
    }
};

Digits assemble(const wxString& dateText)
{
    const wchar_t* const text = dateText.wc_str();
    const size_t len = dateText.length();
    Digits d;
    d.piece(text, len, 7, 4);
    const int month = monthOf(text, len);
    d.c[d.n++] = month < 10 ? L'0' : wchar_t(L'0' + month / 10);
    d.c[d.n++] = wchar_t(L'0' + month % 10);
    d.piece(text, len, 0, 2);
    d.piece(text, len, 12, 2);
    d.piece(text, len, 15, 2);
    return d;
}

double parseLeadingNumber(const char* s, size_t size)
{
    size_t i = 0;
    bool negative = false;
    if (i < size && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const size_t begin = i;

    size_t intDigits = 0, fracDigits = 0;
    bool point = false;
    while (i < size && isDigit(s[i]))
        ++i, ++intDigits;
    if (i < size && s[i] == '.')
    {
        size_t j = i + 1;
        while (j < size && isDigit(s[j]))
            ++j, ++fracDigits;
        if (intDigits + fracDigits > 0)
            i = j, point = true;
    }
    if (intDigits + fracDigits == 0)
        return 0;

    bool exponent = false, negativeExponent = false;
    if (i < size && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < size && (s[j] == '+' || s[j] == '-'))
            negativeExponent = s[j++] == '-';
        size_t k = j;
        while (k < size && isDigit(s[k]))
            ++k;
        if (k > j)
            i = k, exponent = true;
        else
            negativeExponent = false;
    }

    double value = 0;
    if (!point && !exponent && intDigits <= 15)
    {
        // Exact in a double, so the same value from_chars would round to.
        int64_t whole = 0;
        for (size_t k = begin; k < i; ++k)
            whole = whole * 10 + (s[k] - '0');
        value = double(whole);
    }
    else
    {
        const std::from_chars_result r =
            std::from_chars(s + begin, s + i, value, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range)
            value = negativeExponent ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

// Only ASCII can be part of a number; anything else ends it.
char numberChar(wxUniChar::value_type c)
{
    return c < 0x80 ? char(c) : '\x7f';
}

} // namespace

wxString listingDateDigits(const wxString& dateText)
{
    const Digits d = assemble(dateText);
    return wxString(d.c, d.n);
}

double leadingNumber(const wxString& text)
{
    std::string s;
    s.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        s += numberChar((*it).GetValue());
    return parseLeadingNumber(s.data(), s.size());
}

double listingDateNumber(const wxString& dateText)
{
    const Digits d = assemble(dateText);
    char s[12];
    for (size_t i = 0; i < d.n; ++i)
        s[i] = numberChar(wxUniChar::value_type(d.c[i]));
    return parseLeadingNumber(s, d.n);
}

double localDateNumber(time_t t)
{
    // The C library's local time for every 64-bit time, summer time as the
    // zone's rules give it. It fails only where the year leaves an int: such
    // a time lies beyond every listed date, in the future or in the past.
    struct tm tm;
    if (!localtime_r(&t, &tm))
        return t < 0 ? -HUGE_VAL : HUGE_VAL;
    double n = double(tm.tm_year) + 1900;   // tm_year + 1900 may overflow an int
    n = n * 100 + (tm.tm_mon + 1);
    n = n * 100 + tm.tm_mday;
    n = n * 100 + tm.tm_hour;
    n = n * 100 + tm.tm_min;
    return n;
}

bool FR::isUpToDate(time_t localTime, const wxString& dateText)
{
    // The same minute counts as current.
    return !(listingDateNumber(dateText) > localDateNumber(localTime));
}
