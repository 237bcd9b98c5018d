// The session as its automation clients see it (SessionAutomation), its notices to them
// (SessionObserver) and the families' keyboard-state slots.
#include "termora/engine/CTermoraSession.h"

#include "platform/MessageBox.h"
#include "termora/engine/HllRequestArea.h"
#include "termora/engine/ScreenTextArea.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionObserver.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

QChar CTermoraSession::HllShortName() const
{
    return m_profile->ShortName;
}

QString CTermoraSession::HllLongName() const
{
    return m_profile->LongName;
}

int CTermoraSession::ConfiguredRows() const
{
    return m_profile->Rows;
}

int CTermoraSession::ConfiguredColumns() const
{
    return m_profile->Columns;
}

QString CTermoraSession::ScreenText(screentext::Flags flags) const
{
    if (!m_personality.GetText)
        return QString();
    ScreenTextArea area;
    area.width = m_columns;
    area.height = m_rows;
    area.flags = int(flags);
    // The text slots read the screen only; they are not const because the table is shared.
    (const_cast<CTermoraSession*>(this)->*m_personality.GetText)(area);
    return area.text;
}

bool CTermoraSession::ScreenTextAt(int address, int count, QString& text, screentext::Flags flags)
{
    if (!m_personality.GetTextAt)
        return false;
    (this->*m_personality.GetTextAt)(address, count, text, nullptr, int(flags));
    return true;
}

bool CTermoraSession::IsFieldAttribute(int address) const
{
    return m_personality.IsFieldAttribute
        && (const_cast<CTermoraSession*>(this)->*m_personality.IsFieldAttribute)(address) != 0;
}

int CTermoraSession::FieldFunction(int function, HllRequestArea& request)
{
    if (!m_personality.HllapiFunction)
        return -1;
    return (this->*m_personality.HllapiFunction)(function, &request);
}

bool CTermoraSession::SetCursor(int address)
{
    return m_personality.SetCursor && (this->*m_personality.SetCursor)(address, 1) != 0;
}

KeyboardStatus CTermoraSession::Keyboard() const
{
    return m_personality.KeyboardState ? (this->*m_personality.KeyboardState)() : KeyboardStatus {};
}

bool CTermoraSession::ResetKeyboard()
{
    if (m_personality.ResetKeyboard)
        return (this->*m_personality.ResetKeyboard)();
    return !KeyboardLocked();
}

void CTermoraSession::KeyAlert()
{
    Alert(platform::MB_ICONEXCLAMATION);
}

void CTermoraSession::DeliverKey(const TypeAheadEntry& key)
{
    if (key.kind == TypeAheadEntry::kCharacter && m_personality.Character)
        (this->*m_personality.Character)(char16_t(key.value));
    else if (key.kind == TypeAheadEntry::kKeyFunction && m_personality.KeyFunction)
        (this->*m_personality.KeyFunction)(key.value);
}

// ---- Notices ----

void CTermoraSession::AddObserver(SessionObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CTermoraSession::RemoveObserver(SessionObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void CTermoraSession::NotifyScreenUpdated(std::uint8_t bits, bool fromHost)
{
    if (fromHost && (bits & SessionObserver::kPsUpdated)) {
        if (m_frame && (m_profile->HostOptions & hostopt::TopOnUpdate))
            m_frame->BringSessionToFront(this, m_scrollBack != 0);
        if (m_frame && (!m_shown || m_scrollBack != 0)) {
            m_frame->HighlightSessionTab(this);
            m_frame->MarkToolbarButton(SessionFrame::kSessionButtonBase + m_sessionNumber);
        }
    }
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers)
        observer->ScreenUpdated(bits, fromHost);
}

void CTermoraSession::NotifyCursorMoved()
{
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers)
        observer->CursorMoved(m_cursorAddress);
}

int CTermoraSession::DeliverHostData(const std::uint8_t* bytes, int count)
{
    const bool changedBefore = m_screenChanged;
    const int cursorBefore = m_cursorAddress;
    m_screenChanged = false;
    const std::weak_ptr<const void> life = LifeToken();
    const int taken = (this->*m_personality.HostData)(count, bytes);
    if (life.expired())
        return taken;
    const bool changed = m_screenChanged;
    m_screenChanged = m_screenChanged || changedBefore;
    NotifyScreenUpdated(changed ? std::uint8_t(SessionObserver::kPsUpdated
                                               | SessionObserver::kOiaUpdated)
                                : std::uint8_t(0),
                        true);
    if (m_cursorAddress != cursorBefore)
        NotifyCursorMoved();
    return taken;
}

// ---- The families' keyboard-state slots ----

KeyboardStatus CTermoraSession::KeyboardState3270() const
{
    const Tn3270State& state = m_tn3270.State();
    return {state.lockReason != KeyboardLockReason::NotLocked, state.lockReason, state.lastError,
            false};
}

KeyboardStatus CTermoraSession::KeyboardState5250() const
{
    const Tn5250State& state = m_tn5250.State();
    return {m_tn5250.KeyboardLocked(), state.lockReason, 0, state.messageWaiting};
}

KeyboardStatus CTermoraSession::KeyboardStateVt() const
{
    // A character session's host locks the keyboard with KAM.
    KeyboardStatus status;
    status.locked = m_vt.State().keyboardLocked;
    return status;
}

bool CTermoraSession::ResetKeyboard3270()
{
    m_tn3270.ResetKeyboard();
    return !KeyboardLocked();
}

bool CTermoraSession::ResetKeyboard5250()
{
    m_tn5250.KeyFunction(Tn5250Family::KeyErrorReset);
    return !KeyboardLocked();
}
