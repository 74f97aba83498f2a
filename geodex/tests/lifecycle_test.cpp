// The library's state from load on, in one process: nothing but this test
// may call loadPlzXy() here.
#include "internal.h"

#include <gtest/gtest.h>

using namespace geodex;

TEST(Lifecycle, FromLoadToBox)
{
    // 1. Loaded, table empty: nothing has an entry, every box test is (0, 0)
    //    against the box (0, 0).
    EXPECT_TRUE(plzXy.empty());
    EXPECT_EQ(0, posX);
    EXPECT_EQ(0, posY);
    EXPECT_STREQ("", getPlz("01067"));
    wxString name = "dresden";
    EXPECT_FALSE(existOrt(name));
    EXPECT_EQ("dresden", name);
    EXPECT_STREQ("", getGeodex("dresden"));
    EXPECT_STREQ("", getGeodex("frankfurt am main"));
    for (const char* home : {"01067", "79280", "99998"}) EXPECT_FALSE(setzeSpanne("50", home)) << home;
    EXPECT_EQ(0, minX);
    EXPECT_EQ(0, maxX);
    EXPECT_EQ(0, minY);
    EXPECT_EQ(0, maxY);
    EXPECT_TRUE(pruefRad("01067"));
    EXPECT_TRUE(plzXy.empty());

    // 2. Filled, no box yet: every code of the table is outside the point
    //    (0, 0), a code without an entry inside it.
    loadPlzXy();
    ASSERT_FALSE(plzXy.empty());
    EXPECT_STREQ(" 783 4795 au", getPlz("79280"));
    for (const auto& entry : plzXy)
        EXPECT_FALSE(pruefRad(entry.first.mb_str(wxConvISO8859_1))) << entry.first;
    EXPECT_TRUE(pruefRad("00000"));
    EXPECT_TRUE(pruefRad(nullptr));

    // 3. A box, then a failed attempt that keeps it.
    ASSERT_TRUE(setzeSpanne("50", "01067"));
    EXPECT_TRUE(pruefRad("01906"));
    EXPECT_FALSE(pruefRad("00000"));
    EXPECT_FALSE(setzeSpanne("1000", "00000"));
    EXPECT_TRUE(pruefRad("01906"));
    EXPECT_FALSE(pruefRad("10115"));
}
