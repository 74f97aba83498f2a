// The shipped library with the table generated from the real data file.
#include "geodex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The postal codes of the data file, in its order.
std::vector<std::string> dataFileCodes()
{
    // Lines that are empty, start with '#' or hold only a carriage return are skipped. The code is
    // the text before the first tab. A file that fails to open yields no codes, so the count check
    // fails.
    std::vector<std::string> codes;
    std::ifstream in(GEODEX_DATA_FILE, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line == "\r") continue;
        codes.push_back(line.substr(0, line.find('\t')));
    }
    return codes;
}

// Zero-padded to five digits for 0 to 99999, e.g. 42 gives "00042".
std::string code5(int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "%05d", n);
    return code;
}

// Bytes a name column may hold: lower-case ASCII, the blank, a few punctuation marks, '?' where
// the source had a character outside Latin-1, and Latin-1 bytes from 0xC0 up save two. Upper-case
// ASCII is not among them.
bool isNameByte(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || b == ' ' || b == '-' || b == '(' || b == ')' || b == '/' || b == '.'
           || b == ',' || b == '?' || (b >= 0xC0 && b != 0xD7 && b != 0xF7);
}

class RealTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadPlzXy(); }
};

}  // namespace

TEST_F(RealTable, OneEntryPerDataFileRow)
{
    const std::vector<std::string> codes = dataFileCodes();
    ASSERT_EQ(8158u, codes.size()) << GEODEX_DATA_FILE;  // as the data's README says
    for (const std::string& code : codes) EXPECT_STRNE("", getPlz(code.c_str())) << code;

    // Probing all 100000 five-digit codes shows that the table holds exactly the file's codes in
    // the file's order, so the file lists them ascending and without repeats.
    std::vector<std::string> inTable;
    for (int n = 0; n <= 99999; ++n)
        if (*getPlz(code5(n).c_str())) inTable.push_back(code5(n));
    EXPECT_EQ(codes, inTable);
    ASSERT_FALSE(inTable.empty());
    EXPECT_EQ("01067", inTable.front());
    EXPECT_EQ("99998", inTable.back());
}

TEST_F(RealTable, EveryEntryHasTheFixedColumnsAndBounds)
{
    long minX = 99999, maxX = 0, minY = 99999, maxY = 0;
    std::size_t shortest = 99999, threeDigitX = 0;
    // Fixed columns: X in four characters, with a leading blank below 1000, then a blank, Y in
    // four digits, a blank, and the name with no leading, trailing or doubled blank.
    for (int n = 0; n <= 99999; ++n) {
        const std::string code = code5(n);
        const std::string e = getPlz(code.c_str());
        if (e.empty()) continue;
        ASSERT_GE(e.size(), 12u) << code;
        // stol skips the blank of a three-digit X, so " 783" reads as 783, and the check below
        // rebuilds " 783" from it.
        const long x = std::stol(e.substr(0, 4)), y = std::stol(e.substr(5, 4));
        EXPECT_EQ(e.substr(0, 4), (x < 1000 ? " " : "") + std::to_string(x)) << code;
        EXPECT_EQ(e.substr(5, 4), std::to_string(y)) << code;
        EXPECT_EQ(' ', e[4]) << code;
        EXPECT_EQ(' ', e[9]) << code;
        EXPECT_NE(' ', e[10]) << code;
        EXPECT_NE(' ', e.back()) << code;
        EXPECT_EQ(std::string::npos, e.find("  ")) << code;
        for (std::size_t i = 10; i < e.size(); ++i)
            EXPECT_TRUE(isNameByte(static_cast<unsigned char>(e[i]))) << code << " at " << i << ": " << e;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        shortest = std::min(shortest, e.size());
        if (x < 1000) ++threeDigitX;
    }
    // The data's bounds (its README).
    EXPECT_EQ(597, minX);
    EXPECT_EQ(1498, maxX);
    EXPECT_EQ(4737, minY);
    EXPECT_EQ(5502, maxY);
    // Twelve is the ten column characters plus a two-letter name, as in 79280's " 783 4795 au".
    EXPECT_EQ(12u, shortest);
    EXPECT_EQ(4305u, threeDigitX);
}

