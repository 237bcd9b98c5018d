// The numbers the shell and the dialogs name in their string id lists: each has a text in the
// tables the program installs, and each is named once across the lists.
#include "platform/StringTable.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/shell/ShellStringIds.h"
#include "termora/shell/TermoraStrings.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

namespace {

TEST(StringIdsTest, EveryNamedNumberHasATextAndOneName)
{
    platform::StringTable::clearLanguage();
    InstallTermoraStringTables();
    std::map<unsigned, std::string> names;
    for (std::span<const NamedStringIds> list :
         {std::span<const NamedStringIds>(dialogtext::kStringIds),
          std::span<const NamedStringIds>(shelltext::kStringIds)}) {
        for (const NamedStringIds& entry : list) {
            ASSERT_LE(entry.first, entry.last) << entry.name;
            for (unsigned id = entry.first; id <= entry.last; ++id) {
                EXPECT_TRUE(platform::StringTable::lookup(std::uint16_t(id)).has_value())
                    << entry.name << " (" << id << ") has no text";
                const auto [named, added] = names.emplace(id, entry.name);
                EXPECT_TRUE(added) << id << " is named both " << named->second << " and "
                                   << entry.name;
            }
        }
    }
}

} // namespace
