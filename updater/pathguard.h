#ifndef KORVEL_UPDATER_PATHGUARD_H
#define KORVEL_UPDATER_PATHGUARD_H

#include <wx/string.h>

// True when target, with "/" and "\\" both taken as separators, stays inside
// the working directory: not absolute, no drive, no ".." component. The
// listing comes from the network; its names must not write elsewhere.
bool staysInWorkDir(const wxString& target);

// True when target can name a file here at all: no NUL (the system would
// cut the name there and write another file), no component longer than a
// file name may be, and not longer than a path may be. One character is
// one byte of the name.
bool canNameFile(const wxString& target);

#endif
