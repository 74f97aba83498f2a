// The download's temporary files: what a killed run left goes, what a
// running download writes stays.

#include "support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

using fakehttp::Reply;
using wctest::text;

namespace {

using wctest::readFile;
using wctest::writeFile;

// Downloads into a fresh folder that is also the working directory, where
// the cleanup looks.
class LeftoverTest : public wctest::DownloadTest
{
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_cwd);
        DownloadTest::TearDown();
    }

    std::filesystem::path m_cwd;
};

// A file that some run holds locked is being written; only a plain file
// is ever removed.
TEST_F(LeftoverTest, LockedFilesAndOtherKindsStay)
{
    writeFile(".dl-stale0.part", "killed run");
    writeFile(".dl-live00.part", "running download");
    const int live = ::open(".dl-live00.part", O_RDWR);
    ASSERT_GE(live, 0);
    ASSERT_EQ(0, ::flock(live, LOCK_EX | LOCK_NB));
    writeFile("linked", "a file the link leads to");
    ASSERT_EQ(0, ::symlink("linked", ".dl-link00.part"));
    ASSERT_EQ(0, ::mkfifo(".dl-fifo00.part", 0644));     // opening it must not wait

    WebClient::removeLeftoverDownloads();
    ::close(live);

    EXPECT_EQ(names(), (std::vector<std::string>{".dl-fifo00.part", ".dl-link00.part", ".dl-live00.part",
                                                 "linked"}));
    EXPECT_EQ(readFile(".dl-live00.part"), "running download");
}

// Another run's cleanup while a download writes: the download's file stays
// and the download completes.
TEST_F(LeftoverTest, ARunningDownloadKeepsItsFile)
{
    server.on("/f", Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabc").sleepMs(600).raw("def"));
    std::thread otherRun([&] {
        // Once the body has begun, the temporary file is there.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::filesystem::is_empty(".") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WebClient::removeLeftoverDownloads();
    });
    const bool done = client.download("/f", text(path("file.bin")));
    otherRun.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(readFile(path("file.bin")), "abcdef");
    EXPECT_EQ(names(), std::vector<std::string>{"file.bin"});
}

} // namespace
