#ifndef KORVEL_WEBCLIENT_DOWNLOADWAIT_H
#define KORVEL_WEBCLIENT_DOWNLOADWAIT_H

// How long WebClient::download waits to connect, for the answer and for
// each further part of the body. 0, the default, leaves the toolkit's
// default time-out of its HTTP connection (60 s); tests shorten it to see a
// stalled server give up quickly.

namespace webclient {

void setDownloadWaitSeconds(long seconds);
long downloadWaitSeconds();

} // namespace webclient

#endif
