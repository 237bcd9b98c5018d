// Key input: the key path from the keyboard map to the terminal family, type-ahead and macro
// playback.

#include "termora/engine/CTermoraSession.h"

#include "common/CMSocket.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/SessionView.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// The alert of a refused key (a message-box kind: the exclamation).

// Function ids of the functions every family shares.
constexpr int kEditSelectionUp = 33302;
constexpr int kEditSelectionDown = 33303;
constexpr int kEditSelectionLeft = 33304;
constexpr int kEditSelectionRight = 33305;
constexpr int kToggleCrossHairCursor = 33307;
constexpr int kEditSelectWord = 33308;
constexpr int kDeadKey = 33313;
constexpr int kAlternateCodePage = 33314;

// Key functions from this id on carry a screen position: CursorTo plus the position.
constexpr int kMacroCursorTo = 50000;

// The WinHLLAPI intercept ring's entries.
constexpr int kInterceptRingEntries = 1024;

// The administrator policy that takes macros away from the user.
const QString kMacrosMenuPolicy = QStringLiteral("DisableMacrosMenu");

// The number after the first blank of a macro key token; 0 when there is none or it is no number.
// The number after a key-function name (a cursor position for CursorMove); 0 when there is none
// or it is out of range: a negative or huge number would name another key function.
int MacroKeyNumber(QStringView text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok && number >= 0 && number <= 0xFFFF ? number : 0;
}

} // namespace

// ---- Key path ----

int CTermoraSession::LookupKeyMapping(int virtualKey, unsigned keyFlags, std::uint8_t modifiers)
{
    m_keyMapped = false;
    const bool repeated = (keyFlags & kKeyRepeated) != 0;
    // A character host can switch the repeat off as well (DECARM).
    const bool autoRepeat =
        m_autoRepeat && !(m_personality.Paint == &CTermoraSession::PaintVt && !m_vt.State().autoRepeat);
    const KEYMAPENTRY* entry = nullptr;
    if (m_keyboardMap && virtualKey >= 0 && virtualKey <= 0xFFFF)
        entry = m_keyboardMap->FindEntry(std::uint16_t(virtualKey), modifiers);
    if (!entry) {
        if (repeated && !autoRepeat) {
            m_keyMapped = true;
            return 0;
        }
        return -1;
    }

    m_keyMapped = true;
    const std::uint32_t functionId = entry->functionId;
    if (functionId == 0)
        return 0;

    if (entry->group == KeyGroupGeneral) {
        // General commands go to the frame on every repeat.
        if (m_frame)
            m_frame->PostCommand(functionId, 0);
        if (m_recordingMacro && m_recordingMacro->IsRecording())
            m_recordingMacro->RecordKey(int(functionId), 0);
        if (IsTracing())
            TraceKeyFunction(int(functionId), 0);
        return 0;
    }

    if (repeated) {
        if (!autoRepeat)
            return 0;
        if (!m_keyboardMap->IsRepeatable(functionId)) {
            const bool typematicAid = (m_profile->KeyboardOptions & kbdopt::TypematicAidKeys) != 0;
            if (!typematicAid || CTermoraStatic::GetAidForFunction(m_currentFamily, functionId) == 0
                || KeyboardLocked())
                return 0;
        }
    }

    if (functionId == kRunScriptFunction)
        m_keyScriptFile = entry->data;
    else if (functionId == kPlayMacroFunction)
        m_keyMacroName = entry->data;
    return int(functionId);
}

bool CTermoraSession::InterceptsKey(std::uint8_t kind, int value) const
{
    if (!m_hllKeyboard.intercepting || m_hllKeyboard.sending)
        return false;
    if (!m_hllKeyboard.aidOnly)
        return true;
    // Only keys that send an AID go to the client; characters never do.
    return kind == TypeAheadEntry::kKeyFunction && value >= 0
        && CTermoraStatic::GetAidForFunction(m_currentFamily, std::uint32_t(value)) != 0;
}

