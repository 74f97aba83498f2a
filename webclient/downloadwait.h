#ifndef KORVEL_WEBCLIENT_DOWNLOADWAIT_H
#define KORVEL_WEBCLIENT_DOWNLOADWAIT_H

// How long WebClient::download waits for the answer and for each further
// part of the body. 0, the default, leaves the URL connection's own time-out
// (the toolkit's default); tests shorten it to see a stalled server give up
// quickly.

namespace webclient {

void setDownloadWaitSeconds(long seconds);
long downloadWaitSeconds();

} // namespace webclient

#endif
