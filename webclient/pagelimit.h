#ifndef KORVEL_WEBCLIENT_PAGELIMIT_H
#define KORVEL_WEBCLIENT_PAGELIMIT_H

// The longest body WebClient::get holds as a page. m_pageLen counts in 32
// bits, so a longer body (an endless one, say) fails the get. Tests lower the
// bound to see that happen without sending gigabytes.

#include <cstdint>

namespace webclient {

// chars <= 0 restores the default, the largest signed 32-bit count.
void setMaxPageLength(int64_t chars);
int64_t maxPageLength();

} // namespace webclient

#endif
