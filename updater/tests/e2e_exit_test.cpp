// The built program `update` ended where nothing unwinds: a signal or a lost
// X display in the middle of a download leaves no temporary file, and a run
// removes what a killed run left in the working directory.

#include "dirscan.h"
#include "e2esupport.h"
#include "listingpage.h"

#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace e2etest;
using dirscan::namesIn;
using dirscan::partFiles;

// An X server of the test's own, this process's DISPLAY (and so the
// program's) while it lives, so that the test can take it away.
class OwnDisplay
{
public:
    OwnDisplay()
    {
        const char* old = std::getenv("DISPLAY");
        m_old = old ? old : "";
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it takes clients.
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (c == '\n' && !number.empty())
        {
            m_name = ":" + number;
            setenv("DISPLAY", m_name.c_str(), 1);
        }
    }

    ~OwnDisplay()
    {
        stop();
        if (m_old.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_old.c_str(), 1);
    }

    // The display's name; empty when it did not start.
    const std::string& name() const { return m_name; }

    // The X server ends at once, as a crash or a lost connection would.
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    std::string m_name, m_old;
};

// Another process that can read the working directory and takes a lock on
// each new temporary file as soon as it appears, and never lets go.
class Locker
{
public:
    explicit Locker(const fs::path& dir)
    {
        m_inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_inotify >= 0 && inotify_add_watch(m_inotify, dir.c_str(), IN_CREATE) >= 0)
            m_thread = std::thread([this, dir] { run(dir); });
    }

    ~Locker()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_held)
            close(fd);
        if (m_inotify >= 0)
            close(m_inotify);
    }

    bool watching() const { return m_thread.joinable(); }

    // How many new files it locked before the program did.
    int wins() const { return m_wins; }

private:
    void run(const fs::path& dir)
    {
        alignas(inotify_event) char buf[64 * 1024];
        pollfd p = {m_inotify, POLLIN, 0};
        while (!m_stop)
        {
            if (poll(&p, 1, 50) != 1)
                continue;
            const ssize_t n = read(m_inotify, buf, sizeof buf);
            for (ssize_t at = 0; at < n;)
            {
                const inotify_event* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0 || std::strncmp(e->name, ".dl-", 4) != 0)
                    continue;
                const int fd = open((dir / e->name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
                {
                    m_held.push_back(fd);
                    ++m_wins;
                }
                else if (fd >= 0)
                {
                    close(fd);
                }
            }
        }
    }

    int m_inotify = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_wins{0};
    std::vector<int> m_held;
};

class UpdateExit : public Update
{
protected:
    // One listed file that comes a byte at a time, on and on.
    void serveADrippingFile()
    {
        ASSERT_TRUE(m_server.start()) << m_server.error();
        m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(listingpage::row("gross.bin"))));
        m_server.on("/KVL/update/gross.bin", dripping(listingpage::okHead(100000), "g", 200));
        standInMain();
    }

    // Starts the program and waits until its download is writing the
    // temporary file.
    void startTheDownload()
    {
        start();
        ASSERT_NE(0ul, waitForWindow(30)) << readFile(m_dir / "update.out");
        ASSERT_TRUE(waitFor([&] { return !partFiles(m_dir).empty(); }, 10)) << "no temporary file";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
};

TEST_F(UpdateExit, ASignalDuringADownloadLeavesNoTemporaryFile)
{
    ASSERT_NO_FATAL_FAILURE(serveADrippingFile());
    const fs::path target = m_work / "gross.bin";
    const struct
    {
        int sig;
        int second;         // sent right after the first; 0: none
        bool oldTarget;     // an older copy is there: it stays as it was
    } cases[] = {
        {SIGTERM, 0, false}, {SIGINT, 0, false}, {SIGHUP, 0, true},
        // The second one comes while the first one's handler runs, and so on
        // one of the toolkit's threads.
        {SIGTERM, SIGTERM, false}, {SIGTERM, SIGINT, true}, {SIGHUP, SIGHUP, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.second ? std::string(" + ") + strsignal(c.second) : ""));
        for (const std::string& part : partFiles(m_dir))
            fs::remove(part);
        std::error_code ec;
        fs::remove(target, ec);
        if (c.oldTarget)
        {
            writeFile(target, "alt");
            setModified(target, localTime(2009, 1, 1, 12, 0, 0));
        }
        // Not ignored, as in a terminal or under a service manager.
        signal(c.sig, SIG_DFL);
        if (c.second)
            signal(c.second, SIG_DFL);

        ASSERT_NO_FATAL_FAILURE(startTheDownload());
        ASSERT_EQ(0, kill(m_pid, c.sig));
        if (c.second)
            kill(m_pid, c.second);
        const int status = waitForStatus(1.0);
        if (status == -1)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) &&
                    (WTERMSIG(status) == c.sig || (c.second && WTERMSIG(status) == c.second)))
            << "wait status " << status;
        EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir));
        if (c.oldTarget)
        {
            EXPECT_EQ((std::vector<std::string>{"gross.bin", "main"}), namesIn(m_work));
            EXPECT_EQ("alt", readFile(target));
        }
        else
        {
            EXPECT_EQ(std::vector<std::string>{"main"}, namesIn(m_work));
        }
    }
    EXPECT_EQ("", toolkitComplaints());
}

