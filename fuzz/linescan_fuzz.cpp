// The line scanner of WebClient over arbitrary page bytes, driven by a call
// sequence from the input, checked call by call against a plain model of
// the scanner on std::wstring.
//
// Input: one byte N, then N calls, then the page (all remaining bytes,
// Latin-1). A call is an opcode byte, followed for the calls that take a
// text by a text: a byte t, then t & 0x7f bytes of the text itself, or,
// when t has its top bit set, one of the markers below.

#include "fuzzsupport.h"
#include "latin1.h"
#include "webclient.h"

#include <string>
#include <vector>

namespace {

const char* const kMarkers[16] = {
    "", "Parent Directory", "href=", "right", "\"", ">", "<", "\r",
    "\n", "\r\n", "<td align=\"right\">", "href=\"", " ", "a", "\"\"", "><",
};

wxString readText(fuzz::Reader& in)
{
    const uint8_t t = in.byte();
    if (t & 0x80)
        return kMarkers[t & 0x0f];
    return fuzz::latin1(in.bytes(t & 0x7f));
}

// The scanner as the description of the class states it, step by step.
struct Model
{
    std::wstring page;
    int32_t pageLen = 0;
    int32_t pos = 0;
    std::wstring line;
    int32_t linePos = 0;

    bool readLine(const std::wstring& stop)
    {
        line.clear();
        linePos = 0;
        while (pos < pageLen) {
            const wchar_t c = page[size_t(pos)];
            ++pos;
            if (c == L'\n' || c == L'\r')
                break;
            line += c;
        }
        if (pos >= pageLen)
            return false;
        return !lineContains(stop);
    }

    bool lineContains(const std::wstring& text) const
    {
        return !text.empty() && line.find(text) != std::wstring::npos;
    }

    // An empty text is found at the start index (the client's choice).
    bool findInLine(const std::wstring& text)
    {
        const size_t at = line.find(text, size_t(linePos + 1));
        linePos = at == std::wstring::npos ? -1 : int32_t(at);
        return linePos != -1;
    }

    std::wstring quotedAfter(const std::wstring& marker)
    {
        if (!findInLine(marker) || !findInLine(L"\""))
            return std::wstring();
        const int32_t q1 = linePos;
        if (!findInLine(L"\""))
            return std::wstring();
        return line.substr(size_t(q1) + 1, size_t(linePos - q1 - 1));
    }

    std::wstring nextText()
    {
        std::wstring t;
        while (t.empty()) {
            if (!findInLine(L">"))
                return std::wstring();
            const int32_t p1 = linePos;
            if (!findInLine(L"<"))
                return std::wstring();
            t = line.substr(size_t(p1) + 1, size_t(linePos - p1 - 1));
        }
        return t;
    }

    bool advanceToLine(const std::wstring& text)
    {
        if (lineContains(text))
            return true;
        for (;;) {
            if (!readLine(std::wstring()))
                return false;
            if (lineContains(text))
                return true;
        }
    }

