#pragma once
// The character families' table (NVT, ANSI, VT100, VT220): the installer that sizes the screen,
// and routines that forward to the session's VtFamily (vt/).

#include "termora/engine/ports/TerminalPersonality.h"

class QByteArray;

class CharacterPersonality
{
public:
    static const TerminalPersonality kTable;
    // Before any family is installed the session answers with the character family's data and
    // character routines, its own cursor placement and the family's keyboard state.
    static const TerminalPersonality kBeforeInstall;

private:
    static void Install(CTermoraSession& session);
    static int Remove(CTermoraSession& session);
    static int HostData(CTermoraSession& session, int length, const std::uint8_t* bytes);
    static void Paint(CTermoraSession& session, ScreenRenderer& renderer);
    static void KeyFunction(CTermoraSession& session, int functionId);
    static int Character(CTermoraSession& session, char16_t character);
    static int MouseAction(CTermoraSession& session, int functionId, int column, int row);
    static void PasteText(CTermoraSession& session, const QString& text);
    static int GetText(CTermoraSession& session, ScreenTextArea& area);
    static int GetTextAt(CTermoraSession& session, int position, int count, QString& text,
                         QByteArray* attributes, int flags);
    static int SetCursor(CTermoraSession& session, int address, int flag);
    static int SetCursorAddress(CTermoraSession& session, int address, int update);
    static int FlushLog(CTermoraSession& session);
    static int HllapiFunction(CTermoraSession& session, int function, HllRequestArea* request);
    static int IsDoubleWidth(CTermoraSession& session, int position);
    static int IsDoubleHeight(CTermoraSession& session, int position);
    static int DbcsCellKind(CTermoraSession& session, int position);
    static KeyboardStatus KeyboardState(const CTermoraSession& session);
};
