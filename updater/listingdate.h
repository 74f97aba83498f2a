#ifndef KORVEL_UPDATER_LISTINGDATE_H
#define KORVEL_UPDATER_LISTINGDATE_H

#include <wx/string.h>

#include <ctime>

// The listing's date cell against a local modification time. Both become
// the number YYYYMMDDhhmm; the listing's is newer when its number is greater.
//
// The date text is read at fixed positions, as "30-Jun-2010 16:31" lays
// it out: year from 7 (4 characters), the month by searching the whole text
// for "Jan".."Dec" (first found in calendar order; 13 when none), day from
// 0, hour from 12, minute from 15 (2 characters each). A piece beyond the
// end of the text is short or empty, blanks count as 0, and whatever number
// the text then starts with is taken (0 when none). Nothing is rejected:
// another layout just gives another number. No time zone is converted: the
// listing's date and the local time are compared as they stand.

// The digits assembled from a date text, blanks already turned into "0".
wxString listingDateDigits(const wxString& dateText);

// The listing side's number.
double listingDateNumber(const wxString& dateText);

// The local side's number: t in the machine's local time, seconds dropped;
// +/-HUGE_VAL where the year does not fit the C library's calendar.
double localDateNumber(time_t t);

// The value of the longest leading decimal number of text (optional sign,
// digits with optional point and fraction, optional exponent); 0 when
// text does not begin with one.
double leadingNumber(const wxString& text);

#endif
