#pragma once
// The 5250 display and printer families' table: routines that forward to the session's
// Tn5250Family (tn5250/).

#include "termora/engine/TerminalPersonality.h"

class QByteArray;

class Personality5250
{
public:
    static const TerminalPersonality kTable;

private:
    static void Install(CTermoraSession& session);
    static int Remove(CTermoraSession& session);
    static int HostData(CTermoraSession& session, int length, const std::uint8_t* bytes);
    static void Paint(CTermoraSession& session, ScreenRenderer& renderer);
    static void KeyFunction(CTermoraSession& session, int functionId);
    static int Character(CTermoraSession& session, char16_t character);
    static int MouseAction(CTermoraSession& session, int functionId, int column, int row);
    static void EraseSelection(CTermoraSession& session);
    static void PasteText(CTermoraSession& session, const QString& text);
    static int GetText(CTermoraSession& session, ScreenTextArea& area);
    // `attributes` (when given) carries the current attribute in its first byte, in and out; an
    // empty one starts from the attribute governing the position.
    static int GetTextAt(CTermoraSession& session, int position, int count, QString& text,
                         QByteArray* attributes, int flags);
    static int SetCursor(CTermoraSession& session, int address, int update);
    static int HllapiFunction(CTermoraSession& session, int function, HllRequestArea* request);
    static int DbcsCellKind(CTermoraSession& session, int position);
    static QString StatusText(CTermoraSession& session, int position);
    static int IsFieldAttribute(CTermoraSession& session, int position);
    static KeyboardStatus KeyboardState(const CTermoraSession& session);
    static bool ResetKeyboard(CTermoraSession& session);
};
