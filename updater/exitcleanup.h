#ifndef KORVEL_UPDATER_EXITCLEANUP_H
#define KORVEL_UPDATER_EXITCLEANUP_H

// Exits that unwind nothing still remove the running download's temporary
// file: SIGTERM, SIGINT and SIGHUP, which then end the program as they would
// have (a signal already ignored stays ignored), and a lost X display, which
// the toolkit's handler then ends as before. Install once the toolkit has
// opened its display: it sets its own handler for that on the way.
void removeTempFileOnAbruptExit();

#endif
