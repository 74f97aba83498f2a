#include "tempfiles.h"

#include "webclient.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstring>
#include <random>

namespace webclient {

namespace {

// The state that the download and the signal handlers share, changed only by
// compare-and-swap.
enum : int {
    kIdle = 0,          // no file
    kCreating = 1,      // the download creates its file, its name not noted yet
    kNoted = 2,         // the file's name, device and inode are noted
    kTaking = 3,        // the toolkit's last words remove the file: wait
    kDying = 4,         // a handler removes the file and ends the process
    kPending = 16,      // + the signal that came while creating
};
std::atomic<int> g_state{kIdle};
static_assert(std::atomic<int>::is_always_lock_free, "used in signal handlers");

// The noted file: written only while creating, when no handler reads it.
char g_name[PATH_MAX];
dev_t g_dev;
ino_t g_ino;

// The name leads to that file, a regular one.
bool leadsTo(const char* name, dev_t dev, ino_t ino)
{
    struct stat named;
    return lstat(name, &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == dev && named.st_ino == ino;
}

void removeNoted()
{
    if (leadsTo(g_name, g_dev, g_ino))
        unlink(g_name);
}

void blockTerminatingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Another thread ends the process.
[[noreturn]] void waitForTheEnd()
{
    for (;;)
        pause();
}

void nap()
{
    const struct timespec ms = {0, 1000000};
    nanosleep(&ms, nullptr);
}

// Ends the process as the signal would have without a handler. The caller
// has the three signals blocked: none of the others can interrupt this.
[[noreturn]] void dieBy(int sig)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + sig);   // not reached: the signal ends the process on the unblock
}

// True when the file about to be created is the one the handlers see; false
// when another download's file is (a download on another thread).
bool beginCreating()
{
    for (;;) {
        int s = kIdle;
        if (g_state.compare_exchange_strong(s, kCreating))
            return true;
        if (s == kDying)
            waitForTheEnd();
        if (s != kTaking)
            return false;
        nap();
    }
}

// A signal that came while creating ends the process now, after the file.
void endCreating(bool created)
{
    int s = kCreating;
    if (g_state.compare_exchange_strong(s, created ? kNoted : kIdle))
        return;
    blockTerminatingSignals();
    g_state.store(kDying);
    if (created)
        removeNoted();
    dieBy(s - kPending);
}

// The temporary names: ".dl-", six of [a-z0-9], ".part".
const char kPrefix[] = ".dl-";
const char kSuffix[] = ".part";
const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
const size_t kRandom = 6;

// Exactly the names fillTempName() gives.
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

std::minstd_rand& generator()
{
    static std::minstd_rand random(std::random_device{}() ^ unsigned(getpid()));
    return random;
}

// A new name of that form at random into `out`, with its NUL; allocates
// nothing once generator() has been called.
void fillTempName(char* out)
{
    std::minstd_rand& random = generator();
    std::memcpy(out, kPrefix, sizeof kPrefix - 1);
    out += sizeof kPrefix - 1;
    for (size_t i = 0; i < kRandom; ++i)
        *out++ = kLetters[random() % (sizeof kLetters - 1)];
    std::memcpy(out, kSuffix, sizeof kSuffix);
}

} // namespace

int LiveTempFile::create(const wxString& folder, mode_t mode)
{
    const wxCharBuffer dir = folder.fn_str();
    const size_t dirLen = dir.data() ? std::strlen(dir.data()) : 0;
    if (!dir.data() || dirLen + sizeof kPrefix + kRandom + sizeof kSuffix > sizeof g_name)
        return -1;
    // Nothing from here to the end of creating may allocate or throw: a
    // handler waits for that end.
    char path[sizeof g_name];
    std::memcpy(path, dir.data(), dirLen);
    generator();
    m_watched = beginCreating();
    int fd = -1;
    struct stat opened = {};
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fillTempName(path + dirLen);
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;      // no folder, no right to write there
        }

        // Locked through a descriptor of its own: the lock then holds until
        // the file has its target's name, after the download closed its own.
        // Never waited for: a lock that anyone else holds already (another
        // run's cleanup about to remove the file, or any process that can
        // read the folder) means another name, and this file goes.
        m_lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        const bool lockedByOther = m_lock >= 0 && flock(m_lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // Between creation and lock, another run's cleanup may have found
        // the new file unlocked and removed it: then another name too.
        const bool named = fstat(fd, &opened) == 0 && leadsTo(path, opened.st_dev, opened.st_ino);
        if (lockedByOther || !named) {
            if (named)
                unlink(path);
            close(fd);
            fd = -1;
            if (m_lock >= 0)
                close(m_lock);
            m_lock = -1;
            continue;
        }
        if (m_watched) {
            std::memcpy(g_name, path, std::strlen(path) + 1);
            g_dev = opened.st_dev;
            g_ino = opened.st_ino;
        }
    }
    if (m_watched)
        endCreating(fd >= 0);
    if (fd >= 0) {
        m_path = path;
        m_dev = opened.st_dev;
        m_ino = opened.st_ino;
    }
    return fd;
}

bool LiveTempFile::renameTo(const wxString& target)
{
    const wxCharBuffer to = target.fn_str();
    if (m_path.empty() || !to.data() || !leadsTo(m_path.c_str(), m_dev, m_ino) ||
        ::rename(m_path.c_str(), to.data()) != 0)
        return false;
    m_path.clear();
    forget();
    return true;
}

void LiveTempFile::remove()
{
    if (!m_path.empty() && leadsTo(m_path.c_str(), m_dev, m_ino))
        unlink(m_path.c_str());
    m_path.clear();
    forget();
}

void LiveTempFile::forget()
{
    if (!m_watched)
        return;
    m_watched = false;
    for (;;) {
        int s = kNoted;
        if (g_state.compare_exchange_strong(s, kIdle) || s != kTaking) {
            if (s == kDying)
                waitForTheEnd();
            return;
        }
        nap();
    }
}

LiveTempFile::~LiveTempFile()
{
    forget();
    if (m_lock >= 0)
        close(m_lock);
}

void onTerminatingSignal(int sig)
{
    const int savedErrno = errno;
    for (;;) {
        int s = g_state.load();
        if (s == kCreating) {
            if (g_state.compare_exchange_strong(s, kPending + sig))
                break;
            continue;
        }
        if (s >= kPending)
            break;      // the download ends the process by the first one
        if (s == kDying)
            waitForTheEnd();
        if (s == kTaking) {
            nap();
            continue;
        }
        if (g_state.compare_exchange_strong(s, kDying)) {
            if (s == kNoted)
                removeNoted();
            dieBy(sig);
        }
    }
    errno = savedErrno;
}

void removeLiveTempFile()
{
    // A signal handler on this thread would wait for this one to end.
    blockTerminatingSignals();
    for (;;) {
        int s = g_state.load();
        if (s == kNoted) {
            if (!g_state.compare_exchange_strong(s, kTaking))
                continue;
            removeNoted();
            // Nothing left to remove: a signal now ends the process at once.
            g_state.store(kIdle);
            return;
        }
        if (s == kDying)
            waitForTheEnd();
        if (s != kTaking)
            return;
        nap();
    }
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
        struct stat opened;
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            leadsTo(entry->d_name, opened.st_dev, opened.st_ino))
            unlink(entry->d_name);
        close(fd);
    }
    closedir(dir);
}
