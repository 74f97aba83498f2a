#include "myframe2.h"

#include "messages.h"

#include <wx/sizer.h>

MyFrame2::MyFrame2(wxWindow* parent, wxWindowID id, const wxString& title,
                   const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    // 1) the panel fills the frame
    wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);

    // 2) the log takes all the height the button leaves
    wxBoxSizer* inner = new wxBoxSizer(wxVERTICAL);
    m_listBox = new wxListBox(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, NULL, 0);
    inner->Add(m_listBox, 1, wxALL | wxEXPAND, 5);

    // 3) "weiter" spans the width at its natural height
    m_button = new wxButton(m_panel, wxID_ANY, msg::weiter(), wxDefaultPosition, wxDefaultSize, 0);
    m_button->Enable(false);
    inner->Add(m_button, 0, wxALL | wxEXPAND, 5);

    m_panel->SetSizer(inner);
    m_panel->Layout();
    inner->Fit(m_panel);

    // 4) no side flag: the border of 5 leaves no gap around the panel
    outer->Add(m_panel, 1, wxEXPAND, 5);
    SetSizer(outer);
    Layout();

    Connect(wxEVT_ACTIVATE, wxActivateEventHandler(MyFrame2::OnActivate), NULL, this);
    m_button->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                      wxCommandEventHandler(MyFrame2::OnWeiterClick), NULL, this);
}

MyFrame2::~MyFrame2()
{
    Disconnect(wxEVT_ACTIVATE, wxActivateEventHandler(MyFrame2::OnActivate), NULL, this);
    m_button->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                         wxCommandEventHandler(MyFrame2::OnWeiterClick), NULL, this);
}

// ----------------------------------------------------------------------------
// event handlers
// ----------------------------------------------------------------------------

void MyFrame2::OnActivate(wxActivateEvent& event)
{
    event.Skip();
}

void MyFrame2::OnWeiterClick(wxCommandEvent& event)
{
    event.Skip();
}
