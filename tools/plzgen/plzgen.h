// plzgen: turns the postal-code data file (plz.tsv) into the place library's
// built-in table, a C++ source of constant Latin-1 rows.
//
// Input: UTF-8, one code a line, tab-separated columns (numbers may be padded
// with blanks)
//   plz  lon  lat  position_of  names (separated by '|')
// '#' starts a comment line; empty lines are skipped.
//
// Output row: the code and its entry text, in fixed columns:
//   X right-aligned in 4 characters, a blank, Y as 4 digits, then every name
//   preceded by one blank; X = lon * 100 and Y = lat * 100, truncated toward zero.
#ifndef PLZGEN_H
#define PLZGEN_H

#include <iosfwd>
#include <string>
#include <vector>

namespace plzgen {

struct Row {
    std::string key;    // five ASCII digits
    std::string entry;  // Latin-1 bytes
};

// A decimal number ("13.7210676", "-0.5", "7") times 100, truncated toward
// zero, read exactly from its digits (no floating point on the way).
// False for anything else (exponents, commas, blanks, an empty text).
bool hundredths(const std::string& text, long& value);

// The byte as the C library's tolower folds it in the "C" locale: A-Z only.
unsigned char foldByte(unsigned char byte);

// A UTF-8 place name as Latin-1 bytes: every character outside Latin-1
// becomes one '?', then every byte is folded with foldByte.
// False when the text is not well-formed UTF-8.
bool latin1Name(const std::string& utf8, std::string& name);

// The entry text; false when X does not fit 4 characters (0-9999) or Y is
// not a 4-digit number (1000-9999).
bool entryText(long x, long y, const std::vector<std::string>& names, std::string& entry);

// One data line (without its line end) as a row; false with a reason.
bool parseLine(const std::string& line, Row& row, std::string& error);

// All rows of a data file. Keys must be unique and ascending. On failure
// error names the line ("line 12: ...").
bool readRows(std::istream& in, std::vector<Row>& rows, std::string& error);

// A C++ string literal holding exactly these bytes. Printable ASCII stays as
// it is; '"', '\\', '?' (trigraphs) and every other byte are escaped, the
// latter as three-digit octal so that a following digit never joins them.
std::string cppLiteral(const std::string& bytes);

// The generated source for plzdata.h: every entry text in one block, each
// ended by a NUL, the rows (key, offset in the block, length), the row count
// and the data's attribution notice.
void writeSource(std::ostream& out, const std::vector<Row>& rows, const std::string& sourceName);

}  // namespace plzgen

#endif
