#include "listingdate.h"

#include "fr.h"

#include <wx/datetime.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

const char* const kMonths[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

wxString listingDateDigits(const wxString& dateText)
{
    wxString digits = dateText.Mid(7, 4);

    int month = 13;
    for (int i = 0; i < 12; ++i)
    {
        if (dateText.Find(kMonths[i]) != wxNOT_FOUND)
        {
            month = i + 1;
            break;
        }
    }
    digits += wxString::Format("%2i", month);

    digits += dateText.Left(2);
    digits += dateText.Mid(12, 2);
    digits += dateText.Mid(15, 2);
    digits.Replace(" ", "0");
    return digits;
}

double leadingNumber(const wxString& text)
{
    // Only ASCII can be part of a number; anything else ends it.
    std::string s;
    s.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        s += c.IsAscii() ? char(c.GetValue()) : '\x7f';
    }

    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const size_t begin = i;

    size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++intDigits;
    if (i < s.size() && s[i] == '.')
    {
        size_t j = i + 1;
        while (j < s.size() && isDigit(s[j]))
            ++j, ++fracDigits;
        if (intDigits + fracDigits > 0)
            i = j;
    }
    if (intDigits + fracDigits == 0)
        return 0;

    bool negativeExponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negativeExponent = s[j++] == '-';
        size_t k = j;
        while (k < s.size() && isDigit(s[k]))
            ++k;
        if (k > j)
            i = k;
        else
            negativeExponent = false;
    }

    double value = 0;
    const std::from_chars_result r =
        std::from_chars(s.data() + begin, s.data() + i, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

double listingDateNumber(const wxString& dateText)
{
    return leadingNumber(listingDateDigits(dateText));
}

double localDateNumber(time_t t)
{
    // wxDateTime keeps milliseconds in 64 bits and its calendar begins at
    // Julian day 0 (24 Nov 4714 BC); beyond either end it overflows or fails
    // an assertion, which the window program shows as a dialog. File systems
    // such as tmpfs keep any 64-bit time, so such a time counts as the
    // nearest end it can hold (two days' margin for the zone's offset).
    const time_t earliest = -210866760000 + 2 * 86400;
    const time_t latest = std::numeric_limits<int64_t>::max() / 1000 - 2 * 86400;
    t = std::min(std::max(t, earliest), latest);

    // Not wxDateTime(time_t): it takes -1 for "no time" and then fails an
    // assertion, but a file may carry that second (the last before 1970),
    // and a failed wxFileModificationTime gives it too.
    const wxDateTime local(wxLongLong(static_cast<wxLongLong_t>(t)) * 1000);
    double n = local.GetYear(wxDateTime::Local);
    n = n * 100 + (local.GetMonth(wxDateTime::Local) + 1);
    n = n * 100 + local.GetDay(wxDateTime::Local);
    n = n * 100 + local.GetHour(wxDateTime::Local);
    n = n * 100 + local.GetMinute(wxDateTime::Local);
    return n;
}

bool FR::isUpToDate(time_t localTime, const wxString& dateText)
{
    // The same minute counts as current.
    return !(listingDateNumber(dateText) > localDateNumber(localTime));
}
