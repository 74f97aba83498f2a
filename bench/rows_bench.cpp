// The download run over a long listing of files the server does not have:
// each row is one request, answered 404, and one log line; nothing is
// written. The last rows of a long run should cost what the first did.
// FR::loadUpdates runs itself, in a shown window, from a timer inside the
// running main loop, as the updater calls it. Not a test: it prints figures.
//
//   testing/gui-run build/bench/rows_bench [ROWS]      (default 20000)
//
// Rows are timed by their requests' arrival at the server: a watcher thread
// notes the moment the server's request count passes each row. A row lasts
// from its request to the next one's (the last row to the run's end), so
// its log line and the listing step before the next request are counted.

#include "constants.h"
#include "fr.h"
#include "latin1.h"
#include "listingpage.h"

#include "fake_httpd/fake_httpd.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int g_rows = 20000;
int g_result = 1;

// The toolkit's messages would be dialogs in the updater: count them, and
// keep the first to show.
class CountingLog : public wxLog
{
public:
    long count = 0;
    std::string first;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        if (count++ == 0)
            first = std::string(msg.utf8_str());
    }
};

CountingLog* g_log = nullptr;

void assertToLog(const wxString& file, int line, const wxString& func, const wxString& cond,
                 const wxString& msg)
{
    wxLogMessage("assert %s(%d) %s: %s %s", file, line, func, cond, msg);
}

// The updater's window, asking the loopback server.
class BenchFR : public FR
{
public:
    BenchFR() { m_host = latin1("127.0.0.1"); }
    unsigned logLines() const { return m_listBox->GetCount(); }
};

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string fileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "fehlt-%06d.dat", i);
    return name;
}

// Rows first to last-1 of the run, with their time and rate.
void printBlock(const char* what, const std::vector<double>& rowStart, int first, int last)
{
    const double s = rowStart[size_t(last)] - rowStart[size_t(first)];
    std::printf("  %-24s rows %6d-%-6d %8.2f s %8.0f rows/s\n", what, first + 1, last, s,
                s > 0 ? (last - first) / s : 0.0);
}

int runBench()
{
    const int rows = g_rows;

    char dir[] = "/tmp/rows_bench.XXXXXX";
    char cwd[4096];
    if (!mkdtemp(dir) || !getcwd(cwd, sizeof cwd) || chdir(dir) != 0)
    {
        std::perror("work folder");
        return 1;
    }

    // The test server keeps each connection's thread until it stops, and a
    // thread stack with its guard page is two memory mappings: the default
    // limit of 65,530 (vm.max_map_count) ends a run after some 32,000 rows.
    // Stacks without a guard page lie side by side as one mapping. Only
    // threads started from here on get this: the server's and the watcher's,
    // not the toolkit's; the run itself is on the main thread.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_attr_setguardsize(&attr, 0);
    const int attrError = pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
    if (attrError != 0)
        std::fprintf(stderr, "thread defaults: error %d (long runs may stop at the mapping limit)\n",
                     attrError);

    fakehttp::Server server;
    if (!server.start())
    {
        std::fprintf(stderr, "server: %s (run under testing/gui-run)\n", server.error().c_str());
        return 1;
    }
    std::string body;
    for (int i = 0; i < rows; ++i)
        body += listingpage::row(fileName(i));
    server.on(std::string(updater::kFolderPath) + " ", fakehttp::Reply::ok(listingpage::page(body)));
    body.clear();

    BenchFR* frame = new BenchFR;
    frame->Show(true);

    // Request 1 is the listing; request r + 2 is row r's download.
    std::vector<double> seen(size_t(rows) + 2, -1);
    std::atomic<bool> done{false};
    const Clock::time_point t0 = Clock::now();
    std::thread watcher([&] {
        size_t known = 0;
        while (!done)
        {
            const size_t count = std::min(server.requestCount(), seen.size() - 1);
            const double now = secondsSince(t0);
            for (size_t k = known + 1; k <= count; ++k)
            {
                seen[k] = now;
                // Progress for long runs, on stderr beside the figures.
                if (k >= 2 && (k - 1) % 5000 == 0)
                    std::fprintf(stderr, "  %zu rows after %.1f s\n", k - 1, now);
            }
            known = count;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    frame->loadUpdates();
    const double end = secondsSince(t0);
    done = true;
    watcher.join();

    // Still queued for deletion at idle time, which only comes now.
    const size_t pendingDelete = wxPendingDelete.GetCount();
    const unsigned lines = frame->logLines();
    const size_t requests = server.requestCount();
    frame->Destroy();
    server.stop();

    struct rusage ru = {};
    getrusage(RUSAGE_SELF, &ru);

    if (chdir(cwd) != 0)
        std::perror("chdir back");
    rmdir(dir);

    std::printf("download run over %d missing files (404 each), in the window, main loop running\n", rows);
    std::printf("  run %.2f s, %zu requests, %u log lines, %zu objects awaiting idle deletion, "
                "%ld toolkit messages, peak RSS %.0f MiB\n",
                end, requests, lines, pendingDelete, g_log->count, ru.ru_maxrss / 1024.0);
    if (!g_log->first.empty())
        std::printf("  first toolkit message: %s\n", g_log->first.c_str());
    if (requests != size_t(rows) + 1 || seen[1] < 0)
    {
        std::printf("  expected %d requests (the listing and one per row): no row figures\n", rows + 1);
        return 1;
    }

    std::vector<double> rowStart(size_t(rows) + 1);
    for (int r = 0; r < rows; ++r)
        rowStart[size_t(r)] = seen[size_t(r) + 2];
    rowStart[size_t(rows)] = end;
    std::printf("  listing fetched and read in %.2f s\n", rowStart[0]);

    const int edge = std::min(1000, rows);
    for (int b = 0; b < rows; b += 5000)
        printBlock("block", rowStart, b, std::min(rows, b + 5000));
    printBlock("first 1,000", rowStart, 0, edge);
    printBlock("last 1,000", rowStart, rows - edge, rows);
    const double first = rowStart[size_t(edge)] - rowStart[0];
    const double last = rowStart[size_t(rows)] - rowStart[size_t(rows - edge)];
    std::printf("  last/first %.2f\n", first > 0 ? last / first : 0.0);
    return 0;
}

} // namespace

// Outside the anonymous namespace: wxGetApp(), which the macro below
// defines for it, would otherwise be an unused internal function.
class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        g_log = new CountingLog;
        delete wxLog::SetActiveTarget(g_log);
        wxSetAssertHandler(assertToLog);
        useLatin1FileNames();
        // From a timer, as the updater starts its check: the run goes on
        // inside the main loop.
        m_start.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            g_result = runBench();
            ExitMainLoop();
        });
        m_start.StartOnce(10);
        return true;
    }

private:
    wxTimer m_start;
};

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (argc > 1)
        g_rows = std::max(1, std::atoi(argv[1]));
    if (wxEntry(argc, argv) != 0)
        return 1;
    return g_result;
}
