// Lookups by place name and free text on the fixture data.
#include "internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace geodex;

namespace {

class Lookup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadPlzXy(); }
};

std::string latin1(const wxString& s)
{
    return std::string(s.mb_str(wxConvISO8859_1));
}

}  // namespace

TEST_F(Lookup, ExistOrtTakesTheShortestEntryAfterABlank)
{
    const struct { const char* name; const char* code; } cases[] = {
        {"dresden", "01069"},     // shared by 01069 and 01097: the lowest wins; 01067 is longer
        {"main", "55116"},        // "mainz" is shorter than "frankfurt am main"
        {"frankfurt", "60311"},   // 60311 and 60312 tie
        {"altstadt", "01067"},    // a word inside a name of several words
        {"5105", "34582"},        // the coordinates are searched too
        {"783", "79280"},         // after the leading blank of a three-digit X
        {"k\366ln", "50667"},
        {"\334bach", "52531"},
        {"chr\363s?icy", "01920"},
        {"heilbad  heiligenstadt", "37318"},
        {"au", "79280"},
        {"bad ems", "56130"},     // the shortest, not the first: 34308's "bad emstal" is longer
        {"dresden ", "01067"},    // the one entry where another word follows "dresden"
        // nothing found
        {"Dresden", nullptr},         // case is never folded
        {"\374bach", nullptr},
        {"friedrichstadt", nullptr},  // follows a hyphen, not a blank
        {"1373", nullptr},            // a four-digit X has no blank before it
        {"nirgendwo", nullptr},
    };
    for (const auto& c : cases) {
        wxString name = fromLatin1(c.name);
        const bool found = existOrt(name);
        EXPECT_EQ(c.code != nullptr, found) << c.name;
        EXPECT_EQ(fromLatin1(c.code ? c.code : c.name), name) << c.name;
        EXPECT_TRUE(it == plzXy.end()) << c.name;
    }
}

TEST_F(Lookup, ExistOrtWithEmptyNameLeavesCursor)
{
    it = plzXy.find("50667");
    wxString name;
    EXPECT_FALSE(existOrt(name));
    EXPECT_TRUE(name.empty());
    ASSERT_TRUE(it != plzXy.end());
    EXPECT_EQ("50667", it->first);
}

