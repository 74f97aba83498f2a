/*
 * Checks each conversion step of plzgen on its own, from exact decimal parsing and UTF-8 to
 * Latin-1 names, through the fixed-column entry and line and file parsing, to the emitted C++
 * literal and source. All input comes from strings and string streams, so no file is read or
 * written. Failing cases also check that outputs keep their earlier value. The literal tests read
 * cppLiteral's output back with decodeLiteral, so a round trip shows that every byte survives its
 * escaping.
 */
#include "plzgen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <sstream>

using namespace plzgen;

namespace {

// Reads a C++ string literal back the way the compiler does (the escapes
// cppLiteral may write, plus the simple ones), to check what it emits.
bool decodeLiteral(const std::string& lit, std::string& bytes)
{
    if (lit.size() < 2 || lit.front() != '"' || lit.back() != '"') return false;
    bytes.clear();
    for (std::string::size_type i = 1; i + 1 < lit.size(); ++i) {
        char c = lit[i];
        if (c == '"') return false;
        if (c != '\\') {
            bytes += c;
            continue;
        }
        c = lit[++i];
        // Up to three octal digits are read, as a compiler reads them: "\0123" is byte 10 followed
        // by '3'. The loop leaves i one past the last digit, and --i makes the for step land on
        // it.
        if (c >= '0' && c <= '7') {
            int v = 0, n = 0;
            for (; n < 3 && lit[i] >= '0' && lit[i] <= '7'; ++n, ++i) v = v * 8 + (lit[i] - '0');
            --i;
            bytes += static_cast<char>(v);
        } else if (c == '\\' || c == '"' || c == '?' || c == '\'') {
            bytes += c;
        } else {
            // Other escapes such as \n or \x are refused, since cppLiteral never writes them.
            return false;
        }
    }
    return true;
}

}  // namespace

