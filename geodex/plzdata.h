// The built-in rows of the place table, generated at build time by plzgen
// from the postal-code data (plzdata.cpp in the build folder).
#ifndef GEODEX_PLZDATA_H
#define GEODEX_PLZDATA_H

#include <cstddef>

namespace geodex {

// Every entry text, Latin-1, each ended by a NUL, in ascending key order.
extern const char plzText[];
extern const std::size_t plzTextSize;  // including every NUL

struct PlzRow {
    const char* key;     // five digits
    std::size_t offset;  // of the entry text in plzText
    std::size_t len;     // its length in bytes
};

// In ascending key order, keys unique.
extern const PlzRow plzRows[];
extern const std::size_t plzRowCount;

}  // namespace geodex

#endif
