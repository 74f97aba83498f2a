#ifndef KORVEL_UPDATER_PATHGUARD_H
#define KORVEL_UPDATER_PATHGUARD_H

#include <wx/string.h>

// True when target, with "/" and "\\" both taken as separators, stays inside
// the working directory: not absolute, no drive, no ".." component. The
// listing comes from the network; its names must not write elsewhere.
bool staysInWorkDir(const wxString& target);

#endif
