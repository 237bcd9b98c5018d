#pragma once
// The keyboard map the key-input tests share: right arrow CursorRight (repeats); F5 PF5 (an AID,
// does not repeat); Ctrl+P and a double click of the left button the general command HostPrint;
// F9 the macro "Logon"; F10 the script "logon.tsc".

#include "platform/KeyIdentity.h"
#include "termora/model/CTermoraKeyboardMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace keyinputtest {

inline void AssignTestKey(CTermoraKeyboardMap& map, quint16 virtualKey, quint8 modifiers,
                          std::uint32_t functionId, std::uint8_t group,
                          const QString& data = QString())
{
    KEYMAPENTRY entry;
    entry.functionId = functionId;
    entry.virtualKey = virtualKey;
    entry.modifiers = modifiers;
    entry.group = group;
    entry.data = data;
    EXPECT_TRUE(map.AssignKey(entry, {}, false));
}

inline std::shared_ptr<CTermoraKeyboardMap> KeyInputMap()
{
    constexpr std::uint32_t kPf5 = 32927;
    constexpr std::uint32_t kCursorRight = 32907;
    constexpr std::uint32_t kHostPrint = 57607;
    constexpr quint16 kVkP = 0x50;
    auto map = std::make_shared<CTermoraKeyboardMap>(QStringLiteral("Keys"), kFamily3278);
    AssignTestKey(*map, platform::VK_RIGHT, platform::KeyModExtended, kCursorRight,
                  KeyGroupTerminal);
    AssignTestKey(*map, platform::VK_F1 + 4, 0, kPf5, KeyGroupTerminal);
    AssignTestKey(*map, kVkP, platform::KeyModCtrl, kHostPrint, KeyGroupGeneral);
    AssignTestKey(*map, platform::VK_LBUTTON, platform::KeyModExtended, kHostPrint,
                  KeyGroupGeneral);
    AssignTestKey(*map, platform::VK_F1 + 8, 0, kPlayMacroFunction, KeyGroupMacro,
                  QStringLiteral("Logon"));
    AssignTestKey(*map, platform::VK_F1 + 9, 0, kRunScriptFunction, KeyGroupScript,
                  QStringLiteral("logon.tsc"));
    return map;
}

} // namespace keyinputtest
