// The session's collaborators: made (with what the macro player, the file transfer and the printer
// session need of the session) and reached.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/presentation/SessionPresentationPort.h"

#include "common/CMSocket.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/AppBase.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"

// The collaborators, with what the macro player needs of the session.
std::unique_ptr<SessionCollaborators> CTermoraSession::MakeCollaborators()
{
    // Nearly all the hooks below capture this and read the session when they run, so they see
    // later changes of frame, name or profile. The collaborators must therefore not outlive the
    // session.
    const CTermoraSessionProfile& p = *m_profile;
    MacroPlayer::Hooks hooks;
    hooks.started = [this](const QString& name) { m_store.AddRecentMacro(name); };
    // A macro pause uses the session's single deferred call. ScheduleCall refuses while another
    // call is pending, and the player learns that from the returned false.
    hooks.schedulePause = [this] { return ScheduleCall(1, &CTermoraSession::NextMacroStep); };
    // Clears the deferred call only if it is NextMacroStep, so a pending reconnect or other
    // routine is left alone.
    hooks.cancelPause = [this] { CancelDeferredCall(&CTermoraSession::NextMacroStep); };
    // The frame is tested on each call, and a command without a frame is dropped.
    hooks.command = [this](std::uint32_t id, int number) {
        if (m_frame)
            m_frame->SendCommand(id, number);
    };
    hooks.sendBytes = [this](const QByteArray& bytes) {
        SendRaw(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
    };
    hooks.pumpMessages = [] {
        // Without an application object the socket class pumps the messages, so that a waiting
        // macro still lets socket events through.
        if (platform::AppBase* app = platform::AppBase::instance())
            app->PumpMessages();
        else
            CMSocket::PumpMessages();
    };
    hooks.tell = [this](const QString& text, unsigned icon) { TellUser(text, icon); };
    IndFileTransfer::Hooks transferHooks;
    // The result is null without a frame, so the transfer has to be able to run with no progress
    // window.
    transferHooks.makeProgressWindow = [this](TransferProgressSource& source) {
        return m_frame ? m_frame->MakeTransferProgressWindow(source) : nullptr;
    };
    transferHooks.ask = [this](const QString& text, unsigned style) { return AskUser(text, style); };
    transferHooks.statusMessage = [this](const QString& text) { ShowStatusMessage(text); };
    // Tracing is tested before the text is converted, and the text goes through "%s" so that a
    // percent sign in it is not read as a format.
    transferHooks.trace = [this](const QString& text) {
        if (IsTracing())
            TraceText(';', "%s", text.toUtf8().constData());
    };
    transferHooks.sessionNumber = [this] { return int(m_sessionNumber); };
    transferHooks.sessionName = [this] { return m_name; };
    PrinterSessionPort printer;
    printer.profile = [this]() -> const CTermoraSessionProfile& { return *m_profile; };
    printer.sessionName = [this] { return m_name; };
    // m_collaborators is read when the hook runs. The object built here is not yet stored there,
    // so PrinterSession must not call this hook from its constructor.
    printer.expandFileName = [this](const QString& name) {
        return m_collaborators->screenFiles.ExpandPrintVariables(name, true);
    };
    printer.hostCodePageFile = [this] { return m_hostCodePageFile; };
    printer.doubleByteHostCodePage = [this] { return DoubleByteMode(); };
    printer.ansiCodePage = [this] { return unsigned(m_ansiCodePage); };
    // Without a frame the && stops before the move: the result is false and the job is destroyed
    // with the parameter.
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
    printer.tellUser = [this](const QString& text) {
        ShowStatusMessage(text);
        // In a box once the worker, which waits for the status message, has gone on.
        if (m_frame)
            m_frame->PostNotice(text, platform::MB_ICONEXCLAMATION);
    };
    printer.rows = [this] { return m_rows; };
    printer.columns = [this] { return m_columns; };
    printer.owner = reinterpret_cast<std::uintptr_t>(this);
    // Designated initialisers must follow the order in which SessionCollaborators declares its
    // members, so a new member goes in at the same place in both. m_presentation and
    // m_presentationPort are dereferenced here and must exist already. The hook structures are
    // moved from and must not be used afterwards. The DDE topic falls back to the profile's name
    // when the profile sets none.
    return std::unique_ptr<SessionCollaborators>(new SessionCollaborators {
        .responseTimes = ResponseTimeStats(),
        .traceWriter = SessionTraceWriter([this] { return FrameTrace(); },
                                          [this] { return handle() < 0 ? 0 : handle(); }),
        .reconnectFilter = ReconnectKeyFilter([this] { return IsReconnectCountingDown(); },
                                              [this] { Reconnect(); }),
        .recorder = MacroRecorder([this] { return m_currentFamily; },
                                  [this] { return m_hideSentData; }),
        .macroPlayer = MacroPlayer(*this, std::move(hooks)),
        .hllapi = HllapiServer(*this),
        .dde = DdeItems(*this, p.DDETopic.isEmpty() ? p.Name : p.DDETopic,
                        [this](int item) {
                            // The frame is given both the item and the session, since it may be
                            // told of items by several sessions; without a frame the advise is
                            // dropped.
                            if (m_frame)
                                m_frame->PostDdeAdvise(item, this);
                        }),
        .screenFiles = ScreenFileWriter(*this, *m_presentation),
        .printScreens = ScreenPrinter(*this, *m_presentation),
        .screenUndo = ScreenUndo(m_presentation->History(), *m_presentationPort),
        .fileTransfer = IndFileTransfer(std::move(transferHooks)),
        .printer = PrinterSession(std::move(printer)),
    });
}

// ---- The collaborators' accessors ----

IndFileTransfer* CTermoraSession::FileTransfer()
{
    // The address of a member: it is not null, belongs to the collaborators and must not be
    // deleted by the caller.
    return &m_collaborators->fileTransfer;
}

HllapiServer& CTermoraSession::Hllapi()
{
    return m_collaborators->hllapi;
}

const HllapiServer& CTermoraSession::Hllapi() const
{
    return m_collaborators->hllapi;
}

DdeItems& CTermoraSession::Dde()
{
    return m_collaborators->dde;
}

const DdeItems& CTermoraSession::Dde() const
{
    return m_collaborators->dde;
}

MacroRecorder& CTermoraSession::Recorder()
{
    // The recorder asks for the current family and the hide flag through its callbacks, so it
    // follows changes made after it was built.
    return m_collaborators->recorder;
}

MacroPlayer& CTermoraSession::Macros()
{
    return m_collaborators->macroPlayer;
}

// Runs as the deferred call that the schedulePause hook sets. The timer clears m_deferredCall
// before calling it, so Resume can schedule the next pause. Resume may also handle messages that
// close the session, which is why the timer checks the life token afterwards.
void CTermoraSession::NextMacroStep()
{
    m_collaborators->macroPlayer.Resume();
}

// The timer calls the printer's Tick only while the family is kFamily3287 or kFamily5250Printer.
PrinterSession& CTermoraSession::Printer()
{
    return m_collaborators->printer;
}

// The same object as Printer() returns, seen only through its PrintJobSink interface.
PrintJobSink& CTermoraSession::PrintJobs()
{
    return m_collaborators->printer;
}

ResponseTimeStats& CTermoraSession::ResponseTimes()
{
    return m_collaborators->responseTimes;
}

// The printer's expandFileName hook uses this same writer, so a change to ExpandPrintVariables
// also affects the file names of printer sessions.
ScreenFileWriter& CTermoraSession::ScreenFiles()
{
    return m_collaborators->screenFiles;
}

ScreenPrinter& CTermoraSession::PrintScreens()
{
    return m_collaborators->printScreens;
}

const ScreenPrinter& CTermoraSession::PrintScreens() const
{
    return m_collaborators->printScreens;
}

ScreenUndo& CTermoraSession::UndoHistory()
{
    return m_collaborators->screenUndo;
}
