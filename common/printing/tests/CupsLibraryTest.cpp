// libcups is loaded when printing first needs it: the programs (this test program links the
// printing library as they do) do not name it among the libraries loaded at start, and the
// printing code's calls reach the library's own functions once it is loaded.
#include "common/printing/CupsLibrary.h"

#include <cups/cups.h>
#include <elf.h>
#include <link.h>

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of the program itself.
std::vector<std::string> ProgramNeeds()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& found = *static_cast<std::vector<std::string>*>(data);
            // The program is the first object, the one with an empty name.
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                return 1;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                const auto* dynamic =
                    reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                const char* strings = nullptr;
                for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_STRTAB)
                        strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
                for (const ElfW(Dyn)* d = dynamic; strings && d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_NEEDED)
                        found.emplace_back(strings + d->d_un.d_val);
            }
            return 1;
        },
        &names);
    return names;
}

bool CupsMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcups.so");
}

TEST(CupsLibraryTest, LoadedOnFirstUseNotAtStart)
{
    const std::vector<std::string> needs = ProgramNeeds();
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