TEST_F(RealTable, HandPickedRows)
{
    // The source degrees times 100, cut toward zero, give the columns: 7.839... becomes 783 and
    // 47.954... becomes 4795. Names are lower-cased, and the '|' between two names becomes a
    // blank.
    const struct { const char* code; const char* entry; } cases[] = {
        // 13.7210676148814 51.0600336463379 Dresden
        {"01067", "1372 5106 dresden"},
        // 7.83927987312594 47.9541446471581 Au: the shortest
        {"79280", " 783 4795 au"},
        // 10.590576176288 51.2360672704631 Körner|Mühlhausen
        {"99998", "1059 5123 k\366rner m\374hlhausen"},
        // 6.1063991422321 50.9269285977157 Übach-Palenberg
        {"52531", " 610 5092 \334bach-palenberg"},
        // Bautzen - Budyšin: š is outside Latin-1
        {"02625", "1443 5118 bautzen - budy?in"},
        // 60312 borrows the position of 60311
        {"60311", " 868 5011 frankfurt am main"},
        {"60312", " 868 5011 frankfurt am main"},
        {"15848", "1424 5216 beeskow friedland ragow-merz rietz-neuendorf tauche"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.entry, getPlz(c.code)) << c.code;
}

TEST_F(RealTable, LookupsAUserMakes)
{
    // Real codes are not pinned down: a result passes when its first two digits are among the
    // listed prefixes and its entry contains the name.
    const struct { const char* text; const char* prefixes; const char* name; } cases[] = {
        {"dresden", "01", "dresden"},
        {"frankfurt am main", "60 65", "frankfurt am main"},
        {"m\374nchen/schwabing", "80 81", "m\374nchen"},
        {"k\366ln", "50 51", "k\366ln"},
        {"hamburg", "20 21 22", "hamburg"},
        {"berlin, mitte", "10 12 13 14", "berlin"},
        {"halle &#40;saale&#41;", "06", "halle (saale)"},
        {"bad ems", "56 34", "bad ems"},
    };
    for (const auto& c : cases) {
        const std::string code = getGeodex(c.text);
        ASSERT_EQ(5u, code.size()) << c.text;
        EXPECT_NE(std::string::npos, std::string(c.prefixes).find(code.substr(0, 2))) << c.text << " -> " << code;
        EXPECT_NE(std::string::npos, std::string(getPlz(code.c_str())).find(c.name)) << c.text << " -> " << code;
    }
    // Upper case finds nothing: the lookups never fold case, and the name columns are lower case.
    EXPECT_STREQ("", getGeodex("Frankfurt am Main"));
    EXPECT_STREQ("", getGeodex("atlantis"));

    // On success existOrt replaces the name with the five-digit code it found.
    wxString name = "dresden";
    ASSERT_TRUE(existOrt(name));
    EXPECT_EQ(5u, name.length());
    EXPECT_TRUE(name.StartsWith("01"));
}

// Counted only over codes with an entry, because a code without one reads as (0, 0), far outside
// this box.
TEST_F(RealTable, SearchBoxAroundDresden)
{
    ASSERT_TRUE(setzeSpanne("50", "01067"));
    int in = 0;
    for (int n = 0; n <= 99999; ++n) {
        const std::string code = code5(n);
        if (*getPlz(code.c_str()) && pruefRad(code.c_str())) ++in;
    }
    // X 1326-1417, Y 5060-5151 around 1372, 5106: counted in the data file.
    EXPECT_EQ(106, in);
    EXPECT_TRUE(pruefRad("01067"));
    EXPECT_FALSE(pruefRad("10115"));
    EXPECT_FALSE(pruefRad("00000"));
}

TEST_F(RealTable, SecondLoadKeepsPointers)
{
    // getPlz returns the built-in row's bytes and getGeodex the row's key, both constant data, so
    // a reload leaves both pointers equal.
    const char* entry = getPlz("99998");
    const char* code = getGeodex("dresden");
    loadPlzXy();
    EXPECT_EQ(entry, getPlz("99998"));
    EXPECT_EQ(code, getGeodex("dresden"));
    EXPECT_STREQ("1059 5123 k\366rner m\374hlhausen", entry);
}
