#ifndef KORVEL_WEBCLIENT_TESTS_SUPPORT_H
#define KORVEL_WEBCLIENT_TESTS_SUPPORT_H

#include "downloadwait.h"
#include "fake_dns/fake_dns.h"
#include "fake_dns/resolver.h"
#include "fake_httpd/fake_httpd.h"
#include "stopwatch.h"
#include "latin1.h"
#include "webclient.h"

#include <wx/dir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wctest {

const char* const kBrowserAgent =
    "Mozilla/5.0 (X11; U; Linux i686; de; rv:1.9.0.3) Gecko/2008101315 Ubuntu/8.10 (intrepid) Firefox/3.0.3";

inline std::string bytes(const wxString& s)
{
    return webclient::toLatin1(s);
}

inline wxString text(const std::string& b)
{
    return webclient::fromLatin1(b);
}

// Every byte value once, with CR, LF and NUL among them.
inline std::string allBytes()
{
    std::string b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b + std::string("\r\n\0\r\xff\n", 6);
}

// True in a build with AddressSanitizer: its shadow memory makes memory
// limits meaningless, and it ends the process on a failed allocation
// instead of throwing.
inline bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// What the toolkit logged (wxLog) since the last check; must stay empty.
std::vector<std::string>& toolkitLog();

// A host name that only the test's name server knows.
const char kNamedHost[] = "update.korvel.test";

// From now on this process asks the test's name server (fakedns::Server on
// 127.0.0.1:53) for every name missing from the hosts file; "localhost"
// stays where it is.
inline void useTestNameServer()
{
    char tmpl[] = "/tmp/wcdns-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    EXPECT_TRUE(fakedns::useOwnResolver(tmpl, kNamedHost));
    // The mounts keep the files they show.
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
}

// A loopback server on 127.0.0.1:80 (each test process has its own network
// namespace).
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        toolkitLog().clear();
        ASSERT_TRUE(server.start()) << server.error();
    }

    void TearDown() override
    {
        for (const std::string& m : toolkitLog())
            ADD_FAILURE() << "toolkit logged: " << m;
        toolkitLog().clear();
    }

    fakehttp::Request onlyRequest() const
    {
        auto reqs = server.requests();
        EXPECT_EQ(reqs.size(), 1u);
        return reqs.empty() ? fakehttp::Request() : reqs.back();
    }

    fakehttp::Server server;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct FileState
{
    bool exists = false;
    off_t size = 0;
    timespec mtime{};
    mode_t mode = 0;
};

inline FileState stateOf(const std::string& path)
{
    FileState s;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        s.exists = true;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
        s.mode = st.st_mode & 07777;
    }
    return s;
}

// Every name in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> out;
    wxDir d(text(dir));
    wxString n;
    for (bool more = d.GetFirst(&n); more; more = d.GetNext(&n))
        out.push_back(bytes(n));
    std::sort(out.begin(), out.end());
    return out;
}

// Downloads into a fresh folder, each wait shortened to 2 s.
class DownloadTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        char tmpl[] = "/tmp/wcdl-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        webclient::setDownloadWaitSeconds(2);
    }

    void TearDown() override
    {
        webclient::setDownloadWaitSeconds(0);
        std::system(("rm -rf '" + dir + "'").c_str());
        ServerTest::TearDown();
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Every name in the folder: no temporary file may stay behind.
    std::vector<std::string> names() const { return namesIn(dir); }

    std::string dir;
    WebClient client{"localhost", 2};
};

} // namespace wctest

#endif
