// The token scanner of WebClient over arbitrary page bytes, checked call by
// call against a plain model of the scanner on std::wstring.
//
// Input: two bytes s (little-endian) for the read position to start from
// (s modulo the page length + 17, so it may lie beyond the page, as after
// a cut), one byte k for the number of single nextToken calls made before
// collectTokens, then the page (all remaining bytes, Latin-1).

#include "fuzzsupport.h"
#include "latin1.h"
#include "webclient.h"

#include <string>
#include <vector>

namespace {

struct Pair
{
    const wchar_t* start;
    wchar_t end;
};

const Pair kPairs[6] = {
    {L">", L'<'}, {L"href=\"", L'"'}, {L"title=\"", L'"'},
    {L"alt=\"", L'"'}, {L",'", L'\''}, {L":'", L'\''},
};

bool isTrimmed(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// The scanner as the description of the class states it, step by step.
struct Model
{
    std::wstring page;
    int32_t pageLen = 0;
    int32_t pos = 0;
    // The first occurrence of each start marker at or after the index it
    // was searched from: still the answer while pos has not passed it (the
    // page never changes), which keeps a whole scan linear.
    bool searched[6] = {};
    size_t next[6] = {};

    size_t find(int i, const std::wstring& start)
    {
        const size_t p = size_t(pos);
        if (!searched[i] || (next[i] != std::wstring::npos && next[i] < p)) {
            next[i] = page.find(start, p);
            searched[i] = true;
        }
        return next[i];
    }

    bool nextToken(std::wstring& out)
    {
        size_t best = 999999999;
        const Pair* chosen = nullptr;
        for (int i = 0; i < 6; ++i) {
            const Pair& p = kPairs[i];
            const std::wstring start(p.start);
            const size_t at = find(i, start);
            if (at != std::wstring::npos && at + start.size() < best) {
                best = at + start.size();
                chosen = &p;
            }
        }
        if (!chosen)
            return false;
        const size_t end = page.find(chosen->end, best);
        if (end == std::wstring::npos)
            return false;
        out = page.substr(best, end - best);
        pos = int32_t(end + 1);
        if (pos > pageLen - 10)
            return false;
        size_t b = 0;
        while (b < out.size() && isTrimmed(out[b]))
            ++b;
        out.erase(0, b);
        size_t e = out.size();
        while (e > 0 && isTrimmed(out[e - 1]))
            --e;
        out.erase(e);
        std::wstring kept;
        for (wchar_t c : out)
            if (c != L'\n' && c != L'\r')
                kept += c;
        out = kept;
        return true;
    }
};

std::wstring wide(const wxString& s)
{
    return std::wstring(s.wc_str(), s.length());
}

WebClient* g_client = nullptr;

const wxString kSentinel = "\x01untouched";

void checkToken(const wxString& token)
{
    FUZZ_CHECK(token.find_first_of("\r\n") == wxString::npos);
    if (!token.empty()) {
        FUZZ_CHECK(!isTrimmed(wchar_t(token[0].GetValue())));
        FUZZ_CHECK(!isTrimmed(wchar_t(token.Last().GetValue())));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initToolkit();
    g_client = new WebClient("localhost", 5);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Reader in(data, size);
    const unsigned s = in.byte() | (unsigned(in.byte()) << 8);
    const unsigned singles = in.byte();
    const std::string bytes = in.rest();

    WebClient& c = *g_client;
    c.m_page = webclient::fromLatin1(bytes);
    c.m_pageLen = int32_t(c.m_page.length());
    c.m_pos = int32_t(s % (bytes.size() + 17));
    c.m_tokens.Clear();
    c.m_tokens.Add(kSentinel);
    FUZZ_CHECK(c.m_page.length() == bytes.size());

    Model m;
    m.page = wide(c.m_page);
    m.pageLen = c.m_pageLen;
    m.pos = c.m_pos;
    const int32_t start = c.m_pos;
    const wxString page = c.m_page;

    for (unsigned i = 0; i < singles; ++i) {
        const int32_t before = c.m_pos;
        wxString out = kSentinel;
        std::wstring expected = wide(kSentinel);
        const bool r = c.nextToken(out);
        FUZZ_CHECK(r == m.nextToken(expected));
        FUZZ_CHECK(wide(out) == expected);
        FUZZ_CHECK(c.m_pos == m.pos);
        // Only forward, never past the page (unless it started beyond it).
        FUZZ_CHECK(c.m_pos >= before);
        FUZZ_CHECK(c.m_pos <= c.m_pageLen || c.m_pos == before);
        FUZZ_CHECK(!r || c.m_pos <= c.m_pageLen - 10);
        if (r)
            checkToken(out);
        FUZZ_CHECK(c.m_tokens.size() == 1);
        if (!r && c.m_pos == before)
            break;  // nothing more to find; collectTokens below must agree
    }

    const int32_t before = c.m_pos;
    c.collectTokens();
    std::vector<std::wstring> expected;
    for (;;) {
        std::wstring t;
        if (!m.nextToken(t))
            break;
        expected.push_back(t);
    }
    FUZZ_CHECK(c.m_tokens.size() == expected.size() + 1);
    FUZZ_CHECK(c.m_tokens[0] == kSentinel);
    for (size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(wide(c.m_tokens[i + 1]) == expected[i]);
        checkToken(c.m_tokens[i + 1]);
    }
    FUZZ_CHECK(c.m_pos == m.pos);
    FUZZ_CHECK(c.m_pos >= before);
    FUZZ_CHECK(c.m_pos <= c.m_pageLen || c.m_pos == start);

    // Used up: every further call gives false, and collecting adds nothing.
    wxString out = kSentinel;
    FUZZ_CHECK(!c.nextToken(out));
    const size_t count = c.m_tokens.size();
    c.collectTokens();
    FUZZ_CHECK(c.m_tokens.size() == count);

    // The scanner reads the page and never changes it.
    FUZZ_CHECK(c.m_page == page);
    FUZZ_CHECK(c.m_pageLen == int32_t(c.m_page.length()));
    return 0;
}
