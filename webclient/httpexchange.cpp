#include "httpexchange.h"

#include "latin1.h"

#include <wx/socket.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace webclient {

namespace {

// wxHTTP keeps the headers set with SetHeader in a protected map and has no
// way to list them; a pointer to the member reaches it without changing the
// type of the caller's connection.
struct HeaderAccess : wxHTTP
{
    static const wxStringToStringHashMap& of(const wxHTTP& conn)
    {
        return conn.*(&HeaderAccess::m_headers);
    }
};

const size_t kMaxHead = 64 * 1024;

bool sameName(const wxString& a, const wxString& b)
{
    return a.CmpNoCase(b) == 0;
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The head line from `from` up to `to`, without a CR that ends it.
std::string headLine(const std::string& buf, size_t from, size_t to)
{
    if (to > from && buf[to - 1] == '\r')
        --to;
    return buf.substr(from, to - from);
}

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// A Content-Length value: decimal digits, with any count of leading
// zeros; a comma-separated list of one value repeated is that value. -1 for
// anything else: a sign, a blank inside, two values, a number past 63 bits.
int64_t lengthValue(const std::string& value)
{
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t length = -1;
    for (size_t from = 0;;) {
        const size_t comma = std::min(value.find(',', from), value.size());
        const std::string item = trimmed(value.substr(from, comma - from));
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        int64_t n = 0;
        for (char c : item) {
            if (n > (kMax - (c - '0')) / 10)
                return -1;
            n = n * 10 + (c - '0');
        }
        if (length >= 0 && n != length)
            return -1;
        length = n;
        if (comma == value.size())
            return length;
        from = comma + 1;
    }
}

void addLine(std::string& out, const wxString& name, const wxString& value)
{
    out += toLatin1(name);
    out += ": ";
    out += toLatin1(value);
    out += "\r\n";
}

} // namespace

HeaderList connectionHeaders(const wxHTTP& conn)
{
    const wxStringToStringHashMap& map = HeaderAccess::of(conn);
    HeaderList list;
    for (wxStringToStringHashMap::const_iterator it = map.begin(); it != map.end(); ++it)
        list.emplace_back(it->first, it->second);
    std::sort(list.begin(), list.end(),
              [](const HeaderList::value_type& a, const HeaderList::value_type& b) {
                  return a.first.CmpNoCase(b.first) < 0;
              });
    return list;
}

HttpExchange::HttpExchange(wxHTTP& conn)
    : m_conn(conn), m_timeout(conn.GetTimeout())
{
}

HttpExchange::~HttpExchange()
{
    closeSocket(m_conn);
}

bool HttpExchange::send(HostAddress& address, const wxString& host, const wxString& method,
                        const wxString& path, const HeaderList& extra, const std::string& body)
{
    m_request = toLatin1(method) + " " + toLatin1(path) + " HTTP/1.0\r\n";
    addLine(m_request, "Host", host);
    for (const auto& h : connectionHeaders(m_conn)) {
        // The body's length is this request's own; the host is set above.
        if (sameName(h.first, "Host") || sameName(h.first, "Content-Length"))
            continue;
        bool replaced = false;
        for (const auto& e : extra)
            replaced = replaced || sameName(h.first, e.first);
        if (!replaced)
            addLine(m_request, h.first, h.second);
    }
    for (const auto& e : extra)
        addLine(m_request, e.first, e.second);
    if (!body.empty())
        addLine(m_request, "Content-Length", wxString(std::to_string(body.size())));
    m_request += "\r\n";
    m_request += body;

    // Each address in turn, each with the connect time-out, as HTTP clients
    // do. The toolkit's address class gets the number, which it takes
    // without a lookup.
    const std::vector<std::string> addresses = address.of(host);
    bool connected = false;
    for (const std::string& numeric : addresses) {
        wxIPV4address addr;
        if (!addr.Hostname(fromLatin1(numeric)) || !addr.Service(80))
            continue;
        closeSocket(m_conn);
        if (connectWithin(m_conn, addr, m_timeout)) {
            address.connected(host, numeric);
            connected = true;
            break;
        }
        if (waitsAbandoned())
            return false;
    }
    if (!connected) {
        if (!addresses.empty())
            address.failed(host);
        return false;
    }
    if (!writeAll(m_conn, m_request.data(), m_request.size(), m_timeout))
        return false;
    return readHead();
}

bool HttpExchange::readHead()
{
    // Lines end with LF, a CR before it is dropped; an empty line ends the
    // head. A close ends it too, its unfinished line included.
    size_t lineStart = 0;
    std::vector<std::string> lines;
    char chunk[16 * 1024];
    bool closed = false;
    while (!m_headComplete && !closed) {
        size_t eol;
        while (!m_headComplete && (eol = m_buf.find('\n', lineStart)) != std::string::npos) {
            const std::string line = headLine(m_buf, lineStart, eol);
            lineStart = eol + 1;
            if (line.empty())
                m_headComplete = true;
            else
                lines.push_back(line);
        }
        if (m_headComplete)
            break;
        if (m_buf.size() > kMaxHead)
            return false;
        size_t got = 0;
        const ReadResult r = readSome(m_conn, chunk, sizeof chunk, m_timeout, got);
        if (r == ReadResult::End)
            closed = true;
        else if (r != ReadResult::Data)
            return false;
        m_buf.append(chunk, got);
    }
    if (closed) {
        const std::string rest = headLine(m_buf, lineStart, m_buf.size());
        if (!rest.empty())
            lines.push_back(rest);
        lineStart = m_buf.size();
    }
    m_buf.erase(0, lineStart);

    // "HTTP/1.1 200 OK": the code is three digits, then a blank or the end.
    const std::string& statusLine = lines.empty() ? std::string() : lines.front();
    if (statusLine.compare(0, 5, "HTTP/") != 0)
        return false;
    size_t p = statusLine.find(' ');
    if (p == std::string::npos)
        return false;
    while (p < statusLine.size() && statusLine[p] == ' ')
        ++p;
    int code = 0, digits = 0;
    while (p < statusLine.size() && statusLine[p] >= '0' && statusLine[p] <= '9') {
        code = code * 10 + (statusLine[p++] - '0');
        if (++digits > 3)
            return false;
    }
    if (digits != 3 || (p < statusLine.size() && statusLine[p] != ' '))
        return false;
    m_status = code;

    // A line that begins with a blank or a tab continues the header line
    // before it, as HTTP/1.1 folds a long value; never a header of its own.
    // Right after the status line it has nothing to continue.
    std::vector<std::string> fields;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i][0] != ' ' && lines[i][0] != '\t')
            fields.push_back(lines[i]);
        else if (fields.empty())
            return false;
        else
            fields.back() += " " + trimmed(lines[i]);
    }

    for (const std::string& field : fields) {
        const size_t colon = field.find(':');
        if (colon == std::string::npos)
            continue;
        m_headers.emplace_back(trimmed(field.substr(0, colon)), trimmed(field.substr(colon + 1)));
        if (sameName(m_headers.back().first, "Content-Length")) {
            const int64_t length = lengthValue(m_headers.back().second);
            m_lengthUnclear = m_lengthUnclear || length < 0 || (m_contentLength >= 0 && length != m_contentLength);
            if (length >= 0)
                m_contentLength = length;
        }
    }
    return true;
}

bool HttpExchange::codedAs(const std::string& name) const
{
    for (const auto& h : m_headers) {
        if (sameName(h.first, name) && !h.second.empty() && !sameName(h.second, "identity"))
            return true;
    }
    return false;
}

bool HttpExchange::plainBody() const
{
    return !codedAs("Transfer-Encoding") && !m_lengthUnclear;
}

bool HttpExchange::contentCoded() const
{
    return codedAs("Content-Encoding");
}

wxString HttpExchange::header(const wxString& name) const
{
    const std::string want = toLatin1(name);
    for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it)
        if (sameName(it->first, want))
            return fromLatin1(it->second);
    return wxString();
}

ReadResult HttpExchange::readBody(char* buf, size_t n, size_t& got)
{
    if (!m_buf.empty()) {
        got = std::min(n, m_buf.size());
        std::memcpy(buf, m_buf.data(), got);
        m_buf.erase(0, got);
        return ReadResult::Data;
    }
    return readSome(m_conn, buf, n, m_timeout, got);
}

} // namespace webclient
