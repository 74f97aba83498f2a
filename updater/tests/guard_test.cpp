// Which download targets stay inside the working directory.

#include "pathguard.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Dots only count when a component is exactly "..". A colon only counts after a single ASCII
// letter at the start, which is why "1:x" and "\xe4:x" pass. Both "" and "." pass.
TEST(StaysInWorkDir, PlainNamesAndSubfoldersPass)
{
    for (const char* name : {"daten.txt", "", "sub/", "a/b.txt", "...", "..x", "x..",
                             ".", "a/./b", "KorvelMain.exe_neu", "C", "1:x", "\xe4:x",
                             "a..b/c", "gro%DF.txt"})
    {
        SCOPED_TRACE(name);
        // Bytes are decoded as Latin-1, so "\xe4" becomes one character.
        EXPECT_TRUE(staysInWorkDir(wxString(name, wxConvISO8859_1)));
    }
}

TEST(StaysInWorkDir, AbsoluteDriveAndParentComponentsAreRefused)
{
    // Slash and backslash both separate components, so the mixed "a/..\\b" is refused.
    for (const char* name : {"/etc/passwd", "/", "\\", "\\\\server\\share\\x", "C:x",
                             "c:\\x", "z:", "Z:/x", "..", "../x", "..\\x", "a/../b",
                             "a\\..\\b", "a/..", "a\\..", "x/y/../../../z", "a/..\\b"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(staysInWorkDir(wxString(name, wxConvISO8859_1)));
    }
}

} // namespace

namespace {

wxString latin1Bytes(const std::string& bytes)
{
    // The explicit length keeps embedded NUL bytes in the string.
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

TEST(CanNameFile, NamesUpToTheSystemsLimits)
{
    std::string deepest;
    // Components of 255 bytes plus a slash are added while another fits, then 'x' pads the path to
    // PATH_MAX-1 bytes. With PATH_MAX 4096 that gives 15 components (3840 bytes) and 255 'x'.
    while (deepest.size() + 256 < PATH_MAX)
        deepest += std::string(255, 'p') + "/";
    deepest += std::string(PATH_MAX - 1 - deepest.size(), 'x');
    for (const std::string& name : {std::string("daten.txt"), std::string(NAME_MAX, 'n'),
                                    std::string(NAME_MAX, 'n') + "/" + std::string(NAME_MAX, 'm'),
                                    std::string("ctl\x01\x1b.txt"), std::string("gr\xf6\xdf" "e.txt"), deepest})
    {
        SCOPED_TRACE(name.substr(0, 40));
        EXPECT_TRUE(canNameFile(latin1Bytes(name)));
    }
}

TEST(CanNameFile, NulAndOverlongNamesAreRefused)
{
    std::string tooDeep;    // short components, too long a path
    // Components of 200 bytes stay under NAME_MAX, so only the total length of at least PATH_MAX
    // refuses this path.
    while (tooDeep.size() < PATH_MAX)
        tooDeep += std::string(200, 'p') + "/";
    for (const std::string& name : {std::string("nul\0.txt", 8), std::string("\0", 1),
                                    std::string(NAME_MAX + 1, 'n'), "a/" + std::string(NAME_MAX + 1, 'n'),
                                    tooDeep})
    {
        SCOPED_TRACE(name.substr(0, 40));
        EXPECT_FALSE(canNameFile(latin1Bytes(name)));
    }
}

} // namespace
