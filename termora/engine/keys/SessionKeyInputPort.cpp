// The session's side of its key input: what KeyInput asks of the session.

#include "termora/engine/keys/SessionKeyInputPort.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/personality/CharacterPersonality.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"

const CTermoraKeyboardMap* SessionKeyInputPort::KeyMap() const
{
    return m_session.m_keyboardMap.get();
}

std::uint32_t SessionKeyInputPort::KeyOptions() const
{
    return m_session.m_profile->KeyboardOptions;
}

TerminalFamily SessionKeyInputPort::ActiveFamily() const
{
    return m_session.m_currentFamily;
}

bool SessionKeyInputPort::KeyboardLocked() const
{
    return m_session.KeyboardLocked();
}

// Only a character session can answer true. The family is recognised by its Paint slot being the
// one in the character table; for other families the test stops there and the autoRepeat state is
// not consulted.
bool SessionKeyInputPort::HostStoppedRepeat() const
{
    return m_session.m_personality.Paint == CharacterPersonality::kTable.Paint
           && !m_session.m_vt.State().autoRepeat;
}

bool SessionKeyInputPort::TakesKeyFunctions() const
{
    return m_session.m_personality.KeyFunction != nullptr;
}

// Calls the slot without checking it, so the caller must have had true from TakesKeyFunctions for
// the current family.
void SessionKeyInputPort::FamilyKeyFunction(int functionId)
{
    m_session.m_personality.KeyFunction(m_session, functionId);
}

bool SessionKeyInputPort::TakesCharacters() const
{
    return m_session.m_personality.Character != nullptr;
}

// The same precondition as for key functions: the slot may be null, and TakesCharacters tells
// whether it is. The family's own answer is passed back unchanged.
int SessionKeyInputPort::FamilyCharacter(char16_t character)
{
    return m_session.m_personality.Character(m_session, character);
}

// Unlike the key and character slots, this one is checked here. False means the family has no
// mouse action; true means the slot was called, not that the action had an effect.
bool SessionKeyInputPort::FamilyMouseAction(int functionId, int column, int row)
{
    if (!m_session.m_personality.MouseAction)
        return false;
    m_session.m_personality.MouseAction(m_session, functionId, column, row);
    return true;
}

bool SessionKeyInputPort::CharacterSession() const
{
    return m_session.m_personality.Paint == CharacterPersonality::kTable.Paint;
}

int SessionKeyInputPort::SendUnassignedKey(int virtualKey, std::uint8_t modifiers,
                                           const QString& text)
{
    return m_session.m_vt.UnmappedKey(virtualKey, modifiers, text);
}

// One of three holders is enough: an HLLAPI client that reserved the keyboard, one that intercepts
// key functions (asked with -1 in place of a function id), or a reconnect counting down, when
// ReconnectKeyFilter would use the key up.
bool SessionKeyInputPort::KeysHeldElsewhere() const
{
    HllapiServer& hllapi = m_session.Hllapi();
    return hllapi.Keyboard().reserved || hllapi.Intercepts({TypeAheadEntry::kKeyFunction, -1})
           || m_session.IsReconnectCountingDown();
}

bool SessionKeyInputPort::Tracing() const
{
    return m_session.IsTracing();
}

void SessionKeyInputPort::TraceKeyFunction(int functionId, TerminalFamily family)
{
    m_session.TraceKeyFunction(functionId, family);
}

void SessionKeyInputPort::TraceCharacter(char16_t character)
{
    m_session.TraceCharacter(character);
}

bool SessionKeyInputPort::TypingHidden() const
{
    return m_session.m_hideSentData;
}

void SessionKeyInputPort::RecordGeneralCommand(int functionId)
{
    m_session.Recorder().RecordGeneral(functionId);
}

// Without a frame the command is dropped silently, since nothing else could carry it out.
void SessionKeyInputPort::PostCommand(std::uint32_t functionId)
{
    if (m_session.m_frame)
        m_session.m_frame->PostCommand(functionId, 0);
}

void SessionKeyInputPort::KeyAlert()
{
    m_session.Alert(platform::MB_ICONEXCLAMATION);
}

// Goes straight to the frame, while KeyAlert goes through the session's own Alert; with no frame
// there is no sound.
void SessionKeyInputPort::ApplicationAlert()
{
    if (m_session.m_frame)
        m_session.m_frame->PlayAlert(platform::MB_ICONEXCLAMATION);
}

void SessionKeyInputPort::PaintNow()
{
    if (m_session.m_view)
        m_session.m_view->UpdateNow();
}

bool SessionKeyInputPort::TransferRunning() const
{
    return m_session.FileTransfer()->Active();
}

// An unknown name is reported here because MacroPlayer::Play returns silently on a null macro.
// That path leaves before Play, so a replay already running goes on; a macro that is found
// replaces it.
void SessionKeyInputPort::PlayMacro(const QString& name)
{
    std::shared_ptr<CTermoraMacro> macro = m_session.m_store.FindMacro(name);
    if (!macro) {
        m_session.TellUser(FormatString(LoadResourceString(sessiontext::MacroNotFound), name),
                           platform::MB_ICONEXCLAMATION);
        return;
    }
    m_session.Macros().Play(std::move(macro));
}

// The session is handed over with the file, so the script is started for this session and not just
// for the frame.
void SessionKeyInputPort::RunScript(const QString& file)
{
    if (m_session.m_frame)
        m_session.m_frame->StartScript(&m_session, file);
}

void SessionKeyInputPort::ToggleCrossHairCursor()
{
    m_session.Presentation().ToggleCrossHairCursor();
}

void SessionKeyInputPort::ToggleCodePage()
{
    m_session.ToggleCodePage();
}

void SessionKeyInputPort::SelectWordAtCursor()
{
    // The cursor address counts cells row by row from 0: with 80 columns, address 170 is column 10
    // (170 % 80) of row 2 (170 / 80). The check on the column count keeps both divisions from
    // dividing by zero.
    const int columns = m_session.m_columns;
    if (columns > 0)
        m_session.SelectWordAt(m_session.m_cursorAddress % columns,
                               m_session.m_cursorAddress / columns);
}

// The sign gives the direction, and one key press moves by one: the shared functions pass -1 or 1,
// here for rows and in ExtendSelection for columns.
void SessionKeyInputPort::ExtendSelectionRows(int rows)
{
    m_session.m_selectionModel.ExtendByKeyRows(rows);
}

void SessionKeyInputPort::ExtendSelection(int columns)
{
    m_session.m_selectionModel.ExtendByKey(columns);
}

void SessionKeyInputPort::EndSelection()
{
    m_session.EndSelection();
}

bool SessionKeyInputPort::PastePrimary()
{
    return m_session.m_selectionModel.PastePrimary();
}

bool SessionKeyInputPort::PointToCell(int x, int y, int& column, int& row) const
{
    return m_session.Presentation().PointToCell(x, y, column, row);
}
