/*
 * Connects a session to its VT family object through a table of plain function pointers. Each
 * routine is static, takes the session as its first argument and mostly passes the call on to
 * m_vt. Install copies the table into the session, settles the screen size and then starts m_vt;
 * Remove stops m_vt and empties the table again. A second, smaller table serves the time before
 * any family is installed.
 */
#include "termora/engine/personality/CharacterPersonality.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/ports/KeyboardStatus.h"
#include "termora/engine/ports/ScreenTextArea.h"

// Slots not named here, such as EraseSelection, FileTransfer and ResetKeyboard, keep the defaults
// of TerminalPersonality. A new slot has to be added here to take effect for character sessions.
constexpr TerminalPersonality CharacterPersonality::kTable = {
    .Install = &Install,
    .Remove = &Remove,
    .HostData = &HostData,
    .Paint = &Paint,
    .KeyFunction = &KeyFunction,
    .Character = &Character,
    .MouseAction = &MouseAction,
    .PasteText = &PasteText,
    .GetText = &GetText,
    .GetTextAt = &GetTextAt,
    .SetCursor = &SetCursor,
    .FlushLog = &FlushLog,
    .HllapiFunction = &HllapiFunction,
    .IsDoubleWidth = &IsDoubleWidth,
    .IsDoubleHeight = &IsDoubleHeight,
    .DbcsCellKind = &DbcsCellKind,
    .KeyboardState = &KeyboardState,
};

// The cursor goes to the presentation here and not to m_vt, which has not been installed yet.
constexpr TerminalPersonality CharacterPersonality::kBeforeInstall = {
    .HostData = &HostData,
    .Character = &Character,
    .SetCursor = &SetCursorAddress,
    .KeyboardState = &KeyboardState,
};

void CharacterPersonality::Install(CTermoraSession& s)
{
    // The session gets its own copy, so changes to its slots or the reset in Remove leave the
    // shared table as it is.
    s.m_personality = kTable;

    // A character session uses its alternate size; a 3270 or 5250 session that fell back to NVT
    // keeps the size it has.
    if (IsCharacterFamily(s.m_requestedFamily)) {
        s.m_rows = s.m_alternateRows;
        s.m_columns = s.m_alternateColumns;
    }
    // Computed after the choice above, for kept and alternate sizes alike: 24 rows of 80 columns
    // give 1920 cells. Rows, columns and count must agree before m_vt starts.
    s.m_cellCount = s.m_rows * s.m_columns;

    s.m_vt.Install(s.m_currentFamily);
    s.m_personalityInstalled = true;
}

// Stops m_vt while the table is still in place, then clears the table and the flag. The result is
// 1 in every case.
int CharacterPersonality::Remove(CTermoraSession& s)
{
    s.m_vt.Remove();
    s.m_personality = TerminalPersonality();
    s.m_personalityInstalled = false;
    return 1;
}

int CharacterPersonality::HostData(CTermoraSession& s, int length, const std::uint8_t* bytes)
{
    return s.m_vt.HostData(length, bytes);
}

void CharacterPersonality::Paint(CTermoraSession& s, ScreenRenderer& renderer)
{
    s.m_vt.Paint(renderer);
}

void CharacterPersonality::KeyFunction(CTermoraSession& s, int functionId)
{
    s.m_vt.KeyFunction(functionId);
}

int CharacterPersonality::Character(CTermoraSession& s, char16_t character)
{
    return s.m_vt.Character(character);
}

int CharacterPersonality::MouseAction(CTermoraSession& s, int functionId, int column, int row)
{
    return s.m_vt.MouseAction(functionId, column, row);
}

void CharacterPersonality::PasteText(CTermoraSession& s, const QString& text)
{
    s.m_vt.Paste(text);
}

int CharacterPersonality::GetText(CTermoraSession& s, ScreenTextArea& area)
{
    return s.m_vt.GetText(area);
}

// The attribute array is left untouched: this family reports text only, unlike the record
// families, which write the current attribute back.
int CharacterPersonality::GetTextAt(CTermoraSession& s, int position, int count, QString& text,
                                    QByteArray*, int flags)
{
    return s.m_vt.GetTextAt(position, count, text, flags);
}

// The second number is ignored, whereas SetCursorAddress hands it on as the update flag.
int CharacterPersonality::SetCursor(CTermoraSession& s, int address, int)
{
    return s.m_vt.SetCursor(address);
}

int CharacterPersonality::SetCursorAddress(CTermoraSession& s, int address, int update)
{
    return s.Presentation().SetCursorAddress(address, update);
}

int CharacterPersonality::FlushLog(CTermoraSession& s)
{
    return s.m_vt.FlushLog();
}

// Answers without looking at the function or the request, so a null request does no harm.
int CharacterPersonality::HllapiFunction(CTermoraSession&, int, HllRequestArea*)
{
    return VtFamily::kHllapiNotSupported;
}

int CharacterPersonality::IsDoubleWidth(CTermoraSession& s, int position)
{
    return s.m_vt.IsDoubleWidth(position) ? 1 : 0;
}

int CharacterPersonality::IsDoubleHeight(CTermoraSession& s, int position)
{
    return s.m_vt.IsDoubleHeight(position) ? 1 : 0;
}

int CharacterPersonality::DbcsCellKind(CTermoraSession& s, int position)
{
    return s.m_vt.DbcsCellKind(position);
}

// Only the lock is filled in; the other members keep the defaults of KeyboardStatus.
KeyboardStatus CharacterPersonality::KeyboardState(const CTermoraSession& s)
{
    // A character session's host locks the keyboard with KAM.
    KeyboardStatus status;
    status.locked = s.m_vt.State().keyboardLocked;
    return status;
}
