// Another process that locks the download's new temporary file before the
// download does: creating never waits for that lock. This program stands in
// for the other process through its own flock(), which the client's code
// calls: when told to, it first takes the lock through a second open of the
// same file, as another process would, and keeps it.

#include "tempfiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_mutex;
int g_toTake = 0;               // new files the other process locks first
std::vector<int> g_held;        // its descriptors, each holding a lock

int realFlock(int fd, int op)
{
    using Flock = int (*)(int, int);
    static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, op);
}

void letGo()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int fd : g_held)
        close(fd);
    g_held.clear();
    g_toTake = 0;
}

} // namespace

extern "C" int flock(int fd, int op)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_toTake > 0 && (op & LOCK_EX)) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            const int other = open(self.c_str(), O_RDONLY | O_CLOEXEC);
            if (other >= 0 && realFlock(other, LOCK_EX | LOCK_NB) == 0) {
                g_held.push_back(other);
                --g_toTake;
            } else if (other >= 0) {
                close(other);
            }
        }
    }
    return realFlock(fd, op);
}

namespace {

class TakenLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("korvel-lock-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directory(m_dir);
    }

    void TearDown() override
    {
        letGo();
        std::filesystem::remove_all(m_dir);
    }

    // Creates a temporary file while the other process takes the first
    // `taken` new files; gives up after 10 s (the wait ends when the other
    // process lets go). -2: it waited.
    int createWhileTaken(webclient::LiveTempFile& temp, int taken)
    {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_toTake = taken;
        }
        const wxString folder = wxString::FromUTF8((m_dir.string() + "/").c_str());
        std::future<int> made = std::async(std::launch::async, [&] { return temp.create(folder, 0644); });
        if (made.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            letGo();
            made.get();
            return -2;
        }
        return made.get();
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            out.push_back(e.path().filename().string());
        return out;
    }

    std::filesystem::path m_dir;
};

// The files the other process took are gone from the folder (it keeps them
// open, removed); the download goes on with a file it holds alone.
TEST_F(TakenLockTest, ATakenFileMeansAnotherName)
{
    for (int taken : {1, 3}) {
        SCOPED_TRACE(taken);
        webclient::LiveTempFile temp;
        const int fd = createWhileTaken(temp, taken);
        ASSERT_GE(fd, 0) << (fd == -2 ? "waited for the other process's lock" : "no file");
        const std::vector<std::string> left = names();
        ASSERT_EQ(1u, left.size());
        struct stat named, opened;
        ASSERT_EQ(0, stat((m_dir / left[0]).c_str(), &named));
        ASSERT_EQ(0, fstat(fd, &opened));
        EXPECT_EQ(named.st_ino, opened.st_ino);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            EXPECT_EQ(size_t(taken), g_held.size());
            for (int held : g_held) {
                struct stat st;
                ASSERT_EQ(0, fstat(held, &st));
                EXPECT_EQ(0u, st.st_nlink);
            }
        }
        // The download's own lock holds against anyone else.
        const int probe = open((m_dir / left[0]).c_str(), O_RDONLY);
        ASSERT_GE(probe, 0);
        EXPECT_NE(0, realFlock(probe, LOCK_EX | LOCK_NB));
        close(probe);
        close(fd);
        temp.remove();
        letGo();
        EXPECT_TRUE(names().empty());
    }
}

// Every new file taken: after its tries, creating fails and leaves nothing.
TEST_F(TakenLockTest, EveryFileTakenFailsAndLeavesNothing)
{
    webclient::LiveTempFile temp;
    const int fd = createWhileTaken(temp, 1000000);
    EXPECT_EQ(-1, fd) << (fd == -2 ? "waited for the other process's lock" : "a file");
    EXPECT_TRUE(names().empty());
}

} // namespace
