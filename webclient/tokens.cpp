#include "webclient.h"

#include <algorithm>

// The token scanner: from m_pos, the earliest of six start markers picks the
// token, which runs to that pair's one-character end marker.

namespace {

struct MarkerPair
{
    const wchar_t* start;
    wchar_t end;
};

// The order decides ties.
const MarkerPair kPairs[] = {
    {L">", L'<'},
    {L"href=\"", L'"'},
    {L"title=\"", L'"'},
    {L"alt=\"", L'"'},
    {L",'", L'\''},
    {L":'", L'\''},
};

const size_t kNoMatch = 999999999;

// A token is delivered only when this many characters of the page follow
// its end marker.
const int32_t kNearEnd = 10;

// First index >= from and < before where needle starts, or npos. Bounding
// the search by the best start found so far keeps a scan of the whole page
// linear; the result is the same as an unbounded search.
size_t findBefore(const wxString& text, const wxString& needle, size_t from, size_t before)
{
    const size_t len = text.length();
    if (from >= len || before <= from)
        return wxString::npos;
    const size_t last = std::min(len, before - 1 + needle.length());
    const wchar_t* base = text.wc_str();
    const wchar_t* hit = std::search(base + from, base + last, needle.wc_str(),
                                     needle.wc_str() + needle.length());
    return hit == base + last ? wxString::npos : size_t(hit - base);
}

} // namespace

bool WebClient::nextToken(wxString& out)
{
    if (m_pos < 0)
        return false;
    size_t best = kNoMatch;
    const MarkerPair* chosen = nullptr;
    for (const MarkerPair& pair : kPairs) {
        const wxString start(pair.start);
        // A start at or past best cannot win (ties go to the earlier pair).
        const size_t limit = best > start.length() ? best - start.length() : 0;
        const size_t at = findBefore(m_page, start, size_t(m_pos), limit);
        if (at != wxString::npos && at + start.length() < best) {
            best = at + start.length();
            chosen = &pair;
        }
    }
    if (chosen == nullptr)
        return false;

    const size_t end = m_page.find(chosen->end, best);
    if (end == wxString::npos)
        return false;

    out = m_page.Mid(best, end - best);
    m_pos = int32_t(end + 1);
    if (m_pos > m_pageLen - kNearEnd)
        return false;

    out.Trim(false);
    out.Trim(true);
    out.Replace("\n", wxEmptyString);
    out.Replace("\r", wxEmptyString);
    return true;
}

void WebClient::collectTokens()
{
    wxString token;
    while (nextToken(token))
        m_tokens.Add(token);
}
