#include "tempfiles.h"

#include "webclient.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

namespace webclient {

namespace {

// The name of the file being written, for a signal handler: two buffers
// taken in turn, so that a new name is never written into the one that a
// handler on another thread may be reading.
char g_names[2][PATH_MAX];
int g_nextName = 0;
std::atomic<char*> g_liveName{nullptr};
static_assert(std::atomic<char*>::is_always_lock_free, "read in signal handlers");

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The temporary names: ".dl-", six of [a-z0-9], ".part".
const char kPrefix[] = ".dl-";
const char kSuffix[] = ".part";
const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
const size_t kRandom = 6;

// Exactly the names newTempName() gives.
bool isTempName(const char* name)
{
    const size_t prefix = sizeof kPrefix - 1;
    if (std::strlen(name) != prefix + kRandom + sizeof kSuffix - 1 || std::strncmp(name, kPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + kRandom, kSuffix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + kRandom; ++i) {
        if (!std::strchr(kLetters, name[i]))
            return false;
    }
    return true;
}

} // namespace

std::string newTempName()
{
    static std::minstd_rand random(std::random_device{}() ^ unsigned(getpid()));
    std::string name = kPrefix;
    for (size_t i = 0; i < kRandom; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name + kSuffix;
}

bool LiveTempFile::claim(int fd, const wxString& name)
{
    const wxCharBuffer path = name.fn_str();
    if (!path.data())
        return true;    // the file was created under this name all the same

    // Locked through a descriptor of its own: the lock then holds until the
    // file has its target's name, after the download closed its own.
    m_lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_lock >= 0) {
        while (flock(m_lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    // Between creation and lock, another run's cleanup may have found the
    // new file unlocked and removed it.
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 &&
        (lstat(path.data(), &named) != 0 ? errno == ENOENT : !sameFile(opened, named))) {
        close(m_lock);
        m_lock = -1;
        return false;
    }

    const size_t len = std::strlen(path.data());
    if (len < PATH_MAX) {
        char* slot = g_names[g_nextName];
        g_nextName ^= 1;
        std::memcpy(slot, path.data(), len + 1);
        g_liveName.store(slot);
        m_noted = slot;
    }
    return true;
}

LiveTempFile::~LiveTempFile()
{
    if (m_noted)
        g_liveName.compare_exchange_strong(m_noted, nullptr);
    if (m_lock >= 0)
        close(m_lock);
}

void removeLiveTempFile()
{
    if (char* name = g_liveName.exchange(nullptr))
        unlink(name);
}

} // namespace webclient

void WebClient::removeLeftoverDownloads()
{
    using namespace webclient;
    DIR* dir = opendir(".");
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!isTempName(entry->d_name))
            continue;
        // A plain file only (a link is not followed, a FIFO not waited on),
        // no download holds it, and the name still leads to it.
        const int fd = open(entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            lstat(entry->d_name, &named) == 0 && sameFile(opened, named))
            unlink(entry->d_name);
        close(fd);
    }
    closedir(dir);
}
