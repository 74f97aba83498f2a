// The window as built: title, size, style, icon, layout, the button's
// state and the connection of "weiter" to FR's handler.

#include "testsupport.h"

#include <wx/app.h>
#include <wx/icon.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test starts with an empty recording log and fails in TearDown if any toolkit log message or
// assertion reached it, since main routes both into recordingLog().
class Frame : public ::testing::Test
{
protected:
    void SetUp() override { recordingLog().messages.clear(); }
    void TearDown() override { EXPECT_EQ(std::vector<std::string>(), recordingLog().messages); }

    // Lets the toolkit size and place what it was told to.
    static void settle()
    {
        // Twenty rounds of Yield plus a 5 ms sleep, about 100 ms in all, let the pending size and
        // layout events run even though there is no main loop.
        for (int i = 0; i < 20; ++i)
        {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }
};

TEST_F(Frame, IsBuiltHiddenWithTitleSizeStyleAndIcon)
{
    std::unique_ptr<TestFR> frame(new TestFR);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(wxString("Update Korvel"), frame->GetTitle());
    EXPECT_EQ(wxSize(377, 489), frame->GetSize());
    // The comparison masks out wxFULL_REPAINT_ON_RESIZE, so the style matches whether or not that
    // flag is set.
    EXPECT_EQ(long(wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
              frame->GetWindowStyleFlag() & ~long(wxFULL_REPAINT_ON_RESIZE));
    EXPECT_EQ(wxDefaultSize, frame->GetMinSize());
    EXPECT_EQ(wxDefaultSize, frame->GetMaxSize());

    ASSERT_EQ(1u, frame->GetIcons().GetIconCount());
    const wxIcon icon = frame->GetIcons().GetIconByIndex(0);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(44, icon.GetWidth());
    EXPECT_EQ(44, icon.GetHeight());

    EXPECT_EQ(wxString("/KVL/update/"), frame->path());
    EXPECT_EQ(0u, frame->listBox()->GetCount());
    EXPECT_EQ(wxString("weiter"), frame->button()->GetLabel());
    EXPECT_FALSE(frame->button()->IsEnabled());
}

TEST_F(Frame, BuildHasTheConfiguredHost)
{
    // Peek derives from FR only to expose m_host, which is compared with the build's
    // KORVEL_UPDATE_HOST.
    class Peek : public FR { public: wxString host() const { return m_host; } };
    std::unique_ptr<Peek> peek(new Peek);
    EXPECT_EQ(wxString(KORVEL_UPDATE_HOST), peek->host());
}

TEST_F(Frame, ListTakesTheHeightButtonTheWidth)
{
    std::unique_ptr<TestFR> frame(new TestFR);
    frame->Show();
    settle();

    const wxSize client = frame->GetClientSize();
    EXPECT_EQ(wxRect(wxPoint(0, 0), client), frame->panel()->GetRect());

    const wxRect list = frame->listBox()->GetRect();
    const wxRect button = frame->button()->GetRect();
    // A 5-pixel border surrounds both controls, so each is the client width minus 10. GetBottom is
    // y+height-1, so a list at y 5 with height 400 ends at 404, and the button starts at 415,
    // leaving 10 free rows.
    EXPECT_EQ(5, list.x);
    EXPECT_EQ(5, list.y);
    EXPECT_EQ(client.x - 10, list.width);
    EXPECT_EQ(5, button.x);
    EXPECT_EQ(client.x - 10, button.width);
    EXPECT_EQ(list.GetBottom() + 11, button.y);             // 10 pixels between
    // GetBottom()+1 is the first row below the button, and it must lie 5 pixels above the client
    // bottom.
    EXPECT_EQ(client.y - 5, button.GetBottom() + 1);
    EXPECT_GT(button.height, 10);
    const int buttonHeight = button.height;

    // Resized: the list follows, the button keeps its height.
    frame->SetSize(500, 700);
    settle();
    const wxSize bigger = frame->GetClientSize();
    ASSERT_GT(bigger.y, client.y);
    EXPECT_EQ(bigger.x - 10, frame->listBox()->GetRect().width);
    EXPECT_EQ(bigger.x - 10, frame->button()->GetRect().width);
    EXPECT_EQ(buttonHeight, frame->button()->GetRect().height);
    // All added height goes to the list: if the client grows by 211 pixels, the list grows by 211
    // and the button keeps its height.
    EXPECT_EQ(list.height + (bigger.y - client.y), frame->listBox()->GetRect().height);
}

TEST_F(Frame, WeiterReachesTheDerivedHandler)
{
    std::unique_ptr<TestFR> frame(new TestFR);
    frame->button()->Enable(true);
    // The click is built by hand and sent through the button's own handler, so the event
    // connection is tested without a main loop. The button is enabled first because it starts
    // disabled.
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, frame->button()->GetId());
    click.SetEventObject(frame->button());
    frame->button()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(1, frame->weiterClicks);
}

} // namespace
