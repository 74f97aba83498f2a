// fake_httpd: the test server as a program, for end-to-end tests.
//
//   fake_httpd [--port N] [--addr A] [--log-dir DIR] [--ready FILE] CASEFILE
//
// Serves the replies of CASEFILE until SIGTERM or SIGINT. Writes FILE (its
// port number) once it accepts connections, so a harness waits for that
// file instead of sleeping; with --log-dir each request's raw bytes go to
// DIR/request-NNN.raw.

#include "casefile.h"
#include "fake_httpd.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

int usage()
{
    std::fprintf(stderr, "usage: fake_httpd [--port N] [--addr A] [--log-dir DIR] [--ready FILE] CASEFILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 80;
    std::string addr = "127.0.0.1", logDir, ready, caseFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--port") port = std::atoi(next().c_str());
        else if (a == "--addr") addr = next();
        else if (a == "--log-dir") logDir = next();
        else if (a == "--ready") ready = next();
        else if (!a.empty() && a[0] == '-') return usage();
        else if (caseFile.empty()) caseFile = a;
        else return usage();
    }
    if (caseFile.empty() || port < 0 || port > 65535)
        return usage();

    std::vector<std::pair<std::string, fakehttp::Reply>> replies;
    std::string error;
    if (!fakehttp::readCaseFile(caseFile, replies, error)) {
        std::fprintf(stderr, "fake_httpd: %s\n", error.c_str());
        return 1;
    }

    fakehttp::Server server;
    for (const auto& r : replies)
        server.on(r.first, r.second);
    if (!logDir.empty())
        server.setLogDir(logDir);

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    if (!server.start(uint16_t(port), addr)) {
        std::fprintf(stderr, "fake_httpd: %s\n", server.error().c_str());
        return 1;
    }
    if (!ready.empty()) {
        // Written under another name and renamed, so a reader never sees it half done.
        std::string tmp = ready + ".tmp";
        std::ofstream(tmp) << server.port() << "\n";
        std::rename(tmp.c_str(), ready.c_str());
    }
    while (!g_stop)
        usleep(20000);
    server.stop();
    return 0;
}
