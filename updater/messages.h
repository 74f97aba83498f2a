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
