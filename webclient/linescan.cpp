#include "webclient.h"

#include <algorithm>

// The line scanner: reads m_page line by line from m_pos and searches the
// current line from m_linePos + 1. Every test is a plain byte comparison.

namespace {

// Made once: narrow literals would go through the C locale on every call.
const wxString kQuote = L"\"";
const wxString kTagEnd = L">";
const wxString kTagStart = L"<";

} // namespace

bool WebClient::readLine(const wxString& stopMarker)
{
    m_line.clear();
    m_linePos = 0;

    // LF and CR each end a line on their own; the one that ends it is
    // consumed. Never read past the text, whatever m_pageLen says.
    const int32_t end = std::min<int64_t>(m_pageLen, int64_t(m_page.length()));
    if (m_pos < end) {
        // A plain loop: find_first_of looks each character up in the set.
        const wxStringCharType* const text = m_page.wx_str();
        int32_t stop = m_pos;
        while (stop < end && text[stop] != '\n' && text[stop] != '\r')
            ++stop;
        m_line.assign(m_page, size_t(m_pos), size_t(stop - m_pos));
        m_pos = stop < end ? stop + 1 : end;
    }

    if (atEnd() || m_pos >= end)
        return false;
    return !lineContains(stopMarker);
}

bool WebClient::lineContains(const wxString& text) const
{
    return !text.empty() && m_line.find(text) != wxString::npos;
}

bool WebClient::findInLine(const wxString& text)
{
    const size_t from = size_t(int64_t(m_linePos) + 1);
    const size_t at = from <= m_line.length() ? m_line.find(text, from) : wxString::npos;
    m_linePos = at == wxString::npos ? -1 : int32_t(at);
    return at != wxString::npos;
}

wxString WebClient::quotedAfter(const wxString& marker)
{
    if (!findInLine(marker))
        return wxString();
    if (!findInLine(kQuote))
        return wxString();
    const int32_t open = m_linePos;
    if (!findInLine(kQuote))
        return wxString();
    return m_line.Mid(size_t(open) + 1, size_t(m_linePos - open - 1));
}

wxString WebClient::nextText()
{
    wxString text;
    while (text.empty()) {
        if (!findInLine(kTagEnd))
            return wxString();
        const int32_t start = m_linePos;
        if (!findInLine(kTagStart))
            return wxString();
        text = m_line.Mid(size_t(start) + 1, size_t(m_linePos - start - 1));
    }
    return text;
}

bool WebClient::advanceToLine(const wxString& text)
{
    if (lineContains(text))
        return true;
    for (;;) {
        if (!readLine(wxEmptyString))
            return false;
        if (lineContains(text))
            return true;
    }
}

bool WebClient::cutPast(const wxString& marker)
{
    const size_t at = m_page.find(marker);
    if (at == wxString::npos)
        return false;
    m_page.erase(0, at + marker.length());
    m_pageLen = int32_t(m_page.length());
    return true;
}
