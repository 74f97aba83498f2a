#include "webclient.h"

#include "downloadwait.h"
#include "httpexchange.h"
#include "latin1.h"
#include "sockio.h"
#include "tempfiles.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/uri.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

// File download: the body goes block by block into a temporary file beside
// the target, which replaces the target only once the whole body is there.
// A failed fetch or a short copy leaves the target as it was.

namespace webclient {

namespace {

long g_waitSeconds = 0;

const size_t kBlock = 1024 * 1024;

// The mode of an existing target: the temporary file takes it over, as the
// target would have kept it when written in place. A new file gets what the
// umask leaves of 0666, as the target would have.
bool existingMode(const wxString& target, int& mode)
{
    wxStructStat st;
    if (wxStat(target, &st) != 0)
        return false;
    mode = int(st.st_mode & 07777);
    return true;
}

// The request target for a path, as the toolkit's URL parser escapes it
// (a blank as %20, control bytes, "[" and the like; an escape already there
// stays). A byte above 127 goes out as the escape of its own Latin-1 code:
// the parser would escape it as UTF-8, a name the server does not have. A
// "#" or a "?" is part of the name, not the start of a fragment the parser
// would drop or of a query the server would not take for the name.
wxString requestTarget(const wxString& host, const wxString& urlPath)
{
    static const char hex[] = "0123456789ABCDEF";
    wxString path;
    for (unsigned char c : toLatin1(urlPath)) {
        if (c < 0x80 && c != '#' && c != '?') {
            path += wxUniChar(c);
        } else {
            path += '%';
            path += hex[c >> 4];
            path += hex[c & 0xF];
        }
    }
    const wxString target = wxURI("http://" + host + path).GetPath();
    return target.empty() ? wxString("/") : target;
}

} // namespace

void setDownloadWaitSeconds(long seconds)
{
    g_waitSeconds = seconds;
}

long downloadWaitSeconds()
{
    return g_waitSeconds;
}

} // namespace webclient

bool WebClient::download(const wxString& urlPath, const wxString& localFile)
{
    using namespace webclient;
    wxLogNull noLog;

    // A connection of its own, freed when the download ends. The request is
    // what the toolkit's URL fetch sends; its answer's head is read with the
    // same bound as a page's.
    wxHTTP conn;
    if (downloadWaitSeconds() > 0)
        conn.SetTimeout(downloadWaitSeconds());
    HttpExchange ex(conn);
    const HeaderList agent = {{"User-Agent", wxVERSION_STRING}};
    if (!ex.send(m_address, m_host, "GET", requestTarget(m_host, urlPath), agent, std::string()))
        return false;
    // Only a 200 carries the file, and only as plain bytes: chunk framing
    // saved as the file would be a broken file. A content coding is the
    // file's own (a .gz that the server names gzip): nobody asked for one,
    // so the bytes are the file as stored.
    if (!ex.headComplete() || ex.status() != 200 || !ex.plainBody())
        return false;

    // An existing folder or a file we may not write is never replaced. No
    // file can be named with a NUL: the system would cut the name there and
    // write a file of another name.
    if (localFile.empty() || localFile.find(wxUniChar(0)) != wxString::npos || wxDirExists(localFile))
        return false;
    int mode = 0;
    const bool exists = existingMode(localFile, mode);
    if (exists && !wxFile::Access(localFile, wxFile::write))
        return false;

    // Memory first: nothing may throw once the temporary file exists.
    std::vector<char> buf(kBlock);
    // Beside the target, never a file that already exists. Its name is short
    // whatever the target's: any name the folder can hold can be downloaded.
    LiveTempFile temp;
    const int fd = temp.create(wxFileName(localFile).GetPath(wxPATH_GET_SEPARATOR), 0666);
    if (fd < 0)
        return false;
    wxFile out(fd);
    // Through the descriptor: the name might lead elsewhere by now.
    if (exists)
        fchmod(fd, mode_t(mode));

    const int64_t announced = ex.contentLength();
    int64_t copied = 0;
    bool complete = false;
    for (;;) {
        size_t want = buf.size();
        if (announced >= 0) {
            if (copied >= announced) {
                complete = true;
                break;
            }
            want = size_t(std::min<int64_t>(int64_t(want), announced - copied));
        }
        size_t got = 0;
        const ReadResult r = ex.readBody(buf.data(), want, got);
        if (r == ReadResult::End) {
            complete = announced < 0 || copied == announced;
            break;
        }
        if (r != ReadResult::Data)
            break;
        if (out.Write(buf.data(), got) != got)
            break;
        copied += int64_t(got);
    }

    // Only the file written here takes the target's place, and only whole;
    // anything else now under its temporary name is someone else's.
    const bool closed = out.Close();
    if (complete && closed && temp.renameTo(localFile))
        return true;
    temp.remove();
    return false;
}
