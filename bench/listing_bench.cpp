// The update check's scan of a large listing, beyond the fetch: the header
// skip and the row loop with the local-file test and the date rule, exactly
// as FR::checkUpdates runs them, over a listing of current files. Beside it
// the same loop reading rows only (the scanner's share). Not a test: it
// prints figures.
//
//   build/bench/listing_bench [--rows N] [--runs N] [--dir D]

#include "latin1.h"
#include "listing.h"
#include "listingpage.h"
#include "webclient.h"

#include <wx/init.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string fileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "datei-%05d.dat", i);
    return name;
}

struct Scan
{
    int rows = 0;
    int current = 0;
    int noDate = 0;
    bool updateNeeded = false;
};

// One pass over the client's page as the check does it, from where a fetch
// leaves the client; with files false, the rows are read but no file is
// looked at.
Scan scan(WebClient& client, bool files, double& ms)
{
    client.m_pos = 0;
    client.m_pageLen = int32_t(client.m_page.length());

    Scan s;
    const Clock::time_point start = Clock::now();
    if (skipListingHeader(client))
    {
        ListingRow row;
        while (nextListingRow(client, row))
        {
            ++s.rows;
            if (!row.hasDate)
                ++s.noDate;
            else if (!files)
                continue;
            else if (!localFileIsCurrent(row.name, row.date))
                s.updateNeeded = true;
            else
                ++s.current;
        }
    }
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rows = 10000;
    int runs = 15;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--rows"))
            rows = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--dir"))
            dir = argv[i + 1];
    }
    if (dir.empty())
    {
        char tmpl[] = "/tmp/listing_bench.XXXXXX";
        if (!mkdtemp(tmpl))
        {
            std::perror("mkdtemp");
            return 1;
        }
        dir = tmpl;
    }
    else if (mkdir(dir.c_str(), 0700) != 0)
    {
        std::perror(dir.c_str());
        return 1;
    }

    wxInitializer init;
    useLatin1FileNames();

    // Files dated 1 Jan 2020, listed as of 1 Jul 2010: every row is current.
    std::tm tm = {};
    tm.tm_year = 2020 - 1900;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const struct timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    std::string body;
    for (int i = 0; i < rows; ++i)
    {
        const std::string name = fileName(i);
        const std::string path = dir + "/" + name;
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0 || futimens(fd, times) != 0)
        {
            std::perror(path.c_str());
            return 1;
        }
        close(fd);
        body += listingpage::row(name);
    }
    // One client for every run: a page of this size allocated and freed
    // per run moves the allocator's thresholds and makes figures jump.
    const std::string bytes = listingpage::page(body);
    WebClient client(latin1("127.0.0.1"), 5);
    client.m_page = wxString(bytes.data(), wxConvISO8859_1, bytes.size());

    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0)
    {
        std::perror("chdir");
        return 1;
    }

    std::vector<double> rowsOnly, check;
    Scan last;
    for (int r = 0; r < runs; ++r)
    {
        double ms = 0;
        scan(client, false, ms);
        rowsOnly.push_back(ms);
        last = scan(client, true, ms);
        check.push_back(ms);
    }

    int failed = 0;
    if (last.rows != rows || last.current != rows || last.noDate != 0 || last.updateNeeded)
    {
        std::fprintf(stderr, "unexpected scan: %d rows, %d current, %d without date\n",
                     last.rows, last.current, last.noDate);
        failed = 1;
    }

    if (chdir(cwd) != 0)
        std::perror("chdir back");
    for (int i = 0; i < rows; ++i)
        unlink((dir + "/" + fileName(i)).c_str());
    rmdir(dir.c_str());

    const double all = median(check), scanner = median(rowsOnly);
    std::printf("listing of %d rows of current files, median of %d runs (fetch excluded)\n", rows, runs);
    std::printf("  %-40s %9.2f ms %8.2f us/row\n", "check scan (rows, file test, date rule)", all,
                all * 1000 / rows);
    std::printf("  %-40s %9.2f ms %8.2f us/row\n", "rows only", scanner, scanner * 1000 / rows);
    std::printf("  %-40s %9.2f ms %8.2f us/row\n", "file test and date rule", all - scanner,
                (all - scanner) * 1000 / rows);
    return failed;
}
