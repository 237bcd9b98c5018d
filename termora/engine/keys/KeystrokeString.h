#pragma once
// KeystrokeString: a keystroke string as WinHLLAPI's Send Key, DDE's Keystroke item and scripts
// type it: ordinary characters, and key mnemonics after an escape character.
//
//   @x        the key of mnemonic x ("@E" Enter); an unknown one types the escape and goes on
//             with x as an ordinary character
//   @A@x @S@x the two-letter mnemonics Ax and Sx; an unknown one types the second escape and
//             goes on with x; "@A" or "@S" and one more character alone are dropped
//   @@        the escape character itself; an escape as the last character is ordinary
//   TAB       the Tab key ("T"); CR, LF and CR LF the Enter key ("N"); other controls dropped

#include "termora/engine/ports/TypeAheadEntry.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

class SessionAutomation;

class KeystrokeString
{
public:
    // The key-function id of a mnemonic; a negative value when it is unknown.
    using MnemonicLookup = std::function<int(const QString& mnemonic)>;

    // The keystrokes of the text, in order (characters and key functions).
    static std::vector<TypeAheadEntry> Parse(QStringView text, char16_t escape,
                                             const MnemonicLookup& lookup);
    // Types the text through the session's key path, mnemonics looked up in its requested
    // family's table. Stops at the first character the session refuses (or when the session is
    // deleted); true when anything was typed or run.
    static bool Send(SessionAutomation& session, QStringView text, char16_t escape);
};