// GDK ends the program with status 1 when its X server goes; the temporary
// file goes first.
TEST_F(UpdateExit, ALostDisplayDuringADownloadLeavesNoTemporaryFile)
{
    ASSERT_NO_FATAL_FAILURE(serveADrippingFile());
    OwnDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no Xvfb of the test's own";

    ASSERT_NO_FATAL_FAILURE(startTheDownload());
    const Clock::time_point lost = Clock::now();
    display.stop();
    EXPECT_EQ(1, waitForExit(2.0)) << readFile(m_dir / "update.out");
    EXPECT_LT(secondsSince(lost), 1.0);
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir));
    EXPECT_EQ(std::vector<std::string>{"main"}, namesIn(m_work));
}

// What a killed run left goes at the next run's start: only the download's
// own names, only in the working directory, and never a file that a live
// run is still writing (it holds a lock on it).
TEST_F(UpdateExit, ARunRemovesTheTemporaryFilesOfAKilledRun)
{
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page("")));
    standInMain();

    const std::vector<std::string> stale = {".dl-ab12cd.part", ".dl-0a9z00.part"};
    const std::vector<std::string> alike = {
        ".dl-ab12cd.part.keep", "x.dl-ab12cd.part", ".dl-ABCDEF.part", ".dl-ab12c.part",
        ".dl-ab12cde.part", "dl-ab12cd.part", ".dl-ab_2cd.part", ".DL-ab12cd.part",
    };
    for (const std::string& name : stale)
        writeFile(m_work / name, "partial");
    for (const std::string& name : alike)
        writeFile(m_work / name, "keep");
    fs::create_directory(m_work / "sub");
    writeFile(m_work / "sub" / ".dl-ab12cd.part", "elsewhere");
    fs::create_directory(m_work / ".dl-folder.part");
    writeFile(m_work / ".dl-live00.part", "being written");
    const int live = open((m_work / ".dl-live00.part").c_str(), O_RDWR);
    ASSERT_GE(live, 0);
    ASSERT_EQ(0, flock(live, LOCK_EX | LOCK_NB));

    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    EXPECT_EQ(0, pressWeiterUntilExit(window, 30)) << readFile(m_dir / "update.out");
    EXPECT_TRUE(waitFor([&] { return fs::exists(m_work / "main.args"); }, 2));
    close(live);

    std::vector<std::string> expected = alike;
    for (const char* name : {".dl-folder.part", ".dl-live00.part", "main", "main.args", "sub"})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, namesIn(m_work));
    EXPECT_EQ("elsewhere", readFile(m_work / "sub" / ".dl-ab12cd.part"));
    EXPECT_EQ("being written", readFile(m_work / ".dl-live00.part"));
    EXPECT_EQ("", toolkitComplaints());
}

// Another process locks each new temporary file as soon as it can: the
// program never waits for that lock. Every row ends with its line, the
// files that arrive are whole, a terminating signal ends the program at
// once, and no temporary file is left. (How many of the rows fail depends on
// how often the other process wins.)
TEST_F(UpdateExit, AnotherProcessLockingTheTemporaryFilesNeverStallsTheRun)
{
    const int kFiles = 40;
    const auto name = [](int i) { return "f" + std::to_string(i) + ".txt"; };
    const auto body = [](int i) { return "inhalt " + std::to_string(i); };
    std::string rows;
    for (int i = 0; i < kFiles; ++i)
        rows += listingpage::row(name(i));
    ASSERT_TRUE(m_server.start()) << m_server.error();
    m_server.on(kListing, fakehttp::Reply::ok(listingpage::page(rows)));
    for (int i = 0; i < kFiles; ++i)
        m_server.on("/KVL/update/" + name(i), fakehttp::Reply::ok(body(i)));
    standInMain();

    {
        Locker locker(m_work);
        ASSERT_TRUE(locker.watching());
        start();
        const unsigned long window = waitForWindow(30);
        ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
        // Both listings and every file are asked for, and the run ends.
        EXPECT_TRUE(waitFor([&] { return m_server.requestCount() == size_t(kFiles + 2) && weiterShowsEnabled(window); },
                            30))
            << m_server.requestCount() << " requests; the other process won " << locker.wins() << " times";
        std::cout << "the other process locked " << locker.wins() << " new files first\n";
        // The files that arrived are whole.
        for (int i = 0; i < kFiles; ++i)
        {
            if (fs::exists(m_work / name(i)))
            {
                EXPECT_EQ(body(i), readFile(m_work / name(i)));
            }
        }
        EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir));
        EXPECT_EQ(0, pressWeiterUntilExit(window, 30)) << readFile(m_dir / "update.out");
    }

    // Again, the files missing, and a SIGTERM once the other process has won.
    for (int i = 0; i < kFiles; ++i)
        fs::remove(m_work / name(i));
    signal(SIGTERM, SIG_DFL);
    Locker locker(m_work);
    start();
    const unsigned long window = waitForWindow(30);
    ASSERT_NE(0ul, window) << readFile(m_dir / "update.out");
    ASSERT_TRUE(waitFor([&] {
        return locker.wins() > 0 || (m_server.requestCount() == size_t(2 * (kFiles + 2)) && weiterShowsEnabled(window));
    }, 30));
    if (locker.wins() == 0)
    {
        std::cout << "the other process never won this time\n";
        return;
    }
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(0, kill(m_pid, SIGTERM));
    const int status = waitForStatus(5.0);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    EXPECT_LT(secondsSince(sent), 1.0);
    EXPECT_EQ(std::vector<std::string>(), partFiles(m_dir));
    EXPECT_EQ("", toolkitComplaints());
}

} // namespace
