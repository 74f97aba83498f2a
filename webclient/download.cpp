#include "webclient.h"

#include "downloadwait.h"
#include "latin1.h"
#include "sockio.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/url.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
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

// The announced body length, or wxInvalidOffset. wx itself reads it with
// atoi, which goes wrong past 2 GiB.
wxFileOffset contentLength(const wxHTTP& http)
{
    const std::string digits = toLatin1(http.GetHeader("Content-Length"));
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return wxInvalidOffset;
    return wxFileOffset(std::stoll(digits));
}

// Creates a new file beside the target, never one that already exists.
bool createTemp(const wxString& target, wxFile& file, wxString& tempName)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = target + wxString::Format(".%lu-%u.part", wxGetProcessId(), ++counter);
        if (file.Create(tempName, false, wxS_DEFAULT))
            return true;
        if (!wxFileExists(tempName))
            return false;   // no folder, no right to write there
    }
    return false;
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

    // On the GUI thread wxHTTP waits for the answer by running the event
    // loop, so a window handler could run in the middle of a download. With
    // no loop active it waits with select() instead, as get and post do.
    wxEventLoopActivator noEventLoop(nullptr);

    wxURL url("http://" + m_host + urlPath);
    if (url.GetError() != wxURL_NOERR)
        return false;
    if (downloadWaitSeconds() > 0)
        url.GetProtocol().SetTimeout(downloadWaitSeconds());
    std::unique_ptr<wxInputStream> in(url.GetInputStream());
    if (!in || url.GetError() != wxURL_NOERR)
        return false;

    // wxURL streams the body of a redirect or of any other answer it does
    // not reject; only a 200 carries the file.
    wxHTTP* http = wxDynamicCast(&url.GetProtocol(), wxHTTP);
    if (http == nullptr || http->GetResponse() != 200)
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

    wxFile out;
    wxString tempName;
    if (!createTemp(localFile, out, tempName))
        return false;
    if (exists)
        wxFileName(tempName).SetPermissions(mode);

    // Reads wait in blocking mode with a time-out (see sockio.h): wx's own
    // body reads would wait for a stalled server for good.
    wxSocketBase& sock = url.GetProtocol();
    const long wait = sock.GetTimeout();
    const wxFileOffset announced = contentLength(*http);

    std::vector<char> buf(kBlock);
    wxFileOffset copied = 0;
    bool complete = false;
    for (;;) {
        size_t want = buf.size();
        if (announced != wxInvalidOffset) {
            if (copied >= announced) {
                complete = true;
                break;
            }
            want = size_t(std::min<wxFileOffset>(wxFileOffset(want), announced - copied));
        }
        size_t got = 0;
        const ReadResult r = readSome(sock, buf.data(), want, wait, got);
        if (r == ReadResult::End) {
            complete = announced == wxInvalidOffset || copied == announced;
            break;
        }
        if (r != ReadResult::Data)
            break;
        if (out.Write(buf.data(), got) != got)
            break;
        copied += wxFileOffset(got);
    }

    const bool closed = out.Close();
    in.reset();
    if (complete && closed && wxRenameFile(tempName, localFile, true))
        return true;
    wxRemoveFile(tempName);
    return false;
}