// Digits past the second decimal are dropped, not rounded: "0.999" gives 99, "9.995" gives 999,
// and "-0.759" gives -75 because negatives truncate toward zero too.
TEST(PlzgenHundredths, TruncatesTowardZeroFromTheDigits)
{
    const struct { const char* text; long value; } cases[] = {
        {"13.7210676148814", 1372}, {"51.0600336463379", 5106}, {"6.1", 610},
        {"13", 1300}, {"7.839", 783}, {"0.999", 99}, {"13.7299999999999999999", 1372},
        {"9.995", 999}, {"-0.759", -75}, {"-6.1", -610}, {"007.5", 750},
    };
    for (const auto& c : cases) {
        long v = 12345;
        EXPECT_TRUE(hundredths(c.text, v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }
}

// Blanks fail here because trimming them is parseLine's job; "1234567.0" has seven integer digits,
// one more than hundredths allows.
TEST(PlzgenHundredths, RejectsWhatIsNotAPlainDecimal)
{
    for (const char* text : {"", "-", ".5", "13.", "13,7", "1e3", " 13.7", "13.7 ", "+13.7", "abc", "13.7.1",
                             "1234567.0", "0x10"}) {
        long v = 12345;
        EXPECT_FALSE(hundredths(text, v)) << text;
        EXPECT_EQ(12345, v) << text;
    }
}

TEST(PlzgenNames, FoldsLikeTolowerInTheCLocale)
{
    // tolower depends on the locale, so it must agree with foldByte only in "C", where A-Z alone
    // change.
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C"));
    for (int b = 0; b < 256; ++b) EXPECT_EQ(std::tolower(b), foldByte(static_cast<unsigned char>(b))) << b;
}

// A code point up to 0xFF keeps its byte and is folded only if it is A-Z, so Ü stays upper case;
// one above 0xFF becomes a single '?' however many UTF-8 bytes it took.
TEST(PlzgenNames, MapsUtf8ToLatin1)
{
    const struct { const char* utf8; const char* latin1; } cases[] = {
        {"Dresden-Innere Altstadt", "dresden-innere altstadt"},
        {"K\xc3\xb6ln", "k\xf6ln"},                                     // ö stays
        {"\xc3\x9c" "bach-Palenberg", "\xdc" "bach-palenberg"},         // Ü is no ASCII capital
        {"Bad \xc3\x9c" "berkingen", "bad \xdc" "berkingen"},
        {"Stra\xc3\x9f" "e \xc3\x84\xc3\x96", "stra\xdf" "e \xc4\xd6"},  // ß, Ä, Ö
        {"Chr\xc3\xb3s\xc4\x87icy", "chr\xf3s?icy"},                    // ó in Latin-1, ć not
        {"\xc5\x81\xc3\xb3" "d\xc5\xba", "?\xf3" "d?"},                    // one ? per character
        {"A\xf0\x9d\x94\x84Z", "a?z"},                                  // four bytes, one ?
        {"\xc2\xa0" "x", "\xa0" "x"},
        {"(Gut Hagen)/O.L., -", "(gut hagen)/o.l., -"},
    };
    for (const auto& c : cases) {
        std::string name;
        EXPECT_TRUE(latin1Name(c.utf8, name)) << c.utf8;
        EXPECT_EQ(c.latin1, name) << c.utf8;
    }
}

TEST(PlzgenNames, RejectsMalformedUtf8)
{
    for (const char* utf8 : {"K\xf6ln", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                             "\x80", "a\xc3(b"}) {
        std::string name = "unchanged";
        EXPECT_FALSE(latin1Name(utf8, name)) << utf8;
        // latin1Name builds its result apart and swaps it in only on success, so the earlier text
        // stays.
        EXPECT_EQ("unchanged", name);
    }
}

TEST(PlzgenEntry, FixedColumns)
{
    std::string e;
    // X is right-aligned to four characters, so 783 gets one leading blank; Y needs no padding
    // since only 1000-9999 pass.
    ASSERT_TRUE(entryText(783, 4795, {"au"}, e));
    EXPECT_EQ(" 783 4795 au", e);
    ASSERT_TRUE(entryText(1373, 5105, {"dresden", "dresden-friedrichstadt", "dresden-innere altstadt"}, e));
    EXPECT_EQ("1373 5105 dresden dresden-friedrichstadt dresden-innere altstadt", e);
    ASSERT_TRUE(entryText(5, 1000, {"a b"}, e));
    EXPECT_EQ("   5 1000 a b", e);
    ASSERT_TRUE(entryText(9999, 9999, {"x"}, e));
    EXPECT_EQ("9999 9999 x", e);
    // Each pair lies just past one bound: X at -1 and 10000, Y at 999 and 10000.
    for (const auto& xy : {std::make_pair(-1L, 5000L), {10000L, 5000L}, {500L, 999L}, {500L, 10000L}})
        EXPECT_FALSE(entryText(xy.first, xy.second, {"x"}, e)) << xy.first << " " << xy.second;
}

TEST(PlzgenLine, ParsesADataLine)
{
    Row row;
    std::string error;
    // 10.590576176288 truncates to 1059 and 51.2360672704631 to 5123; the fourth column is split
    // off but never reaches the entry.
    ASSERT_TRUE(parseLine("99998\t10.590576176288\t51.2360672704631\t99998\tK\xc3\xb6rner|Weinbergen", row, error))
        << error;
    EXPECT_EQ("99998", row.key);
    EXPECT_EQ("1059 5123 k\xf6rner weinbergen", row.entry);
    ASSERT_TRUE(parseLine("60312\t8.683\t50.111\t60311\tFrankfurt am Main", row, error)) << error;
    EXPECT_EQ(" 868 5011 frankfurt am main", row.entry);
    // a few numbers of the data file are padded with blanks
    ASSERT_TRUE(parseLine("60385\t8.7149289566039 \t 50.1251438011601  \t60385\tFrankfurt am Main", row, error))
        << error;
    // Trimmed, the padded columns give 871 and 5012, just like unpadded ones.
    EXPECT_EQ(" 871 5012 frankfurt am main", row.entry);
}

TEST(PlzgenLine, RejectsBrokenLines)
{
    // Each line breaks one rule of parseLine, and each failure must come with a reason; a
    // blank-only column trims to empty text and fails as a number.
    for (const char* line : {
             "01067\t13.72\t51.06\t01067",                 // four columns
             "01067\t13.72\t51.06\t01067\tDresden\tx",     // six
             "1067\t13.72\t51.06\t01067\tDresden",         // key of four digits
             "0106a\t13.72\t51.06\t01067\tDresden",
             "01067\t13,72\t51.06\t01067\tDresden",        // comma
             "01067\t13. 72\t51.06\t01067\tDresden",       // blank inside
             "01067\t \t51.06\t01067\tDresden",
             "01067\t13.72\t\t01067\tDresden",             // no latitude
             "01067\t13.72\t151.06\t01067\tDresden",       // Y of five digits
             "01067\t-1.72\t51.06\t01067\tDresden",        // negative X
             "01067\t13.72\t51.06\t01067\t",               // no names
             "01067\t13.72\t51.06\t01067\tA||B",           // empty name
             "01067\t13.72\t51.06\t01067\tK\xf6ln",        // Latin-1, not UTF-8
         }) {
        Row row;
        std::string error;
        EXPECT_FALSE(parseLine(line, row, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(PlzgenRows, SkipsCommentsAndRequiresAscendingKeys)
{
    // The comment line and the empty line are skipped and the '\r' of the CRLF end is stripped, so
    // two rows remain.
    std::istringstream good("# plz\tlon\tlat\tposition_of\tnames\n"
                            "01067\t13.72\t51.06\t01067\tDresden\r\n"
                            "\n"
                            "79280\t7.839\t47.954\t79280\tAu\n");
    std::vector<Row> rows;
    std::string error;
    ASSERT_TRUE(readRows(good, rows, error)) << error;
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("1372 5106 dresden", rows[0].entry);
    EXPECT_EQ(" 783 4795 au", rows[1].entry);

    // Keys must rise strictly, so both a descending pair and a duplicate fail at the second line.
    for (const char* text : {"79280\t7.8\t47.9\t79280\tAu\n01067\t13.7\t51.0\t01067\tDresden\n",
                             "01067\t13.7\t51.0\t01067\tDresden\n01067\t13.7\t51.0\t01067\tDresden\n"}) {
        std::istringstream bad(text);
        rows.clear();
        EXPECT_FALSE(readRows(bad, rows, error));
        EXPECT_EQ(0u, error.find("line 2: ")) << error;
    }
    std::istringstream broken("# c\n01067\t13.72\t51.06\n");
    rows.clear();
    EXPECT_FALSE(readRows(broken, rows, error));
    EXPECT_EQ(0u, error.find("line 2: ")) << error;
}

TEST(PlzgenLiteral, EveryByteRoundTripsAndNoTrigraphCanForm)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const char c : std::string("=/'()!<>-")) all += std::string(2, '?') + c;  // trigraph tails
    // cppLiteral writes octal escapes with three digits, so a digit right after one, such as the
    // '1' after 0xF6 or the '7' after 0x01, stays a separate character.
    all += "\\\"" "0123" "\xf6" "1\x01" "7";  // digits right after escapes
    const std::string lit = cppLiteral(all);
    std::string back;
    ASSERT_TRUE(decodeLiteral(lit, back)) << lit;
    EXPECT_EQ(all, back);
    // Every '?' is escaped, so no two question marks ever stand side by side.
    EXPECT_EQ(std::string::npos, lit.find("??"));
    for (const char c : lit) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
}

TEST(PlzgenLiteral, ReadableForPlainText)
{
    EXPECT_EQ("\"1373 5105 dresden\"", cppLiteral("1373 5105 dresden"));
    EXPECT_EQ("\"k\\366rner\"", cppLiteral("k\xf6rner"));
    EXPECT_EQ("\"hitzacker-\\077 (gut hagen)\"", cppLiteral("hitzacker-? (gut hagen)"));
    EXPECT_EQ("\"a\\\"b\\\\c\"", cppLiteral("a\"b\\c"));
}

TEST(PlzgenSource, WritesTextBlockRowsCountAndNotice)
{
    std::ostringstream out;
    writeSource(out, {{"01067", "1372 5106 dresden"}, {"99998", "1059 5123 k\xf6rner"}}, "plz.tsv");
    const std::string src = out.str();
    // The block closes with an empty literal, so the ';' line is the same with or without rows.
    EXPECT_NE(std::string::npos, src.find("plzText[] =\n"
                                          "    \"1372 5106 dresden\\000\"\n"
                                          "    \"1059 5123 k\\366rner\\000\"\n"
                                          "    \"\";\n"));
    // Offsets count each entry and its NUL: "1372 5106 dresden" is 17 bytes, so the next entry
    // starts at 18.
    EXPECT_NE(std::string::npos, src.find("{\"01067\", 0, 17},\n"));
    EXPECT_NE(std::string::npos, src.find("{\"99998\", 18, 16},\n"));
    EXPECT_NE(std::string::npos, src.find("plzRowCount = 2;"));
    EXPECT_NE(std::string::npos, src.find("OpenStreetMap contributors"));
    EXPECT_NE(std::string::npos, src.find("from plz.tsv."));
}
