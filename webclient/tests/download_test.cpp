#include "support.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <sys/stat.h>

using fakehttp::Reply;
using wctest::text;

namespace {

using wctest::DownloadTest;
using wctest::FileState;
using wctest::readFile;
using wctest::stateOf;
using wctest::writeFile;

TEST_F(DownloadTest, WritesTheBodyExactly)
{
    const struct
    {
        const char* name;
        Reply reply;
        std::string body;
    } cases[] = {
        {"few bytes", Reply::ok("abc"), "abc"},
        {"every byte value", Reply::ok(wctest::allBytes()), wctest::allBytes()},
        {"empty body", Reply::ok(""), ""},
        {"no length, ends at close", Reply::status(200, "no length", {}, false), "no length"},
        {"large", Reply::ok(std::string(3 << 20, '\x9c')), std::string(3 << 20, '\x9c')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/f", c.reply);
        const std::string target = path("file.bin");
        std::remove(target.c_str());
        ASSERT_TRUE(client.download("/f", text(target)));
        EXPECT_EQ(readFile(target), c.body);
        EXPECT_EQ(names(), std::vector<std::string>{"file.bin"});
    }
}

TEST_F(DownloadTest, ReplacesALongerFileWhole)
{
    const std::string target = path("main");
    writeFile(target, std::string(5000, 'o'));
    ::chmod(target.c_str(), 0750);
    server.on("/main", Reply::ok("new"));
    ASSERT_TRUE(client.download("/main", text(target)));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(stateOf(target).mode, mode_t(0750));
}

TEST_F(DownloadTest, NewFileGetsTheUsualMode)
{
    const mode_t mask = ::umask(022);
    server.on("/n", Reply::ok("n"));
    ASSERT_TRUE(client.download("/n", text(path("n"))));
    EXPECT_EQ(stateOf(path("n")).mode, mode_t(0644));
    ::umask(mask);
}

// A fetch or copy that fails leaves the old file exactly as it was, and no
// temporary file behind.
TEST_F(DownloadTest, FailureLeavesTheOldFileUntouched)
{
    const struct
    {
        const char* name;
        Reply reply;
    } cases[] = {
        {"404", Reply::status(404, "not here")},
        {"500", Reply::status(500, "")},
        {"301 with a body", Reply::status(301, "<html>moved</html>", {{"Location", "/elsewhere"}})},
        {"302 with a body", Reply::status(302, "<html>found</html>", {{"Location", "/elsewhere"}})},
        {"closed before the status line", Reply().close()},
        {"no answer", Reply().stall()},
        {"stalled inside the head", Reply().raw("HTTP/1.1 200 OK\r\nContent-Len").stall()},
        {"closed mid-body", Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial").close()},
        {"stalled mid-body", Reply().raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial").stall()},
        {"stalled mid-body without length", Reply().raw("HTTP/1.1 200 OK\r\n\r\npartial").stall()},
    };
    const std::string target = path("Korvel.exe");
    writeFile(target, "old contents");
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, target.c_str(), old, 0);
    const FileState before = stateOf(target);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/Korvel.exe", c.reply);
        Stopwatch sw;
        EXPECT_FALSE(client.download("/Korvel.exe", text(target)));
        EXPECT_LT(sw.seconds(), 5.0);
        const FileState after = stateOf(target);
        EXPECT_EQ(readFile(target), "old contents");
        EXPECT_EQ(after.size, before.size);
        EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
        EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
        EXPECT_EQ(names(), std::vector<std::string>{"Korvel.exe"});
    }
}

TEST_F(DownloadTest, NoServerFailsWithoutCreatingAFile)
{
    server.stop();
    EXPECT_FALSE(client.download("/x", text(path("x"))));
    EXPECT_FALSE(stateOf(path("x")).exists);
}

TEST_F(DownloadTest, AFolderOrAMissingFolderAsTargetFails)
{
    // The same file calls outside download do log: the silence below is
    // download's own.
    {
        wxFile f;
        EXPECT_FALSE(f.Create(text(path("nowhere/x"))));
    }
    EXPECT_FALSE(wctest::toolkitLog().empty());
    wctest::toolkitLog().clear();

    server.on("/d", Reply::ok("data"));
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    EXPECT_FALSE(client.download("/d", text(path("sub"))));
    EXPECT_FALSE(client.download("/d", text(path("sub/"))));
    EXPECT_FALSE(client.download("/d", text(path("nowhere/d"))));
    EXPECT_EQ(names(), std::vector<std::string>{"sub"});
    EXPECT_FALSE(wxDir(text(path("sub"))).HasFiles());
}

TEST_F(DownloadTest, SendsNoneOfTheClientsHeaders)
{
    server.on("/a", Reply::ok("a"));
    client.m_cookie = "sid=1";
    client.m_referer = "/r";
    ASSERT_TRUE(client.download("/a", text(path("a"))));
    ASSERT_TRUE(client.download("/a", text(path("b"))));
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto& r : reqs) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.target, "/a");
        EXPECT_EQ(r.header("Host"), "localhost");
        EXPECT_FALSE(r.has("Cookie"));
        EXPECT_FALSE(r.has("Referer"));
        EXPECT_NE(r.header("User-Agent"), wctest::kBrowserAgent);
    }
    EXPECT_EQ(client.m_cookie, "sid=1");
    EXPECT_EQ(client.m_referer, "/r");
}

TEST_F(DownloadTest, NameIsPutIntoTheAddressAsItStands)
{
    // The URL object escapes a blank itself; an escape already in the
    // listing's name passes through.
    server.on("/dl/a%20b.txt", Reply::ok("1"));
    server.on("/dl/gro%DF.txt", Reply::ok("2"));
    EXPECT_TRUE(client.download("/dl/a b.txt", text(path("a b.txt"))));
    EXPECT_TRUE(client.download("/dl/gro%DF.txt", text(path("gro\xdf.txt"))));
    EXPECT_EQ(readFile(path("gro\xdf.txt")), "2");
}

TEST_F(DownloadTest, LeavesTheScanWhereItStood)
{
    server.on("/f", Reply::ok("file"));
    client.m_page = "one\ntwo\nthree\n";
    client.m_pageLen = 14;
    client.m_referer = "/listing";
    ASSERT_TRUE(client.readLine(wxEmptyString));
    ASSERT_TRUE(client.findInLine("e"));
    ASSERT_TRUE(client.download("/f", text(path("f"))));
    EXPECT_EQ(client.m_line, "one");
    EXPECT_EQ(client.m_linePos, 2);
    EXPECT_EQ(client.m_referer, "/listing");
    ASSERT_TRUE(client.readLine(wxEmptyString));
    EXPECT_EQ(client.m_line, "two");
}

} // namespace
