#include "support.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

using fakehttp::Reply;
using wctest::bytes;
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

// Only the file the download wrote takes the target's place. Whatever stands
// under its temporary name once the body is in, if that is not the file
// written, belongs to someone else: it is neither installed nor removed, and
// the target stays as it was. A rename that fails leaves the target too.
TEST_F(DownloadTest, InstallsOnlyTheFileItWrote)
{
    namespace fs = std::filesystem;
    enum Found { Folder, Link, Other, Nothing };
    const struct
    {
        const char* name;
        std::function<void(const std::string& temp, const std::string& target)> change;
        bool cut;       // the body ends short
        Found found;    // what stands under the temporary name at the end
    } cases[] = {
        {"a folder", [](const std::string& t, const std::string&) {
             ::unlink(t.c_str());
             ::mkdir(t.c_str(), 0755);
         }, false, Folder},
        {"a link to a user's file", [](const std::string& t, const std::string&) {
             ::unlink(t.c_str());
             ::symlink("fremd.txt", t.c_str());
         }, false, Link},
        {"another file moved in", [this](const std::string& t, const std::string&) {
             writeFile(path("anders"), "anderes");
             ::rename(path("anders").c_str(), t.c_str());
         }, false, Other},
        {"another file, the body cut short", [](const std::string& t, const std::string&) {
             ::unlink(t.c_str());
             writeFile(t, "anderes");
         }, true, Other},
        {"the target a folder now", [](const std::string&, const std::string& target) {
             ::unlink(target.c_str());
             ::mkdir(target.c_str(), 0755);
         }, false, Nothing},
    };
    const std::string target = path("Korvel.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + dir + "'/* '" + dir + "'/.dl-*").c_str());
        writeFile(target, "old contents");
        struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, target.c_str(), old, 0);
        writeFile(path("fremd.txt"), "fremd");
        const FileState before = stateOf(target);
        server.clear();
        // The body waits for the change, made once half of it is in the
        // temporary file.
        std::string temp;
        std::atomic<bool> changed{false};
        Reply reply = Reply()
                          .raw("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabc")
                          .waitUntil([&] { return changed.load(); }, 30000);
        server.on("/Korvel.exe", c.cut ? reply.close() : reply.raw("def"));
        std::thread other([&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (temp.empty() && std::chrono::steady_clock::now() < end) {
                // Once its first half is written, the download has its file.
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(dir))
                    if (e.path().filename().string().rfind(".dl-", 0) == 0 && e.is_regular_file(ec) &&
                        e.file_size(ec) == 3)
                        temp = e.path().string();
                if (temp.empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (!temp.empty())
                c.change(temp, target);
            changed = true;
        });
        EXPECT_FALSE(client.download("/Korvel.exe", text(target)));
        other.join();
        ASSERT_FALSE(temp.empty()) << "no temporary file";

        std::vector<std::string> expected = {"Korvel.exe", "fremd.txt"};
        if (c.found != Nothing)
            expected.push_back(fs::path(temp).filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names(), expected);
        EXPECT_EQ(readFile(path("fremd.txt")), "fremd");
        switch (c.found) {
        case Folder:
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(temp)) && fs::is_empty(temp));
            break;
        case Link:
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp)) && fs::read_symlink(temp) == "fremd.txt");
            break;
        case Other:
            EXPECT_EQ(readFile(temp), "anderes");
            break;
        case Nothing:
            break;
        }
        if (c.found == Nothing) {
            EXPECT_TRUE(fs::is_directory(target) && fs::is_empty(target));
        } else {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_EQ(readFile(target), "old contents");
            const FileState after = stateOf(target);
            EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
            EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
        }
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
    // What the toolkit's URL fetch sends, and nothing of the client's.
    for (const auto& r : reqs)
        EXPECT_EQ(r.raw, "GET /a HTTP/1.0\r\nHost: localhost\r\nUser-Agent: " +
                             wctest::bytes(wxVERSION_STRING) + "\r\n\r\n");
    EXPECT_EQ(client.m_cookie, "sid=1");
    EXPECT_EQ(client.m_referer, "/r");
}

TEST_F(DownloadTest, NameIsPutIntoTheAddressAsItStands)
{
    // The toolkit's URL parser escapes a blank itself; an escape already in the
    // listing's name passes through.
    server.on("/dl/a%20b.txt", Reply::ok("1"));
    server.on("/dl/gro%DF.txt", Reply::ok("2"));
    EXPECT_TRUE(client.download("/dl/a b.txt", text(path("a b.txt"))));
    EXPECT_TRUE(client.download("/dl/gro%DF.txt", text(path("gro\xdf.txt"))));
    EXPECT_EQ(readFile(path("gro\xdf.txt")), "2");
}

