#include "webclient.h"

#include <algorithm>

// The line scanner: reads m_page line by line from m_pos and searches the
// current line from m_linePos + 1. Every test is a plain byte comparison.

namespace {

const wxString kQuote = "\"";

} // namespace

bool WebClient::readLine(const wxString& stopMarker)
{
    m_line.clear();
    m_linePos = 0;

    // LF and CR each end a line on their own; the one that ends it is
    // consumed. Never read past the text, whatever m_pageLen says.
    const int32_t end = std::min<int64_t>(m_pageLen, int64_t(m_page.length()));
    if (m_pos < end) {
        size_t stop = m_page.find_first_of("\r\n", size_t(m_pos));
        if (stop == wxString::npos || stop >= size_t(end)) {
            m_line = m_page.substr(size_t(m_pos), size_t(end - m_pos));
            m_pos = end;
        } else {
            m_line = m_page.substr(size_t(m_pos), stop - size_t(m_pos));
            m_pos = int32_t(stop) + 1;
        }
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
        if (!findInLine(">"))
            return wxString();
        const int32_t start = m_linePos;
        if (!findInLine("<"))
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
