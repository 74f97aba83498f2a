/*
 * Implements the helpers declared in testsupport.h: reading the window's list box back as bytes, a
 * log sink, a scoped temporary working directory, byte-exact file reading and writing, setting and
 * reading modification times, and loading fixtures from UPDATER_FIXTURES. TempWorkDir changes the
 * process's working directory, so the file helpers, given relative names, act inside it for as
 * long as it lives.
 */
#include "testsupport.h"

#include <wx/app.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

std::vector<std::string> TestFR::lines() const
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < m_listBox->GetCount(); ++i)
    {
        // Character by character: a NUL in a line must not end it here.
        std::string line;
        // Each character's code point is cut to one byte, which gives Latin-1 text back as its
        // original bytes.
        for (const wxUniChar c : m_listBox->GetString(i))
            line += char(c.GetValue());
        out.push_back(line);
    }
    return out;
}

void RecordingLog::DoLogTextAtLevel(wxLogLevel level, const wxString& msg)
{
    // Lower wx levels are more severe, so this keeps errors, warnings, messages, status and info,
    // and drops debug and trace output.
    if (level <= wxLOG_Info)
        messages.push_back(std::string(msg.utf8_str()));
}

RecordingLog& recordingLog()
{
    // Created on first use and never deleted, so it stays valid for the rest of the run.
    static RecordingLog* log = new RecordingLog;
    return *log;
}

TempWorkDir::TempWorkDir()
{
    char cwd[4096];
    m_old = getcwd(cwd, sizeof cwd) ? cwd : "/";
    std::string tmpl = (std::filesystem::temp_directory_path() / "updater-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string's own buffer; if it fails, m_path keeps the
    // template.
    if (!mkdtemp(&tmpl[0]))
        ADD_FAILURE() << "mkdtemp failed";
    m_path = tmpl;
    if (chdir(m_path.c_str()) != 0)
        ADD_FAILURE() << "chdir failed";
}

TempWorkDir::~TempWorkDir()
{
    if (chdir(m_old.c_str()) != 0)
        ADD_FAILURE() << "chdir back failed";
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

void setModified(const std::string& name, time_t t)
{
    struct utimbuf times = {t, t};
    if (utime(name.c_str(), &times) != 0)
        ADD_FAILURE() << "utime " << name;
}

time_t modified(const std::string& name)
{
    struct stat st = {};
    // The result is not checked; for a missing file the zeroed struct gives 0.
    stat(name.c_str(), &st);
    return st.st_mtime;
}


std::string fixture(const std::string& name)
{
    const std::string path = std::string(UPDATER_FIXTURES) + "/" + name;
    if (!fileExists(path))
        ADD_FAILURE() << "missing fixture " << path;
    return readFile(path);
}