TEST_F(Lookup, NormalisationStepsInOrder)
{
    const struct { const char* text; const char* work; } cases[] = {
        {"frankfurt am main", "frankfurt main"},
        {"halle &#40;saale&#41;", "halle saale"},
        {"halle &#40;saale&#41; &#40;x&#41;", "halle saale &#40;x&#41;"},  // first reference only
        {"bad&#40;ems", "badems"},                     // no blank in its place
        {"&#41;x&#40;", "x"},
        {"berlin, mitte, tiergarten", "berlin mitte, tiergarten"},
        {"m\374nchen/schwabing", "m\374nchen schwabing"},
        {"a/b//c\\d\\\\e", "a b c d e"},
        {"weiden amberg", "weidenberg"},               // a raw run, not a word
        {"am main", "am main"},                        // no blank before it
        {"x am y am z", "x y am z"},
        {"k\366ln im rhein", "k\366ln rhein"},
        {"frankfurt an der oder", "frankfurt oder"},
        {"im am an der", "im"},                        // " am", then " an der"
        {"  dresden   ", "dresden"},
        {"a     b", "a b"},
        {"\t\r\n dresden \v\f", "dresden"},
        {"\240dresden\240", "\240dresden\240"},        // 0xA0 is no white space here
        {"Frankfurt am Main", "Frankfurt Main"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(c.work), latin1(normalisePlace(fromLatin1(c.text)))) << c.text;
}

TEST_F(Lookup, GetGeodexTexts)
{
    const std::string q999(999, 'q');
    const struct { std::string text; const char* code; } cases[] = {
        {"dresden", "01069"},
        {"frankfurt am main", "60311"},                 // (a)
        {"bad ems", "34308"},                           // (a): "bad emstal" comes first in key order
        {"stadt essen", "35279"},                       // (a): plain substrings of "neustadt (hessen)"
        {"halle &#40;saale&#41;", "06108"},             // (b), equal lengths: "halle" first
        {"berlin, mitte, tiergarten", "10115"},         // (b) with "berlin"
        {"landkreis ulm", "89073"},                     // (c)
        {"m\374nchen/schwabing", "80331"},              // (c)
        {"weiden amberg", "95466"},                     // one word: "weidenberg"
        {"Frankfurt am Main", ""},
        {"  dresden   ", "01069"},
        {"frankfurt am main hessen", "60311"},          // words after the second are ignored
        {"am main", "60311"},
        {"bad&#40;ems", ""},
        {"frankfurt an der main", "60311"},
        {"k\366ln im rhein", "50667"},                  // (c) after " im" went
        {"dresden,,altstadt", "01069"},                 // second comma stays: (c) with "dresden"
        {"dresden\\altstadt", "01067"},
        {"\240dresden", ""},
        {"lang " + q999 + "r", "99997"},                // second word cut to its first 999
        {"lang " + q999.substr(1) + "r", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.code, getGeodex(c.text.c_str())) << c.text;
    EXPECT_STREQ("", getGeodex(nullptr));
}

TEST_F(Lookup, GetGeodexLeavesTheCursor)
{
    // (a): on the entry found
    ASSERT_STREQ("60311", getGeodex("frankfurt am main"));
    ASSERT_TRUE(it != plzXy.end());
    EXPECT_EQ("60311", it->first);
    EXPECT_EQ(" 868 5012 frankfurt am main", it->second);

    // one word, (b), (c), (d): at the end
    for (const char* text : {"dresden", "nirgendwo", "halle &#40;saale&#41;", "landkreis ulm", "nie nirgends"}) {
        it = plzXy.begin();
        getGeodex(text);
        EXPECT_TRUE(it == plzXy.end()) << text;
    }

    // an empty working text visits nothing
    for (const char* text : {"", "   ", static_cast<const char*>(nullptr)}) {
        it = plzXy.find("79280");
        EXPECT_STREQ("", getGeodex(text));
        ASSERT_TRUE(it != plzXy.end());
        EXPECT_EQ("79280", it->first);
    }
}

TEST_F(Lookup, GetGeodexReturnsTheTablesOwnKeyText)
{
    const char* first = getGeodex("dresden");
    const char* viaA = getGeodex("frankfurt main");
    const char* viaC = getGeodex("landkreis ulm");
    loadPlzXy();
    EXPECT_EQ(first, getGeodex("dresden"));
    EXPECT_EQ(first, getGeodex("dresden 1375"));  // the same key found by (a)
    EXPECT_EQ(viaA, getGeodex("frankfurt am main"));
    EXPECT_EQ(viaC, getGeodex("ulm"));
    EXPECT_STREQ("01069", first);
    EXPECT_STREQ("60311", viaA);
    EXPECT_STREQ("89073", viaC);
}

namespace {

// The lookups as plain walks over the table's own strings, to hold the
// library's scan of its text block against.
bool walkExistOrt(wxString& name)
{
    std::size_t bestLen = 9999;
    wxString bestCode;
    if (!name.empty()) {
        for (const auto& entry : plzXy) {
            if (entry.second.Contains(" " + name) && entry.second.length() < bestLen) {
                bestLen = entry.second.length();
                bestCode = entry.first;
            }
        }
    }
    if (bestLen > 9998) return false;
    name = bestCode;
    return true;
}

wxString walkGetGeodex(const wxString& text)
{
    wxString work = normalisePlace(text);
    const int blank = work.Find(' ');
    if (blank == wxNOT_FOUND) return walkExistOrt(work) ? work : wxString();
    const wxString first = work.Mid(0, blank);
    wxString second = work.Mid(blank + 1, 999);
    if (second.Find(' ') != wxNOT_FOUND) second.Truncate(second.Find(' '));
    for (const auto& entry : plzXy)
        if (entry.second.Contains(first) && entry.second.Contains(second)) return entry.first;
    wxString word = first.length() >= second.length() ? first : second;
    if (walkExistOrt(word)) return word;
    word = first.length() >= second.length() ? second : first;
    if (walkExistOrt(word)) return word;
    return wxString();
}

// Every piece of every entry text up to 6 characters, whole words, and some
// texts no entry holds.
std::vector<wxString> samplePieces()
{
    // "dresden", NUL, "1375": across the end of 01069's text into 01097's.
    const wxString acrossRows = "dresden" + wxString(wxUniChar(0)) + "1375";
    std::vector<wxString> pieces = {"xyzzy", wxString(wxUniChar(0xFC)), wxString(wxUniChar(0x107)),
                                    wxString(wxUniChar(0)), "  ", "dresden  ", acrossRows};
    for (const auto& entry : plzXy) {
        const wxString& text = entry.second;
        for (std::size_t at = 0; at < text.length(); at += 3)
            for (std::size_t len = 1; len <= 6; ++len) pieces.push_back(text.Mid(at, len));
        wxString rest = text;
        while (!rest.empty()) {
            pieces.push_back(rest.BeforeFirst(' '));
            rest = rest.AfterFirst(' ');
        }
    }
    return pieces;
}

}  // namespace

TEST_F(Lookup, SameAsAWalkOverTheTable)
{
    const std::vector<wxString> pieces = samplePieces();
    for (const wxString& piece : pieces) {
        wxString got = piece, want = piece;
        EXPECT_EQ(walkExistOrt(want), existOrt(got)) << piece;
        EXPECT_EQ(want, got) << piece;
    }
    for (std::size_t i = 0; i < pieces.size(); i += 7) {
        for (std::size_t j = 0; j < pieces.size(); j += 53) {
            const std::string text = latin1(pieces[i] + " " + pieces[j]);
            EXPECT_EQ(walkGetGeodex(fromLatin1(text.c_str())), fromLatin1(getGeodex(text.c_str()))) << text;
        }
    }
}

TEST_F(Lookup, OnlyEntriesTheTableHoldsCount)
{
    // A table filled only in part (an allocation failed while loading): the
    // missing rows and an entry left with an empty text are not found.
    plzXy.erase("01069");
    plzXy["60311"] = wxString();
    wxString name = "dresden";
    EXPECT_TRUE(existOrt(name));
    EXPECT_EQ("01097", name);
    EXPECT_STREQ("60312", getGeodex("frankfurt am main"));
    EXPECT_EQ("60312", it->first);
    EXPECT_STREQ("", getPlz("01069"));
    EXPECT_STREQ("", getPlz("60311"));
    loadPlzXy();
    EXPECT_STREQ("60311", getGeodex("frankfurt am main"));
    EXPECT_STREQ("01069", getGeodex("dresden"));
}
