#ifndef KORVEL_UPDATER_MYFRAME2_H
#define KORVEL_UPDATER_MYFRAME2_H

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>

// The updater's window layout: a log list above the button "weiter", both
// on one panel. The handlers only let the event go on; FR overrides the one
// it needs. They are connected through the virtual functions, so the
// override is what runs.
class MyFrame2 : public wxFrame
{
public:
    MyFrame2(wxWindow* parent, wxWindowID id, const wxString& title,
             const wxPoint& pos, const wxSize& size, long style);
    virtual ~MyFrame2();

protected:
    wxPanel* m_panel;
    wxListBox* m_listBox;   // the log
    wxButton* m_button;     // "weiter", disabled until the check is over

    virtual void OnActivate(wxActivateEvent& event);
    virtual void OnWeiterClick(wxCommandEvent& event);
};

#endif
