// Which download targets stay inside the working directory.

#include "pathguard.h"

#include <gtest/gtest.h>

namespace {

TEST(StaysInWorkDir, PlainNamesAndSubfoldersPass)
{
    for (const char* name : {"daten.txt", "", "sub/", "a/b.txt", "...", "..x", "x..",
                             ".", "a/./b", "KorvelMain.exe_neu", "C", "1:x", "\xe4:x",
                             "a..b/c", "gro%DF.txt"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(staysInWorkDir(wxString(name, wxConvISO8859_1)));
    }
}

TEST(StaysInWorkDir, AbsoluteDriveAndParentComponentsAreRefused)
{
    for (const char* name : {"/etc/passwd", "/", "\\", "\\\\server\\share\\x", "C:x",
                             "c:\\x", "z:", "Z:/x", "..", "../x", "..\\x", "a/../b",
                             "a\\..\\b", "a/..", "a\\..", "x/y/../../../z", "a/..\\b"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(staysInWorkDir(wxString(name, wxConvISO8859_1)));
    }
}

} // namespace
