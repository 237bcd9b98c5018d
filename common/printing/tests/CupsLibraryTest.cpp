// libcups is loaded when printing first needs it: the programs (this test program links the
// printing library as they do) do not name it among the libraries loaded at start, and the
// printing code's calls reach the library's own functions once it is loaded.
#include "common/printing/CupsLibrary.h"

#include "testsupport/LoadedLibraries.h"

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool CupsMapped()
{
    return testsupport::libraryMapped("/libcups.so");
}

TEST(CupsLibraryTest, LoadedOnFirstUseNotAtStart)
{
    const std::vector<std::string> needs = testsupport::programNeeds();
    ASSERT_FALSE(needs.empty());
    for (const std::string& name : needs)
        EXPECT_EQ(name.find("libcups"), std::string::npos) << name;

    ASSERT_TRUE(CupsLibraryAvailable());
    EXPECT_TRUE(CupsMapped());
    // Options go through the library and come back as they went in.
    cups_option_t* options = nullptr;
    int count = cupsAddOption("media-source", "tray-2", 0, &options);
    count = cupsAddIntegerOption("copies", 3, count, &options);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(cupsGetOption("media-source", count, options), "tray-2");
    EXPECT_STREQ(cupsGetOption("copies", count, options), "3");
    EXPECT_EQ(cupsGetOption("sides", count, options), nullptr);
    cupsFreeOptions(count, options);
}

} // namespace
