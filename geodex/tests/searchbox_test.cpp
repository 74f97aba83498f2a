// The search box on the fixture data.
#include "internal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <set>
#include <string>

using namespace geodex;

namespace {

// What toBound gives outside int32 or for NaN. It equals INT32_MIN, so a bound that really is
// INT32_MIN looks the same.
const std::int32_t kOut = INT32_MIN;

class SearchBox : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadPlzXy(); }
};

struct Box {
    std::int32_t minX, maxX, minY, maxY;
};

void expectBox(const Box& want, const std::string& what)
{
    EXPECT_EQ(want.minX, minX) << what;
    EXPECT_EQ(want.maxX, maxX) << what;
    EXPECT_EQ(want.minY, minY) << what;
    EXPECT_EQ(want.maxY, maxY) << what;
}

// The codes whose position lies inside the current box. Each pruefRad call also overwrites posX
// and posY.
std::set<std::string> codesInBox()
{
    std::set<std::string> in;
    for (const auto& entry : plzXy) {
        const std::string code(entry.first.mb_str(wxConvISO8859_1));
        if (pruefRad(code.c_str())) in.insert(code);
    }
    return in;
}

}  // namespace

TEST_F(SearchBox, BoundsFromSpanAndHome)
{
    // The fixture puts 01067 at 1373, 5105, and d = span / 1.12 + 1. So 50 gives d = 45.642857,
    // and 1373 - d = 1327.36 is cut to 1327. A negative span makes d negative, putting each
    // minimum above its maximum. For 2405177599, d = 2147480000.107: 5105 + d alone passes
    // 2147483647.
    const struct { const char* span; const char* home; Box want; } cases[] = {
        {"50", "01067", {1327, 1418, 5059, 5150}},     // d = 45.642857...
        {"112", "01067", {1272, 1473, 5004, 5205}},    // d just below 101: 1473, not 1474
        {"56", "01067", {1322, 1423, 5054, 5155}},     // 1423, not 1424
        {"50.5", "01067", {1326, 1419, 5058, 5151}},
        {"5e1", "01067", {1327, 1418, 5059, 5150}},
        {"50km", "01067", {1327, 1418, 5059, 5150}},   // trailing text is ignored
        {" \t50 km", "01067", {1327, 1418, 5059, 5150}},
        {"0", "01067", {1372, 1374, 5104, 5106}},      // d = 1
        {"", "01067", {1372, 1374, 5104, 5106}},
        {nullptr, "01067", {1372, 1374, 5104, 5106}},
        {"km", "01067", {1372, 1374, 5104, 5106}},
        {"-50", "01067", {1416, 1329, 5148, 5061}},    // an empty box
        {"50", "34582", {882, 973, 5059, 5150}},       // three-digit X
        {"2.4e9", "01067", {-2142855770, 2142858516, -2142852038, 2142862248}},
        {"2405177599", "01067", {-2147478627, 2147481373, -2147474895, kOut}},  // maxY alone beyond int32
        {"2.41e9", "01067", {kOut, kOut, kOut, kOut}},
        {"-2.41e9", "01067", {kOut, kOut, kOut, kOut}},
        {"1e999", "01067", {kOut, kOut, kOut, kOut}},  // overflows to infinity, as strtod reads it
        {"inf", "01067", {kOut, kOut, kOut, kOut}},
        {"nan", "01067", {kOut, kOut, kOut, kOut}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(setzeSpanne(c.span, c.home)) << (c.span ? c.span : "(null)");
        expectBox(c.want, std::string(c.span ? c.span : "(null)") + " " + c.home);
    }
}

// None of these homes has an entry ("1067" and " 01067" are not keys, and null reads as empty). So
// setzeSpanne returns before setXY and before the bounds, and box and position stay.
TEST_F(SearchBox, HomeWithoutEntryKeepsTheBox)
{
    ASSERT_TRUE(setzeSpanne("50", "01067"));
    const std::set<std::string> before = codesInBox();
    for (const char* home : {"00000", "", "1067", " 01067", static_cast<const char*>(nullptr)}) {
        // Set each round because codesInBox moves the position through pruefRad.
        posX = posY = 4242;
        EXPECT_FALSE(setzeSpanne("112", home)) << (home ? home : "(null)");
        expectBox({1327, 1418, 5059, 5150}, home ? home : "(null)");
        EXPECT_EQ(4242, posX);
        EXPECT_EQ(4242, posY);
        EXPECT_EQ(before, codesInBox());
    }
}

TEST_F(SearchBox, BoxAroundDresden)
{
    ASSERT_TRUE(setzeSpanne("50", "01067"));
    // Both ends of each bound are inclusive, so codes exactly on 1327, 1418, 5059 and 5150 count
    // as inside.
    const struct { const char* code; bool in; } cases[] = {
        {"01067", true},   // home
        {"01069", true},
        {"01906", true},   // X on the upper bound 1418
        {"01979", true},   // Y on the upper bound 5150
        {"01558", true},   // X on the lower bound 1327
        {"01744", true},   // Y on the lower bound 5059
        {"01877", false},  // X 1419
        {"01623", false},  // X 1326
        {"01994", false},  // Y 5151
        {"01773", false},  // Y 5058
        {"10115", false},  // Y 5252
        {"00000", false},  // no entry: (0, 0)
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.in, pruefRad(c.code)) << (c.code ? c.code : "(null)");
    EXPECT_EQ((std::set<std::string>{"01067", "01069", "01097", "01558", "01744", "01906", "01979"}), codesInBox());
}

TEST_F(SearchBox, BoxesThatHoldNothingOrTheHome)
{
    // "-50" leaves each minimum above its maximum. "3e9" sets all four bounds to kOut, which no
    // table position reaches, and (0, 0) is outside too.
    ASSERT_TRUE(setzeSpanne("-50", "01067"));
    EXPECT_TRUE(codesInBox().empty());
    ASSERT_TRUE(setzeSpanne("3e9", "01067"));
    EXPECT_TRUE(codesInBox().empty());
    EXPECT_FALSE(pruefRad("00000"));

    // Any span read as 0 or more gives d of at least 1, so the home lies inside its own box.
    for (const char* span : {"0", "", "1", "50", "1000"}) {
        ASSERT_TRUE(setzeSpanne(span, "79280"));
        EXPECT_TRUE(pruefRad("79280")) << span;
    }
    ASSERT_TRUE(setzeSpanne("0", "01069"));
    EXPECT_EQ((std::set<std::string>{"01069", "01097"}), codesInBox());  // same position
}

TEST_F(SearchBox, ACodeWithoutEntryNeedsABoxReachingZero)
{
    // 5000 gives d = 4465.29, so minX = 1373 - d is already negative, but minY still keeps (0, 0)
    // out.
    ASSERT_TRUE(setzeSpanne("5000", "01067"));  // minY 5105 - 4465.3 > 0
    EXPECT_FALSE(pruefRad("00000"));
    ASSERT_TRUE(setzeSpanne("6000", "01067"));  // minY -253, minX -3985
    // A null code reads as an empty text, has no entry and so also sits at (0, 0).
    EXPECT_TRUE(pruefRad("00000"));
    EXPECT_TRUE(pruefRad(nullptr));
}

TEST_F(SearchBox, SpanFollowsTheCLocalesDecimalPoint)
{
    // "50.5" reads as 50 where the decimal point is a comma.
    const char* const saved = std::setlocale(LC_NUMERIC, nullptr);
    // The text setlocale returns may be overwritten by the next call, hence the copy before
    // switching.
    const std::string restore = saved ? saved : "C";
    // When neither locale exists, the test skips with LC_NUMERIC unchanged.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1"))
        GTEST_SKIP() << "no German locale installed";
    EXPECT_TRUE(setzeSpanne("50.5", "01067"));
    expectBox({1327, 1418, 5059, 5150}, "50.5 de");
    // "50,5" now reads fully as 50.5, giving the box the C locale gives "50.5".
    EXPECT_TRUE(setzeSpanne("50,5", "01067"));
    expectBox({1326, 1419, 5058, 5151}, "50,5 de");
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(SearchBoxBound, TruncatesTowardZeroInsideInt32)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    // Values are cut toward zero, so -0.9 gives 0 and -43.64 gives -43. Only values strictly
    // between -2147483649 and 2147483648 are kept, so -2147483648.9999 gives INT32_MIN, the same
    // number as kOut.
    const struct { long double value; std::int32_t bound; } cases[] = {
        {0.0L, 0},
        {1418.642857L, 1418},
        {1327.357142L, 1327},
        {-0.9L, 0},
        {-43.64L, -43},
        {2147483647.0L, 2147483647},
        {2147483647.9999L, 2147483647},
        {2147483648.0L, kOut},
        {-2147483648.0L, -2147483647 - 1},
        {-2147483648.9999L, -2147483647 - 1},
        {-2147483649.0L, kOut},
        {1e30L, kOut},
        {-1e30L, kOut},
        {inf, kOut},
        {-inf, kOut},
        {std::numeric_limits<long double>::quiet_NaN(), kOut},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bound, toBound(c.value)) << static_cast<double>(c.value);
}
