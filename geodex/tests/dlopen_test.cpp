// Loads the built library as the main program does: by path, binding every
// function and the cursor by its C++ symbol.
#include "geodex.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

struct Geodex {
    void* handle = nullptr;
    void (*loadPlzXy)() = nullptr;
    const char* (*getPlz)(const char*) = nullptr;
    void (*setXY)(wxString) = nullptr;
    bool (*existOrt)(wxString&) = nullptr;
    const char* (*getGeodex)(const char*) = nullptr;
    bool (*setzeSpanne)(const char*, const char*) = nullptr;
    bool (*pruefRad)(const char*) = nullptr;
    PlzTable::iterator* it = nullptr;

    template <typename T>
    void bind(T& target, const char* symbol)
    {
        void* const address = dlsym(handle, symbol);
        EXPECT_NE(nullptr, address) << symbol;
        target = reinterpret_cast<T>(address);
    }

    bool open()
    {
        handle = dlopen(GEODEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        bind(loadPlzXy, "_Z9loadPlzXyv");
        bind(getPlz, "_Z6getPlzPKc");
        bind(setXY, "_Z5setXY8wxString");
        bind(existOrt, "_Z8existOrtR8wxString");
        bind(getGeodex, "_Z9getGeodexPKc");
        bind(setzeSpanne, "_Z11setzeSpannePKcS0_");
        bind(pruefRad, "_Z8pruefRadPKc");
        bind(it, "it");
        return loadPlzXy && getPlz && setXY && existOrt && getGeodex && setzeSpanne && pruefRad && it;
    }
};

}  // namespace

TEST(Dlopen, EveryExportBindsAndWorks)
{
    Geodex lib;
    ASSERT_TRUE(lib.open()) << dlerror();

    // Nothing before the table is filled.
    EXPECT_STREQ("", lib.getPlz("79280"));
    EXPECT_FALSE(lib.setzeSpanne("50", "01067"));

    lib.loadPlzXy();
    EXPECT_STREQ(" 783 4795 au", lib.getPlz("79280"));
    EXPECT_STREQ("1059 5123 k\366rner m\374hlhausen", lib.getPlz("99998"));

    // Latin-1 bytes into a wxString and back out, as a client does it. A
    // plain wxString("k\366ln") follows the C locale: empty here.
    const char place[] = "k\366ln";
    wxString name(place, wxConvISO8859_1);
    ASSERT_EQ(4u, name.length());
    ASSERT_TRUE(lib.existOrt(name));
    const std::string found(name.mb_str(wxConvISO8859_1));
    EXPECT_EQ("50667", found);
    const wxString entry(lib.getPlz(found.c_str()), wxConvISO8859_1);
    EXPECT_EQ(" 695 5094 k\366ln", entry.ToStdString(wxConvISO8859_1));

    // The cursor stands on the entry that the two-word search found.
    const std::string code = lib.getGeodex("frankfurt am main");
    ASSERT_EQ(5u, code.size());
    PlzTable::iterator& it = *lib.it;
    EXPECT_EQ(wxString(code), it->first);
    EXPECT_EQ(wxString(lib.getPlz(code.c_str()), wxConvISO8859_1), it->second);
    ++it;  // a client may walk on from there
    EXPECT_LT(wxString(code), it->first);

    lib.setXY("1373 5105 dresden");
    ASSERT_TRUE(lib.setzeSpanne("50", "01067"));
    EXPECT_TRUE(lib.pruefRad("01067"));
    EXPECT_FALSE(lib.pruefRad("10115"));

    // Internals stay inside.
    EXPECT_EQ(nullptr, dlsym(lib.handle, "_ZN6geodex5plzXyE"));
    EXPECT_EQ(nullptr, dlsym(lib.handle, "_ZN6geodex4posXE"));
    EXPECT_EQ(nullptr, dlsym(lib.handle, "_ZN6geodex7plzRowsE"));

    EXPECT_EQ(0, dlclose(lib.handle));
}

TEST(Dlopen, UnloadingDestroysTheTable)
{
    Geodex first;
    ASSERT_TRUE(first.open()) << dlerror();
    first.loadPlzXy();
    ASSERT_STRNE("", first.getPlz("01067"));
    ASSERT_EQ(0, dlclose(first.handle));
    if (dlopen(GEODEX_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) GTEST_SKIP() << "the library stayed loaded";

    Geodex second;
    ASSERT_TRUE(second.open()) << dlerror();
    EXPECT_STREQ("", second.getPlz("01067"));
    second.loadPlzXy();
    EXPECT_STREQ("1372 5106 dresden", second.getPlz("01067"));
    EXPECT_EQ(0, dlclose(second.handle));
}
