// Download throughput of WebClient::download on loopback, beside curl
// fetching the same file and a plain local copy of the same bytes (the
// floor), with the peak RSS of each process. Not a test: it prints figures.
//
// Run inside a private network namespace (the client always uses port 80):
//   testing/netns-run build/bench/download_bench [--size MiB] [--runs N] [--dir D]

#include "fake_httpd/fake_httpd.h"
#include "webclient.h"

#include <wx/init.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Block size of 1 MiB, used for writing the source, for the plain copy and for the byte
// comparison.
const size_t kBlock = 1024 * 1024;   // as WebClient::download

struct Run
{
    double seconds = 0;
    // ru_maxrss is in kilobytes on Linux, so the figures below divide by 1024 to give MiB.
    long maxRssKiB = 0;
    bool ok = false;
};

// Seconds on the steady clock as a double; only differences between two calls mean anything.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs f in a child process; its wall time and peak RSS alone.
template <typename F>
Run inChild(F f)
{
    // The start time is taken before fork, so the cost of forking is part of each figure.
    const double t0 = now();
    const pid_t pid = fork();
    // The child leaves with _exit, so it does not run the parent's exit handlers or flush a second
    // copy of the parent's stdio buffers.
    if (pid == 0)
        _exit(f() ? 0 : 1);
    int status = 0;
    struct rusage ru;
    // wait4 reports the resource use of this one child, so the peak RSS belongs to that contender
    // alone.
    wait4(pid, &status, 0, &ru);
    Run r;
    r.seconds = now() - t0;
    r.maxRssKiB = ru.ru_maxrss;
    // A run succeeds only on a normal exit with status 0; a signal or f returning false both give
    // false.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

bool writeSource(const std::string& path, size_t bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    std::vector<char> buf(kBlock);
    // An xorshift generator with a fixed seed, so every run writes the same bytes.
    uint64_t x = 88172645463325252ull;
    for (size_t done = 0; done < bytes;) {
        // Each 8-byte step stores one generator value; kBlock is a multiple of 8, so the buffer
        // fills exactly.
        for (size_t i = 0; i < buf.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(&buf[i], &x, 8);
        }
        // The last block may be short: for 1.5 MiB the writes are 1 MiB, then 0.5 MiB.
        const size_t n = std::min(buf.size(), bytes - done);
        // A short write counts as failure; there is no retry.
        if (write(fd, buf.data(), n) != ssize_t(n)) {
            close(fd);
            return false;
        }
        done += n;
    }
    return close(fd) == 0;
}

// The floor: read and write the same bytes in the same block size.
bool plainCopy(const std::string& from, const std::string& to)
{
    int in = open(from.c_str(), O_RDONLY);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        return false;
    std::vector<char> buf(kBlock);
    ssize_t n;
    bool ok = true;
    // After a failed write ok stays false, but reading goes on to the end of the input.
    while ((n = read(in, buf.data(), buf.size())) > 0)
        ok = ok && write(out, buf.data(), size_t(n)) == n;
    close(in);
    // Success needs a clean close, every write complete, and a loop that ended at end of file (0)
    // rather than on a read error (-1).
    return close(out) == 0 && ok && n == 0;
}

bool sameBytes(const std::string& a, const std::string& b)
{
    int fa = open(a.c_str(), O_RDONLY), fb = open(b.c_str(), O_RDONLY);
    if (fa < 0 || fb < 0)
        return false;
    std::vector<char> ba(kBlock), bb(kBlock);
    bool same = true;
    // Both files are read in equal steps, so files of different lengths show up as na != nb in
    // some step.
    for (;;) {
        const ssize_t na = read(fa, ba.data(), ba.size());
        const ssize_t nb = read(fb, bb.data(), bb.size());
        if (na != nb || na < 0 || std::memcmp(ba.data(), bb.data(), size_t(na)) != 0) {
            same = false;
            break;
        }
        // Both files reached end of file in the same step with equal bytes throughout, so they
        // match.
        if (na == 0)
            break;
    }
    close(fa);
    close(fb);
    return same;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Takes the upper middle for even counts: 4 values give index 2. runs is at least 1, so no
    // vector is empty.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    size_t mib = 1024;
    int runs = 3;
    std::string dir = "/tmp";
    // Options are read as flag and value pairs. A trailing flag without a value is ignored, and an
    // unknown flag is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--size")
            mib = size_t(std::atol(argv[i + 1]));
        else if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--dir")
            dir = argv[i + 1];
    }
    // MiB to bytes: the default 1024 << 20 is 1 GiB.
    const size_t bytes = mib << 20;

    char tmpl[4096];
    std::snprintf(tmpl, sizeof tmpl, "%s/dlbench-XXXXXX", dir.c_str());
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string work = tmpl;
    const std::string source = work + "/source.bin";
    const std::string target = work + "/target.bin";
    if (!writeSource(source, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    // The server runs in a process of its own, so the figures below are
    // the clients' alone.
    int ready[2];
    // The pipe makes the parent wait until the server has tried to start, before any timing
    // begins.
    if (pipe(ready) != 0)
        return 1;
    const pid_t server = fork();
    if (server == 0) {
        fakehttp::Server s;
        s.on("/big.bin", fakehttp::Reply::okFile(source));
        const char ok = s.start() ? '1' : '0';
        if (write(ready[1], &ok, 1) != 1 || ok != '1')
            _exit(1);
        // The server child sleeps here until the SIGTERM sent after the last run.
        pause();
        _exit(0);
    }
    char ok = '0';
    if (read(ready[0], &ok, 1) != 1 || ok != '1') {
        std::fprintf(stderr, "server did not start on 127.0.0.1:80 (run inside testing/netns-run)\n");
        return 1;
    }

    std::vector<double> tFloor, tCurl, tOwn;
    long rssFloor = 0, rssCurl = 0, rssOwn = 0;
    bool allOk = true;
    for (int i = 0; i < runs; ++i) {
        struct Contender
        {
            const char* name;
            std::vector<double>* times;
            long* rss;
            int kind;
        } order[] = {{"copy", &tFloor, &rssFloor, 0}, {"curl", &tCurl, &rssCurl, 1}, {"download", &tOwn, &rssOwn, 2}};
        for (const Contender& c : order) {
            // Each contender writes a fresh target. sync flushes the previous contender's dirty
            // pages so their writeback does not fall into the next timing.
            unlink(target.c_str());
            sync();
            // The lambda runs in the forked child, so its captures refer to the child's copy of
            // this frame.
            Run r = inChild([&]() -> bool {
                if (c.kind == 0)
                    return plainCopy(source, target);
                if (c.kind == 1) {
                    // With -f, curl fails on an HTTP error status. The return below is reached
                    // only if exec fails, and the child then exits with 1.
                    execlp("curl", "curl", "-s", "-f", "-o", target.c_str(), "http://127.0.0.1/big.bin",
                           static_cast<char*>(nullptr));
                    return false;
                }
                // The toolkit is set up only in the child, so it counts in the download's RSS
                // alone. Latin-1 file names pass the path bytes through unchanged.
                wxInitializer init;
                wxConvFileName = &wxConvISO8859_1;
                WebClient client("127.0.0.1", 5);
                return client.download("/big.bin", wxString(target.c_str(), wxConvISO8859_1));
            });
            // A run counts only if the target matches the source byte for byte.
            r.ok = r.ok && sameBytes(source, target);
            allOk = allOk && r.ok;
            c.times->push_back(r.seconds);
            *c.rss = std::max(*c.rss, r.maxRssKiB);
            // The rate is size over time: 1024 MiB in 2 s prints 512 MiB/s.
            std::printf("run %d  %-8s %7.3f s  %8.1f MiB/s  peak RSS %6.1f MiB  %s\n", i + 1, c.name, r.seconds,
                        double(mib) / r.seconds, r.maxRssKiB / 1024.0, r.ok ? "ok" : "FAILED");
            std::fflush(stdout);
        }
    }

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    unlink(target.c_str());
    unlink(source.c_str());
    rmdir(work.c_str());

    const double floorS = median(tFloor), curlS = median(tCurl), ownS = median(tOwn);
    std::printf("\n%zu MiB, median of %d runs\n", mib, runs);
    std::printf("  local copy (floor)  %8.1f MiB/s  peak RSS %6.1f MiB\n", mib / floorS, rssFloor / 1024.0);
    std::printf("  curl                %8.1f MiB/s  peak RSS %6.1f MiB\n", mib / curlS, rssCurl / 1024.0);
    std::printf("  WebClient::download %8.1f MiB/s  peak RSS %6.1f MiB\n", mib / ownS, rssOwn / 1024.0);
    // With curl at 3 s and download at 2.5 s, the first ratio is 1.20x. With the floor at 1.5 s,
    // the second is 1.67x slower. 32 * 1024 KiB is 32 MiB.
    std::printf("  download vs curl: %.2fx (target >= 1.2x)   vs floor: %.2fx slower (target <= 2x)   "
                "RSS %s 32 MiB\n",
                curlS / ownS, ownS / floorS, rssOwn < 32 * 1024 ? "<" : ">=");
    return allOk ? 0 : 1;
}
