// Main of the window tests: a real toolkit application on the test's own
// display, without a main loop; tests build windows and call them directly.

#include "latin1.h"
#include "testsupport.h"

#include <wx/app.h>
#include <wx/init.h>

#include <gtest/gtest.h>

// Outside the anonymous namespace: wxGetApp(), which wxIMPLEMENT_APP_NO_MAIN
// defines for it, would otherwise be an unused internal function.
class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

namespace {

// A failed toolkit assertion would be a modal dialog: record it instead, so
// the test that caused it fails.
void recordAssert(const wxString& file, int line, const wxString& func,
                  const wxString& cond, const wxString& msg)
{
    recordingLog().messages.push_back(
        std::string(wxString::Format("assert %s(%d) %s: %s %s", file, line, func, cond, msg).utf8_str()));
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!wxEntryStart(argc, argv))
    {
        fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    // As in the program: whatever the toolkit logs would be a dialog there.
    delete wxLog::SetActiveTarget(&recordingLog());
    useLatin1FileNames();
    wxSetAssertHandler(recordAssert);

    const int rc = RUN_ALL_TESTS();

    wxLog::SetActiveTarget(NULL);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
