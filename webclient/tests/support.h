#ifndef KORVEL_WEBCLIENT_TESTS_SUPPORT_H
#define KORVEL_WEBCLIENT_TESTS_SUPPORT_H

#include "fake_httpd/fake_httpd.h"
#include "latin1.h"
#include "webclient.h"

#include <gtest/gtest.h>

#include <chrono>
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

// What the toolkit logged (wxLog) since the last check; must stay empty.
std::vector<std::string>& toolkitLog();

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

class Stopwatch
{
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace wctest

#endif
