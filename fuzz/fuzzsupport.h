// Shared by the fuzz targets: toolkit set-up, the check that ends a run on a
// broken invariant, and a reader that cuts call arguments from the input.
#ifndef KORVEL_FUZZ_FUZZSUPPORT_H
#define KORVEL_FUZZ_FUZZSUPPORT_H

#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/strconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "\n==== invariant broken: %s\n     at %s:%d\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond)                                   \
    do {                                                   \
        if (!(cond))                                       \
            ::fuzz::fail(#cond, __FILE__, __LINE__);       \
    } while (0)

// A failed toolkit assertion is a finding, and so is anything the toolkit
// logs: in the window program each message would be a modal dialog.
inline void onAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg)
{
    std::fprintf(stderr, "\n==== toolkit assertion: %s (%s) in %s at %s:%d\n",
                 std::string(cond.utf8_str()).c_str(), std::string(msg.utf8_str()).c_str(),
                 std::string(func.utf8_str()).c_str(), std::string(file.utf8_str()).c_str(), line);
    std::fflush(stderr);
    std::abort();
}

class AbortingLog : public wxLog
{
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override
    {
        if (level > wxLOG_Warning)
            return;
        std::fprintf(stderr, "\n==== toolkit logged: %s\n", std::string(msg.utf8_str()).c_str());
        std::fflush(stderr);
        std::abort();
    }
};

// Once per process, from LLVMFuzzerInitialize. The initializer lives until
// the process ends.
inline void initToolkit()
{
    static wxInitializer* const init = new wxInitializer;
    if (!init->IsOk()) {
        std::fprintf(stderr, "wx initialisation failed\n");
        std::exit(1);
    }
    wxSetAssertHandler(&onAssert);
    delete wxLog::SetActiveTarget(new AbortingLog);
}

// Latin-1: one character per byte, codes 0-255.
inline wxString latin1(const std::string& bytes)
{
    return bytes.empty() ? wxString() : wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

// Reads the input front to back; past the end every read gives 0 or "".
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_at(0) {}

    bool done() const { return m_at >= m_size; }
    size_t left() const { return m_size - m_at; }

    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    std::string bytes(size_t n)
    {
        n = n < left() ? n : left();
        std::string out(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return out;
    }

    std::string rest() { return bytes(left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
};

} // namespace fuzz

#endif
