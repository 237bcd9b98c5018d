#pragma once
// The texts of the model (key words, colour names, store messages) installed once, as the program
// does at start-up: key specs spell the Appl modifier with one of them.

#include "termora/model/ColorStrings.h"
#include "termora/model/KeyStrings.h"
#include "termora/model/StoreStrings.h"
#include "platform/StringTable.h"

namespace fuzz {

inline void installModelTexts()
{
    static const bool installed = [] {
        platform::StringTable::install(kKeyStrings, kKeyStringCount);
        platform::StringTable::install(kColorStrings, kColorStringCount);
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        return true;
    }();
    (void)installed;
}

} // namespace fuzz
