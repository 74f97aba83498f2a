#ifndef KORVEL_UPDATER_TESTS_E2ESUPPORT_H
#define KORVEL_UPDATER_TESTS_E2ESUPPORT_H

// The built program `update`, end to end, on a display of its own: the
// loopback test server as update server, a temporary working directory
// with a stand-in "./main" that records its arguments, and xdotool as the
// user. Screenshots are left in the build folder.

#include "fake_dns/resolver.h"
#include "fake_httpd/fake_httpd.h"
#include "localtime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The window as a window manager sees it (x11window.cpp).

// Sends the window manager's close request, as a close box would.
bool requestClose(unsigned long window);

// Sends the window manager's _NET_WM_PING and waits for the answer:
// milliseconds until it came, -1 when none came within timeoutMs.
long pingWindow(unsigned long window, long timeoutMs);

// The names in the window's WM_PROTOCOLS.
std::vector<std::string> windowProtocols(unsigned long window);

// Lines of dark text in a part of the window as it shows on the screen; -1
// when the window is not shown.
int textLinesIn(unsigned long window, int x, int y, int width, int height);

namespace e2etest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kListing[] = "/KVL/update/ ";
const char kBrowser[] = "Mozilla/5.0 (X11; U; Linux i686; de; rv:1.9.0.3) "
                        "Gecko/2008101315 Ubuntu/8.10 (intrepid) Firefox/3.0.3";

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

inline void setModified(const fs::path& p, time_t t)
{
    struct utimbuf times = {t, t};
    utime(p.c_str(), &times);
}


// Output of a shell command; empty when it failed.
inline std::string shell(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    return pclose(p) == 0 ? out : std::string();
}

// Lines of text in the program's log list as it shows; -1 when the window
// is not shown. The list's inside: the window less the borders and the
// button's row.
inline int listLines(unsigned long window)
{
    return textLinesIn(window, 10, 10, 377 - 20, 489 - 70);
}

// True when "weiter" shows enabled: its label dark, not greyed.
inline bool weiterShowsEnabled(unsigned long window)
{
    return textLinesIn(window, 10, 489 - 40, 377 - 20, 34) == 1;
}

inline double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

