/*
 * Constant table pairing text numbers with the messages and labels for key assignments. The '%s'
 * texts fix the order of their arguments: 20454 takes the key first, then the function.
 */
#include "termora/model/KeyStrings.h"

const platform::StringTableEntry kKeyStrings[] = {
    {kApplModifierWordText, "Appl"},
    // Keyboard maps.
    {20450, "The '%s' function is a mouse-only function."},
    {20451, "Warning: configuring both Ctrl keys may preclude\nthe use of other Ctrl key "
            "functions.\n\nContinue anyway?"},
    {20452, "Warning: both Ctrl keys are already configured.\nThis selection may be "
            "inoperative.\n\nContinue anyway?"},
    {20453, "Cannot configure both Alt keys."},
    {20454, "The '%s' key is already assigned to the '%s' function.\nDo you want to replace the "
            "existing assignment?"},
    {20814, "Macro: "},
    {20815, "Script: "},
    {20816, "Character: "},
};

// Counted here because the header declares the array without a size.
const std::size_t kKeyStringCount = sizeof(kKeyStrings) / sizeof(kKeyStrings[0]);