TEST_F(DownloadTest, NameIsEscapedAsTheToolkitDoesButLatin1AsItsOwnBytes)
{
    const struct
    {
        const char* path;
        const char* target;
    } cases[] = {
        {"/dl/gr\xf6\xdf" "e.txt", "/dl/gr%F6%DF" "e.txt"},
        {"/dl/a b[1].txt", "/dl/a%20b%5b1%5d.txt"},
        {"/dl/ctl\x01\x7f.txt", "/dl/ctl%01%7f.txt"},
        {"/dl/gro%DF.txt", "/dl/gro%DF.txt"},
        {"/dl/%\xe4", "/dl/%25%E4"},
        {"/dl/a#b.txt", "/dl/a%23b.txt"},
        // "?" is part of the name too, not the start of a query.
        {"/dl/q?x.txt", "/dl/q%3Fx.txt"},
        {"/dl/?#?", "/dl/%3F%23%3F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.clear();
        server.on(c.target, Reply::ok("da"));
        EXPECT_TRUE(client.download(text(c.path), text(path("f"))));
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests()[0].target, c.target);
    }
}

// The temporary file's name is short whatever the target's, so every name
// the folder can hold can be downloaded.
TEST_F(DownloadTest, NamesUpToTheLongestTheFolderHoldsDownload)
{
    for (size_t length : {243u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        server.clear();
        server.on("/long", Reply::ok("lang"));
        ASSERT_TRUE(client.download("/long", text(path(name))));
        EXPECT_EQ(readFile(path(name)), "lang");
        EXPECT_EQ(names(), std::vector<std::string>{name});
        std::remove(path(name).c_str());
    }
}

// One framing rule for pages and files: only plain bytes after a readable
// head are a page or a file. Chunk framing saved as the file would be a
// broken file reported as installed; a length that cannot be read is no
// length to trust, never "read to the close"; a body short of its length is
// neither. A content coding is the file's own (a .gz served as gzip is the
// file as stored, and nobody asked for a coding), but a page must be text.
TEST_F(DownloadTest, PagesAndFilesShareOneFramingRule)
{
    const std::string head = "HTTP/1.1 200 OK\r\n";
    // Five bytes, then the close.
    const auto five = [&](const std::string& lines) { return head + lines + "\r\n12345"; };
    const auto length = [&](const std::string& value) { return five("Content-Length: " + value + "\r\n"); };
    const struct
    {
        const char* name;
        std::string answer;
        const char* file;   // what download writes; nullptr: false, nothing written
        const char* page;   // what get holds; nullptr: false
    } cases[] = {
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n4\r\ndata\r\n0\r\n\r\n", nullptr, nullptr},
        {"gzip", head + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x08", "\x1f\x8b\x08\x08",
         nullptr},
        {"x-gzip to the close", head + "Content-Encoding: x-gzip\r\n\r\n\x1f\x8b\x08\x08\xff", "\x1f\x8b\x08\x08\xff",
         nullptr},
        {"coded and chunked", head + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n4\r\ndata\r\n",
         nullptr, nullptr},
        {"two lengths", head + "Content-Length: 4\r\nContent-Length: 6\r\n\r\ndata..", nullptr, nullptr},
        {"status of four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 4\r\n\r\ndata", nullptr, nullptr},
        {"closed inside the head", head + "Content-Length: 0\r\n", nullptr, nullptr},
        {"identity codings", head + "Transfer-Encoding: identity\r\nContent-Encoding: Identity\r\n\r\ndata", "data",
         "data"},
        {"the same length twice", head + "Content-Length: 4\r\ncontent-length: 4\r\n\r\ndata", "data", "data"},
        // Lengths as they may be spelled, each before the same five bytes.
        {"+10", length("+10"), nullptr, nullptr},
        {"-5", length("-5"), nullptr, nullptr},
        {"1O", length("1O"), nullptr, nullptr},
        {"10, 11", length("10, 11"), nullptr, nullptr},
        {"past 64 bits", length("18446744073709551617"), nullptr, nullptr},
        {"past 63 bits", length("9223372036854775808"), nullptr, nullptr},
        {"empty", length(""), nullptr, nullptr},
        {"two numbers", length("3 3"), nullptr, nullptr},
        {"10, 10: short", length("10, 10"), nullptr, nullptr},
        {"19 characters: short", length("0000000000000000010"), nullptr, nullptr},
        {"leading zeros", length("0000000000000000000000003"), "123", "123"},
        {"3,3 ,<tab>3", length("3,3 ,\t3"), "123", "123"},
        {"5", length("5"), "12345", "12345"},
        // A folded line continues the one before it.
        {"folded into another header", five("X-Note: a\r\n Content-Length: 3\r\n"), "12345", "12345"},
        {"folded into the length", five("Content-Length: 5\r\n\t3\r\n"), nullptr, nullptr},
        {"folded after the status line", five(" Content-Length: 3\r\n"), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.on("/f", Reply().raw(c.answer).close());
        std::remove(path("f").c_str());
        EXPECT_EQ(client.download("/f", text(path("f"))), c.file != nullptr);
        EXPECT_EQ(names(), c.file ? std::vector<std::string>{"f"} : std::vector<std::string>());
        if (c.file) {
            EXPECT_EQ(readFile(path("f")), c.file);
        }
        EXPECT_EQ(client.get("/f"), c.page != nullptr);
        EXPECT_EQ(bytes(client.m_page), c.page ? c.page : "");
    }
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
