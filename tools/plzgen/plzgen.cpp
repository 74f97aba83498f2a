#include "plzgen.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace plzgen {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string trimBlanks(const std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type end = text.find(sep, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Next code point of a UTF-8 text; false on a malformed, overlong or
// surrogate sequence.
bool nextCodePoint(const std::string& s, std::string::size_type& i, unsigned long& cp)
{
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    int more;
    unsigned long min;
    if (lead < 0x80) { cp = lead; more = 0; min = 0; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; more = 1; min = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; more = 2; min = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; more = 3; min = 0x10000; }
    else return false;
    ++i;
    for (int k = 0; k < more; ++k, ++i) {
        if (i >= s.size()) return false;
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

}  // namespace

bool hundredths(const std::string& text, long& value)
{
    std::string::size_type i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    const std::string::size_type intStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    const std::string::size_type intLen = i - intStart;
    // A position needs at most three integer digits: a longer run is a broken column.
    if (intLen == 0 || intLen > 6) return false;
    long v = std::stol(text.substr(intStart, intLen)) * 100;
    if (i < text.size()) {
        if (text[i] != '.') return false;
        ++i;
        const std::string::size_type fracStart = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == fracStart || i != text.size()) return false;
        const std::string::size_type fracLen = i - fracStart;
        v += (text[fracStart] - '0') * 10;
        if (fracLen > 1) v += text[fracStart + 1] - '0';
    }
    value = negative ? -v : v;
    return true;
}

unsigned char foldByte(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool latin1Name(const std::string& utf8, std::string& name)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::string::size_type i = 0; i < utf8.size();) {
        unsigned long cp;
        if (!nextCodePoint(utf8, i, cp)) return false;
        out += static_cast<char>(cp > 0xFF ? '?' : foldByte(static_cast<unsigned char>(cp)));
    }
    name.swap(out);
    return true;
}

bool entryText(long x, long y, const std::vector<std::string>& names, std::string& entry)
{
    if (x < 0 || x > 9999 || y < 1000 || y > 9999) return false;
    char head[16];
    std::snprintf(head, sizeof head, "%4ld %4ld", x, y);
    entry = head;
    for (const std::string& name : names) {
        entry += ' ';
        entry += name;
    }
    return true;
}

bool parseLine(const std::string& line, Row& row, std::string& error)
{
    const std::vector<std::string> cols = split(line, '\t');
    if (cols.size() != 5) {
        error = "expected 5 tab-separated columns, found " + std::to_string(cols.size());
        return false;
    }
    const std::string& key = cols[0];
    if (key.size() != 5 || !isDigit(key[0]) || !isDigit(key[1]) || !isDigit(key[2]) || !isDigit(key[3])
        || !isDigit(key[4])) {
        error = "postal code is not five digits: \"" + key + "\"";
        return false;
    }
    long x, y;
    // A few numbers in the data are padded with blanks.
    if (!hundredths(trimBlanks(cols[1]), x) || !hundredths(trimBlanks(cols[2]), y)) {
        error = "longitude or latitude is not a decimal number";
        return false;
    }
    std::vector<std::string> names;
    for (const std::string& raw : split(cols[4], '|')) {
        std::string name;
        if (raw.empty()) {
            error = "empty place name";
            return false;
        }
        if (!latin1Name(raw, name)) {
            error = "place name is not valid UTF-8";
            return false;
        }
        names.push_back(name);
    }
    std::string entry;
    if (!entryText(x, y, names, entry)) {
        error = "position does not fit the entry's columns (X 0-9999, Y 1000-9999)";
        return false;
    }
    row.key = key;
    row.entry = entry;
    return true;
}

bool readRows(std::istream& in, std::vector<Row>& rows, std::string& error)
{
    std::string line;
    for (unsigned long number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        Row row;
        std::string why;
        if (!parseLine(line, row, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (!rows.empty() && !(rows.back().key < row.key)) {
            error = "line " + std::to_string(number) + ": postal code " + row.key + " is not above the one before ("
                    + rows.back().key + ")";
            return false;
        }
        rows.push_back(row);
    }
    if (in.bad()) {
        error = "read error";
        return false;
    }
    return true;
}

std::string cppLiteral(const std::string& bytes)
{
    std::string out = "\"";
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b >= 0x20 && b < 0x7F && b != '?') {
            out += ch;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", b);
            out += esc;
        }
    }
    out += '"';
    return out;
}

void writeSource(std::ostream& out, const std::vector<Row>& rows, const std::string& sourceName)
{
    out << "// Generated by plzgen from " << sourceName << ". Do not edit, do not commit.\n"
           "// Postal-code data: (c) OpenStreetMap contributors, Open Database License (ODbL) 1.0;\n"
           "// positions from OpenGeoDB (public domain). See geodex/NOTICE.\n"
           "#include \"plzdata.h\"\n\n"
           "namespace geodex {\n\n"
           "extern const char plzDataNotice[];\n"
           "const char plzDataNotice[] =\n"
           "    \"Postal-code data \\302\\251 OpenStreetMap contributors, \"\n"
           "    \"Open Database License (ODbL) 1.0, https://opendatacommons.org/licenses/odbl/1-0/\";\n\n"
           "const char plzText[] =\n";
    std::size_t offset = 0;
    for (const Row& row : rows) out << "    " << cppLiteral(row.entry + '\0') << "\n";
    out << "    \"\";\n\n"
           "const std::size_t plzTextSize = sizeof plzText;\n\n"
           "const PlzRow plzRows[] = {\n";
    for (const Row& row : rows) {
        out << "    {" << cppLiteral(row.key) << ", " << offset << ", " << row.entry.size() << "},\n";
        offset += row.entry.size() + 1;
    }
    if (rows.empty()) out << "    {\"\", 0, 0},\n";  // no zero-length arrays
    out << "};\n\n"
           "const std::size_t plzRowCount = "
        << rows.size() << ";\n\n}  // namespace geodex\n";
}

}  // namespace plzgen
