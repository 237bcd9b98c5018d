#include "termora/model/KeyStrings.h"

const platform::StringTableEntry kKeyStrings[] = {
    {kApplModifierWordText, "Appl"},
};

const std::size_t kKeyStringCount = sizeof(kKeyStrings) / sizeof(kKeyStrings[0]);
