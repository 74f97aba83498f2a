#ifndef KORVEL_UPDATER_CONSTANTS_H
#define KORVEL_UPDATER_CONSTANTS_H

// Built-in settings of the updater; nothing here is read at run time.

// The update server's host comes from the build (cache variable UPDATE_HOST).
#ifndef KORVEL_UPDATE_HOST
#error "KORVEL_UPDATE_HOST must be defined by the build"
#endif

namespace updater {

const char kUpdateHost[] = KORVEL_UPDATE_HOST;
const char kFolderPath[] = "/KVL/update/";  // leading and trailing slash
const int kTimeoutSeconds = 5;
const int kStartDelayMs = 1000;
const int kWindowWidth = 377;
const int kWindowHeight = 489;

const char kVersionFile[] = "version.txt";
const char kOldUpdater[] = "update.exe";    // removed at every start
const char kMainCommand[] = "./main aj";
const char kProductName[] = "Korvel";       // such files are not replaced ...
const char kNewSuffix[] = "_neu";           // ... but saved beside, with this

} // namespace updater

#endif
