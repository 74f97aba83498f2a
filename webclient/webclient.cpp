#include "webclient.h"

#include "httpexchange.h"
#include "latin1.h"
#include "pagelimit.h"
#include "waits.h"

#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

using webclient::HeaderList;
using webclient::HttpExchange;
using webclient::ReadResult;

namespace {

const char* const kBrowserAgent =
    "Mozilla/5.0 (X11; U; Linux i686; de; rv:1.9.0.3) Gecko/2008101315 Ubuntu/8.10 (intrepid) Firefox/3.0.3";

const int64_t kMaxPage = std::numeric_limits<int32_t>::max();

int64_t g_maxPage = kMaxPage;

// While the page grows, the waits between its parts run the window's
// events, and the toolkit ends the program when its own memory runs out.
// So the page stops growing while there is still room for them: memory
// that cannot be had for a while is no page.
void keepRoomForTheWindow()
{
    const size_t kRoom = 8 * 1024 * 1024;
    void* room = std::malloc(kRoom);
    if (room == nullptr)
        throw std::bad_alloc();
    std::free(room);
}

} // namespace

void webclient::setMaxPageLength(int64_t chars)
{
    g_maxPage = chars > 0 && chars < kMaxPage ? chars : kMaxPage;
}

int64_t webclient::maxPageLength()
{
    return g_maxPage;
}

// ---------------------------------------------------------------------------
// construction
// ---------------------------------------------------------------------------

WebClient::WebClient(const wxString& host, int timeoutSeconds)
    : m_pos(0), m_pageLen(0), m_linePos(0)
{
    init(host, timeoutSeconds);
}

WebClient::~WebClient()
{
}

void WebClient::init(const wxString& host, int timeoutSeconds)
{
    m_host = host;
    m_cookie = wxEmptyString;
    m_httpPost.SetTimeout(timeoutSeconds);
    m_httpPost.SetHeader("User-Agent", kBrowserAgent);
    m_httpGet.SetTimeout(timeoutSeconds);
    m_httpGet.SetHeader("User-Agent", kBrowserAgent);
    m_referer = wxEmptyString;
    m_pos = 0;
}

// ---------------------------------------------------------------------------
// page fetch
// ---------------------------------------------------------------------------

bool WebClient::get(const wxString& path)
{
    wxLogNull noLog;

    m_tokens.Clear();
    m_page.clear();
    m_pos = 0;
    m_pageLen = 0;

    // Cookie and referer go with this request only; headers that a caller
    // set on m_httpGet are sent unless these replace them.
    HeaderList extra;
    if (!m_cookie.empty())
        extra.emplace_back("Cookie", m_cookie);
    if (!m_referer.empty())
        extra.emplace_back("Referer", m_referer);

    HttpExchange ex(m_httpGet);
    if (!ex.send(m_address, m_host, "GET", path, extra, std::string()))
        return false;

    if (ex.status() == 301) {
        m_location = ex.header("Location");
        return true;
    }
    // Only plain bytes are a page, framed as a file's: chunk lines or a
    // compressed body read as text would be another page.
    if (ex.status() != 200 || !ex.plainBody() || ex.contentCoded())
        return false;

    // m_pageLen counts bytes in 32 bits: a longer body is no page.
    const int64_t limit = webclient::maxPageLength();
    const int64_t announced = ex.contentLength();
    if (announced > limit)
        return false;

    // Read to the announced length or, without one, to the server's close.
    // A body that may be cut is no page: its rows after the cut would be
    // missing without a word. So a body short of its length, broken off by a
    // reset or a failed read, or without a length and followed by silence
    // past the time-out instead of the close (a lost route looks just like
    // that) fails the request. The bytes are gathered in blocks and
    // become the page at the end, in one piece of the page's size: a page
    // grown as the bytes come would hold up to twice its size while it
    // grows. A body that never ends fails at the limit, or sooner when
    // memory runs out: that is no page either, not a crash.
    const size_t kBlock = 1024 * 1024;
    std::vector<std::string> blocks;
    int64_t total = 0;
    try {
        size_t filled = kBlock;
        for (;;) {
            if (filled == kBlock) {
                blocks.emplace_back(kBlock, '\0');
                filled = 0;
                keepRoomForTheWindow();
            }
            size_t want = kBlock - filled;
            if (announced >= 0) {
                if (total >= announced)
                    break;
                want = size_t(std::min<int64_t>(int64_t(want), announced - total));
            }
            size_t got = 0;
            const ReadResult r = ex.readBody(&blocks.back()[filled], want, got);
            if (r == ReadResult::End && announced < 0)
                break;
            if (r != ReadResult::Data)
                return false;
            filled += got;
            total += int64_t(got);
            if (total > limit)
                return false;
        }
        // An abandoned request is no page, however much of it came: the
        // window that abandoned it is waiting to go.
        if (webclient::waitsAbandoned())
            return false;
        blocks.back().resize(filled);
        m_page.reserve(size_t(total));
        for (std::string& b : blocks) {
            webclient::appendLatin1(m_page, b.data(), b.size());
            std::string().swap(b);
            webclient::dispatchEventsIfDue();
            if (webclient::waitsAbandoned()) {
                wxString().swap(m_page);
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        wxString().swap(m_page);
        return false;
    }
    m_pageLen = int32_t(m_page.length());
    if (m_pageLen == 0)
        return false;
    m_referer = path;
    return true;
}

bool WebClient::atEnd() const
{
    return m_pos >= m_pageLen;
}

// ---------------------------------------------------------------------------
// form post
// ---------------------------------------------------------------------------

bool WebClient::post(const wxString& path, const wxString& data)
{
    wxLogNull noLog;

    HeaderList extra;
    if (!m_cookie.empty())
        extra.emplace_back("Cookie", m_cookie);
    if (!m_referer.empty()) {
        extra.emplace_back("Referer", m_referer);
        std::printf("RF %s\n", webclient::toLatin1(m_referer).c_str());
        std::fflush(stdout);
    }

    // Like wxHTTP, an empty post buffer makes the request a GET. The
    // exchange sets "Content-Length" for a non-empty body.
    HttpExchange ex(m_httpPost);
    if (!ex.send(m_address, m_host, data.empty() ? "GET" : "POST", path, extra, webclient::toLatin1(data)))
        return false;
    if (ex.status() != 200 && ex.status() != 302)
        return false;

    m_cookie = ex.header("Set-Cookie");
    m_location = ex.header("Location");
    m_referer = m_location;
    m_location.Replace("http://", wxEmptyString);
    if (!m_host.empty())
        m_location.Replace(m_host, wxEmptyString);
    return true;
}