int CTermoraSession::ExecuteKeyFunction(int functionId)
{
    if (m_hllKeyboard.reserved) {
        Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    if (InterceptsKey(TypeAheadEntry::kKeyFunction, functionId)) {
        QueueInterceptedKey(TypeAheadEntry::kKeyFunction, functionId);
        return 1;
    }
    // A key pressed while a reconnect counts down reconnects at once and is used up.
    if (IsReconnectCountingDown()) {
        Reconnect();
        return 1;
    }
    if (!m_personality.KeyFunction)
        return 0;
    if (m_recordingMacro && m_recordingMacro->IsRecording())
        m_recordingMacro->RecordKey(functionId, m_currentFamily);
    if (IsTracing())
        TraceKeyFunction(functionId, m_currentFamily);
    if (!ExecuteGeneralFunction(functionId))
        (this->*m_personality.KeyFunction)(functionId);
    return 1;
}

int CTermoraSession::TypeCharacter(char16_t character)
{
    if (m_hllKeyboard.reserved) {
        Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    if (InterceptsKey(TypeAheadEntry::kCharacter, character)) {
        QueueInterceptedKey(TypeAheadEntry::kCharacter, character);
        return 1;
    }
    if (IsReconnectCountingDown()) {
        Reconnect();
        return 0;
    }
    if (!m_personality.Character) {
        Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    EndSelection();
    // What the proxy login types can hold a password: it is neither recorded nor traced.
    if (!m_hideSentData) {
        if (m_recordingMacro && m_recordingMacro->IsRecording())
            m_recordingMacro->RecordChar(character);
        if (IsTracing())
            TraceCharacter(character);
    }
    return (this->*m_personality.Character)(character);
}

int CTermoraSession::SendUnmappedKey(int virtualKey, std::uint8_t modifiers, const QString& text)
{
    if (m_personality.Paint != &CTermoraSession::PaintVt || m_hllKeyboard.reserved
        || InterceptsKey(TypeAheadEntry::kKeyFunction, -1) || IsReconnectCountingDown())
        return 0;
    return m_vt.UnmappedKey(virtualKey, modifiers, text);
}

bool CTermoraSession::ExecuteGeneralFunction(int functionId)
{
    switch (functionId) {
    case int(kPlayMacroFunction): {
        platform::AppBase* app = platform::AppBase::instance();
        if (!app || app->GetPolicy(kMacrosMenuPolicy, 0) == 0)
            PlayMacroByKey();
        return true;
    }
    case int(kRunScriptFunction):
        RunKeyScript();
        return true;
    case kDeadKey:
        // The application's alert, whatever the session's alarm options say.
        if (m_frame)
            m_frame->PlayAlert(platform::MB_ICONEXCLAMATION);
        return true;
    case kToggleCrossHairCursor:
        ToggleCrossHairCursor();
        return true;
    case kEditSelectWord:
        if (m_columns > 0)
            SelectWordAt(m_cursorAddress % m_columns, m_cursorAddress / m_columns);
        return true;
    case kAlternateCodePage:
        ToggleCodePage();
        return true;
    case kEditSelectionUp:
    case kEditSelectionDown:
    case kEditSelectionLeft:
    case kEditSelectionRight:
        // Extending the selection by keys belongs to the selection handlers; no family takes
        // these ids.
        return true;
    default:
        return false;
    }
}

bool CTermoraSession::OnMouseKey(int x, int y, int virtualKey, std::uint8_t extraModifiers)
{
    const std::uint8_t modifiers = std::uint8_t(
        CTermoraStatic::GetModifierState(std::uint16_t(virtualKey), 0) | extraModifiers);
    const int functionId = LookupKeyMapping(virtualKey, 0, modifiers);
    if (functionId < 0)
        return false;
    if (functionId == 0)
        return true;
    int column = 0;
    int row = 0;
    if (!PointToCell(x, y, column, row))
        return false;
    EndSelection();
    if (!m_personality.MouseAction)
        return false;
    (this->*m_personality.MouseAction)(functionId, column, row);
    return true;
}

// ---- Type-ahead ----

bool CTermoraSession::KeyboardLocked() const
{
    if (m_currentFamily == kFamily3278 || m_currentFamily == kFamily3279
        || m_currentFamily == kFamily3287)
        return m_tn3270.State().lockReason != KeyboardLockReason::NotLocked;
    if (m_currentFamily == kFamily5250 || m_currentFamily == kFamily5250Printer)
        return m_tn5250.KeyboardLocked();
    // A character session's host locks the keyboard with KAM.
    if (m_personality.HostData == &CTermoraSession::HostDataCharacter)
        return m_vt.State().keyboardLocked;
    return false;
}

bool CTermoraSession::PushTypeAhead(std::uint8_t kind, int value)
{
    if (m_profile->KeyboardOptions & kbdopt::TypeAheadDisabled)
        return false;
    return m_typeAhead.Push(TypeAheadEntry {kind, value});
}

bool CTermoraSession::TypeAheadWaiting() const
{
    return !m_typeAhead.IsEmpty() && !m_replayingTypeAhead;
}

void CTermoraSession::ClearTypeAhead()
{
    m_typeAhead.Clear();
}

void CTermoraSession::KeyboardUnlocked()
{
    // The replay runs after the host's record is done, from the event queue, once however often
    // the keyboard unlocks meanwhile.
    if (m_typeAhead.IsEmpty() || m_typeAheadReplayPosted)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        ReplayTypeAhead();
        return;
    }
    m_typeAheadReplayPosted = true;
    QMetaObject::invokeMethod(
        application,
        [this, life = LifeToken()] {
            if (life.expired())
                return;
            m_typeAheadReplayPosted = false;
            ReplayTypeAhead();
        },
        Qt::QueuedConnection);
}

void CTermoraSession::ReplayTypeAhead()
{
    if (m_replayingTypeAhead || m_typeAhead.IsEmpty())
        return;
    // The screen the host just sent is painted before the replayed keys change it.
    if (m_view)
        m_view->UpdateNow();
    m_replayingTypeAhead = true;
    // The entry leaves the ring before it runs: a key that empties the ring (Reset) must not
    // have its own slot advanced past afterwards. Replayed keys passed the reservation, the
    // intercept, the recording and the trace when they were typed. A key that shows a message
    // lets window messages run, which may close the session.
    const std::weak_ptr<const void> life = LifeToken();
    while (!KeyboardLocked()) {
        const std::optional<TypeAheadEntry> entry = m_typeAhead.Take();
        if (!entry)
            break;
        if (entry->kind == TypeAheadEntry::kCharacter && m_personality.Character)
            (this->*m_personality.Character)(char16_t(entry->value));
        else if (entry->kind == TypeAheadEntry::kKeyFunction && m_personality.KeyFunction)
            (this->*m_personality.KeyFunction)(entry->value);
        if (life.expired())
            return;
    }
    m_replayingTypeAhead = false;
}

int CTermoraSession::QueueInterceptedKey(std::uint8_t kind, int value)
{
    if (m_interceptedKeys.Capacity() == 0)
        m_interceptedKeys.Reallocate(kInterceptRingEntries);
    if (!m_interceptedKeys.Push(TypeAheadEntry {kind, value})) {
        Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    PulseKeystrokeIntercept();
    return 1;
}

// ---- Macros and scripts ----

void CTermoraSession::PumpWindowMessages()
{
    if (platform::AppBase* app = platform::AppBase::instance())
        app->PumpMessages();
    else
        CMSocket::PumpMessages();
}

void CTermoraSession::EndMacroReplay()
{
    m_replayMacro.reset();
    m_replayPosition = 0;
    m_macroWaitCount = 0;
    m_cancelMacroReplay = false;
    CancelDeferredCall(&CTermoraSession::NextMacroStep);
}

void CTermoraSession::PlayMacro(std::shared_ptr<CTermoraMacro> macro, bool resume)
{
    const SessionRoutine nextStep = &CTermoraSession::NextMacroStep;
    if (!resume) {
        if (!macro)
            return;
        m_store.AddRecentMacro(macro->GetName());
        // A new replay replaces one that is running or pausing.
        CancelDeferredCall(nextStep);
        m_replayMacro = std::move(macro);
        m_replayPosition = 0;
        m_macroWaitCount = 0;
        m_cancelMacroReplay = false;
        ++m_replayNumber;
    } else {
        if (!m_replayMacro)
            return;
        if (m_cancelMacroReplay) {
            EndMacroReplay();
            return;
        }
        if (--m_macroWaitCount > 0) {
            if (ScheduleCall(1, nextStep))
                return;
            m_macroWaitCount = 0;
        }
    }

    const std::weak_ptr<const void> life = LifeToken();
    const std::uint32_t replay = m_replayNumber;
    const std::shared_ptr<CTermoraMacro> playing = m_replayMacro;
    for (;;) {
        PumpWindowMessages();
        // The session was closed, or another replay took over, while messages were handled.
        if (life.expired() || m_replayNumber != replay)
            return;
        if (m_cancelMacroReplay)
            break;
        const QString token = playing->NextToken(m_replayPosition);
        if (token.isEmpty())
            break;
        if (token.size() > 2 && token.startsWith(QLatin1Char('<'))
            && token.endsWith(QLatin1Char('>'))) {
            const QString content = token.mid(1, token.size() - 2);
            if (content.startsWith(QLatin1Char(','))) {
                // One second per comma, counted by the one-second tick. When another deferred
                // call of the session is pending the pause cannot be kept; the replay goes on.
                m_macroWaitCount = int(content.size());
                if (ScheduleCall(1, nextStep))
                    return;
                m_macroWaitCount = 0;
                continue;
            }
            if (!RunMacroKey(content)) {
                if (life.expired())
                    return;
                break;
            }
        } else {
            for (const QChar character : token) {
                TypeCharacter(character.unicode());
                if (life.expired())
                    return;
            }
        }
        if (life.expired() || m_replayNumber != replay)
            return;
    }
    EndMacroReplay();
}

bool CTermoraSession::RunMacroKey(const QString& content)
{
    const qsizetype blank = content.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? content : content.left(blank);
    const QStringView numberText =
        blank < 0 ? QStringView() : QStringView(content).mid(blank + 1);
    const int number = MacroKeyNumber(numberText);

    int functionId = CTermoraStatic::GetFunctionIdByName(m_requestedFamily, name);
    if (functionId >= 0) {
        // "CursorMove n" stands for "CursorTo n", the cursor to position n.
        if (!numberText.trimmed().isEmpty()
            && name.compare(QLatin1String("CursorMove"), Qt::CaseInsensitive) == 0
            && CTermoraStatic::FindKeyFunction(m_requestedFamily, kMacroCursorTo))
            functionId = kMacroCursorTo;
        ExecuteKeyFunction(functionId + number);
        return true;
    }
    functionId = CTermoraStatic::GetFunctionIdByName(0, name);
    if (functionId >= 0) {
        if (m_frame)
            m_frame->SendCommand(std::uint32_t(functionId), number);
        return true;
    }
    if (const std::optional<QByteArray> bytes = CTermoraStatic::ParseControlSequence(content)) {
        if (!bytes->isEmpty())
            SendRaw(reinterpret_cast<const std::uint8_t*>(bytes->constData()),
                    int(bytes->size()));
        return true;
    }
    m_cancelMacroReplay = true;
    platform::messageBox(FormatString(LoadResourceString(sessiontext::InvalidMacroKey), name),
                         QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return false;
}

void CTermoraSession::PlayMacroByKey()
{
    std::shared_ptr<CTermoraMacro> macro = m_store.FindMacro(m_keyMacroName);
    if (!macro) {
        platform::messageBox(
            FormatString(LoadResourceString(sessiontext::MacroNotFound), m_keyMacroName),
            QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    PlayMacro(std::move(macro), false);
}

void CTermoraSession::RunKeyScript()
{
    if (m_frame)
        m_frame->StartScript(this, m_keyScriptFile);
}
