/*
 * Turns listing text into one readable log line: control characters become \xNN, and with cut,
 * anything past kLongest characters is dropped and marked "[...]".
 */
#include "messages.h"

namespace msg {

namespace {

const size_t kLongest = 300;    // characters of a cut text that are shown

bool isControl(wxUniChar::value_type c)
{
    // C0 controls, DEL and the C1 range, all below 0xa0.
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

} // namespace

wxString readable(const wxString& text, bool cut)
{
    static const char hex[] = "0123456789abcdef";
    const bool tooLong = cut && text.length() > kLongest;
    const size_t shown = tooLong ? kLongest : text.length();
    wxString out;
    out.reserve(shown + 8);
    for (size_t i = 0; i < shown; ++i)
    {
        const wxUniChar::value_type c = text[i].GetValue();
        if (isControl(c))
        {
            out += "\\x";
            // Every escaped code is below 0xa0, so two hex digits suffice: 0x0a shows as \x0a.
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
        }
        else
        {
            out += wxUniChar(c);
        }
    }
    if (tooLong)
        out += "[...]";
    return out;
}

} // namespace msg
