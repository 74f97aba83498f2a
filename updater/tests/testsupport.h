#ifndef KORVEL_UPDATER_TESTS_TESTSUPPORT_H
#define KORVEL_UPDATER_TESTS_TESTSUPPORT_H

// Helpers for the updater's window tests: a window that exposes its log,
// a temporary working directory, files with given times, and a record of
// every message the toolkit logs (each would be a dialog in the program).

#include "fr.h"
#include "localtime.h"

#include <wx/log.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

// gtest prints wxString as its Latin-1 bytes.
inline void PrintTo(const wxString& s, std::ostream* os)
{
    *os << '"' << std::string(s.mb_str(wxConvISO8859_1)) << '"';
}

// FR with a test host and access to what the user sees.
class TestFR : public FR
{
public:
    explicit TestFR(const wxString& host = "127.0.0.1") { m_host = host; }

    std::vector<std::string> lines() const;     // the log, Latin-1 bytes
    wxListBox* listBox() const { return m_listBox; }
    wxButton* button() const { return m_button; }
    wxPanel* panel() const { return m_panel; }
    const wxString& host() const { return m_host; }
    const wxString& path() const { return m_path; }

    int weiterClicks = 0;

protected:
    // Counts instead of starting the main program and ending the process.
    void OnWeiterClick(wxCommandEvent&) override { ++weiterClicks; }
};

// Every message the toolkit logs while a test runs.
class RecordingLog : public wxLog
{
public:
    std::vector<std::string> messages;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;
};
RecordingLog& recordingLog();   // installed by the test main

// A fresh working directory for the life of the object.
class TempWorkDir
{
public:
    TempWorkDir();
    ~TempWorkDir();
    const std::string& path() const { return m_path; }

private:
    std::string m_old;
    std::string m_path;
};

// Files in the working directory, names and contents as bytes.
void writeFile(const std::string& name, const std::string& bytes);
std::string readFile(const std::string& name);
bool fileExists(const std::string& name);
void setModified(const std::string& name, time_t t);
time_t modified(const std::string& name);

std::string fixture(const std::string& name);

#endif