    bool cutPast(const std::wstring& marker)
    {
        const size_t at = page.find(marker);
        if (at == std::wstring::npos)
            return false;
        page.erase(0, at + marker.size());
        pageLen = int32_t(page.size());
        return true;
    }
};

std::wstring wide(const wxString& s)
{
    return std::wstring(s.wc_str(), s.length());
}

WebClient* g_client = nullptr;

// What holds after every call, whatever it was.
void checkState(const WebClient& c, const Model& m, int32_t posBefore, bool pageMayChange)
{
    FUZZ_CHECK(c.m_pageLen == int32_t(c.m_page.length()));
    // The read position never moves back, and reading never takes it past
    // the page (a cut may leave it beyond the shortened page; then it stays).
    FUZZ_CHECK(c.m_pos >= posBefore);
    FUZZ_CHECK(c.m_pos <= c.m_pageLen || c.m_pos == posBefore);
    FUZZ_CHECK(c.m_linePos >= -1 && c.m_linePos <= int32_t(c.m_line.length()));

    FUZZ_CHECK(c.m_pos == m.pos);
    FUZZ_CHECK(c.m_pageLen == m.pageLen);
    FUZZ_CHECK(c.m_linePos == m.linePos);
    FUZZ_CHECK(wide(c.m_line) == m.line);
    if (pageMayChange)
        FUZZ_CHECK(wide(c.m_page) == m.page);
}

// A successful search stands on a real occurrence of its text.
void checkMatch(const WebClient& c, const wxString& text)
{
    FUZZ_CHECK(c.m_linePos >= 0);
    FUZZ_CHECK(c.m_line.compare(size_t(c.m_linePos), text.length(), text) == 0);
}

// The updater's road through a listing: up to the header line, then for
// every row with a link the file name and the date cell.
void listingScan(WebClient& c, Model& m)
{
    const wxString parent = "Parent Directory";
    int32_t before = c.m_pos;
    for (;;) {
        const bool r = c.readLine(wxEmptyString);
        FUZZ_CHECK(r == m.readLine(std::wstring()));
        checkState(c, m, before, false);
        before = c.m_pos;
        if (!r)
            return;
        if (c.lineContains(parent))
            break;
    }
    for (;;) {
        const bool r = c.readLine(wxEmptyString);
        FUZZ_CHECK(r == m.readLine(std::wstring()));
        checkState(c, m, before, false);
        before = c.m_pos;
        if (!r)
            return;
        if (!c.lineContains("href="))
            continue;
        const wxString name = c.quotedAfter("href=");
        FUZZ_CHECK(wide(name) == m.quotedAfter(L"href="));
        const bool right = c.findInLine("right");
        FUZZ_CHECK(right == m.findInLine(L"right"));
        const wxString date = c.nextText();
        FUZZ_CHECK(wide(date) == m.nextText());
        checkState(c, m, before, false);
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
    const unsigned calls = in.byte();

    // Decode the calls first: the page is what follows them.
    struct Call
    {
        unsigned op;
        wxString text;
    };
    std::vector<Call> seq;
    seq.reserve(calls);
    for (unsigned i = 0; i < calls && !in.done(); ++i) {
        Call call{in.byte() % 8u, wxString()};
        if (call.op != 4 && call.op != 7)
            call.text = readText(in);
        seq.push_back(call);
    }
    const std::string page = in.rest();

    // As after get: the page and its length, reading from the start.
    WebClient& c = *g_client;
    c.m_page = webclient::fromLatin1(page);
    c.m_pageLen = int32_t(c.m_page.length());
    c.m_pos = 0;
    c.m_line.clear();
    c.m_linePos = 0;
    FUZZ_CHECK(c.m_page.length() == page.size());

    Model m;
    m.page = wide(c.m_page);
    m.pageLen = int32_t(m.page.size());

    for (const Call& call : seq) {
        const int32_t before = c.m_pos;
        const std::wstring text = wide(call.text);
        bool pageMayChange = false;
        switch (call.op) {
        case 0: {
            const bool r = c.readLine(call.text);
            FUZZ_CHECK(r == m.readLine(text));
            FUZZ_CHECK(c.m_linePos == 0);
            FUZZ_CHECK(!r || c.m_pos < c.m_pageLen);
            break;
        }
        case 1: {
            const int32_t linePos = c.m_linePos;
            FUZZ_CHECK(c.lineContains(call.text) == m.lineContains(text));
            FUZZ_CHECK(c.m_linePos == linePos);
            break;
        }
        case 2: {
            const bool r = c.findInLine(call.text);
            FUZZ_CHECK(r == m.findInLine(text));
            if (r)
                checkMatch(c, call.text);
            break;
        }
        case 3: {
            const wxString r = c.quotedAfter(call.text);
            FUZZ_CHECK(wide(r) == m.quotedAfter(text));
            if (c.m_linePos >= 0)
                FUZZ_CHECK(c.m_line[size_t(c.m_linePos)] == '"');
            break;
        }
        case 4: {
            const wxString r = c.nextText();
            FUZZ_CHECK(wide(r) == m.nextText());
            FUZZ_CHECK(r.empty() == (c.m_linePos == -1));
            if (!r.empty())
                FUZZ_CHECK(c.m_line[size_t(c.m_linePos)] == '<');
            break;
        }
        case 5: {
            const bool r = c.advanceToLine(call.text);
            FUZZ_CHECK(r == m.advanceToLine(text));
            FUZZ_CHECK(!r || c.lineContains(call.text));
            break;
        }
        case 6: {
            const int32_t len = c.m_pageLen;
            const bool r = c.cutPast(call.text);
            FUZZ_CHECK(r == m.cutPast(text));
            FUZZ_CHECK(r ? c.m_pageLen <= len - int32_t(call.text.length()) : c.m_pageLen == len);
            pageMayChange = true;
            break;
        }
        case 7:
            listingScan(c, m);
            break;
        }
        checkState(c, m, before, pageMayChange);
    }
    return 0;
}
