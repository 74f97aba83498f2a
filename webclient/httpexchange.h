#ifndef KORVEL_WEBCLIENT_HTTPEXCHANGE_H
#define KORVEL_WEBCLIENT_HTTPEXCHANGE_H

// One HTTP/1.0 request on a wxHTTP connection and the head of its answer.
//
// wxHTTP itself converts the request line and every header through the C
// locale: a header value with a byte above 127 vanishes (or goes out as
// UTF-8), and the answer's unread bytes poison the next request. So the
// connection serves here as the socket (with its time-out) and as the store
// of the caller's headers, and the request is written and the answer's head
// read byte for byte, in Latin-1. The connection is closed when the exchange
// ends, so nothing of one answer reaches the next request.

#include <wx/protocol/http.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lookup.h"
#include "sockio.h"

namespace webclient {

typedef std::vector<std::pair<wxString, wxString>> HeaderList;

class HttpExchange
{
public:
    explicit HttpExchange(wxHTTP& conn);
    ~HttpExchange();

    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Connects to host, port 80, at the addresses `address` gives, in turn
    // (looked up first when none is kept, looked up again by the next
    // request when the connection fails on all), sends "<method> <path>
    // HTTP/1.0", "Host", the headers set on the connection, then `extra`
    // (which replaces a header of the same name), "Content-Length" when
    // body is not empty, and body; then reads the answer's status line and
    // headers, at most 64 KiB of them. False when no answer came: no
    // address, no connection, a wait past the time-out, a head too long, the
    // connection closed before a whole status line, or a folded line right
    // after it. A connection closed later in the head still counts as an
    // answer, with the headers that came.
    bool send(HostAddress& address, const wxString& host, const wxString& method,
              const wxString& path, const HeaderList& extra, const std::string& body);

    int status() const { return m_status; }

    // True when the head ended with its blank line, not with the close.
    bool headComplete() const { return m_headComplete; }

    // True when the body is to be taken as the bytes that follow the head,
    // up to Content-Length or the close: no transfer coding other than
    // identity, and every length announced a readable number, the same each
    // time.
    bool plainBody() const;

    // True when the body comes in a content coding other than identity
    // (gzip, say): the bytes of a compressed text, or of a file as stored.
    bool contentCoded() const;

    // The answer's header of that name (any case; the last one when it
    // came twice), trimmed; empty when absent.
    wxString header(const wxString& name) const;

    // The announced body length; -1 when absent. Only good for plainBody().
    int64_t contentLength() const { return m_contentLength; }

    // The next bytes of the body, at most n: the rest of what came with the
    // head first, then the socket.
    ReadResult readBody(char* buf, size_t n, size_t& got);

    // The request exactly as written (for tests of the byte layout).
    const std::string& requestBytes() const { return m_request; }

private:
    bool readHead();
    bool codedAs(const std::string& header) const;

    wxHTTP& m_conn;
    long m_timeout;
    std::string m_request;
    std::string m_buf;        // bytes read past the head
    int m_status = 0;
    bool m_headComplete = false;
    int64_t m_contentLength = -1;
    bool m_lengthUnclear = false;   // unreadable, or two that differ
    std::vector<std::pair<std::string, std::string>> m_headers;
};

// The request headers set on a connection with wxHTTP::SetHeader, sorted by
// name.
HeaderList connectionHeaders(const wxHTTP& conn);

} // namespace webclient

#endif
