#ifndef KORVEL_UPDATER_APP_H
#define KORVEL_UPDATER_APP_H

#include <wx/app.h>
#include <wx/timer.h>

class FR;

// The updater program: removes a left-over "update.exe", then shows the
// window a second after the start and runs the update check in it.
class App : public wxApp
{
public:
    App();
    virtual ~App();

    virtual bool OnInit() wxOVERRIDE;
    void OnTimer(wxTimerEvent& event);

private:
    wxTimer m_timer;    // its own owner: receives its events itself
    FR* m_frame;        // a top-level window: the toolkit deletes it
};

wxDECLARE_APP(App);

#endif
