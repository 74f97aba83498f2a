// Place library figures: loading, lookups by code and by name, and the free
// text search, beside a plain memmem pass over the same table bytes (the
// floor for a linear substring scan).
#include "geodex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every timed result is added into this volatile, so the compiler cannot drop the calls being
// measured.
volatile std::size_t sink;

// Median time of one call over `rounds` rounds of `calls` calls, in microseconds.
template <typename F>
double perCall(int rounds, int calls, F f)
{
    // Each round's total is divided by calls, and the median round is returned: with 7 rounds, the
    // 4th smallest.
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < calls; ++i) f();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::size_t memmemPass(const std::string& bytes, const std::string& needle)
{
    std::size_t hits = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The search restarts one byte after each hit, so overlapping matches count: "aa" in "aaa"
    // gives 2.
    while (const void* found = memmem(p, end - p, needle.data(), needle.size())) {
        ++hits;
        p = static_cast<const char*>(found) + 1;
    }
    return hits;
}

}  // namespace

int main()
{
    // The first load is timed once on its own, because later calls find the table already filled.
    Clock::time_point start = Clock::now();
    loadPlzXy();
    const double firstLoad = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    const double reload = perCall(7, 5, [] { loadPlzXy(); });

    // The table's bytes and codes, through the interface.
    std::vector<std::string> codes;
    std::string bytes;
    // Every five-digit code is tried and an empty entry is skipped. bytes joins the found entries
    // with newlines, and the memmem floor scans exactly these bytes.
    for (int n = 0; n <= 99999; ++n) {
        char code[8];
        std::snprintf(code, sizeof code, "%05d", n);
        const char* entry = getPlz(code);
        if (!*entry) continue;
        codes.push_back(code);
        bytes += entry;
        bytes += '\n';
    }

    std::size_t next = 0;
    // The hit loop cycles through the found codes, wrapping with the modulo, so consecutive calls
    // use different keys.
    const double plz = perCall(7, 100000, [&] {
        sink = sink + std::strlen(getPlz(codes[next].c_str()));
        next = (next + 1) % codes.size();
    });
    // The same code on every call.
    const double plzMiss = perCall(7, 100000, [] { sink = sink + std::strlen(getPlz("00000")); });

    const double ortHit = perCall(15, 20, [] {
        // The name is built anew on each call because existOrt takes it by reference and replaces
        // it with the key on a hit.
        wxString name = "dresden";
        sink = sink + existOrt(name);
    });
    const double ortMiss = perCall(15, 20, [] {
        wxString name = "xyzzy";
        sink = sink + existOrt(name);
    });
    // The needle has a leading blank, like the " " + name that the name lookup matches within an
    // entry.
    const double scanHit = perCall(15, 20, [&] { sink = sink + memmemPass(bytes, " dresden"); });
    const double scanMiss = perCall(15, 20, [&] { sink = sink + memmemPass(bytes, " xyzzy"); });

    // \374 is ü in Latin-1. The text goes through wxString and back so getGeodex receives one byte
    // per character.
    const wxString muenchen("m\374nchen/schwabing", wxConvISO8859_1);
    const std::string muenchenBytes(muenchen.mb_str(wxConvISO8859_1));
    struct { const char* label; std::string text; double us; } geodex[] = {
        {"getGeodex, one word (\"dresden\")", "dresden", 0},
        {"getGeodex, hit in one pass (\"frankfurt am main\")", "frankfurt am main", 0},
        {"getGeodex, three passes (\"muenchen/schwabing\")", muenchenBytes, 0},
        {"getGeodex, nothing found (\"nie nirgends\")", "nie nirgends", 0},
    };
    // Each label's text is timed as a C string with the same rounds and calls as existOrt.
    for (auto& g : geodex) g.us = perCall(15, 20, [&] { sink = sink + std::strlen(getGeodex(g.text.c_str())); });

    std::printf("geodex: %zu entries, %zu table bytes\n\n", codes.size(), bytes.size());
    std::printf("%-52s %12.1f us\n", "loadPlzXy, first call (fills the table)", firstLoad);
    std::printf("%-52s %12.1f us\n", "loadPlzXy, again (same texts)", reload);
    std::printf("%-52s %12.3f us\n", "getPlz, hit", plz);
    std::printf("%-52s %12.3f us\n", "getPlz, miss", plzMiss);
    std::printf("%-52s %12.1f us\n", "existOrt, hit (\"dresden\")", ortHit);
    std::printf("%-52s %12.1f us\n", "existOrt, miss (\"xyzzy\")", ortMiss);
    for (const auto& g : geodex) std::printf("%-52s %12.1f us\n", g.label, g.us);
    std::printf("%-52s %12.1f us\n", "memmem pass over the table bytes (\" dresden\")", scanHit);
    std::printf("%-52s %12.1f us\n", "memmem pass over the table bytes (\" xyzzy\")", scanMiss);
    // Above 1 means existOrt is slower than a bare memmem pass over the same bytes.
    std::printf("\nexistOrt / memmem pass: hit %.2fx, miss %.2fx (target: within 3x)\n", ortHit / scanHit,
                ortMiss / scanMiss);
    return 0;
}
