#ifndef KORVEL_UPDATER_INPUTTIME_H
#define KORVEL_UPDATER_INPUTTIME_H

#include <cstdint>

// X server times are milliseconds in 32 bits that wrap every 49.7 days: one
// time is earlier than another when their difference, read as signed, is
// negative. Time 0 (synthetic input) tells nothing and is never earlier.
inline bool stampedBefore(uint32_t stamp, uint32_t since)
{
    return stamp != 0 && int32_t(stamp - since) < 0;
}

#endif
