#ifndef KORVEL_UPDATER_TESTS_LOCALTIME_H
#define KORVEL_UPDATER_TESTS_LOCALTIME_H

#include <ctime>

// A moment given in the current zone's local time.
inline time_t localTime(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

#endif
