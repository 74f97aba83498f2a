#include "support.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <memory>

namespace wctest {

namespace {

// In the window program every message the toolkit logs is a dialog: tests
// record them and expect none.
class RecordingLog : public wxLog
{
protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        toolkitLog().push_back(std::string(msg.utf8_str()));
    }
};

// wx needs its library initialised on the main thread before any socket,
// URL or stream is used.
class WxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_init.reset(new wxInitializer);
        // As in the program: file names are Latin-1 bytes, like all its text.
        wxConvFileName = &wxConvISO8859_1;
        delete wxLog::SetActiveTarget(new RecordingLog);
    }

    void TearDown() override
    {
        delete wxLog::SetActiveTarget(nullptr);
        m_init.reset();
    }

private:
    std::unique_ptr<wxInitializer> m_init;
};

const ::testing::Environment* const g_wx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

} // namespace

std::vector<std::string>& toolkitLog()
{
    static std::vector<std::string> messages;
    return messages;
}

} // namespace wctest
