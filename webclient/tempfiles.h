#ifndef KORVEL_WEBCLIENT_TEMPFILES_H
#define KORVEL_WEBCLIENT_TEMPFILES_H

// A download's temporary file (".dl-" six letters or digits ".part" beside
// its target) must not outlive the program. While the download writes it,
// the file is locked (flock, exclusive), so that the cleanup of another run
// in the same folder leaves it alone; the lock is never waited for. Its
// name, device and inode are kept
// where a signal handler can remove it. What a killed run left, the next run
// removes (WebClient::removeLeftoverDownloads).
//
// A signal handler and the download share one word of state. From just
// before the file is created until its name is noted, a terminating signal
// does not end the process: the handler records it and returns, and the
// download, once the name is noted, removes the file and ends the process by
// that signal. At any other time the first handler removes the noted file and
// ends the process by its signal; a handler on another thread that comes
// while that one is at work waits for the end.

#include <wx/string.h>

#include <sys/types.h>

#include <string>

namespace webclient {

// The running download's temporary file, from just before its creation until
// it is renamed or removed. Signal handlers see one such file per process:
// a second download running meanwhile on another thread is not seen by them.
class LiveTempFile
{
public:
    LiveTempFile() = default;
    ~LiveTempFile();    // forgets the file and unlocks it

    LiveTempFile(const LiveTempFile&) = delete;
    LiveTempFile& operator=(const LiveTempFile&) = delete;

    // Creates a new file of a new temporary name in `folder` (empty, or
    // ending with a separator) and claims it: open for writing, locked,
    // noted. The descriptor belongs to the caller; -1 when no file could be
    // made there, or every one made was locked by another process first (it
    // is removed again). mode as for open(2): the umask applies. Never waits:
    // a terminating signal ends the program within moments meanwhile too.
    int create(const wxString& folder, mode_t mode);

    // Gives the file the target's name, if its own name still leads to the
    // file written (a regular file, the same device and inode): rename(2),
    // never a copy. False when it does not or the rename fails; the target
    // is then as it was.
    bool renameTo(const wxString& target);

    // Removes the file if its name still leads to it; whatever else stands
    // under that name now is not the download's and stays.
    void remove();

private:
    void forget();

    int m_lock = -1;
    bool m_watched = false;     // the one file the signal handlers see
    std::string m_path;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

// For the handlers of SIGTERM, SIGINT and SIGHUP, installed with all three
// in their mask and without SA_RESETHAND. Removes the running download's
// temporary file and ends the process by `sig` (its default action), or
// returns while the download is creating its file: the download then does
// both. Async-signal-safe.
void onTerminatingSignal(int sig);

// Removes the running download's temporary file, for the toolkit's last
// words before it ends the process. SIGTERM, SIGINT and SIGHUP stay blocked
// on the calling thread from then on. Async-signal-safe.
void removeLiveTempFile();

} // namespace webclient

#endif
