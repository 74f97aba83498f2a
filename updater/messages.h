#ifndef KORVEL_UPDATER_MESSAGES_H
#define KORVEL_UPDATER_MESSAGES_H

#include "latin1.h"

#include <wx/string.h>

// Every text the updater shows. Bytes above 127 are octal escapes (Latin-1).
namespace msg {

inline wxString title()          { return latin1("Update Korvel"); }
inline wxString weiter()         { return latin1("weiter"); }

inline wxString checking()       { return latin1("pr\374fe auf Updates"); }
inline wxString noConnection()   { return latin1("FEHLER: Ist eine Internetverbindung vorhanden?"); }
inline wxString rightMissing()   { return latin1("FEHLER: 'right' nicht gefunden!"); }
inline wxString noUpdates()      { return latin1("es liegen keine neuen Updates vor"); }
inline wxString loading()        { return latin1("es werden Updates geladen"); }
inline wxString clickWeiter()    { return latin1("klicken Sie auf 'weiter'"); }

// A text from the listing as it goes into a log line: one readable line.
// Control bytes (a NUL, line ends, escape sequences) show as \xNN; with cut,
// a text beyond a few hundred characters shows its start and "[...]", since
// the list lays out every entry whole and a megabyte takes it seconds.
wxString readable(const wxString& text, bool cut);

// "<name> (<date>) neu installiert"
inline wxString installed(const wxString& name, const wxString& date)
{
    return name + latin1(" (") + date + latin1(") neu installiert");
}

// "FEHLER: Konnte <name> nicht lesen!"
inline wxString cannotRead(const wxString& name)
{
    return latin1("FEHLER: Konnte ") + name + latin1(" nicht lesen!");
}

} // namespace msg

#endif
