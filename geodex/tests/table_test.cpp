// The place table on the fixture data: loading, entries by code, positions.
#include "internal.h"

#include <gtest/gtest.h>

#include <string>

using namespace geodex;

namespace {

// Rows of fixture_plz.tsv.
const std::size_t kFixtureRows = 33;

// Every test in this suite reads the one shared table that SetUpTestSuite loads before the first
// test runs, so a test that changes or reloads the table affects the tests that run after it.
class Table : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadPlzXy(); }
};

}  // namespace

TEST_F(Table, EntriesByCode)
{
    const struct { const char* code; const char* entry; } cases[] = {
        {"01067", "1373 5105 dresden dresden-friedrichstadt dresden-innere altstadt"},
        {"01069", "1375 5105 dresden"},
        {"79280", " 783 4795 au"},
        {"99998", "1056 5121 k\366rner weinbergen"},
        {"50667", " 695 5093 k\366ln"},
        {"52531", " 612 5093 \334bach-palenberg"},
        {"73337", " 971 4860 bad \334berkingen"},
        {"60311", " 868 5012 frankfurt am main"},
        {"60312", " 868 5012 frankfurt am main"},               // borrowed position
        {"37318", "1002 5134 arenshausen heilbad  heiligenstadt"},  // the name's double blank stays
        {"01920", "1424 5123 crostwitz - chr\363s?icy"},        // ó is Latin-1, ć is not
        // no entry: keys are compared as text
        {"1067", ""}, {" 01067", ""}, {"01067 ", ""}, {"010670", ""}, {"", ""}, {"00000", ""},
        {"0106\366", ""}, {"01 067", ""},
    };
    // Both sides are compared as std::string, so each byte, the Latin-1 ones included, has to
    // match; the code after << names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(std::string(c.entry), getPlz(c.code)) << c.code;
    // A null code is expected to give an empty string, the same as an unknown code.
    EXPECT_STREQ("", getPlz(nullptr));
}

TEST_F(Table, ReturnedBytesAreTheTablesTexts)
{
    // The size has to equal the fixture's row count, so no row was lost or duplicated while
    // loading.
    ASSERT_EQ(kFixtureRows, plzXy.size());
    for (const auto& entry : plzXy) {
        // The key goes out as Latin-1 bytes and the entry comes back through fromLatin1, so the
        // text stored for each key is exactly what getPlz hands out.
        EXPECT_EQ(entry.second, fromLatin1(getPlz(entry.first.mb_str(wxConvISO8859_1)))) << entry.first;
        const PlzRow* row = rowOf(entry.first);
        ASSERT_NE(nullptr, row) << entry.first;
        EXPECT_EQ(entry.first, fromLatin1(row->key));
    }
    // One byte per character: 0xF6, not UTF-8.
    EXPECT_EQ(std::string("1056 5121 k\xf6rner weinbergen").size(), std::string(getPlz("99998")).size());
}

TEST_F(Table, KeyOrderIsAscendingCode)
{
    EXPECT_EQ("01067", plzXy.begin()->first);
    EXPECT_EQ("99998", plzXy.rbegin()->first);
    // An empty wxString sorts before every key, so the first comparison passes; EXPECT_LT is
    // strict, so a repeated key would also fail.
    wxString before;
    for (const auto& entry : plzXy) {
        EXPECT_LT(before, entry.first);
        before = entry.first;
    }
}

TEST_F(Table, SecondLoadKeepsTextsAndPointers)
{
    // The pointers are kept so the test can check that reloading returns the same storage, and not
    // only the same text.
    const char* dresden = getPlz("01067");
    const char* koerner = getPlz("99998");
    loadPlzXy();
    EXPECT_EQ(kFixtureRows, plzXy.size());
    EXPECT_EQ(dresden, getPlz("01067"));
    EXPECT_EQ(koerner, getPlz("99998"));
    EXPECT_STREQ("1373 5105 dresden dresden-friedrichstadt dresden-innere altstadt", dresden);
    EXPECT_STREQ("1056 5121 k\366rner weinbergen", koerner);
}

TEST_F(Table, LookingUpMissingCodesAddsNothing)
{
    // Each call looks up a code or name the fixture lacks; afterwards the table must still hold
    // exactly its 33 rows.
    getPlz("00000");
    pruefRad("00001");
    setzeSpanne("50", "00002");
    wxString name = "nirgendwo";
    existOrt(name);
    getGeodex("nirgendwo nie");
    EXPECT_EQ(kFixtureRows, plzXy.size());
}

TEST(SetXY, ReadsXAndYAsStrtolDoes)
{
    // X comes from the first 5 characters and Y from the 10 after them, each read like strtol; for
    // example " 783 4795 au" splits into " 783 " → 783 and "4795 au" → 4795.
    const struct { const char* entry; std::int32_t x, y; } cases[] = {
        {" 783 4795 au", 783, 4795},
        {"1373 5105 dresden", 1373, 5105},
        {"1373 5105 dresden dresden-friedrichstadt dresden-innere altstadt", 1373, 5105},
        {"", 0, 0},
        {"12", 12, 0},          // shorter than the X field
        {"1373 5", 1373, 5},
        {"1373 ", 1373, 0},
        {"abcde fghij", 0, 0},  // no digits
        {"\t-12 -345 x", -12, -345},
        {"12345678901234", 12345, 678901234},  // 5 and 10 characters only
    };
    for (const auto& c : cases) {
        // 777 is set first, so a field that setXY left untouched shows up; the empty entry expects
        // 0, so both fields are written even then.
        posX = posY = 777;
        setXY(fromLatin1(c.entry));
        EXPECT_EQ(c.x, posX) << c.entry;
        EXPECT_EQ(c.y, posY) << c.entry;
    }
}
