// Signals at the worst moments of a download, in many quick runs of the
// updater's download with its exit handling (exit_probe): one signal at a
// random moment of a stream of small downloads, which also falls between a
// temporary file's creation and the noting of its name, and two signals back
// to back, which threads other than the download's take. No run may leave a
// temporary file, and each ends by a signal it got.

#include "dirscan.h"
#include "fake_httpd/fake_httpd.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class SignalRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "exit-signal-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(&tmpl[0]));
        m_dir = tmpl;
    }

    void TearDown() override
    {
        m_server.stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A fresh server for each run: it keeps a thread for every connection
    // until it stops.
    void serve()
    {
        m_server.stop();
        m_server.clear();
        ASSERT_TRUE(m_server.start()) << m_server.error();
        m_server.on("/klein", fakehttp::Reply::ok("k"));
        fakehttp::Reply drip;
        drip.raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        for (int i = 0; i < 200; ++i)
            drip.raw("d").sleepMs(50);
        m_server.on("/tropf", drip);
    }

    // Starts the probe in an empty folder of the run's own.
    pid_t start(const fs::path& work, const char* path, const char* count, int ignored = 0)
    {
        fs::create_directory(work);
        const pid_t pid = fork();
        if (pid == 0)
        {
            if (chdir(work.c_str()) != 0)
                _exit(126);
            // As in a terminal: none of the three is ignored.
            for (int sig : {SIGTERM, SIGINT, SIGHUP})
                signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
            execl(EXIT_PROBE, EXIT_PROBE, path, count, static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    // The wait status; a run still going after 10 s is killed (status -1).
    static int finish(pid_t pid)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid)
        {
            if (Clock::now() > end)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return status;
    }

    static bool endedBy(int status, int sig)
    {
        return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig;
    }

    fs::path m_dir;
    fakehttp::Server m_server;
    std::mt19937 m_random{std::random_device{}()};
};

// Small downloads one after another, a new temporary file every few hundred
// microseconds, and one signal at a random moment among them.
TEST_F(SignalRuns, OneSignalAtARandomMomentOfManyDownloads)
{
    const int kRuns = 150;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(strsignal(sig));
        int leftovers = 0, otherEnds = 0, hits = 0;
        for (int run = 0; run < kRuns; ++run)
        {
            ASSERT_NO_FATAL_FAILURE(serve());
            const fs::path work = m_dir / (std::to_string(sig) + "-" + std::to_string(run));
            const pid_t pid = start(work, "/klein", "1000000");
            ASSERT_GT(pid, 0);
            // The downloads have begun: then a moment among them.
            const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
            while (m_server.requestCount() < 3 && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(m_random)));
            kill(pid, sig);
            const int status = finish(pid);
            if (!dirscan::partFiles(work).empty())
                ++leftovers;
            if (!endedBy(status, sig))
                ++otherEnds;
            hits += m_server.requestCount() >= 3;
            std::error_code ec;
            fs::remove_all(work, ec);
        }
        ASSERT_GT(hits, kRuns / 2) << "the downloads did not begin";
        EXPECT_EQ(0, leftovers) << leftovers << " of " << kRuns << " runs left a temporary file";
        EXPECT_EQ(0, otherEnds) << otherEnds << " of " << kRuns << " runs did not end by the signal";
    }
}

// Two signals a few microseconds apart in the middle of a body: the second
// comes while the first one's handler runs, and so on another thread.
TEST_F(SignalRuns, TwoSignalsBackToBackInTheMiddleOfABody)
{
    const int kRuns = 60;
    const struct
    {
        int first, second;
    } cases[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGHUP, SIGHUP}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(strsignal(c.first)) + " + " + strsignal(c.second));
        int leftovers = 0, otherEnds = 0;
        for (int run = 0; run < kRuns; ++run)
        {
            ASSERT_NO_FATAL_FAILURE(serve());
            const fs::path work = m_dir / (std::to_string(c.first) + "-" + std::to_string(c.second) + "-" +
                                           std::to_string(run));
            const pid_t pid = start(work, "/tropf", "1");
            ASSERT_GT(pid, 0);
            const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
            while (dirscan::partFiles(work).empty() && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_FALSE(dirscan::partFiles(work).empty()) << "no temporary file";
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(m_random)));
            // The second a few microseconds later: once the first one's
            // handler runs, which a second sent at once would not find.
            const Clock::time_point second =
                Clock::now() + std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150)(m_random));
            kill(pid, c.first);
            while (Clock::now() < second)
            {
            }
            kill(pid, c.second);
            const int status = finish(pid);
            if (!dirscan::partFiles(work).empty())
                ++leftovers;
            if (!endedBy(status, c.first) && !endedBy(status, c.second))
                ++otherEnds;
            std::error_code ec;
            fs::remove_all(work, ec);
        }
        EXPECT_EQ(0, leftovers) << leftovers << " of " << kRuns << " runs left a temporary file";
        EXPECT_EQ(0, otherEnds) << otherEnds << " of " << kRuns << " runs did not end by a signal sent";
    }
}

// A signal the program inherits as ignored (SIGHUP under nohup) stays
// ignored; the others still end it.
TEST_F(SignalRuns, AnIgnoredSignalStaysIgnored)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(strsignal(sig));
        const int other = sig == SIGTERM ? SIGINT : SIGTERM;
        ASSERT_NO_FATAL_FAILURE(serve());
        const fs::path work = m_dir / ("ignored-" + std::to_string(sig));
        const pid_t pid = start(work, "/tropf", "1", sig);
        ASSERT_GT(pid, 0);
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (dirscan::partFiles(work).empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(dirscan::partFiles(work).empty()) << "no temporary file";
        kill(pid, sig);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(0, waitpid(pid, nullptr, WNOHANG)) << "the ignored signal ended the download";
        EXPECT_EQ(1u, dirscan::partFiles(work).size());
        kill(pid, other);
        EXPECT_TRUE(endedBy(finish(pid), other));
        EXPECT_EQ(std::vector<std::string>(), dirscan::partFiles(work));
    }
}

} // namespace
