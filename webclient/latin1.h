#ifndef KORVEL_WEBCLIENT_LATIN1_H
#define KORVEL_WEBCLIENT_LATIN1_H

// The only conversions between bytes and wxString in the client. The
// system's text is Latin-1: every byte is one character with the same code
// (0-255) and back. Nothing here may go through UTF-8 or the C locale, which
// would drop or mangle bytes above 127.

#include <wx/string.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace webclient {

inline wxString fromLatin1(const char* bytes, size_t len)
{
    if (len == 0)
        return wxString();
    return wxString(bytes, wxConvISO8859_1, len);
}

inline wxString fromLatin1(const std::string& bytes)
{
    return fromLatin1(bytes.data(), bytes.size());
}

// Appends bytes to text, one character each. The memory comes from the
// string alone, so running out of it throws std::bad_alloc; wx's conversion
// buffers would turn a failed malloc into an empty text and lose the bytes.
inline void appendLatin1(wxString& text, const char* bytes, size_t len)
{
    wchar_t wide[4096];
    while (len > 0) {
        const size_t n = std::min(len, sizeof wide / sizeof wide[0]);
        for (size_t i = 0; i < n; ++i)
            wide[i] = wchar_t(static_cast<unsigned char>(bytes[i]));
        text.append(wide, n);
        bytes += n;
        len -= n;
    }
}

// A character above 255 cannot come from the network or a Latin-1 file; one
// that a caller typed anyway goes out as '?' rather than failing the text.
inline std::string toLatin1(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUint32 c = (*it).GetValue();
        out += char(c <= 0xFF ? c : '?');
    }
    return out;
}

} // namespace webclient

#endif
