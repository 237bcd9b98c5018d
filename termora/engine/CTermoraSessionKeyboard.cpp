// Key input: the key path from the keyboard map to the terminal family, type-ahead and macro
// playback.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"

#include "termora/engine/personality/CharacterPersonality.h"

#include "common/CMSocket.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/KeyIdentity.h"
#include "platform/KeyStroke.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/SessionView.h"
#include "termora/engine/hllapi/HllapiServer.h"
#include "common/printing/PrinterThreadJob.h"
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

// The administrator policy that takes macros away from the user.
const QString kMacrosMenuPolicy = QStringLiteral("DisableMacrosMenu");

} // namespace

// ---- Key path ----

int CTermoraSession::LookupKeyMapping(int virtualKey, unsigned keyFlags, std::uint8_t modifiers)
{
    m_parts->keyInput.keyMapped = false;
    const bool repeated = (keyFlags & kKeyRepeated) != 0;
    // A character host can switch the repeat off as well (DECARM).
    const bool autoRepeat =
        m_parts->keyInput.autoRepeat && !(m_personality.Paint == CharacterPersonality::kTable.Paint && !m_vt.State().autoRepeat);
    const KEYMAPENTRY* entry = nullptr;
    if (m_keyboardMap && virtualKey >= 0 && virtualKey <= 0xFFFF)
        entry = m_keyboardMap->FindEntry(std::uint16_t(virtualKey), modifiers);
    if (!entry) {
        if (repeated && !autoRepeat) {
            m_parts->keyInput.keyMapped = true;
            return 0;
        }
        return -1;
    }

    m_parts->keyInput.keyMapped = true;
    const std::uint32_t functionId = entry->functionId;
    if (functionId == 0)
        return 0;

    if (entry->group == KeyGroupGeneral) {
        // General commands go to the frame on every repeat.
        if (m_frame)
            m_frame->PostCommand(functionId, 0);
        m_parts->recorder.RecordGeneral(int(functionId));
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
        m_parts->keyInput.keyScriptFile = entry->data;
    else if (functionId == kPlayMacroFunction)
        m_parts->keyInput.keyMacroName = entry->data;
    return int(functionId);
}

int CTermoraSession::ExecuteKeyFunction(int functionId)
{
    // The filters: the WinHLLAPI reservation and intercept, the reconnect on a key, recording.
    if (const std::optional<int> answer =
            m_parts->keyPath.Filter({TypeAheadEntry::kKeyFunction, functionId}))
        return *answer;
    if (!m_personality.KeyFunction)
        return 0;
    if (IsTracing())
        TraceKeyFunction(functionId, m_currentFamily);
    if (!ExecuteGeneralFunction(functionId))
        m_personality.KeyFunction(*this, functionId);
    return 1;
}

int CTermoraSession::TypeCharacter(char16_t character)
{
    if (const std::optional<int> answer =
            m_parts->keyPath.Filter({TypeAheadEntry::kCharacter, character}))
        return *answer;
    if (!m_personality.Character) {
        Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    EndSelection();
    // What the proxy login types can hold a password: it is neither recorded nor traced.
    if (!m_hideSentData && IsTracing())
        TraceCharacter(character);
    return m_personality.Character(*this, character);
}

int CTermoraSession::SendUnmappedKey(int virtualKey, std::uint8_t modifiers, const QString& text)
{
    // A key the WinHLLAPI client holds or a reconnect would use goes the character's way instead.
    if (m_personality.Paint != CharacterPersonality::kTable.Paint || m_parts->hllapi.Keyboard().reserved
        || m_parts->hllapi.Intercepts({TypeAheadEntry::kKeyFunction, -1}) || IsReconnectCountingDown())
        return 0;
    // Shift+Insert pastes the primary selection, as in xterm.
    if (virtualKey == platform::VK_INSERT && modifiers == platform::KeyModShift) {
        m_selectionModel.PastePrimary();
        return 1;
    }
    return m_vt.UnmappedKey(virtualKey, modifiers, text);
}

bool CTermoraSession::ExecuteGeneralFunction(int functionId)
{
    // A file transfer owns the host screen: every key function is refused.
    if (m_parts->fileTransfer.Active()) {
        Alert(platform::MB_ICONEXCLAMATION);
        return true;
    }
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
        m_selectionModel.ExtendByKeyRows(functionId == kEditSelectionUp ? -1 : 1);
        return true;
    case kEditSelectionLeft:
    case kEditSelectionRight:
        m_selectionModel.ExtendByKey(functionId == kEditSelectionLeft ? -1 : 1);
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
    // As on an X desktop, a middle click the map leaves alone pastes the primary selection.
    if (functionId < 0 && virtualKey == platform::VK_MBUTTON && extraModifiers == 0)
        return m_selectionModel.PastePrimary();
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
    m_personality.MouseAction(*this, functionId, column, row);
    return true;
}

// ---- Type-ahead ----

bool CTermoraSession::PushTypeAhead(std::uint8_t kind, int value)
{
    if (m_profile->KeyboardOptions & kbdopt::TypeAheadDisabled)
        return false;
    return m_parts->keyInput.typeAhead.Push(TypeAheadEntry {kind, value});
}

bool CTermoraSession::TypeAheadWaiting() const
{
    return !m_parts->keyInput.typeAhead.IsEmpty() && !m_parts->keyInput.replayingTypeAhead;
}

void CTermoraSession::ClearTypeAhead()
{
    m_parts->keyInput.typeAhead.Clear();
}

void CTermoraSession::KeyboardUnlocked()
{
    // The replay runs after the host's record is done, from the event queue, once however often
    // the keyboard unlocks meanwhile.
    if (m_parts->keyInput.typeAhead.IsEmpty() || m_parts->keyInput.typeAheadReplayPosted)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        ReplayTypeAhead();
        return;
    }
    m_parts->keyInput.typeAheadReplayPosted = true;
    QMetaObject::invokeMethod(
        application,
        [this, life = LifeToken()] {
            if (life.expired())
                return;
            m_parts->keyInput.typeAheadReplayPosted = false;
            ReplayTypeAhead();
        },
        Qt::QueuedConnection);
}

void CTermoraSession::ReplayTypeAhead()
{
    if (m_parts->keyInput.replayingTypeAhead || m_parts->keyInput.typeAhead.IsEmpty())
        return;
    // The screen the host just sent is painted before the replayed keys change it.
    if (m_view)
        m_view->UpdateNow();
    m_parts->keyInput.replayingTypeAhead = true;
    // The entry leaves the ring before it runs: a key that empties the ring (Reset) must not
    // have its own slot advanced past afterwards. Replayed keys passed the reservation, the
    // intercept, the recording and the trace when they were typed. A key that shows a message
    // lets window messages run, which may close the session.
    const std::weak_ptr<const void> life = LifeToken();
    while (!KeyboardLocked()) {
        const std::optional<TypeAheadEntry> entry = m_parts->keyInput.typeAhead.Take();
        if (!entry)
            break;
        if (entry->kind == TypeAheadEntry::kCharacter && m_personality.Character)
            m_personality.Character(*this, char16_t(entry->value));
        else if (entry->kind == TypeAheadEntry::kKeyFunction && m_personality.KeyFunction)
            m_personality.KeyFunction(*this, entry->value);
        if (life.expired())
            return;
    }
    m_parts->keyInput.replayingTypeAhead = false;
}

// ---- Macros and scripts ----

void CTermoraSession::PlayMacroByKey()
{
    std::shared_ptr<CTermoraMacro> macro = m_store.FindMacro(m_parts->keyInput.keyMacroName);
    if (!macro) {
        TellUser(FormatString(LoadResourceString(sessiontext::MacroNotFound),
                              m_parts->keyInput.keyMacroName),
                 platform::MB_ICONEXCLAMATION);
        return;
    }
    m_parts->macroPlayer.Play(std::move(macro));
}

void CTermoraSession::RunKeyScript()
{
    if (m_frame)
        m_frame->StartScript(this, m_parts->keyInput.keyScriptFile);
}

// The collaborators, with what the macro player needs of the session.
std::unique_ptr<SessionCollaborators> CTermoraSession::MakeCollaborators()
{
    const CTermoraSessionProfile& p = *m_profile;
    MacroPlayer::Hooks hooks;
    hooks.started = [this](const QString& name) { m_store.AddRecentMacro(name); };
    hooks.schedulePause = [this] { return ScheduleCall(1, &CTermoraSession::NextMacroStep); };
    hooks.cancelPause = [this] { CancelDeferredCall(&CTermoraSession::NextMacroStep); };
    hooks.command = [this](std::uint32_t id, int number) {
        if (m_frame)
            m_frame->SendCommand(id, number);
    };
    hooks.sendBytes = [this](const QByteArray& bytes) {
        SendRaw(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
    };
    hooks.pumpMessages = [] {
        if (platform::AppBase* app = platform::AppBase::instance())
            app->PumpMessages();
        else
            CMSocket::PumpMessages();
    };
    hooks.tell = [this](const QString& text, unsigned icon) { TellUser(text, icon); };
    IndFileTransfer::Hooks transferHooks;
    transferHooks.makeProgressWindow = [this](TransferProgressSource& source) {
        return m_frame ? m_frame->MakeTransferProgressWindow(source) : nullptr;
    };
    transferHooks.ask = [this](const QString& text, unsigned style) { return AskUser(text, style); };
    transferHooks.statusMessage = [this](const QString& text) { ShowStatusMessage(text); };
    transferHooks.trace = [this](const QString& text) {
        if (IsTracing())
            TraceText(';', "%s", text.toUtf8().constData());
    };
    transferHooks.sessionNumber = [this] { return int(m_sessionNumber); };
    transferHooks.sessionName = [this] { return m_name; };
    PrinterSessionPort printer;
    printer.profile = [this]() -> const CTermoraSessionProfile& { return *m_profile; };
    printer.sessionName = [this] { return m_name; };
    printer.expandFileName = [this](const QString& name) {
        return m_parts->screenFiles.ExpandPrintVariables(name, true);
    };
    printer.hostCodePageFile = [this] { return m_hostCodePageFile; };
    printer.doubleByteHostCodePage = [this] { return DoubleByteMode(); };
    printer.ansiCodePage = [this] { return unsigned(m_ansiCodePage); };
    printer.submitJob = [this](std::unique_ptr<PrinterThreadJob> job) {
        return m_frame && m_frame->SubmitPrintJob(std::move(job));
    };
    printer.logText = [this](const QString& line) { LogText(line); };
    printer.trace = [this](const QString& line) { TraceLine(';', line); };
    printer.logChanged = [this] {
        MarkScreenChanged();
        ScreenChanged(-1, false);
    };
    printer.showStatus = [this](const QString& text) { ShowStatusMessage(text); };
    printer.rows = [this] { return m_rows; };
    printer.columns = [this] { return m_columns; };
    printer.owner = reinterpret_cast<std::uintptr_t>(this);
    return std::unique_ptr<SessionCollaborators>(new SessionCollaborators {
        .responseTimes = ResponseTimeStats(),
        .traceWriter = SessionTraceWriter([this] { return FrameTrace(); },
                                          [this] { return handle() < 0 ? 0 : handle(); }),
        .keyInput = KeyInputState(),
        .keyPath = KeyPath(),
        .reconnectFilter = ReconnectKeyFilter([this] { return IsReconnectCountingDown(); },
                                              [this] { Reconnect(); }),
        .recorder = MacroRecorder([this] { return m_currentFamily; },
                                  [this] { return m_hideSentData; }),
        .macroPlayer = MacroPlayer(*this, std::move(hooks)),
        .hllapi = HllapiServer(*this),
        .dde = DdeItems(*this, p.DDETopic.isEmpty() ? p.Name : p.DDETopic,
                        [this](int item) {
                            if (m_frame)
                                m_frame->PostDdeAdvise(item, this);
                        }),
        .screenFiles = ScreenFileWriter(*this),
        .printScreens = ScreenPrinter(*this),
        .screenUndo = ScreenUndo(*this),
        .fileTransfer = IndFileTransfer(std::move(transferHooks)),
        .printer = PrinterSession(std::move(printer)),
    });
}

// ---- The collaborators' accessors ----

IndFileTransfer* CTermoraSession::FileTransfer()
{
    return &m_parts->fileTransfer;
}

HllapiServer& CTermoraSession::Hllapi()
{
    return m_parts->hllapi;
}

const HllapiServer& CTermoraSession::Hllapi() const
{
    return m_parts->hllapi;
}

DdeItems& CTermoraSession::Dde()
{
    return m_parts->dde;
}

const DdeItems& CTermoraSession::Dde() const
{
    return m_parts->dde;
}

MacroRecorder& CTermoraSession::Recorder()
{
    return m_parts->recorder;
}

MacroPlayer& CTermoraSession::Macros()
{
    return m_parts->macroPlayer;
}

void CTermoraSession::NextMacroStep()
{
    m_parts->macroPlayer.Resume();
}

PrinterSession& CTermoraSession::Printer()
{
    return m_parts->printer;
}

PrintJobSink& CTermoraSession::PrintJobs()
{
    return m_parts->printer;
}

ResponseTimeStats& CTermoraSession::ResponseTimes()
{
    return m_parts->responseTimes;
}

ScreenFileWriter& CTermoraSession::ScreenFiles()
{
    return m_parts->screenFiles;
}

ScreenPrinter& CTermoraSession::PrintScreens()
{
    return m_parts->printScreens;
}

const ScreenPrinter& CTermoraSession::PrintScreens() const
{
    return m_parts->printScreens;
}

ScreenUndo& CTermoraSession::UndoHistory()
{
    return m_parts->screenUndo;
}

bool CTermoraSession::KeyWasMapped() const
{
    return m_parts->keyInput.keyMapped;
}

void CTermoraSession::ClearKeyMapped()
{
    m_parts->keyInput.keyMapped = false;
}

bool CTermoraSession::IsReplayingTypeAhead() const
{
    return m_parts->keyInput.replayingTypeAhead;
}

const TypeAheadRing& CTermoraSession::TypeAhead() const
{
    return m_parts->keyInput.typeAhead;
}

bool CTermoraSession::AutoRepeat() const
{
    return m_parts->keyInput.autoRepeat;
}

void CTermoraSession::SetAutoRepeat(bool on)
{
    m_parts->keyInput.autoRepeat = on;
}
