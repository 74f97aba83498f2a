#ifndef KORVEL_WEBCLIENT_TEMPFILES_H
#define KORVEL_WEBCLIENT_TEMPFILES_H

// A download's temporary file (".dl-" six letters or digits ".part" beside
// its target) must not outlive the program. While the download writes it,
// the file is locked (flock, exclusive), so that the cleanup of another run
// in the same folder leaves it alone, and its name is kept where a signal
// handler can remove it. What a killed run left, the next run removes
// (WebClient::removeLeftoverDownloads).

#include <wx/string.h>

#include <string>

namespace webclient {

// A new name of that form, at random.
std::string newTempName();

// The running download's claim on its temporary file, from its creation
// until it is renamed or removed.
class LiveTempFile
{
public:
    LiveTempFile() = default;
    ~LiveTempFile();    // unlocks it and forgets its name

    LiveTempFile(const LiveTempFile&) = delete;
    LiveTempFile& operator=(const LiveTempFile&) = delete;

    // Locks the file just created as `name` and open as fd, and notes its
    // name. False when the name no longer leads to that file: the cleanup
    // of another run removed it before the lock, so another name is needed.
    bool claim(int fd, const wxString& name);

private:
    int m_lock = -1;
    char* m_noted = nullptr;
};

// Removes the running download's temporary file, if one is being written.
// Async-signal-safe: for signal handlers and for the toolkit's last words
// before it ends the process.
void removeLiveTempFile();

} // namespace webclient

#endif