template <class Pred>
bool waitFor(Pred pred, double seconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (Clock::now() < end)
    {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return pred();
}

// Sends the head, then `drop` every `ms` milliseconds, far longer than any
// test waits.
inline fakehttp::Reply dripping(const std::string& head, const std::string& drop, int ms)
{
    fakehttp::Reply reply;
    reply.raw(head);
    for (int i = 0; i < 600; ++i)
        reply.sleepMs(ms).raw(drop);
    return reply;
}

inline bool sawRequestFor(const fakehttp::Server& server, const std::string& target)
{
    const std::vector<fakehttp::Request> requests = server.requests();
    return std::any_of(requests.begin(), requests.end(),
                       [&](const fakehttp::Request& r) { return r.target == target; });
}

inline bool resolvesToLoopback(const std::string& host)
{
    const std::vector<std::string> addresses = fakedns::systemAddresses(host);
    return !addresses.empty() && addresses.front() == "127.0.0.1";
}

// The program asks the host it was built for. When that is not a loopback
// name, give this process (and the program it starts) a hosts file that
// makes it one, in a mount namespace of its own.
inline bool pointHostAtLoopback(const std::string& host, const fs::path& scratch)
{
    if (resolvesToLoopback(host))
        return true;
    return fakedns::privateMounts() &&
           fakedns::replaceFile("/etc/hosts", "127.0.0.1 " + host + "\n" + readFile("/etc/hosts"), scratch) &&
           resolvesToLoopback(host);
}

class Update : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "update-e2e-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(&tmpl[0]));
        m_dir = tmpl;
        ASSERT_TRUE(pointHostAtLoopback(KORVEL_UPDATE_HOST, m_dir))
            << "cannot make " << KORVEL_UPDATE_HOST << " a loopback name";
        m_work = m_dir / "work";
        fs::create_directory(m_work);
    }

    void TearDown() override
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_server.stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void standInMain()
    {
        writeFile(m_work / "main", "#!/bin/sh\nprintf '%s\\n' \"$*\" > main.args\n");
        fs::permissions(m_work / "main", fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    }

    void start(const std::vector<std::string>& args = {})
    {
        m_started = Clock::now();
        m_pid = fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0)
        {
            if (chdir(m_work.c_str()) != 0)
                _exit(126);
            if (m_dataLimit > 0)
            {
                const struct rlimit lim = {rlim_t(m_dataLimit), rlim_t(m_dataLimit)};
                if (setrlimit(RLIMIT_DATA, &lim) != 0)
                    _exit(125);
            }
            const int out = open((m_dir / "update.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(UPDATE_BINARY));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(UPDATE_BINARY, argv.data());
            _exit(127);
        }
    }

    // The program's window once it is mapped; 0 when it never shows. Also
    // notes when the check began: when the server saw its first request, or
    // when `checkStarted` first held.
    unsigned long waitForWindow(double seconds, const std::function<bool()>& checkStarted = nullptr)
    {
        unsigned long id = 0;
        bool requested = false;
        int status = 0;
        waitFor([&] {
            if (!requested && (checkStarted ? checkStarted() : m_server.requestCount() > 0))
            {
                requested = true;
                m_requested = Clock::now();
            }
            const std::string out = shell("xdotool search --onlyvisible --name '^Update Korvel$' 2>/dev/null");
            id = out.empty() ? 0 : std::stoul(out);
            if (id == 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = 0;
                ADD_FAILURE() << "the program ended before its window showed: "
                              << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                    : "signal " + std::to_string(WTERMSIG(status)));
                return true;
            }
            return id != 0;
        }, seconds);
        m_shown = Clock::now();
        if (!requested)
            m_requested = m_shown;
        return id;
    }

    double secondsToWindow() const
    {
        return std::chrono::duration<double>(m_shown - m_started).count();
    }

    // Seconds from the check's beginning (its first request reaching the
    // server) to the window showing; 0 when the window came first. The check starts right
    // after the window is shown, so a window that waits for the check's end
    // shows late by all the server makes it wait; the program's start-up,
    // slow on a loaded machine, does not count.
    double windowLag() const
    {
        return std::max(0.0, std::chrono::duration<double>(m_shown - m_requested).count());
    }

    // The wait status once the program ended; -1 when it still runs.
    int waitForStatus(double seconds)
    {
        int status = 0;
        bool done = waitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, seconds);
        if (!done)
            return -1;
        m_pid = 0;
        return status;
    }

    // Exit status, or -1 when the program is still running / died by a signal.
    int waitForExit(double seconds)
    {
        const int status = waitForStatus(seconds);
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A live window answers the window manager's pings at once: three in a
    // row, each within half a second.
    void expectPingsAnswered(unsigned long window)
    {
        for (int i = 0; i < 3; ++i)
        {
            const long ms = pingWindow(window, 3000);
            EXPECT_GE(ms, 0) << "ping " << i << " not answered";
            EXPECT_LT(ms, 500) << "ping " << i;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // Closes the window as its close box would and expects the program to
    // end with status 0: seconds from the close to the end. Returns after
    // a moment more, in which a program it started would have begun.
    double closeAndWaitForExit(unsigned long window)
    {
        const Clock::time_point closed = Clock::now();
        EXPECT_TRUE(requestClose(window));
        EXPECT_EQ(0, waitForExit(10)) << readFile(m_dir / "update.out");
        const double seconds = secondsSince(closed);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return seconds;
    }

    void screenshot(unsigned long window, const std::string& name)
    {
        const std::string file = std::string(UPDATER_SHOT_DIR) + "/" + name;
        std::system(("import -window " + std::to_string(window) + " '" + file + "' 2>/dev/null").c_str());
        EXPECT_TRUE(fs::exists(file)) << "no screenshot " << file;
    }

    // Where "weiter" is on the screen, as "X Y" for xdotool; empty when the
    // window is gone.
    static std::string weiterAt(unsigned long window)
    {
        // Without a window manager the frame sits undecorated at its place;
        // the button spans the width, 5 pixels above the bottom edge.
        const std::string geo = shell("xdotool getwindowgeometry --shell " + std::to_string(window));
        int x = 0, y = 0, w = 0, h = 0;
        std::istringstream in(geo);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
            if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
        }
        return w > 0 ? std::to_string(x + w / 2) + " " + std::to_string(y + h - 20) : std::string();
    }

    // Presses "weiter" as a user waiting to go on would: again and again
    // (a click on the disabled button does nothing) until the program
    // exits. Exit status, or -1 when it still runs after `seconds` or died
    // by a signal.
    int pressWeiterUntilExit(unsigned long window, double seconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        const std::string at = weiterAt(window);
        EXPECT_FALSE(at.empty()) << "no window " << window;
        for (;;)
        {
            // No --sync: it waits for the pointer to move, which it does not
            // when it is there already. The click follows the move anyway.
            if (!at.empty())
                std::system(("xdotool mousemove " + at + " click 1").c_str());
            const int status = waitForExit(0.3);
            if (m_pid == 0 || Clock::now() >= end)
                return status;
        }
    }

    // What the program wrote to standard error: the toolkit's messages and
    // failed assertions, each of which would otherwise have been a dialog.
    std::string toolkitComplaints() const
    {
        std::istringstream in(readFile(m_dir / "update.out"));
        std::string line, out;
        while (std::getline(in, line))
            if (line.find("Error") != std::string::npos || line.find("assert") != std::string::npos ||
                line.find("Warning") != std::string::npos)
                out += line + "\n";
        return out;
    }

    fs::path m_dir, m_work;
    fakehttp::Server m_server;
    pid_t m_pid = 0;
    size_t m_dataLimit = 0;     // the program's data memory in bytes; 0: no limit
    Clock::time_point m_started, m_shown, m_requested;
};

} // namespace e2etest

#endif
