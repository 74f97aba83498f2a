// The search box: a square around a home code's position, and the test of a
// code against it.
#include "internal.h"

#include <cwchar>

using namespace geodex;

namespace geodex {

std::int32_t minX = 0;
std::int32_t maxX = 0;
std::int32_t minY = 0;
std::int32_t maxY = 0;

std::int32_t toBound(long double value)
{
    // Inside test, so a NaN falls out too; converting outside the range is undefined.
    if (value > -2147483649.0L && value < 2147483648.0L) return static_cast<std::int32_t>(value);
    return INT32_MIN;
}

}  // namespace geodex

namespace {

// The span as strtod reads it: its longest leading number, 0 when there is
// none, with the current C locale's decimal point. (wxString::ToDouble would
// leave the value unset on overflow, turning a huge span into a tiny box.)
double spanValue(const wxString& span)
{
    return std::wcstod(span.wc_str(), nullptr);
}

}  // namespace

bool setzeSpanne(const char* span, const char* home)
{
    double d = spanValue(fromLatin1(span)) / 1.12;
    d = d + 1.0;
    const wxString head = entryOf(fromLatin1(home)).Left(12);
    if (head.empty()) return false;
    setXY(head);
    // In extended precision, not rounded to double first: 1373 + 100.99999999999998579
    // must stay below 1474.
    minX = toBound(static_cast<long double>(posX) - d);
    maxX = toBound(static_cast<long double>(posX) + d);
    minY = toBound(static_cast<long double>(posY) - d);
    maxY = toBound(static_cast<long double>(posY) + d);
    return true;
}

bool pruefRad(const char* code)
{
    setXY(entryOf(fromLatin1(code)));
    return minX <= posX && posX <= maxX && minY <= posY && posY <= maxY;
}
