#ifndef KORVEL_WEBCLIENT_H
#define KORVEL_WEBCLIENT_H

#include <wx/string.h>
#include <wx/arrstr.h>
#include <wx/protocol/http.h>

#include <cstdint>

#include "lookup.h"

// A plain web client for one host: fetches pages by path with browser-like
// headers, holds the last page as Latin-1 text (one character per byte) and
// scans it line by line or token by token. Failures are a false result or an
// empty text; nothing is shown, logged or thrown.
//
// Used only as a local object; never copied.
class WebClient
{
public:
    WebClient(const wxString& host, int timeoutSeconds);
    ~WebClient();

    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // ---------------------------------------------------------------------
    // page fetch
    // ---------------------------------------------------------------------

    // GET path (sent unchanged) from m_host:80. True for a 200 answer with a
    // non-empty body that arrived whole (held in m_page): up to its length,
    // or without one up to the server's close. True too for a 301 answer
    // (m_location set, no page).
    bool get(const wxString& path);

    // True when the read position has reached the end of the page.
    bool atEnd() const;

    // ---------------------------------------------------------------------
    // line scanner
    // ---------------------------------------------------------------------

    bool readLine(const wxString& stopMarker);
    bool lineContains(const wxString& text) const;
    bool findInLine(const wxString& text);
    wxString quotedAfter(const wxString& marker);
    wxString nextText();
    bool advanceToLine(const wxString& text);
    bool cutPast(const wxString& marker);

    // ---------------------------------------------------------------------
    // file download
    // ---------------------------------------------------------------------

    // Fetches http://<m_host><urlPath> into localFile. True only when the
    // whole body was written; a failed or short copy never leaves a partial
    // file under localFile, and a failed fetch leaves an existing file as is.
    bool download(const wxString& urlPath, const wxString& localFile);

    // Removes the temporary files that downloads of killed runs left in the
    // working directory. A file that a running download writes stays.
    static void removeLeftoverDownloads();

    // ---------------------------------------------------------------------
    // token scanner
    // ---------------------------------------------------------------------

    bool nextToken(wxString& out);
    void collectTokens();

    // ---------------------------------------------------------------------
    // form post
    // ---------------------------------------------------------------------

    bool post(const wxString& path, const wxString& data);

    // ---------------------------------------------------------------------
    // data, in declaration order; users may set headers on m_httpGet
    // ---------------------------------------------------------------------

    wxHTTP m_httpGet;
    wxHTTP m_httpPost;
    wxString m_referer;
    wxString m_location;
    wxString m_cookie;
    wxString m_page;        // Latin-1: one character per body byte
    wxArrayString m_tokens;
    wxString m_line;
    wxString m_host;
    int32_t m_pos;
    int32_t m_pageLen;
    int32_t m_linePos;

private:
    void init(const wxString& host, int timeoutSeconds);

    // m_host's addresses, for pages, posts and files alike: looked up once,
    // again only after a failed connection; while a SharedAddress for the
    // host lives, every client's requests share one record.
    webclient::HostAddress m_address;
};

#endif
